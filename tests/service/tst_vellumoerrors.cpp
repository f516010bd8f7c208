#include "core/cloudprofile.h"
#include "service/favoriterequest.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "tests/common/portsupport.h"
#include "tests/common/servicefixture.h"
#include "tests/common/signalrecorder.h"
#include "transfer/throttleddevice.h"

#include <QTemporaryDir>
#include <QtTest>

// How a failed reply becomes the failure signals of its action: status or socket fault, "X-Error-Code", body
// form and the request's own flags, against what the client and the request raise.
class TestVellumoErrors : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceFixture> m_fixture;
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
    }

    void cleanup() { m_fixture.reset(); }

    void mapping_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status"); // 0: the connection drops before the body
        QTest::addColumn<QByteArray>("errorCode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<QString>("userData");
        QTest::addColumn<QStringList>("raised");

        const QByteArray none;
        auto error
            = [](const char* attributes) { return QByteArray("<response><error ") + attributes + "/></response>"; };
        QTest::newRow("403 with the write lock") << "queryFolder" << 403 << QByteArray("7101") << none << false << "12"
                                                 << QStringList { "folderListFailed(false, false, true, false)" };
        QTest::newRow("403 without header asks for a new login")
            << "queryFolder" << 403 << none << none << false << "12"
            << QStringList { "authenticateError()", "folderListFailed(false, false, true, false)" };
        QTest::newRow("403 of a favourite request") << "queryFolder" << 403 << none << none << true << "12"
                                                    << QStringList { "folderListFailed(false, false, true, false)" };
        QTest::newRow("403 of a favourite listing")
            << "getFavItem" << 403 << none << QByteArray("Forbidden") << true << "fav7|f|x"
            << QStringList { "favoriteItemsFailed(false, false, true, false)",
                   "favoriteAuthenticationFailure(\"fav7\", \"Forbidden\")" };
        QTest::newRow("403 of a password change names no favourite")
            << "updateFavoritePassword" << 403 << none << none << true << "fav3"
            << QStringList { "favoritePasswordChangedFailed(\"fav3\", false, \"\")" };
        QTest::newRow("404 with an error element")
            << "deleteFolder" << 404 << none << error("code=\"404\"") << false << "p|c|path"
            << QStringList { "pathRemoveFailed(false, false, true)", "request.failed(false, false, false, \"404\")" };
        QTest::newRow("document not found by number")
            << "deleteDocument" << 422 << none << error("code=\"0\" number=\"7020\"") << false << ""
            << QStringList { "pathRemoveFailed(false, false, true)", "request.failed(false, false, false, \"0\")" };
        QTest::newRow("500 with text 403 is no lost connection")
            << "getDriveInfo" << 500 << none << error("code=\"403\"") << false << "quilm|quilm://x"
            << QStringList { "driveInfoFailed(false, \"quilm\", \"quilm://x\")" };
        QTest::newRow("500 otherwise is") << "getDriveInfo" << 500 << none << none << false << "quilm"
                                          << QStringList { "driveInfoFailed(true, \"quilm\", \"\")" };
        QTest::newRow("409 folder exists")
            << "newFolder" << 409 << none << error("code=\"409\"") << false << "quilm://a|1|true||"
            << QStringList { "folderCreateFailed(false, true)", "request.failed(false, false, false, \"409\")" };
        QTest::newRow("folder exists by number")
            << "newFolder" << 422 << none << error("code=\"1\" number=\"7030\"") << false << "quilm://a|1|true||"
            << QStringList { "folderCreateFailed(false, true)", "request.failed(false, false, false, \"1\")" };
        QTest::newRow("dropped connection")
            << "newFolder" << 0 << none << none << false << "quilm://a|1|true||"
            << QStringList { "folderCreateFailed(true, false)", "request.failed(true, false, false, \"\")" };
        QTest::newRow("HTML page title") << "saveDocument" << 422 << none
                                         << QByteArray("<!DOCTYPE html><html><head><title>422 Unprocessable</title>"
                                                       "</head><body><p>x</p></body></html>")
                                         << false << "" << QStringList { "fileSaveFailed(\"422\", false, false)" };
        QTest::newRow("plain-text error") << "createAccount" << 422 << none << QByteArray("USERNAME_OCCUPIED") << false
                                          << "" << QStringList { "createAccountFailed(false, true, false)" };
        QTest::newRow("user name occupied") << "verifyUsername" << 422 << none << QByteArray("occupied") << false << ""
                                            << QStringList { "veriFyUsernameFailed(false, true)" };
        QTest::newRow("share not found") << "followWebshare" << 422 << none << QByteArray("ZozEdeda not found!")
                                         << false << ""
                                         << QStringList { "followWebshareFailed(false, true, false, false)" };
        QTest::newRow("share already followed, refused")
            << "followWebshare" << 403 << none << QByteArray("The ZozEdeda is already added as a favorite") << false
            << "" << QStringList { "followWebshareFailed(false, false, true, true)" };
        QTest::newRow("user search keeps its text")
            << "queryUserDB" << 422 << none << error("code=\"5\"") << false << "title:'a<b'"
            << QStringList { "queryUserDBFailed(false, \"title:'a<b'\", \"5\")" };
        QTest::newRow("upload of a vanished file")
            << "upload" << 503 << none << none << false << "missing"
            << QStringList { "uploadFailed(false, false, false, \"Could not open file\")",
                   "request.failed(false, false, false, \"Could not open file\")" };
        // A whole file refused by 403 fails alone: nobody is logged out for it.
        QTest::newRow("upload refused by 403") << "upload" << 403 << none << error("code=\"403\"") << false << "present"
                                               << QStringList { "uploadFailed(false, false, false, \"403\")",
                                                      "request.failed(false, false, false, \"403\")" };
        QTest::newRow("upload refused by 403 with the write lock")
            << "upload" << 403 << QByteArray("7101") << error("code=\"403\"") << false << "present"
            << QStringList { "uploadFailed(false, true, false, \"403\")",
                   "request.failed(false, true, false, \"403\")" };
        QTest::newRow("upload lost") << "upload" << 503 << none << none << false << "present"
                                     << QStringList { "uploadFailed(true, false, false, \"\")",
                                            "request.failed(true, false, false, \"\")" };
        QTest::newRow("GET unavailable") << "GET" << 502 << none << none << false << ""
                                         << QStringList { "getFailed(true, false)" };
        QTest::newRow("normal login refused") << "login" << 400 << none << QByteArray("refused") << false << ""
                                              << QStringList { "loginFailed(false, \"refused\", false)" };
        QTest::newRow("silent login refused") << "login" << 400 << none << QByteArray("refused") << false << "true"
                                              << QStringList { "touchedLoginSuccess()" };
        QTest::newRow("listing of a path holding \"|true\"")
            << "getFolderListing" << 404 << none << none << false << "quilm|quilm://Work|true|"
            << QStringList { "folderListFailed(false, false, false, true)" };
        QTest::newRow("listing of a path holding \"|\", special")
            << "getFolderListing" << 404 << none << none << false << "quilm|quilm://a|b|true"
            << QStringList { "tavinFolderNotFound()" };
        QTest::newRow("unknown action, lost")
            << "getAllConfigXml" << 503 << none << none << false << "" << QStringList { "internetConnectionDown()" };
        QTest::newRow("unknown action, not lost")
            << "checkDeviceTaken" << 404 << none << none << false << "" << QStringList {};
    }

    void mapping()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(QByteArray, errorCode);
        QFETCH(QByteArray, body);
        QFETCH(bool, favorite);
        QFETCH(QString, userData);
        QFETCH(QStringList, raised);

        VellumoUnthreaded& client = m_fixture->client();
        const QString wireAction = action == QLatin1String("checkDeviceName") ? QStringLiteral("queryFolder") : action;
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!errorCode.isEmpty())
            headers.append({ "X-Error-Code", errorCode });
        m_fixture->service().inject(DevMatch::soap(wireAction),
            status == 0 ? DevFault::dropAfter(0) : DevFault::replyWith(status, body, headers, "text/html"));

        SignalRecorder clientSignals(&client);
        std::unique_ptr<VellumoRequest> request(client.soapRequest(action, QStringLiteral("<op/>")));
        SignalRecorder requestSignals(request.get());
        request->setIsFavorite(favorite);
        if (action == QLatin1String("upload")) {
            const QString path = m_dir.filePath(userData);
            if (userData == QLatin1String("present")) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("data");
            }
            request->registerUploadData(new ThrottledDevice(path, userData));
        } else {
            request->setUserDataString(userData);
        }
        QVERIFY(m_fixture->dispatched(request.get()));

        QStringList seen = clientSignals.lines();
        for (const QString& line : requestSignals.lines())
            seen << QStringLiteral("request.") + line;
        QCOMPARE(seen, raised);
        request->deleteData();
    }

    // Replies of aborted requests and of requests dropped by a reset are never reported.
    void droppedRequests()
    {
        VellumoUnthreaded& client = m_fixture->client();
        m_fixture->service().inject(DevMatch::soap(QStringLiteral("newFolder")), DevFault::replyWith(503, ""), 2);
        SignalRecorder recorder(&client);
        std::unique_ptr<VellumoRequest> aborted(
            client.soapRequest(QStringLiteral("newFolder"), QStringLiteral("<a/>")));
        aborted->abortRequest();
        std::unique_ptr<VellumoRequest> dropped(
            client.soapRequest(QStringLiteral("newFolder"), QStringLiteral("<b/>")));
        client.resetNetworkAccessManager();
        QVERIFY(!client.getRequests().contains(dropped.get()));

        // A later reply is dispatched after anything the two could still have delivered.
        m_fixture->service().inject(DevMatch::soap(QStringLiteral("moveFile")), DevFault::replyWith(503, ""));
        std::unique_ptr<VellumoRequest> later(client.soapRequest(QStringLiteral("moveFile"), QStringLiteral("<c/>")));
        QSignalSpy failed(later.get(), &VellumoRequest::failed);
        QVERIFY(failed.wait(20000));
        QCOMPARE(recorder.lines(), QStringList());
    }

    // A logout ends the calls in flight through their requests: a favourites fetch reports its failure and the
    // next fetch goes out; a call aborted once the old connection's replies are gone touches none of them.
    void logoutEndsCallsInFlight()
    {
        VellumoUnthreaded& client = m_fixture->client();
        DevService& service = m_fixture->service();
        portsupport::loadProfile(service, m_fixture->userId());
        service.inject(DevMatch::rest("GET", "/v1/users/*/favorites/"), DevFault::held(), 1);
        service.inject(DevMatch::soap(QStringLiteral("renameDocument")), DevFault::held(), 1);
        FavoriteRequest favorites(&client);
        QSignalSpy favoritesFailed(&favorites, &FavoriteRequest::getFavoritesFail);
        QSignalSpy favoritesDone(&favorites, &FavoriteRequest::getFavoritesDone);
        favorites.getFavorites();
        VellumoRequest* rename = client.soapRequest(QStringLiteral("renameDocument"), QStringLiteral("<r/>"));
        QSignalSpy renameFailed(rename, &VellumoRequest::failed);
        QTRY_COMPARE_WITH_TIMEOUT(service.heldRequests().size(), 2, 20000);

        client.logOut();
        QCOMPARE(favoritesFailed.size(), 1);
        QCOMPARE(renameFailed.size(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        client.abortRequest(rename);
        service.releaseAll();

        client.setUser(ServiceFixture::userName, m_fixture->ha1());
        favorites.getFavorites();
        QTRY_COMPARE_WITH_TIMEOUT(favoritesDone.size(), 1, 20000);
        QCOMPARE(favoritesFailed.size(), 1);
        CloudProfile::getInstance()->clear();
    }

    // A reply that finished just before a logout is handled only when the loop runs again; a deferred delete run
    // first (a nested loop, qWait) has freed it with the old manager by then. Its handling is dropped untouched.
    void logoutBeforeAFinishedReplyIsHandled()
    {
        VellumoUnthreaded& client = m_fixture->client();
        m_fixture->service().inject(DevMatch::soap(QStringLiteral("moveFile")), DevFault::replyWith(503, ""));
        std::unique_ptr<VellumoRequest> move(client.soapRequest(QStringLiteral("moveFile"), QStringLiteral("<m/>")));
        QSignalSpy failed(move.get(), &VellumoRequest::failed);
        QPointer<QNetworkReply> reply = move->getReply();
        QSignalSpy replyFinished(reply.data(), &QNetworkReply::finished);
        // The spy's loop ends in the pass that finished the reply: the client's handling of it is still posted.
        QVERIFY(replyFinished.wait(20000));
        QCOMPARE(failed.size(), 0);

        client.logOut();
        QCOMPARE(failed.size(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(reply.isNull());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(3).toString(), QStringLiteral("reset"));
    }

    // A reply no listed request owns is freed once it has finished, not kept until the next reset.
    void unlistedReplyIsFreed()
    {
        QPointer<QNetworkReply> reply = m_fixture->client().doGet(m_fixture->service().baseUrl().toString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(reply.isNull(), 20000);
    }

    void errorText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("error element") << QByteArray(
            "<r><x><error code=\"12\" number=\"7030\" description=\"d\">t</error></x></r>")
                                       << "12" << 7030;
        QTest::newRow("code not a number") << QByteArray("<r><error code=\"x\" number=\"y\"/></r>") << "0" << -1;
        QTest::newRow("the root does not count")
            << QByteArray("<error code=\"5\">plain</error>") << "<error code=\"5\">plain</error>" << -1;
        QTest::newRow("two error elements") << QByteArray("<r><error code=\"1\"/><error code=\"2\"/></r>")
                                            << "<r><error code=\"1\"/><error code=\"2\"/></r>" << -1;
        QTest::newRow("title") << QByteArray("<html><head><title>503 Service Unavailable</title></head></html>")
                               << "503" << -1;
        QTest::newRow("title without number")
            << QByteArray("<html><head><title>Oops</title></head></html>") << "0" << -1;
        QTest::newRow("plain text") << QByteArray("EMAIL_NOT_UNIQUE") << "EMAIL_NOT_UNIQUE" << -1;
        QTest::newRow("entity declarations refused")
            << QByteArray("<!DOCTYPE r [<!ENTITY e \"7\">]><r><error code=\"&e;\"/></r>")
            << "<!DOCTYPE r [<!ENTITY e \"7\">]><r><error code=\"&e;\"/></r>" << -1;
    }

    void errorText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(VellumoUnthreaded::soapErrorText(body), text);
        QCOMPARE(VellumoUnthreaded::soapErrorNumber(body), number);
    }
};

QTEST_GUILESS_MAIN(TestVellumoErrors)
#include "tst_vellumoerrors.moc"
