/*
 * Builds a settings dialog on a real SyncFolder, presses its child widgets by object name, and
 * compares what the dialog reports with what the folder still holds. init starts the service and
 * makes a user for each test row; addFolder then supplies the folder. Nothing waits for a person:
 * a RunnerOverride replaces the picker's run with a function from choose, and a ScriptedPrompt
 * answers prompts, so both must exist before the click that needs them. Dialogs are locals of the
 * test functions and therefore die before cleanup deletes the user and stops the service.
 */
#include "store/user.h"
#include "sync/syncfolder.h"
#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "tests/dialogs/pickersupport.h"
#include "ui/dialogs/foldersettingsdialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace pickersupport;

namespace {

// Looks a widget up by both type and object name, so a renamed widget or one of another class
// counts as missing. That ends the whole run through qFatal with the name in the message; QVERIFY
// could not be used here, because on failure it returns without a value.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

QPushButton* button(QWidget* dialog, const char* name) { return child<QPushButton>(dialog, name); }

} // namespace

// The folder settings dialog: its faces, the choices it collects on its working copy, and the cloud path chosen
// through the folder picker against the development service.
class TestFolderSettings : public QObject {
    Q_OBJECT

private:
    Service m_service;
    QObject m_owner; // frees the folders no user took; the user deletes its own first
    // Made anew by init and reset by cleanup, so folders added in one row are not seen by the
    // next.
    std::unique_ptr<User> m_user;

    // Gives the folder both a QObject parent and a user. The default local path matters: faces and
    // localBrowse compare the dialog's local path with it.
    SyncFolder* addFolder(const QString& cloudPath, const QString& localPath = "/home/u/Work")
    {
        auto* folder = new SyncFolder(localPath, cloudPath, &m_owner);
        m_user->addFolder(folder);
        return folder;
    }

