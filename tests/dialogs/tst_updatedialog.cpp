/*
 * Runs the update dialog against a document service started in the test process and watches its
 * state, texts, buttons, files and signals. Before a test or data row, init() clears the updates
 * folder, starts a new service and logs its client in. serve() stores bytes in that service and
 * returns the address the dialog downloads from, while injected faults hold, slow or cut the
 * transfer. The finished file lands in the updates folder under the last part of that address, and
 * the dialog then checks its digest and hands it over.
 */
#include "service/vellumounthreaded.h"
#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"
#include "ui/dialogs/updatedialog.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Receives the file addresses given to QDesktopServices for as long as it lives, so the default
// hand-over can be checked without opening a file manager.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt finds the receiver by the method name in this string, so open must stay a slot taking one
    // QUrl.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The registration holds for the whole process, so it is given back for the tests that follow.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The expected offers in notStarted and droppedThenRetry spell this number out, so they change
// together with it.
const QString version = QStringLiteral("2.0.0");

// A few of the dialog's texts in German, as a loaded translation would give them.
class GermanTexts : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null string tells Qt that this translator has no text, and the lookup goes on to the
        // English source. Other classes' texts therefore stay as they are.
        if (qstrcmp(context, "Updatedialog") != 0)
            return QString();
        static const QHash<QString, QString> texts { { "Retry", "Erneut" }, { "Cancel", "Abbrechen" },
            { "Error while downloading update.", "Fehler beim Laden des Updates." } };
        // A text missing from the table gives a null string as well, so it also stays English.
        return texts.value(QString::fromLatin1(source));
    }
    // No file is loaded, so the base class would report an empty translator, and Qt sends no
    // LanguageChange event for one. The dialog would then never renew its texts.
    bool isEmpty() const override { return false; }
};

}

