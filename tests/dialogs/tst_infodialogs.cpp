/*
 * Checks the texts, links and closing keys of two small notices, HelpDialog and
 * DriveAlmostFullDialog. The tests build a dialog, read its labels by object name and, where input
 * matters, open it without blocking and wait until it is exposed before sending events. UrlCatcher
 * stands between the link labels and the browser, so a clicked link ends up in a list that can be
 * compared. It has to be alive when the click happens.
 */
#include "tests/common/widgetshots.h"
#include "ui/dialogs/drivealmostfulldialog.h"
#include "ui/dialogs/helpdialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {

// Takes the addresses the dialogs hand to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the handler by method name, so "open" must stay an invokable slot
    // with exactly this name. Only https addresses are diverted.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Unregisters before the object is gone; a later https address would otherwise be sent to a
    // deleted receiver.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A click on the first characters of a label that shows one left-aligned link.
void clickLink(QLabel* label)
{
    // Four pixels inside the left edge and halfway down hits the first character of a single line.
    // A centred or indented link would be missed.
    const QPoint at(label->contentsRect().left() + 4, label->height() / 2);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, at);
}

// A few texts of the about box in another language, as a loaded translation would give them.
class SwedishTranslator : public QTranslator {
public:
    // A null string tells Qt that this translator has no text, and the source text is used unless
    // another translator knows it. That covers both foreign contexts and sources absent from the
    // table, for which value() returns a null string.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "HelpDialog") != 0)
            return QString();
        static const QHash<QString, QString> texts { { "About Vellumo Sync", "Om Vellumo Sync" },
            { "If you need help, it is available online at:", "Hjälp finns på:" },
            { "Open the Vellumo Sync help pages", "Öppna hjälpsidorna" } };
        return texts.value(QString::fromUtf8(source));
    }
    // A QTranslator that has loaded no file reports itself empty, and Qt sends no LanguageChange
    // event when an empty translator is installed. Without this override the open dialog would not
    // learn of the new language.
    bool isEmpty() const override { return false; }
};

}

