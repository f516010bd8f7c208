// 1 000 small SOAP calls in a row from the web-service client to the development service over HTTPS on
// 127.0.0.1, then the same calls through a plain QNetworkAccessManager (Nagle's algorithm left on) and through
// curl (which turns it off) as the floor. Prints milliseconds per call for each.
// Run by hand from a release build: ./bench_soapcalls [calls]
#include "core/utility.h"
#include "devservice/devservice.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// BODY=<x/> sends an operation the service refuses at once, which leaves out the service's own work.
const QString body = qEnvironmentVariableIsSet("BODY")
    ? qEnvironmentVariable("BODY")
    : QStringLiteral("<getDriveInfo><drive id=\"quilm\"/></getDriveInfo>");

// The service's side of each connection, as the development service will set it itself: Nagle off on the
// sockets it accepted on `port`, so only the client's own waits remain to be measured.
void serviceLowDelay(quint16 port)
{
    // The service runs in this same process, so its accepted sockets are among the process's own
    // descriptors.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        // The entries "." and ".." become 0 and are dropped below together with the standard
        // streams. Descriptors that are not sockets drop out because getsockname() fails on them.
        const int fd = atoi(entry->d_name);
        sockaddr_in6 local {};
        socklen_t length = sizeof local;
        if (fd <= 2 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            continue;
        // The buffer has room for either address family, and the family field tells which one was
        // filled in. Other kinds of socket get port 0 and match nothing.
        const quint16 localPort = local.sin6_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port)
            : local.sin6_family == AF_INET6                    ? ntohs(local.sin6_port)
                                                               : 0;
        sockaddr_storage peer {};
        // getsockname() has overwritten the length with the size it used, so it is set again for
        // the larger buffer.
        length = sizeof peer;
        // The client's end of a connection has a different local port, and the listening socket
        // has no peer, so just the service's accepted connections are changed.
        if (localPort == port && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
    }
    closedir(dir);
}