class TestUpdateDialog : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // The dialogs hold a pointer to this fixture's client. They are locals of the test functions,
    // so they are gone before cleanup() destroys it.
    std::unique_ptr<ServiceFixture> m_f;

    VellumoUnthreaded& client() { return m_f->client(); }
    // The address of a new document holding the bytes; its last part, the file name, is "1".
    QString serve(const QByteArray& content)
    {
        const QString root = m_f->rootId(QStringLiteral("quilm"));
        // The document is called setup.run here, yet the download is saved as "1": the dialog
        // takes the name from the address, not from the document.
        const QString id = m_f->service().model().addDocument(root, QStringLiteral("setup.run"), content);
        return m_f->service().baseUrl().toString() + QStringLiteral("documents/%1/%2/1").arg(root, id);
    }
    // Looks the label up by its object name. A name that no longer matches the dialog gives a null
    // pointer and a crash instead of a failed check.
    static QString text(Updatedialog& dialog, const char* name) { return dialog.findChild<QLabel*>(name)->text(); }
    static QPushButton* button(Updatedialog& dialog, const char* name) { return dialog.findChild<QPushButton*>(name); }
    // Large enough to be caught half-way: cancelDuringDownload waits for more than 8000 bytes on
    // disk, and droppedThenRetry has the service cut off after 1000.
    static QByteArray package() { return QByteArray(200000, 'p'); }
    static QString sha256(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

private slots:
    void initTestCase()
    {
        // Qt builds per-application paths and settings from these two names, so they are set
        // before a test asks for a folder.
        QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
        QCoreApplication::setApplicationName(QStringLiteral("Sync"));
        QVERIFY(testsupport::isolateHome(m_home));
    }

    void init()
    {
        // The first call removes a real folder with its contents, the second the plain file that
        // updatesFolderCannotBeMade leaves in its place. Either one does nothing when the other
        // kind is there.
        QDir(Updatedialog::updatesFolder()).removeRecursively();
        QFile::remove(Updatedialog::updatesFolder());
        m_f = std::make_unique<ServiceFixture>();
        QVERIFY(m_f->start());
        QVERIFY(m_f->logIn());
    }

    // Qt calls this after a failed test too, so faults that a test did not remove end with their
    // service.
    void cleanup() { m_f.reset(); }

    void fileName_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("path") << "https://dl.example.org/sync/vellumo-2.0.0.run"
                              << "vellumo-2.0.0.run";
        // Without a slash the whole address is the name, and an empty address gives an empty name.
        QTest::newRow("no slash") << "vellumo-2.0.0.run"
                                  << "vellumo-2.0.0.run";
        QTest::newRow("empty") << QString() << QString();
    }

    void fileName()
    {
        QFETCH(QString, address);
        // The last argument turns automatic update off, so building the dialog requests nothing
        // from the address.
        Updatedialog dialog(QStringLiteral("en"), version, address, QString(), &client(), false);
        QTEST(dialog.getFileName(), "name");
    }

    // No download starts where no safe file name can be had: the dialog says to update by hand.
    void notStarted_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("offer");
        const QString offer
            = QStringLiteral("There is a new version of Vellumo Sync available. Please update to the latest version "
                             "2.0.0.");
        QTest::newRow("empty address")
            << QString() << "Auto update is currently not available. Please update to the latest version manually.";
        // Joined to the updates folder, ".." would name its parent, and the empty name after a
        // trailing slash the folder itself. Both rows still show the normal offer and are refused
        // on the click; only the empty address is told apart from the start.
        QTest::newRow("name ..") << "https://127.0.0.1:1/v1/documents/.." << offer;
        QTest::newRow("trailing slash") << "https://127.0.0.1:1/v1/documents/" << offer;
    }

    void notStarted()
    {
        QFETCH(QString, address);
        Updatedialog dialog(QStringLiteral("en"), version, address, QStringLiteral("Fixes"), &client(), false);
        QSignalSpy later(&dialog, &Updatedialog::continueInitSettings);
        QTEST(text(dialog, "label"), "offer");
        QCOMPARE(button(dialog, "remindLaterButton")->text(), QStringLiteral("Close"));
        button(dialog, "updateButton")->click();
        QCOMPARE(dialog.state(), Updatedialog::NotStarted);
        QCOMPARE(text(dialog, "label"), QStringLiteral("Error while downloading update, update manually"));
        QVERIFY(button(dialog, "updateButton")->isHidden());
        QVERIFY(!button(dialog, "updateButton")->isEnabled());
        // The refused click still emits the signal, once, so whoever waits for it is not left
        // hanging.
        QCOMPARE(later.size(), 1);
        QVERIFY(client().getRequests().isEmpty());
        // The list is also empty when the folder does not exist, so this holds whether or not the
        // dialog created it.
        QCOMPARE(QDir(Updatedialog::updatesFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // The percentage of what has arrived; a total the server does not give shows no number.
    void progress_data()
    {
        QTest::addColumn<qlonglong>("received");
        QTest::addColumn<qlonglong>("total");
        QTest::addColumn<QString>("shown");
        // 512 * 100 / 1024 gives 50. A total of 0 could not be divided by, and Qt's network
        // replies report an unknown size as -1, so those rows expect the text without a number.
        QTest::newRow("512 of 1024") << 512LL << 1024LL << "Downloading update... 50/100%";
        QTest::newRow("beyond the total") << 1536LL << 1024LL << "Downloading update... 50/100%";
        QTest::newRow("total 0") << 100LL << 0LL << "Downloading update...";
        QTest::newRow("total unknown") << 100LL << -1LL << "Downloading update...";
    }

    // With automatic update on, the dialog is downloading as soon as it exists.
    void progress()
    {
        // The fault has to be in place before the dialog is built, because the constructor already
        // sends the request. Holding the answer keeps real progress from changing the label under
        // the test.
        const int hold = m_f->service().inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")), DevFault::held(), -1);
        Updatedialog dialog(QStringLiteral("en"), version, serve(package()), QStringLiteral("Fixes"), &client(), true);
        QCOMPARE(dialog.state(), Updatedialog::Downloading);
        QCOMPARE(text(dialog, "label"), QStringLiteral("Downloading update... 0/100%"));
        QCOMPARE(button(dialog, "remindLaterButton")->text(), QStringLiteral("Cancel"));
        QVERIFY(button(dialog, "updateButton")->isHidden());
        QVERIFY(dialog.findChild<QFrame*>("frame")->isHidden());
        QFETCH(qlonglong, received);
        QFETCH(qlonglong, total);
        // Sent by the test in place of the client. The label is compared right afterwards without
        // a wait, so the dialog must handle the signal directly.
        emit client().downloadUpdateProgress(received, total);
        QTEST(text(dialog, "label"), "shown");
        QCOMPARE(text(dialog, "label_3"), QStringLiteral("Updating Vellumo Sync!"));
        if (total > 0)
            QVERIFY(widgetshots::save(&dialog, QStringLiteral("update_download")));
        // The fault goes first, so that nothing new is held once the waiting answer is released.
        m_f->service().removeFault(hold);
        m_f->service().releaseAll();
    }

    // "Cancel" stops the download on its way and takes its part of the file away.
    void cancelDuringDownload()
    {
        m_f->service().inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")), DevFault::slow(4096, 50), -1);
        Updatedialog dialog(QStringLiteral("en"), version, serve(package()), QString(), &client(), false);
        dialog.setInstallerDigest(sha256(package()));
        dialog.show();
        button(dialog, "updateButton")->click();
        const QString target = Updatedialog::updatesFolder() + QStringLiteral("/1");
        // Bytes are written to the final path while the transfer runs. Waiting for them makes sure
        // "Cancel" meets a download under way and has a partial file to delete.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 8000, 20000);
        QSignalSpy later(&dialog, &Updatedialog::continueInitSettings);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        // No event loop runs between this click and the checks, so the file, the request and the
        // window must all be gone when the click returns.
        button(dialog, "remindLaterButton")->click();
        QVERIFY(!QFile::exists(target));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(later.size(), 1);
        QVERIFY(client().getRequests().isEmpty());
        // Cancelling closes the window without rejected(), unlike a completed update, for which
        // installerCheck expects that signal once.
        QCOMPARE(rejected.size(), 0);
    }

    // A download the service cuts off is offered again; nothing is fetched until "Update" is pressed.
    void droppedThenRetry()
    {
        const DevMatch get = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*"));
        const int drop = m_f->service().inject(get, DevFault::dropAfter(1000), -1);
        Updatedialog dialog(QStringLiteral("en"), version, serve(package()), QStringLiteral("Fixes"), &client(), false);
        dialog.setInstallerDigest(sha256(package()));
        QStringList handedOver;
        // Replaces the default hand-over, which would open the updates folder on the desktop.
        dialog.setHandover([&](const QString& path) { handedOver << path; });
        button(dialog, "updateButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.state(), Updatedialog::Failed, 20000);
        QCOMPARE(text(dialog, "label"), QStringLiteral("Error while downloading update."));
        QCOMPARE(button(dialog, "updateButton")->text(), QStringLiteral("Retry"));
        QVERIFY(!button(dialog, "updateButton")->isHidden());
        QVERIFY(!QFile::exists(Updatedialog::updatesFolder() + QStringLiteral("/1")));
        QVERIFY(widgetshots::save(&dialog, QStringLiteral("update_failed")));
        // The service answers in full from here on, so the second attempt can succeed.
        m_f->service().removeFault(drop);

        // "Retry" only leads from Failed to OfferAgain; it takes the next click on the same button
        // to start the transfer.
        button(dialog, "updateButton")->click();
        QCOMPARE(dialog.state(), Updatedialog::OfferAgain);
        QCOMPARE(text(dialog, "label"),
            QStringLiteral("Update Vellumo Sync to version 2.0.0 now? This will take a few seconds"));
        QCOMPARE(button(dialog, "updateButton")->text(), QStringLiteral("Update"));
        QCOMPARE(button(dialog, "remindLaterButton")->text(), QStringLiteral("Cancel"));
        QVERIFY(!dialog.findChild<QFrame*>("frame")->isHidden());
        // The client registers a download the moment it is asked for one.
        QVERIFY(client().getRequests().isEmpty());

        button(dialog, "updateButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(handedOver.size(), 1, 20000);
        // Rejected is also the value a QDialog starts with, so this shows that a successful
        // hand-over does not accept the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Only a file with the digest handed over is kept and passed on, never run nor made executable.
    void installerCheck_data()
    {
        QTest::addColumn<QString>("digest");
        QTest::addColumn<bool>("customHandover");
        QTest::addColumn<bool>("passes");
        QTest::newRow("right digest") << sha256(package()) << true << true;
        // Hex digits compare without regard to case; sha256() itself gives lower case.
        QTest::newRow("right digest, upper case") << sha256(package()).toUpper() << true << true;
        QTest::newRow("default hand-over") << sha256(package()) << false << true;
        QTest::newRow("wrong digest") << sha256("other") << true << false;
        // A missing digest counts as a failure, so a file that cannot be checked is not passed on.
        QTest::newRow("no digest") << QString() << true << false;
    }

    void installerCheck()
    {
        QFETCH(QString, digest);
        QFETCH(bool, customHandover);
        QFETCH(bool, passes);
        // Installed for the failing rows as well, which must show that no folder was opened.
        UrlCatcher browser;
        Updatedialog dialog(QStringLiteral("en"), version, serve(package()),
            QStringLiteral("New: <b>faster</b> sync & fixes"), &client(), false);
        // The setter is left out rather than called with an empty string, so the last row tests
        // the dialog as it is when nobody supplies a digest.
        if (!digest.isEmpty())
            dialog.setInstallerDigest(digest);
        QStringList handedOver;
        if (customHandover)
            dialog.setHandover([&](const QString& path) { handedOver << path; });
        // With automatic detection QLabel would render the tags as bold text. As plain text the
        // notes appear exactly as written, ampersand included.
        QCOMPARE(dialog.findChild<QLabel*>("descriptionlabel")->textFormat(), Qt::PlainText);
        QCOMPARE(text(dialog, "descriptionlabel"), QStringLiteral("New: <b>faster</b> sync & fixes"));
        if (passes && customHandover)
            QVERIFY(widgetshots::save(&dialog, QStringLiteral("update_offer")));
        dialog.show();
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        button(dialog, "updateButton")->click();
        const QString target = Updatedialog::updatesFolder() + QStringLiteral("/1");
        // The click has already moved the dialog to Downloading, so leaving that state means the
        // download and the digest check are over.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state() != Updatedialog::Downloading, 20000);
        if (!passes) {
            QCOMPARE(dialog.state(), Updatedialog::Failed);
            QVERIFY(!QFile::exists(target));
            QVERIFY(handedOver.isEmpty());
            QVERIFY(browser.urls.isEmpty());
            QCOMPARE(button(dialog, "updateButton")->text(), QStringLiteral("Retry"));
            QVERIFY(dialog.isVisible());
            return;
        }
        QCOMPARE(dialog.state(), Updatedialog::Done);
        QCOMPARE(rejected.size(), 1);
        QVERIFY(!dialog.isVisible());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), package());
        // An empty result means that no execute bit is set for owner, current user, group or
        // others.
        QCOMPARE(file.permissions() & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther),
            QFile::Permissions());
        if (customHandover) {
            QCOMPARE(handedOver, QStringList { target });
            QVERIFY(browser.urls.isEmpty());
        } else {
            // The folder is opened, not the file, since opening the file could start it.
            QCOMPARE(browser.urls, QList<QUrl> { QUrl::fromLocalFile(Updatedialog::updatesFolder()) });
        }
    }

    // An updates folder that cannot be made is a failure the user can retry, not a download that never moves.
    void updatesFolderCannotBeMade()
    {
        // Only the parent folder is made. The empty file created next takes the folder's own path,
        // so a directory cannot be created there.
        QVERIFY(QDir().mkpath(QFileInfo(Updatedialog::updatesFolder()).absolutePath()));
        QFile blocker(Updatedialog::updatesFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Updatedialog dialog(QStringLiteral("en"), version, serve(package()), QString(), &client(), false);
        button(dialog, "updateButton")->click();
        // Checked without waiting: the failure is known before the click returns, and no request
        // was sent.
        QCOMPARE(dialog.state(), Updatedialog::Failed);
        QCOMPARE(text(dialog, "label"), QStringLiteral("Error while downloading update."));
        QCOMPARE(button(dialog, "updateButton")->text(), QStringLiteral("Retry"));
        QVERIFY(!button(dialog, "updateButton")->isHidden());
        QVERIFY(client().getRequests().isEmpty());
        // A new language renews the texts of the state the dialog is in, not those of the first offer.
        GermanTexts german;
        QCoreApplication::installTranslator(&german);
        // Qt posts the language change to top-level windows, so it arrives only once events are
        // processed. After this wait the other texts have changed too.
        QTRY_COMPARE(button(dialog, "updateButton")->text(), QStringLiteral("Erneut"));
        QCOMPARE(button(dialog, "remindLaterButton")->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(text(dialog, "label"), QStringLiteral("Fehler beim Laden des Updates."));
        QCoreApplication::removeTranslator(&german);
    }
};

// Creates the QApplication that widgets need. The moc file is included below because classes with
// Q_OBJECT are defined in this source file.
QTEST_MAIN(TestUpdateDialog)
#include "tst_updatedialog.moc"