    // Answers the picker as a user would: waits for the tree, opens the Documents folder and chooses `path`;
    // an empty path cancels.
    static SelectFolderDialog::Runner choose(const QString& path, int* runs, QString* shownWith = nullptr)
    {
        // Captures the two pointers by value, so the counter and the string must outlive the
        // runner. A timed-out wait returns -1, which is neither Accepted (1) nor Rejected (0).
        return [path, runs, shownWith](SelectFolderDialog* picker) {
            // Counted before anything else, so a cancelled or timed-out picker still counts as a
            // run.
            ++*runs;
            // Title and modality are joined into one string, for example "Select a remote
            // folder|1" for a window-modal picker, so that one comparison covers both.
            if (shownWith)
                *shownWith = picker->windowTitle() + "|" + QString::number(picker->windowModality());
            picker->show();
            if (path.isEmpty()) {
                picker->onCancel();
                return picker->result();
            }
            // The tree fills asynchronously. Looking for the Documents item before the root has
            // loaded could find nothing to expand.
            if (!QTest::qWaitFor([&] { return loaded(picker, "quilm://"); }, 20000))
                return -1;
            item(picker, "quilm://Documents")->setExpanded(true);
            if (!QTest::qWaitFor([&] { return loaded(picker, "quilm://Documents"); }, 20000))
                return -1;
            tree(picker)->setCurrentItem(item(picker, path));
            picker->onOK();
            return picker->result();
        };
    }

private slots:
    // Qt's test mode moves the standard writable locations to separate directories, which keeps
    // the run away from the settings and data of the person running it.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QVERIFY(m_service.start());
        m_user = std::make_unique<User>();
    }

    void cleanup()
    {
        // The user must go before the sweep of m_owner. A QObject leaves its parent's child list
        // when it is deleted, so the folders the user deletes are gone from that list by then; the
        // other order would leave the user with pointers to deleted folders.
        m_user.reset();
        qDeleteAll(m_owner.children());
        m_service.stop();
    }

    // "ticked" is not simply the reverse of "inactivated": the just added row starts from an
    // inactivated folder, yet expects the box ticked, so that accepting the dialog as it stands
    // means an active folder.
    void faces_data()
    {
        QTest::addColumn<bool>("justAdded");
        QTest::addColumn<bool>("inactivated");
        QTest::addColumn<bool>("otherDevice");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("okText");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("ordinary") << false << false << false << "Settings for Work<b>"
                                  << "Save" << true;
        QTest::newRow("ordinary, inactivated") << false << true << false << "Settings for Work<b>"
                                               << "Save" << false;
        QTest::newRow("just added") << true << true << false << "Add 'Work<b>' as Sync Folder"
                                    << "Add" << true;
        QTest::newRow("another device's") << false << false << true << "Settings for Work<b>"
                                          << "Save" << true;
    }

    // Checks one opening state per row, then presses OK without changing anything. Names carry
    // "<b>" so that a label treating its text as markup would be noticed.
    void faces()
    {
        QFETCH(bool, justAdded);
        QFETCH(bool, inactivated);
        QFETCH(bool, otherDevice);
        QFETCH(QString, title);
        QFETCH(QString, okText);
        QFETCH(bool, ticked);
        SyncFolder* folder = addFolder("quilm://Documents/Work<b>");
        folder->setOtherDeviceFolder(otherDevice);
        folder->setInactivated(inactivated);
        folder->setFolderMode(SyncFolder::DownloadMode);
        folder->setFolderMethod(SyncFolder::HotsyncMethod);
        // Counted once the folder is in place and before the dialog exists, so a working copy left
        // behind under m_owner would raise the number compared after the inner block.
        const int children = m_owner.children().size();
        {
            FolderSettingsDialog dialog(folder, m_service.client(), m_user.get(), justAdded);
            dialog.show();
            QCOMPARE(child<QLabel>(&dialog, "title")->text(), title);
            QCOMPARE(child<QLabel>(&dialog, "title")->textFormat(), Qt::PlainText);
            // Only a just added folder puts its name in the window title; in the other rows the
            // name appears in the title label alone.
            QCOMPARE(dialog.windowTitle(), justAdded ? title : QStringLiteral("Folder Settings"));
            QCOMPARE(button(&dialog, "btnOk")->text(), okText);
            QCOMPARE(button(&dialog, "btnRemove")->isVisible(), !justAdded);
            QCOMPARE(child<QCheckBox>(&dialog, "chkboxActivated")->isChecked(), ticked);
            QCOMPARE(dialog.isInactivated(), !ticked);
            QVERIFY(child<QRadioButton>(&dialog, "btnDownload")->isChecked());
            QVERIFY(child<QRadioButton>(&dialog, "btnAutomatic")->isChecked());
            // isVisible is true only inside a shown window, which is why the dialog was shown
            // first. The names belong to line edits and buttons alike, so the lookup goes through
            // their common base QWidget.
            for (const char* name : { "leLocalPath", "btnBrowseLocal", "leCloudPath", "btnBrowseCloud" })
                QCOMPARE(dialog.findChild<QWidget*>(name)->isVisible(), !otherDevice);
            QVERIFY(child<QLabel>(&dialog, "label_2")->isVisible());
            QVERIFY(child<QLabel>(&dialog, "label_7")->isVisible());
            QCOMPARE(child<QLineEdit>(&dialog, "leLocalPath")->text(), QStringLiteral("/home/u/Work"));
            QCOMPARE(
                child<QLineEdit>(&dialog, "leCloudPath")->text(), QStringLiteral("CloudDrive://Documents/Work<b>/"));
            QCOMPARE(dialog.getCloudPath(), folder->getVellumoPath());
            QCOMPARE(dialog.isOtherDevice(), otherDevice);
            QVERIFY(testsupport::screenshot(&dialog, QStringLiteral("settings-") + QTest::currentDataTag()));
            button(&dialog, "btnOk")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isRemovingFolder());
        }
        // The working copy went with the dialog; the real folder kept its values.
        QCOMPARE(m_owner.children().size(), children);
        // The just added row shows this best: the box was ticked and OK accepted, yet the folder
        // still says inactivated. OK by itself writes nothing back to it.
        QCOMPARE(folder->isInactivated(), inactivated);
    }

    // Flips the check box and the radio buttons one after another and reads each choice back
    // through the dialog's getters, then confirms that the folder passed in has not followed.
    void choicesGoToTheCopy()
    {
        SyncFolder* folder = addFolder("quilm://Documents/Work");
        // Set explicitly so that the box starts ticked and the single click below turns it off.
        folder->setInactivated(false);
        FolderSettingsDialog dialog(folder, m_service.client(), m_user.get(), false);
        child<QCheckBox>(&dialog, "chkboxActivated")->click();
        QVERIFY(dialog.isInactivated());
        child<QRadioButton>(&dialog, "btnUpload")->click();
        QCOMPARE(dialog.getFolderMode(), SyncFolder::UploadMode);
        child<QRadioButton>(&dialog, "btnDownload")->click();
        QCOMPARE(dialog.getFolderMode(), SyncFolder::DownloadMode);
        child<QRadioButton>(&dialog, "btnScheduled")->click();
        QCOMPARE(dialog.getFolderMethod(), SyncFolder::ScheduledMethod);
        child<QRadioButton>(&dialog, "btnAutomatic")->click();
        QCOMPARE(dialog.getFolderMethod(), SyncFolder::HotsyncMethod);
        QVERIFY(!folder->isInactivated());
        QCOMPARE(folder->getFolderMode(), SyncFolder::BidirectionalMode);
        // Remove ends the dialog with Accepted just as OK does. A caller therefore has to ask
        // isRemovingFolder before it treats an accepted result as changed settings.
        button(&dialog, "btnRemove")->click();
        QVERIFY(dialog.isRemovingFolder());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void refusedModeShowsTheModeKept_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::newRow("upload only") << "btnUpload";
        QTest::newRow("bidirectional") << "btnBidir";
    }

    void refusedModeShowsTheModeKept()
    {
        QFETCH(QString, pressed);
        // Built directly, since addFolder has no argument for the favourite's id and type. No user
        // takes this folder, so m_owner is what frees it.
        auto* folder
            = new SyncFolder("/home/u/Share", "Favorites://bob/Share", "fav1", SyncFolder::ReadFavorite, &m_owner);
        folder->setFolderMode(SyncFolder::DownloadMode);
        FolderSettingsDialog dialog(folder, m_service.client(), m_user.get(), false);
        // A click checks the pressed radio button before the dialog's handler runs. Refusing the
        // mode is thus not enough: the handler also has to move the check back to Download, which
        // is why both buttons are examined.
        dialog.findChild<QRadioButton*>(pressed)->click();
        QCOMPARE(dialog.getFolderMode(), SyncFolder::DownloadMode);
        QVERIFY(child<QRadioButton>(&dialog, "btnDownload")->isChecked());
        QVERIFY(!dialog.findChild<QRadioButton*>(pressed)->isChecked());
    }

    void localBrowse()
    {
        SyncFolder* folder = addFolder("quilm://Documents/Work");
        FolderSettingsDialog dialog(folder, m_service.client(), m_user.get(), false);
        ScriptedPrompt prompt;
        // Answers are scripted ahead of the click, because the click does not return until the
        // path prompt has been answered.
        prompt.answer(Prompt::Answer::cancelled());
        button(&dialog, "btnBrowseLocal")->click();
        QCOMPARE(dialog.getLocalPath(), QStringLiteral("/home/u/Work"));
        // The prompt was opened at the path then in force, so browsing starts from the present
        // folder.
        QCOMPARE(prompt.questions().first().value, QStringLiteral("/home/u/Work"));
        // Two paths are offered to show that only the first is taken: /home/u/Other becomes the
        // local path and /home/u/Third is ignored.
        prompt.answer(Prompt::Answer::chosen({ "/home/u/Other", "/home/u/Third" }));
        button(&dialog, "btnBrowseLocal")->click();
        QCOMPARE(dialog.getLocalPath(), QStringLiteral("/home/u/Other"));
        QCOMPARE(folder->getPath(), QStringLiteral("/home/u/Work"));
    }

    // Runs the picker four times on one dialog: cancelled, accepted, refused, and set back to the
    // start. Each step begins from the path the previous one left, so their order matters.
    void cloudBrowse()
    {
        SyncFolder* folder = addFolder("quilm://Documents/Work");
        addFolder("quilm://Music", "/home/u/Music");
        FolderSettingsDialog dialog(folder, m_service.client(), m_user.get(), false);
        int runs = 0;
        QString shownWith;
        {
            SelectFolderDialog::RunnerOverride picker(choose(QString(), &runs, &shownWith));
            button(&dialog, "btnBrowseCloud")->click();
        }
        QCOMPARE(shownWith, QStringLiteral("Select a remote folder|%1").arg(int(Qt::WindowModal)));
        QCOMPARE(dialog.getCloudPath(), QStringLiteral("quilm://Documents/Work"));
        {
            SelectFolderDialog::RunnerOverride picker(choose("quilm://Documents", &runs));
            button(&dialog, "btnBrowseCloud")->click();
        }
        QCOMPARE(dialog.getCloudPath(), QStringLiteral("quilm://Documents"));
        QCOMPARE(child<QLineEdit>(&dialog, "leCloudPath")->text(), QStringLiteral("Cloud Drive:/Documents"));
        {
            // Another sync folder's cloud path is refused.
            ScriptedPrompt prompt;
            SelectFolderDialog::RunnerOverride picker(choose("quilm://Music", &runs));
            button(&dialog, "btnBrowseCloud")->click();
            QCOMPARE(prompt.questions().size(), 1);
            QCOMPARE(prompt.questions().first().title, QStringLiteral("Error while changing folder path"));
        }
        QCOMPARE(dialog.getCloudPath(), QStringLiteral("quilm://Documents"));
        QCOMPARE(child<QLineEdit>(&dialog, "leCloudPath")->text(), QStringLiteral("Cloud Drive:/Documents"));
        {
            // The folder's own path, chosen again, restores it.
            SelectFolderDialog::RunnerOverride picker(choose("quilm://Documents/Work", &runs));
            button(&dialog, "btnBrowseCloud")->click();
        }
        QCOMPARE(dialog.getCloudPath(), QStringLiteral("quilm://Documents/Work"));
        // The refused run counts too: the conflict is found after the picker has returned its
        // choice, not before it opens.
        QCOMPARE(runs, 4);
        QCOMPARE(folder->getVellumoPath(), QStringLiteral("quilm://Documents/Work"));
    }

    // The folder removed, or the user logged out, while the dialog is open (or while its picker is): "Change path"
    // changes nothing and the dialog ends as cancelled.
    void folderGoneWhileOpen_data()
    {
        QTest::addColumn<bool>("inPicker");
        QTest::newRow("before Change path") << false;
        QTest::newRow("while the picker is open") << true;
    }

    void folderGoneWhileOpen()
    {
        QFETCH(bool, inPicker);
        SyncFolder* folder = addFolder("quilm://Documents/Work");
        FolderSettingsDialog dialog(folder, m_service.client(), m_user.get(), false);
        dialog.show();
        // Takes the folder off the user before deleting it, so that the user keeps no pointer to
        // it and cleanup does not delete it again. Index 0 is right because this test adds a
        // single folder.
        const auto dropFolder = [this, folder] {
            m_user->removeFolder(0);
            delete folder;
        };
        int runs = 0;
        const SelectFolderDialog::Runner answer = choose("quilm://Documents", &runs);
        SelectFolderDialog::RunnerOverride picker([&](SelectFolderDialog* shown) {
            const int result = answer(shown);
            if (inPicker)
                dropFolder();
            return result;
        });
        if (!inPicker)
            dropFolder();
        button(&dialog, "btnBrowseCloud")->click();
        // With the folder already gone the dialog gives up before opening the picker, hence no
        // run; in the other row the picker has run once by the time the loss is noticed.
        QCOMPARE(runs, inPicker ? 1 : 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // Still readable after the folder's deletion, because the dialog answers from its own
        // copy.
        QCOMPARE(dialog.getCloudPath(), QStringLiteral("quilm://Documents/Work"));
    }

    // "enabled" and "message" vary independently: the root folder leaves the button enabled but
    // declines without a word, the favourite disables it, and the running folder explains itself
    // in a prompt.
    void cloudBrowseRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("cloudPath");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("message");
        QTest::newRow("root folder") << 1 << "quilm://Vellumo" << false << true << "";
        QTest::newRow("favourite") << 2 << "Favorites://bob/Share" << false << false << "";
        QTest::newRow("running") << 0 << "quilm://Documents/Work" << true << true << "Error changing settings on Work";
    }

    void cloudBrowseRefused()
    {
        QFETCH(int, type);
        QFETCH(QString, cloudPath);
        QFETCH(bool, running);
        QFETCH(bool, enabled);
        QFETCH(QString, message);
        SyncFolder* folder = addFolder(cloudPath);
        folder->setFolderType(static_cast<SyncFolder::FolderType>(type));
        if (running)
            folder->setFolderState(SyncFolder::STATE_SYNCING);
        FolderSettingsDialog dialog(folder, m_service.client(), m_user.get(), false);
        QCOMPARE(button(&dialog, "btnBrowseCloud")->isEnabled(), enabled);
        int runs = 0;
        ScriptedPrompt prompt;
        SelectFolderDialog::RunnerOverride picker(choose("quilm://Documents", &runs));
        // Calls the slot by name because click() does nothing on a disabled button. The favourite
        // row would otherwise pass without reaching the slot's own refusal.
        QMetaObject::invokeMethod(&dialog, "on_btnBrowseCloud_clicked");
        QCOMPARE(runs, 0);
        QCOMPARE(dialog.getCloudPath(), cloudPath);
        QCOMPARE(prompt.questions().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(prompt.questions().first().title, message);
    }
};

QTEST_MAIN(TestFolderSettings)
#include "tst_foldersettings.moc"
