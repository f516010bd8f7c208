/*
 * Builds the remove and the add dialog around a SyncFolder, presses their buttons and compares the
 * texts, the result and the answers that a caller would read afterwards. The tests make their own
 * folder and then the dialog as local variables, so the dialog is destroyed before the folder it
 * was given; one test deletes the folder early on purpose. The dialogs are not run in a loop of
 * their own: a click acts at once and the outcome can be read on the next line. Local paths are
 * compared with the documents folder of the machine the test runs on.
 */
#include "sync/syncfolder.h"
#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "ui/dialogs/addnewfolderdialog.h"
#include "ui/dialogs/removefolderdialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Never returns null: a wrong name or type ends the whole test program with the name in the
// message, so the callers can use the result directly.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

QString label(QWidget* dialog, const char* name) { return child<QLabel>(dialog, name)->text(); }

// Takes the type as a plain number, so the data tables can hold it in an int column. In the rows
// below 0 is an ordinary folder, 1 the default root folder and 2 a followed favourite.
std::unique_ptr<SyncFolder> makeFolder(int type, const QString& cloudPath, const QString& localPath = "/home/u/x")
{
    // SyncFolder wants the local path first, the reverse of this helper's order, where the local
    // path comes last so that it can be left out.
    auto folder = std::make_unique<SyncFolder>(localPath, cloudPath);
    folder->setFolderType(static_cast<SyncFolder::FolderType>(type));
    return folder;
}

} // namespace

// The two small folder questions: whether a sync folder is to be removed, and where an activated folder lives.
class TestRemoveAddFolder : public QObject {
    Q_OBJECT

private:
    // A folder that really exists, used as the answer when a test plays the user browsing for a
    // directory.
    QTemporaryDir m_dir;

    // Asked for on each call and never written out, so the expected paths fit the system and the
    // account running the test.
    QString documents() const { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

private slots:
    // One row for each look of the remove dialog. The last four columns say whether the box gets
    // ticked before the button is pressed and what must come out of it.
    void removeFaces_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("cloudPath");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("removeText");
        QTest::addColumn<bool>("boxShown");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("deleteChecked");
        QTest::addColumn<bool>("unfollow");
        // The default folder cannot be removed, so the dialog only informs: its button reads "OK",
        // the path shown is the local one, and pressing the button gives Rejected.
        QTest::newRow("default root folder") << 1 << "quilm://Vellumo"
                                             << "You can't remove the default folder \"Vellumo\"."
                                             << "/home/u/x"
                                             << "OK" << false << false << int(QDialog::Rejected) << false << false;
        // A favourite is named by its whole path without the scheme, and accepting means to stop
        // following it. The tags in the name must appear as typed.
        QTest::newRow("favourite") << 2 << "Favorites://bob/<b>Holiday</b>"
                                   << "Remove \"bob/<b>Holiday</b>\" from being synced by Vellumo?"
                                   << "bob/<b>Holiday</b>"
                                   << "Remove" << false << false << int(QDialog::Accepted) << false << true;
        // An ordinary folder is named by the last part of its cloud path, here "A&B", while the
        // path line shows the whole path with the readable drive name.
        QTest::newRow("ordinary, box unticked")
            << 0 << "quilm://Documents/A&B"
            << "Remove \"A&B\" from being synced by Vellumo?"
            << "Cloud Drive://Documents/A&B"
            << "Remove" << true << false << int(QDialog::Accepted) << false << false;
        QTest::newRow("ordinary, box ticked") << 0 << "quilm://Documents/Work"
                                              << "Remove \"Work\" from being synced by Vellumo?"
                                              << "Cloud Drive://Documents/Work"
                                              << "Remove" << true << true << int(QDialog::Accepted) << true << false;
        // Nothing follows the last slash, so the name in the question is empty; the path line
        // still tells which folder is meant.
        QTest::newRow("ordinary, path ending in a slash")
            << 0 << "quilm://Documents/"
            << "Remove \"\" from being synced by Vellumo?"
            << "Cloud Drive://Documents/"
            << "Remove" << true << false << int(QDialog::Accepted) << false << false;
    }

