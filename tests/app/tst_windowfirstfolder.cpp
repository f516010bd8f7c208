/*
 * Plays one long scenario in which every step builds on the one before, so a failed check ends the
 * whole run. Clicks and keystrokes go to the window's own widgets, while ScriptedPrompt and a
 * DialogRunner override answer what would otherwise wait for a user. Results are read from the
 * service's model rather than from the client, so they show what arrived. The sync runs in the
 * background, so the checks on it poll with QTRY macros, which keep the event loop turning.
 */
#include "app/platform/passwordbackend.h"
#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "devservice/devservice.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/statusbarcontroller.h"

#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/servicefixture.h"
#include "tests/common/windowfixture.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// In milliseconds. A QTRY macro returns as soon as its condition holds, so a generous limit costs
// time only when a check fails.
const int runTimeout = 120000; // a first sync of the sanitizer build on a loaded machine

// QDesktopServices calls its handler by slot name, so this has to be a QObject with a slot named
// open that takes a QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

}

// A new user's whole road on a real window (offscreen) against the development service over TLS: the first login
// typed by hand, the first-run pages, a local folder added on the Home tab as the user would add it, and what the
// service holds afterwards.
class TestWindowFirstFolder : public QObject {
    Q_OBJECT

    WindowFixture m_fx;

    DevModel& model() { return m_fx.service().model(); }
    QString userId() { return m_fx.account().userId(); }
    static int page(SyncManager* window) { return window->form()->stackedWidget->currentIndex(); }

    // Gives empty bytes when the folder or the document is not there yet, so a QTRY check can poll
    // it from the start. Absent and empty look the same here, which is why the files used have
    // content.
    QByteArray cloudFile(const QString& folderPath, const QString& name)
    {
        const QString folder = model().folderIdByCloudPath(userId(), folderPath);
        if (folder.isEmpty())
            return QByteArray();
        const auto document = model().documentByName(folder, name);
        return document ? model().streamData(document->id, QStringLiteral("1")) : QByteArray();
    }