// The check comes first because a reply that has already finished will not signal again, and the
// loop would then wait without end.
void waitFor(QNetworkReply* reply)
{
    if (reply->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

// Returns the mean time per call in milliseconds. A new client for each measurement means new
// connections, so a socket option set in one pass does not carry over to the next.
double clientCalls(DevService& service, const QString& user, const QString& ha1, int calls, bool serviceNoDelay)
{
    VellumoUnthreaded client;
    client.setHost(service.baseUrl().toString());
    client.setUser(user, ha1);
    auto one = [&] {
        VellumoRequest* request = client.soapRequest(QStringLiteral("getDriveInfo"), body);
        QNetworkReply* reply = request->getReply();
        waitFor(reply);
        // Lets events that are still queued for this reply be delivered before the request is
        // deleted.
        QCoreApplication::processEvents();
        delete request;
    };
    // Ten calls that are not timed, so that connecting, the TLS handshake and the first
    // authentication stay out of the mean.
    for (int i = 0; i < 10; ++i)
        one();
    // Has to follow the warm-up: the option is set on sockets that exist now, and a connection
    // opened later would not get it.
    if (serviceNoDelay)
        serviceLowDelay(quint16(service.baseUrl().port()));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        one();
    // Nanoseconds to milliseconds, then per call: 2.5e9 ns over 1000 calls give 2.5.
    return double(timer.nsecsElapsed()) / 1e6 / calls;
}

// Follows the same steps as clientCalls(), with the same warm-up and the same body, so the
// difference between the two is what the web-service client adds.
double plainCalls(DevService& service, const QString& user, const QString& ha1, int calls, bool serviceNoDelay)
{
    QNetworkAccessManager manager;
    // Answers the service's challenge with the same user and hash that the web-service client is
    // given in setUser().
    QObject::connect(
        &manager, &QNetworkAccessManager::authenticationRequired, [&](QNetworkReply*, QAuthenticator* auth) {
            auth->setUser(user);
            auth->setPassword(ha1);
        });
    // Built once, before the timing, so creating the envelope is not part of these calls.
    const QByteArray envelope = VellumoUnthreaded::createEnvelope(body).toUtf8();
    auto one = [&] {
        QNetworkRequest request(service.baseUrl());
        request.setRawHeader("soapaction", "getDriveInfo");
        request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
        QNetworkReply* reply = manager.post(request, envelope);
        waitFor(reply);
        delete reply;
    };
    for (int i = 0; i < 10; ++i)
        one();
    if (serviceNoDelay)
        serviceLowDelay(quint16(service.baseUrl().port()));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        one();
    return double(timer.nsecsElapsed()) / 1e6 / calls;
}

// curl reuses one connection for all URLs of one run; -1 when curl is missing.
double curlCalls(DevService& service, const QString& user, const QString& ha1, int calls)
{
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        return -1;
    QTemporaryDir dir;
    QFile envelope(dir.filePath(QStringLiteral("envelope.xml")));
    QFile config(dir.filePath(QStringLiteral("curl.cfg")));
    if (!envelope.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly))
        return -1;
    envelope.write(VellumoUnthreaded::createEnvelope(body).toUtf8());
    envelope.close();
    // Writes one block of options per call with "next" between blocks, so 3 calls have 2 such
    // lines. curl starts with fresh options after "next", which is why address, credentials and
    // certificate are repeated in each block.
    for (int i = 0; i < calls; ++i) {
        if (i > 0)
            config.write("next\n");
        config.write(QStringLiteral("url = \"%1\"\ndata-binary = \"@%2\"\nheader = \"soapaction: getDriveInfo\"\n"
                                    "header = \"Content-Type: text/xml; charset=utf-8\"\ndigest\nuser = \"%3:%4\"\n"
                                    "cacert = \"%5\"\noutput = \"/dev/null\"\n")
                         .arg(service.baseUrl().toString(), envelope.fileName(), user, ha1, service.caCertificatePath())
                         .toUtf8());
    }
    // Puts the whole text on disk before curl opens the file.
    config.close();
    // There is no warm-up here: starting the process, connecting and the first challenge are
    // spread over the calls, which shows when their number is small.
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), { QStringLiteral("-s"), QStringLiteral("-K"), config.fileName() });
    curl.waitForFinished(-1);
    // A failed run gives no time, as it may have stopped early and would look too fast.
    if (curl.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6 / calls;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const int calls = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000;
    DevService service;
    if (!service.start()) {
        fprintf(stderr, "service: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    service.trustInProcess();
    const QString user = QStringLiteral("ada lovelace");
    service.addAccount(user, QStringLiteral("pw"));
    // All three clients are given this hash in place of the password.
    const QString ha1 = Utility::createHA1(user, QStringLiteral("pw"));
    Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    // Drops Qt's log messages, so writing them does not enter the measured times.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    printf("%d SOAP calls in a row, ms per call\n", calls);
    for (bool serviceNoDelay : { false, true }) {
        printf(serviceNoDelay ? "service with Nagle off:\n" : "service as it is:\n");
        // Empties the request list, so the count below covers this pass of the web-service client
        // alone, its ten warm-up calls included. It has to be read before plainCalls() adds
        // requests of its own.
        service.clearRequests();
        printf("  web-service client:               %.2f\n", clientCalls(service, user, ha1, calls, serviceNoDelay));
        int challenges = 0;
        for (const auto& r : service.requests())
            challenges += r.status == 401;
        printf("  (%d of %d requests were authentication challenges)\n", challenges, int(service.requests().size()));
        printf("  plain QNetworkAccessManager:      %.2f\n", plainCalls(service, user, ha1, calls, serviceNoDelay));
    }
    // Runs once, after both passes. serviceLowDelay() is not called for it, so its connection
    // keeps the service's own settings.
    const double curl = curlCalls(service, user, ha1, calls);
    if (curl >= 0)
        printf("  curl, one connection:             %.2f\n", curl);
    return 0;
}