    void removeFaces()
    {
        QFETCH(int, type);
        QFETCH(QString, cloudPath);
        QFETCH(QString, header);
        QFETCH(QString, path);
        QFETCH(QString, removeText);
        QFETCH(bool, boxShown);
        QFETCH(bool, tick);
        QFETCH(int, result);
        QFETCH(bool, deleteChecked);
        QFETCH(bool, unfollow);
        auto folder = makeFolder(type, cloudPath);
        RemoveFolderDialog dialog(folder.get());
        // isVisible() is false for the children of a window that is not shown, so the checks on
        // the button and the box below need this.
        dialog.show();
        QCOMPARE(label(&dialog, "headerLabel"), header);
        QCOMPARE(label(&dialog, "pathLabel"), path);
        // Names from the service are shown as they are, never read as markup.
        QCOMPARE(child<QLabel>(&dialog, "headerLabel")->textFormat(), Qt::PlainText);
        QCOMPARE(child<QLabel>(&dialog, "pathLabel")->textFormat(), Qt::PlainText);
        QCOMPARE(child<QPushButton>(&dialog, "removeButton")->text(), removeText);
        // Type 1 offers nothing to decide and so has no Cancel.
        QCOMPARE(child<QPushButton>(&dialog, "cancelButton")->isVisible(), type != 1);
        QCOMPARE(child<QCheckBox>(&dialog, "chkboxDeleteCloudFolder")->isVisible(), boxShown);
        QCOMPARE(label(&dialog, "descriptionLabel").isEmpty(), false);
        // The description may speak of the box only when the box is there to be seen.
        QCOMPARE(label(&dialog, "descriptionLabel").contains(QLatin1String("check the box below")), boxShown);
        QVERIFY(testsupport::screenshot(&dialog, QStringLiteral("removefolder-") + QTest::currentDataTag()));
        if (tick)
            child<QCheckBox>(&dialog, "chkboxDeleteCloudFolder")->click();
        // The same button serves as "Remove" and as "OK"; the row's result tells which of the two
        // it was.
        child<QPushButton>(&dialog, "removeButton")->click();
        QCOMPARE(dialog.result(), result);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.isDeleteChecked(), deleteChecked);
        QCOMPARE(dialog.unFollowFavorite(), unfollow);
    }

    void removeCancelledOrEscaped_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false;
        QTest::newRow("escape") << true;
    }

    void removeCancelledOrEscaped()
    {
        QFETCH(bool, escape);
        auto folder = makeFolder(0, "quilm://Documents/Work");
        RemoveFolderDialog dialog(folder.get());
        dialog.show();
        // Ticked before leaving, so the test shows that a tick counts for nothing unless the
        // dialog is accepted.
        child<QCheckBox>(&dialog, "chkboxDeleteCloudFolder")->setChecked(true);
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            child<QPushButton>(&dialog, "cancelButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isDeleteChecked());
        QVERIFY(!dialog.unFollowFavorite());
    }

    // The folder removed, or the user logged out, while the question is open: Remove removes nothing.
    void removeFolderGoneWhileOpen_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("cloudPath");
        QTest::newRow("folder, box ticked") << 0 << "quilm://Documents/Work";
        QTest::newRow("followed share") << 2 << "Favorites://bob/Share";
    }

    void removeFolderGoneWhileOpen()
    {
        QFETCH(int, type);
        QFETCH(QString, cloudPath);
        auto folder = makeFolder(type, cloudPath);
        RemoveFolderDialog dialog(folder.get());
        dialog.show();
        // Only the ordinary folder shows the box. The followed share covers the other answer,
        // unFollowFavorite().
        if (type == 0)
            child<QCheckBox>(&dialog, "chkboxDeleteCloudFolder")->setChecked(true);
        // Deletes the folder while the dialog still stands on it. From here on the dialog must not
        // read the folder, and the click must end as a refusal with both answers false.
        folder.reset();
        child<QPushButton>(&dialog, "removeButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isDeleteChecked());
        QVERIFY(!dialog.unFollowFavorite());
    }

    void removeLanguageChange()
    {
        auto folder = makeFolder(1, "quilm://Vellumo");
        RemoveFolderDialog dialog(folder.get());
        // A title the dialog would never set itself; finding "Remove Folder" again proves that the
        // texts were renewed.
        dialog.setWindowTitle(QStringLiteral("changed"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers the event before it returns, so the checks need no event loop.
        QCoreApplication::sendEvent(&dialog, &change);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Remove Folder"));
        QCOMPARE(child<QPushButton>(&dialog, "removeButton")->text(), QStringLiteral("Remove"));
        QCOMPARE(child<QCheckBox>(&dialog, "chkboxDeleteCloudFolder")->text(),
            QStringLiteral("Delete the folder in the cloud and all its content."));
        QCOMPARE(label(&dialog, "descriptionLabel"), QString());
        QCOMPARE(label(&dialog, "headerLabel"), QStringLiteral("You can't remove the default folder \"Vellumo\"."));
    }

    // The proposal is a parent folder plus the name of the cloud folder. The toggle only decides
    // whether the name is appended, so switching it off and on again returns to the first path.
    void addProposal()
    {
        auto folder = makeFolder(0, "quilm://Music");
        AddNewFolderDialog dialog(nullptr, folder.get());
        auto* toggle = child<QCheckBox>(&dialog, "toggleName");
        auto* edit = child<QLineEdit>(&dialog, "leLocalPath");
        QVERIFY(toggle->isChecked());
        QVERIFY(toggle->isEnabled());
        QCOMPARE(toggle->text(), QStringLiteral("Create folder called 'Music'"));
        // The field shows the separators of the platform, while getLocalPath() returns forward
        // slashes; on Windows the two differ.
        QCOMPARE(edit->text(), QDir::toNativeSeparators(documents() + QStringLiteral("/Music")));
        QCOMPARE(dialog.getLocalPath(), documents() + QStringLiteral("/Music"));
        QCOMPARE(label(&dialog, "lblInformative"), QStringLiteral("Do you want to sync 'Music'?"));
        QVERIFY(testsupport::screenshot(&dialog, QStringLiteral("addfolder")));

        toggle->click();
        QCOMPARE(dialog.getLocalPath(), documents());
        toggle->click();
        QCOMPARE(dialog.getLocalPath(), documents() + QStringLiteral("/Music"));
    }

    // Browsing changes the parent and not the whole path. A cancelled browse changes nothing, and
    // the toggle then works on whichever parent was chosen last.
    void addBrowse()
    {
        auto folder = makeFolder(0, "quilm://Music");
        AddNewFolderDialog dialog(nullptr, folder.get());
        const QString chosen = m_dir.path();
        ScriptedPrompt prompt;
        // The answer has to be queued before the click, because the question is asked and answered
        // within it.
        prompt.answer(Prompt::Answer::cancelled());
        child<QPushButton>(&dialog, "btnBrowse")->click();
        QCOMPARE(dialog.getLocalPath(), documents() + QStringLiteral("/Music"));
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Choose Directory"));
        // Browsing starts at the parent and not at the proposed "Music" folder below it.
        QCOMPARE(prompt.questions().first().value, documents());

        child<QCheckBox>(&dialog, "toggleName")->click();
        prompt.answer(Prompt::Answer::chosen({ chosen }));
        child<QPushButton>(&dialog, "btnBrowse")->click();
        // With the toggle off the chosen folder is the path itself; switching it on below appends
        // "/Music" to it.
        QCOMPARE(dialog.getLocalPath(), chosen);
        child<QCheckBox>(&dialog, "toggleName")->click();
        QCOMPARE(dialog.getLocalPath(), chosen + QStringLiteral("/Music"));
        // The next browse starts at the parent chosen last.
        prompt.answer(Prompt::Answer::cancelled());
        child<QPushButton>(&dialog, "btnBrowse")->click();
        QCOMPARE(prompt.questions().last().value, chosen);
    }

    void addAmpersandShownLiterally()
    {
        auto folder = makeFolder(0, "quilm://A&B");
        AddNewFolderDialog dialog(nullptr, folder.get());
        // In a checkbox text a single ampersand marks the shortcut letter and is not drawn, so it
        // has to be doubled. The label and the path keep the single one.
        QCOMPARE(child<QCheckBox>(&dialog, "toggleName")->text(), QStringLiteral("Create folder called 'A&&B'"));
        QCOMPARE(label(&dialog, "lblInformative"), QStringLiteral("Do you want to sync 'A&B'?"));
        QCOMPARE(child<QLabel>(&dialog, "lblInformative")->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.getLocalPath(), documents() + QStringLiteral("/A&B"));
    }

    // None of these names can stand for one new folder directly below the parent: they are empty,
    // point to the parent itself or above it, or span several levels.
    void addUnsafeNameProposesTheParent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("separator") << "a/b";
        QTest::newRow("climbing") << "../../etc";
    }

    void addUnsafeNameProposesTheParent()
    {
        QFETCH(QString, name);
        auto folder = makeFolder(0, "quilm://x");
        // Set directly, because a name taken from a cloud path begins after the last slash and
        // could never contain one.
        folder->setName(name);
        AddNewFolderDialog dialog(nullptr, folder.get());
        auto* toggle = child<QCheckBox>(&dialog, "toggleName");
        QVERIFY(!toggle->isChecked());
        // Switched off and also locked, so the user cannot append such a name by hand.
        QVERIFY(!toggle->isEnabled());
        QCOMPARE(dialog.getLocalPath(), documents());
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::chosen({ m_dir.path() }));
        child<QPushButton>(&dialog, "btnBrowse")->click();
        // The name stays out after a new parent has been chosen, too.
        QCOMPARE(dialog.getLocalPath(), m_dir.path());
    }

    void addCancel_data()
    {
        QTest::addColumn<bool>("cancelButton");
        QTest::newRow("cancel button") << true;
        QTest::newRow("window closed") << false;
    }

    // Closing the window must count as a refusal, just like the Cancel button.
    void addCancel()
    {
        QFETCH(bool, cancelButton);
        auto folder = makeFolder(0, "quilm://Music");
        AddNewFolderDialog dialog(nullptr, folder.get());
        dialog.show();
        if (cancelButton)
            child<QPushButton>(&dialog, "btnCancel")->click();
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A new QDialog already reads Rejected, so the dialog is opened once more and confirmed.
        // That shows that result() follows the button pressed and that a refused dialog can be
        // used again.
        dialog.show();
        child<QPushButton>(&dialog, "btnOk")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

// Supplies main() with a QApplication, without which no dialog could be built.
QTEST_MAIN(TestRemoveAddFolder)
#include "tst_removeaddfolder.moc"