    static bool writeFile(const QString& path, const QByteArray& content)
    {
        // WriteOnly truncates an older file. A short or failed write gives a count other than
        // content.size() and so false; the destructor closes the file.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // The folders this device's document on the service names, as "cloud path|local path|folder id|synchronised".
    QStringList listedFolders(const QString& deviceName)
    {
        QDomDocument document;
        // A device document that does not exist yet arrives as empty bytes, which do not parse;
        // the empty list lets the caller go on polling.
        if (!document.setContent(cloudFile(QStringLiteral("lib://Devices"), deviceName + QStringLiteral(".xml"))))
            return {};
        QStringList out;
        const QDomNodeList folders = document.documentElement().elementsByTagName(QStringLiteral("syncfolder"));
        for (int i = 0; i < folders.size(); ++i) {
            const QDomElement folder = folders.at(i).toElement();
            QStringList values;
            // An attribute that is missing gives an empty string, so each row keeps its four
            // fields and their order.
            for (const char* name : { "cloudPath", "path", "folderId", "hasSynchronized" })
                values << folder.attribute(QLatin1String(name));
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.prepare());
        // Set before the test opens its window; each call of the factory makes a new
        // MemoryPasswordBackend.
        SyncManager::setPasswordBackendFactory([] { return std::make_unique<MemoryPasswordBackend>(); });
    }

    void init() { QVERIFY(m_fx.startService(WindowFixture::Account)); }

    void cleanup() { m_fx.stop(); }

    void firstLoginToSyncedFolder()
    {
        // The apostrophe, spaces and ampersand have to survive the dialog title, the cloud path
        // and the attributes of the device's XML document, where the ampersand must be escaped.
        const QString local = m_fx.home() + QStringLiteral("/Ada's Trip & Photos");
        QVERIFY(QDir().mkpath(local));
        QVERIFY(writeFile(local + QStringLiteral("/notes.txt"), "first day"));
        QVERIFY(writeFile(local + QStringLiteral("/beach.jpg"), QByteArray(70000, 'j')));

        SyncManager* window = m_fx.openWindow();
        window->show();
        QCOMPARE(page(window), int(SyncManager::Login));
        window->form()->txtUser->setText(QStringLiteral("Ada Lovelace"));
        QTest::keyClicks(window->form()->txtPass, ServiceFixture::password);
        QTest::keyClick(window->form()->txtPass, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(page(window), 3, 30000);

        // This name comes back at the end: the device's document is looked up as "Ada PC.xml".
        window->form()->txtComputerName->setText(QStringLiteral("Ada PC"));
        window->form()->btnPage2Next->click();
        QTRY_COMPARE_WITH_TIMEOUT(page(window), 4, 30000);
        // File URLs opened by the finish button land here instead of starting a file manager. The
        // handler is removed straight after the click, because the catcher is a local object.
        UrlCatcher opened;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        window->form()->btnFinishWizard->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(page(window), int(SyncManager::MainPage));
        QCOMPARE(window->form()->mainPageTab->currentIndex(), 0);
        QVERIFY(testsupport::screenshot(window, QStringLiteral("firstfolder-home")));

        // The Home tab's add button: the chooser, the new folder's settings (accepted as they are offered), and
        // the offer to share it (declined).
        ScriptedPrompt prompt;
        // Answers are queued in the order of the questions: first the folder chooser, then the
        // offer to share.
        prompt.answer(Prompt::Answer::chosen({ local }));
        prompt.answer(Prompt::Answer::pressed(QMessageBox::No));
        QStringList dialogs;
        // Stands in for the modal run: it notes the title, presses OK and returns the result that
        // the click left in the dialog.
        DialogRunner::Override runner([&](QDialog* dialog) {
            dialogs << dialog->windowTitle();
            dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            return dialog->result();
        });
        auto* add = window->form()->homePage->findChild<QToolButton*>(QStringLiteral("btnAddFolder"));
        QVERIFY(add);
        add->click();
        QCOMPARE(dialogs, QStringList { QStringLiteral("Add 'Ada's Trip & Photos' as Sync Folder") });
        QCOMPARE(prompt.questions().size(), 2);
        QCOMPARE(int(prompt.questions().at(0).kind), int(Prompt::Folder));
        QCOMPARE(prompt.questions().at(1).title, QStringLiteral("Added a new Sync Folder"));
        SyncFolder* folder = nullptr;
        // The status text further down counts two active folders, so the new one is picked out by
        // its path, not by its position.
        for (SyncFolder* f : window->user()->getFolders()) {
            if (f->getPath() == local)
                folder = f;
        }
        QVERIFY(folder);
        const QString cloudPath = QStringLiteral("quilm://Sync/Ada's Trip & Photos");
        QCOMPARE(folder->getVellumoPath(), cloudPath);

        // The run ends with both files on the service and the window idle.
        QTRY_COMPARE_WITH_TIMEOUT(
            cloudFile(cloudPath, QStringLiteral("notes.txt")), QByteArray("first day"), runTimeout);
        // Until the file is there cloudFile gives 0 bytes, so waiting for the size also waits for
        // the upload.
        QTRY_COMPARE_WITH_TIMEOUT(cloudFile(cloudPath, QStringLiteral("beach.jpg")).size(), 70000, runTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(folder->hasSynchronized(), runTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(window->appState(), Utility::Idle, runTimeout);
        QLabel* status = window->statusBar()->normalTextLabel();
        QTRY_VERIFY_WITH_TIMEOUT(status->isVisible(), runTimeout);
        QCOMPARE(status->text(), QStringLiteral("2 active folder(s) synced and up to date with this computer"));
        // This device's document names the folder, where it lives here and where on the service.
        const QString listed
            = QStringList { cloudPath, local, model().folderIdByCloudPath(userId(), cloudPath), "true" }.join('|');
        // The fields are joined in the order listedFolders uses. The list may hold other folders
        // too, hence contains and not equality.
        QTRY_VERIFY_WITH_TIMEOUT(listedFolders(QStringLiteral("Ada PC")).contains(listed), runTimeout);

        // The folder stays synchronised: a file put in it afterwards arrives by itself.
        QVERIFY(writeFile(local + QStringLiteral("/day two.txt"), "second day"));
        QTRY_COMPARE_WITH_TIMEOUT(
            cloudFile(cloudPath, QStringLiteral("day two.txt")), QByteArray("second day"), runTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(window->appState(), Utility::Idle, runTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(status->isVisible(), runTimeout);
        QVERIFY(testsupport::screenshot(window, QStringLiteral("firstfolder-synced")));
        window->form()->mainPageTab->setCurrentIndex(1);
        QVERIFY(testsupport::screenshot(window, QStringLiteral("firstfolder-synced-tab")));
        QCOMPARE(prompt.unanswered(), 0);
    }
};

QTEST_MAIN(TestWindowFirstFolder)
#include "tst_windowfirstfolder.moc"
