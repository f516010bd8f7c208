/*
 * Checks the Utility message boxes and folder choosers, and the Prompt layer they ask through, in
 * two ways. Scripted tests install an override that answers in place of a window, then compare the
 * recorded question and the returned value. The tests named "real" open the actual Qt dialogs,
 * which block the caller. They therefore arm onModal first, and its timer inspects and closes the
 * window from inside the dialog's own event loop.
 */
#include "core/utility.h"
#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "ui/views/prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// Both types are used as test data columns, which Qt Test stores by their registered meta type.
Q_DECLARE_METATYPE(Prompt::Answer)
Q_DECLARE_METATYPE(std::function<QVariant()>)

namespace {

// Acts on the next modal window once it is up: the real boxes run their own event loop.
void onModal(std::function<void(QWidget*)> action)
{
    // On the heap because it must outlive this function: it fires later, while the caller is
    // blocked in the dialog. That blocking also keeps alive the locals which callers capture by
    // reference.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        // With no modal window up yet, the timer keeps running and looks again 5 ms later.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, since the action may process events and another tick
            // would then run it a second time.
            timer->stop();
            // Deleted later and not at once, because this code runs inside the timer's own signal.
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// Finds a label inside the box by its object name and reports its text and format. If there is
// none, it returns a marker text and leaves *format as the caller set it.
QString labelText(QWidget* box, const QString& name, Qt::TextFormat* format)
{
    auto* label = box->findChild<QLabel*>(name);
    if (!label) {
        return QStringLiteral("<no label>");
    }
    *format = label->textFormat();
    return label->text();
}

}

class TestPrompt : public QObject {
    Q_OBJECT

private slots:
    void scriptedAnswerReachesCaller_data();
    void scriptedAnswerReachesCaller();
    void overridesNest();
    void realMessageBox_data();
    void realMessageBox();
    void realBoxShowsTextAsText();
    void realShareQuestion_data();
    void realShareQuestion();
    void realChoosersCancelled();
};

void TestPrompt::scriptedAnswerReachesCaller_data()
{
    QTest::addColumn<std::function<QVariant()>>("call");
    QTest::addColumn<Prompt::Answer>("answer");
    // A QVariant, because the calls return bool, int, QString or QStringList and share one column.
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("buttons");

    // Typed as std::function and not auto, since a row value must have exactly the type of its
    // column.
    const std::function<QVariant()> okCancel = [] { return QVariant(Utility::showMessageBox("T", "x", "i", true)); };
    const std::function<QVariant()> okOnly = [] { return QVariant(Utility::showMessageBox("T", "x", "", false)); };
    const std::function<QVariant()> share = [] { return QVariant(Utility::showShareQuestion("Photos")); };
    const std::function<QVariant()> folder = [] { return QVariant(Utility::onBrowseLocal("/start")); };
    const std::function<QVariant()> folders = [] { return QVariant(Utility::browseLocalComputerDialog("/start")); };
    const int okAndCancel = QMessageBox::Ok | QMessageBox::Cancel;
    const int yesAndNo = QMessageBox::Yes | QMessageBox::No;

    QTest::newRow("box with cancel, Ok") << okCancel << Prompt::Answer::pressed(QMessageBox::Ok) << QVariant(true)
                                         << int(Prompt::Message) << "T" << okAndCancel;
    QTest::newRow("box with cancel, Cancel") << okCancel << Prompt::Answer::pressed(QMessageBox::Cancel)
                                             << QVariant(false) << int(Prompt::Message) << "T" << okAndCancel;
    // False although Ok was pressed: the result is true only for Ok in a box that also offers
    // Cancel.
    QTest::newRow("box without cancel, Ok") << okOnly << Prompt::Answer::pressed(QMessageBox::Ok) << QVariant(false)
                                            << int(Prompt::Message) << "T" << int(QMessageBox::Ok);
    QTest::newRow("share, Yes") << share << Prompt::Answer::pressed(QMessageBox::Yes) << QVariant(int(QMessageBox::Yes))
                                << int(Prompt::Message) << "Added a new Sync Folder" << yesAndNo;
    // Closing the box gives NoButton, which callers can tell apart from a pressed No.
    QTest::newRow("share, closed") << share << Prompt::Answer::cancelled() << QVariant(int(QMessageBox::NoButton))
                                   << int(Prompt::Message) << "Added a new Sync Folder" << yesAndNo;
    // The single-folder chooser returns the first path and ignores /b. The Ok in the last column
    // is a filler, as buttons are compared for message boxes only.
    QTest::newRow("folder chosen") << folder << Prompt::Answer::chosen({ "/a", "/b" }) << QVariant("/a")
                                   << int(Prompt::Folder) << "Choose Directory" << int(QMessageBox::Ok);
    // An accepted but empty selection gives the same empty string as a cancelled one.
    QTest::newRow("folder, empty selection") << folder << Prompt::Answer::chosen({}) << QVariant(QString())
                                             << int(Prompt::Folder) << "Choose Directory" << int(QMessageBox::Ok);
    QTest::newRow("folder cancelled") << folder << Prompt::Answer::cancelled() << QVariant(QString())
                                      << int(Prompt::Folder) << "Choose Directory" << int(QMessageBox::Ok);
    QTest::newRow("folders chosen") << folders << Prompt::Answer::chosen({ "/a", "/b" })
                                    << QVariant(QStringList { "/a", "/b" }) << int(Prompt::Folders)
                                    << "Choose Directory" << int(QMessageBox::Ok);
    QTest::newRow("folders cancelled") << folders << Prompt::Answer::cancelled() << QVariant(QStringList())
                                       << int(Prompt::Folders) << "Choose Directory" << int(QMessageBox::Ok);
}

void TestPrompt::scriptedAnswerReachesCaller()
{
    QFETCH(std::function<QVariant()>, call);
    QFETCH(Prompt::Answer, answer);
    QFETCH(QVariant, expected);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(int, buttons);

    // Declared before the override, as is windowUp, so both outlive the handler that refers to
    // them.
    QList<Prompt::Question> asked;
    bool windowUp = false;
    Prompt::Override answers([&](const Prompt::Question& question) {
        asked << question;
        // Sampled while the question is being answered, when a dialog would already exist if one
        // had been built. Top-level widgets count even when hidden.
        windowUp = QApplication::activeModalWidget() || !QApplication::topLevelWidgets().isEmpty();
        return answer;
    });

    QCOMPARE(call(), expected);
    QVERIFY(!windowUp);
    // One call must ask exactly once; a second question would get the same answer and go unnoticed
    // otherwise.
    QCOMPARE(asked.size(), 1);
    const Prompt::Question& question = asked.first();
    QCOMPARE(int(question.kind), kind);
    QCOMPARE(question.title, title);
    if (question.kind == Prompt::Message) {
        QCOMPARE(int(question.buttons), buttons);
        QVERIFY(question.styled);
        QCOMPARE(question.textFormat, Qt::PlainText);
    } else {
        // For choosers, the question's value carries the start directory.
        QCOMPARE(question.value, QStringLiteral("/start"));
        QCOMPARE(question.options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    }
}

void TestPrompt::overridesNest()
{
    ScriptedPrompt outer;
    // Queued before the inner prompt exists and must still be there when that one is gone.
    outer.answer(Prompt::Answer::pressed(QMessageBox::Yes));
    {
        // Takes over the questions until the end of this block; its destruction hands them back to
        // the outer prompt.
        ScriptedPrompt inner;
        inner.answer(Prompt::Answer::typed(QStringLiteral("typed")));
        bool ok = false;
        QCOMPARE(Prompt::textLine(nullptr, "Name", "<i>Label</i>", QLineEdit::Password, "old", &ok),
            QStringLiteral("typed"));
        QVERIFY(ok);
        // The only scripted answer is used up. The call then behaves as cancelled: ok becomes
        // false and the result is empty, not the preset "old".
        QCOMPARE(Prompt::textLine(nullptr, "Name", "Label", QLineEdit::Normal, "old", &ok), QString());
        QVERIFY(!ok);
        QCOMPARE(inner.questions().size(), 2);
        // The second question is recorded like the first, giving 2 asked, of which 1 found no
        // answer.
        QCOMPARE(inner.unanswered(), 1);
        QCOMPARE(inner.questions().first().echoMode, QLineEdit::Password);
        QCOMPARE(inner.questions().first().value, QStringLiteral("old"));
        QCOMPARE(inner.questions().first().text, QStringLiteral("<i>Label</i>"));
    }
    // The outer prompt's Yes is still unused, so the questions asked inside the block did not take
    // it.
    QCOMPARE(Prompt::message(nullptr, QMessageBox::Question, "T", "t", QMessageBox::Yes | QMessageBox::No),
        QMessageBox::Yes);
    QCOMPARE(outer.questions().size(), 1);
    QCOMPARE(outer.unanswered(), 0);
}

void TestPrompt::realMessageBox_data()
{
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<QString>("informative");
    QTest::addColumn<int>("press"); // NoButton: closed with Escape
    QTest::addColumn<bool>("expected");

    QTest::newRow("Ok only, Ok") << false << "More" << int(QMessageBox::Ok) << false;
    QTest::newRow("Ok only, no informative text") << false << "" << int(QMessageBox::Ok) << false;
    QTest::newRow("with cancel, Ok") << true << "More" << int(QMessageBox::Ok) << true;
    QTest::newRow("with cancel, Cancel") << true << "" << int(QMessageBox::Cancel) << false;
    // Escape must give the same result as pressing Cancel.
    QTest::newRow("with cancel, Escape") << true << "More" << int(QMessageBox::NoButton) << false;
}

void TestPrompt::realMessageBox()
{
    QFETCH(bool, withCancel);
    QFETCH(QString, informative);
    QFETCH(int, press);
    QFETCH(bool, expected);

    // Differs from the value in every row. An empty start value would match the rows without
    // informative text even if the box had never been read.
    QString seenInformative = QStringLiteral("<not seen>");
    QStringList seenButtons;
    onModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        seenInformative = box->informativeText();
        for (QAbstractButton* button : box->buttons()) {
            seenButtons << button->text();
        }
        if (withCancel) {
            QVERIFY(testsupport::screenshot(box, QStringLiteral("messagebox")));
        }
        if (press == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            // button() returns null for a button the box does not have, so a row may press Cancel
            // only when withCancel is true.
            box->button(QMessageBox::StandardButton(press))->click();
        }
    });
    // Blocks until the action above has closed the box, so the seen values are filled in once this
    // returns.
    QCOMPARE(
        Utility::showMessageBox(QStringLiteral("Title"), QStringLiteral("Text"), informative, withCancel), expected);
    QCOMPARE(seenInformative, informative);
    QCOMPARE(seenButtons.size(), withCancel ? 2 : 1);
}