class TestInfoDialogs : public QObject {
    Q_OBJECT

private slots:
    // The version set here is the one the rows expect inside the texts, as in "Version 1.11.9", so
    // it has to be in place before a dialog is built.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.11.9"));
    }

    // "title" is both passed to the dialog and expected back. "shown" lists the label texts in the
    // order in which helpVariants collects them.
    void helpVariants_data()
    {
        QTest::addColumn<bool>("updated");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown"); // name, version line ("" when hidden), text, line above the link
        const QString description = QStringLiteral("Vellumo Sync is the local application of the Vellumo service. "
                                                   "It keeps local files on your computers synced with Vellumo.");
        const QString helpLine = QStringLiteral("If you need help, it is available online at:");
        // The text is null here and in the next row, which makes the dialog use its own wording.
        // The heading that helpVariants passes in every row is then not shown.
        QTest::newRow("about") << false << QString() << "About Vellumo Sync"
                               << QStringList { "Vellumo", "Version 1.11.9", description, helpLine };
        QTest::newRow("update notice") << true << QString() << "Successful update"
                                       << QStringList { "Vellumo Sync updated successfully", "Version 1.11.9",
                                              "Vellumo Sync successfully updated to version 1.11.9", helpLine };
        // With a text from the caller, the caller's heading appears too, the version line is
        // hidden and the line above the link changes.
        QTest::newRow("caller's texts") << false << "Your <b>folder</b> is ready"
                                        << "Folder & more"
                                        << QStringList { "Head <i>line</i>", QString(), "Your <b>folder</b> is ready",
                                               "Click here to go to you folder" };
    }

    void helpVariants()
    {
        QFETCH(bool, updated);
        QFETCH(QString, text);
        QFETCH(QString, title);
        HelpDialog dialog(updated, text, QStringLiteral("Head <i>line</i>"), title);
        dialog.setWebAddress(QStringLiteral("https://www.example.org/"));
        const auto label = [&](const char* name) { return dialog.findChild<QLabel*>(name); };
        QCOMPARE(dialog.windowTitle(), title);
        // isHidden is asked because the dialog has not been shown yet: isVisible would be false
        // for every label, whereas isHidden tells whether this one was hidden explicitly.
        const QStringList shown { label("productNameLabel")->text(),
            label("versionLabel")->isHidden() ? QString() : label("versionLabel")->text(), label("helpLabel")->text(),
            label("label")->text() };
        QTEST(shown, "shown");
        // Markup in a caller's text is shown as the characters it is made of.
        for (const char* name : { "productNameLabel", "helpLabel", "label" })
            QCOMPARE(label(name)->textFormat(), Qt::PlainText);
        // The base address ends in a slash and so does the link target, with no doubled slash
        // where they join. The visible text below drops the closing slash.
        QVERIFY(label("linkLabel")->text().contains(QStringLiteral("href=\"https://www.example.org/sync/help/\"")));
        QVERIFY(label("linkLabel")->text().contains(QStringLiteral(">https://www.example.org/sync/help<")));
        QCOMPARE(label("folderLabel")->text(), QString());
        QVERIFY(widgetshots::save(&dialog, QStringLiteral("help_") + QTest::currentDataTag()));
    }

    // New language, open dialog: the form's texts come again; the name and the version line stay.
    void helpLanguageChange()
    {
        // The update notice is used because its name line differs from the about box's. If
        // retranslation reset that label to the form's own text, the comparison below would show
        // it.
        HelpDialog dialog(true, QString(), QString(), QString());
        dialog.show();
        SwedishTranslator swedish;
        QCoreApplication::installTranslator(&swedish);
        // Qt posts the language change to top-level widgets, so the new title appears only after
        // the event loop has run. Once it has, the remaining labels can be compared directly.
        QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Om Vellumo Sync"));
        QCOMPARE(dialog.findChild<QLabel*>("label")->text(), QStringLiteral("Hjälp finns på:"));
        QCOMPARE(dialog.findChild<QLabel*>("linkLabel")->toolTip(), QStringLiteral("Öppna hjälpsidorna"));
        QCOMPARE(
            dialog.findChild<QLabel*>("productNameLabel")->text(), QStringLiteral("Vellumo Sync updated successfully"));
        QCOMPARE(dialog.findChild<QLabel*>("versionLabel")->text(), QStringLiteral("Version 1.11.9"));
        QCOMPARE(dialog.findChild<QLabel*>("folderLabel")->text(), QString());
        QCoreApplication::removeTranslator(&swedish);
    }

    void helpLinkOpensAndDialogStays()
    {
        UrlCatcher catcher;
        HelpDialog dialog(false, QString(), QString(), QString());
        dialog.setWebAddress(QStringLiteral("https://web.example.org/"));
        // open() returns at once, unlike exec(), which would block the test before it could click.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        clickLink(dialog.findChild<QLabel*>("linkLabel"));
        // Comparing the whole list also catches a link that is opened twice by one click.
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl(QStringLiteral("https://web.example.org/sync/help/")) });
        QVERIFY(dialog.isVisible());
        dialog.findChild<QPushButton*>("okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void driveNoticeKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    // Sends the key to the dialog itself and not to its button, then checks that the notice closes
    // with the matching result.
    void driveNoticeKeys()
    {
        QFETCH(int, key);
        DriveAlmostFullDialog dialog(nullptr, QStringLiteral("Not enough available space"), QStringLiteral("Full"),
            QStringLiteral("<a href=\"https://www.example.org/en/pricing\">Get More Storage Now!</a>"));
        // Connected before the dialog opens, so that the finished signal cannot be missed. Its one
        // argument is the result code compared below.
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key(key));
        QTRY_COMPARE(finished.size(), 1);
        QTEST(finished.first().first().toInt(), "result");
        QVERIFY(!dialog.isVisible());
    }

    // The message shows its markup literally; the caller's link line is a link that leaves the notice open.
    void driveNoticeTexts()
    {
        UrlCatcher catcher;
        // Contains tags on purpose. The label must return them unchanged and be in plain text
        // mode, or "2 GB" would merely appear in bold.
        const QString message = QStringLiteral("Only <b>2 GB</b> left, 5 GB needed");
        DriveAlmostFullDialog dialog(nullptr, QStringLiteral("Not enough available space"), message,
            QStringLiteral("<a href=\"https://www.example.org/en/pricing?o=cs_s_b\">Get More Storage Now!</a>"));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Not enough available space"));
        auto* label = dialog.findChild<QLabel*>("label");
        QCOMPARE(label->text(), message);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(widgetshots::save(&dialog, QStringLiteral("drive_notice")));
        clickLink(dialog.findChild<QLabel*>("linkLabel"));
        // The query part after the question mark has to arrive as well, so the caller's link is
        // handed on whole.
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl(QStringLiteral("https://www.example.org/en/pricing?o=cs_s_b")) });
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QPushButton*>("btnOK")->text(), QStringLiteral("OK"));
    }
};

QTEST_MAIN(TestInfoDialogs)
#include "tst_infodialogs.moc"