void TestPrompt::realBoxShowsTextAsText()
{
    // Shown as rich text this would be a bold x; as plain text the tags stay visible.
    const QString markup = QStringLiteral("<b>x</b>");
    QString title;
    QString text;
    QString informative;
    // Both formats start as RichText, so the PlainText checks pass only if the labels were found
    // and read.
    Qt::TextFormat textFormat = Qt::RichText;
    Qt::TextFormat informativeFormat = Qt::RichText;
    onModal([&](QWidget* box) {
        title = box->windowTitle();
        text = labelText(box, QStringLiteral("qt_msgbox_label"), &textFormat);
        informative = labelText(box, QStringLiteral("qt_msgbox_informativelabel"), &informativeFormat);
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    // The same markup goes into the title, the text and the informative text, which covers all
    // three places at once.
    Utility::showMessageBox(markup, markup, markup, false);
    QCOMPARE(title, markup);
    QCOMPARE(text, markup);
    QCOMPARE(textFormat, Qt::PlainText);
    QCOMPARE(informative, markup);
    QCOMPARE(informativeFormat, Qt::PlainText);
}

void TestPrompt::realShareQuestion_data()
{
    QTest::addColumn<int>("press"); // NoButton: closed with Escape

    QTest::newRow("Yes") << int(QMessageBox::Yes);
    QTest::newRow("No") << int(QMessageBox::No);
    QTest::newRow("Escape") << int(QMessageBox::NoButton);
}

void TestPrompt::realShareQuestion()
{
    QFETCH(int, press);

    QString text;
    Qt::TextFormat format = Qt::RichText;
    QStringList buttons;
    bool hasIcon = false;
    onModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = labelText(box, QStringLiteral("qt_msgbox_label"), &format);
        hasIcon = !box->iconPixmap().isNull();
        // Fetched by role and not by position, because the order of buttons in a box differs
        // between platforms.
        buttons << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        QVERIFY(testsupport::screenshot(box, QStringLiteral("share-question")));
        if (press == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(QMessageBox::StandardButton(press))->click();
        }
    });
    const int result = Utility::showShareQuestion(QStringLiteral("<b>x</b>"));
    // Compares only whether the answer was Yes. For No and Escape any other value is accepted, so
    // the exact code for Escape is not fixed here.
    QCOMPARE(result == QMessageBox::Yes, press == QMessageBox::Yes);
    // The folder name appears with its tags as typed, inside the surrounding sentence.
    QCOMPARE(text, QStringLiteral("Successfully added <b>x</b> as a new Sync Folder"));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(buttons, QStringList({ "Yes", "No" }));
    QVERIFY(hasIcon);
}

void TestPrompt::realChoosersCancelled()
{
    // A directory that really exists, so the dialog can open in it and report it back.
    QTemporaryDir start;
    QString title;
    QString directory;
    onModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
        QVERIFY(dialog->testOption(QFileDialog::DontResolveSymlinks));
        // Ends the dialog's event loop as a cancel, which lets the blocked call below return.
        dialog->reject();
    });
    QCOMPARE(Utility::onBrowseLocal(start.path()), QString());
    QCOMPARE(title, QStringLiteral("Choose Directory"));
    // Both sides go through QDir, so a different spelling of the same path does not count as a
    // difference.
    QCOMPARE(directory, QDir(start.path()).absolutePath());

    // Armed again because each onModal call handles one window only. The cast goes just to
    // QDialog, as this chooser is merely cancelled and not inspected.
    onModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // Cancelling the multi-folder chooser gives an empty list and not a list holding an empty
    // path.
    QCOMPARE(Utility::browseLocalComputerDialog(start.path()), QStringList());
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
