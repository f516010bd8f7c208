// Times authenticated folder listings against the development service: curl over one kept-alive connection,
// curl with a new connection (and TLS handshake) for every call, and the Qt network stack with Digest over
// one connection, as the client talks to it.
// Run by hand from a release build: ./bench_devservice [calls] [runs]   (needs curl)
#include "devservice/devservice.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

// The account is created with this pair, and both clients derive their credentials from it.
const QString user = QStringLiteral("bench user");
const QString password = QStringLiteral("bench password");

// Median and 99th percentile come from the times of single calls, the mean from the wall time of
// the whole run divided by its calls. The mean therefore also holds what lies between calls and,
// for curl, the start of the process.
struct Figures {
    double medianMs = 0;
    double meanMs = 0;
    double p99Ms = 0;
    int failed = 0;
};

// Takes the value at position size * p of the sorted copy: 1000 values and 0.99 give index 990.
// The upper bound keeps p = 1 inside the list, and an empty list gives 0.
double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, int(values.size() * p))];
}

// For an even number of values this is the upper of the two middle ones: 1, 2, 3, 4 gives 3. The
// list is a copy, so the caller's order survives the sort.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One curl process making every call in turn; curl reuses its connection unless the calls ask to close it.
Figures curlCalls(DevService& service, const QUrl& url, int calls, bool newConnectionEach, const QString& folder)
{
    const QString configPath = folder + QStringLiteral("/curl.config");
    QFile config(configPath);
    // The result for a run that could not be carried out: each call counts as failed and the times
    // stay 0.
    Figures failed;
    failed.failed = calls;
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed;
    QTextStream out(&config);
    // The password handed over is the ha1 value, the same one qtCalls() gives the Qt client. The
    // write-out line makes curl print status and seconds for each transfer, which is what the loop
    // below parses.
    out << "silent\ncacert = \"" << service.caCertificatePath() << "\"\nbasic\nuser = \"" << user << ':'
        << service.ha1(user, password) << "\"\nwrite-out = \"%{http_code} %{time_total}\\n\"\n";
    if (newConnectionEach)
        out << "header = \"Connection: close\"\n";
    // Each url has an output of its own, since curl pairs them in order. Without it the later
    // bodies would go to standard output, among the status lines.
    for (int i = 0; i < calls; ++i)
        out << "url = \"" << url.toString() << "\"\noutput = \"/dev/null\"\n";
    // The stream buffers its text, so it is pushed into the file before curl starts reading it.
    out.flush();
    config.close();

    QProcess curl;
    curl.start(QStringLiteral("curl"), { QStringLiteral("--config"), configPath });
    QElapsedTimer timer;
    timer.start();
    // Waits ten minutes at most. On a timeout the figures collected so far are dropped and the
    // whole run counts as failed.
    if (!curl.waitForFinished(600000))
        return failed;
    const double totalMs = timer.nsecsElapsed() / 1e6;
    QVector<double> times;
    Figures f;
    for (const QByteArray& line : curl.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Skips the empty piece after the last line break and anything else that is not a status
        // and a time. A line "200 0.0015" becomes 1.5 ms.
        if (parts.size() != 2)
            continue;
        if (parts[0] != "200")
            ++f.failed;
        times.append(parts[1].toDouble() * 1000);
    }
    // Calls that printed no line are failures too: 990 lines for 1000 calls add 10.
    f.failed += calls - times.size();
    f.medianMs = median(times);
    f.p99Ms = percentile(times, 0.99);
    f.meanMs = totalMs / calls;
    return f;
}

// The calls one after the other through one QNetworkAccessManager, answering the Digest challenge as the client.
Figures qtCalls(DevService& service, const QUrl& url, int calls)
{
    QNetworkAccessManager nam;
    const QString ha1 = service.ha1(user, password);
    // The credentials have to be set before the handler returns, because the manager reads them as
    // soon as the signal has been delivered.
    QObject::connect(&nam, &QNetworkAccessManager::authenticationRequired, [ha1](QNetworkReply*, QAuthenticator* a) {
        a->setUser(user);
        a->setPassword(ha1);
    });
    QVector<double> times;
    Figures f;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < calls; ++i) {
        QNetworkRequest request(url);
        // Carries the service's own TLS settings, so that its certificate is accepted.
        request.setSslConfiguration(service.sslConfiguration());
        QElapsedTimer one;
        one.start();
        QNetworkReply* reply = nam.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Waits for this reply before the next request is made, so calls never overlap.
        loop.exec();
        times.append(one.nsecsElapsed() / 1e6);
        // A reply without any HTTP status, as after a connection error, reads as 0 here and so
        // counts as failed.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            ++f.failed;
        reply->deleteLater();
    }
    f.meanMs = total.nsecsElapsed() / 1e6 / calls;
    f.medianMs = median(times);
    f.p99Ms = percentile(times, 0.99);
    return f;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // At least one call and one run, also for an argument that is not a number, so the divisions
    // by calls never meet 0.
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir folder;

    // curl is given Basic credentials, one request per call; the Qt client answers Digest as the client does.
    for (DevAuth::Scheme scheme : { DevAuth::Basic, DevAuth::Digest }) {
        // The scheme is fixed by the options at start, so each scheme gets a fresh service with
        // its own account and folders.
        DevService service;
        DevService::Options options;
        options.authScheme = scheme;
        options.requestLogLimit = 100;
        if (!service.start(options)) {
            std::fprintf(stderr, "cannot start the service: %s\n", qPrintable(service.errorString()));
            return 1;
        }
        const QString userId = service.addAccount(user, password);
        const QString root = service.model().drive(userId, QStringLiteral("quilm"))->rootFolderId;
        // Gives the listing twenty entries to return.
        for (int i = 0; i < 20; ++i)
            service.model().createFolder(root, QStringLiteral("folder %1").arg(i));
        const QUrl url = service.baseUrl().resolved(QUrl(QStringLiteral("folders/%1").arg(root)));

        auto report = [&](const char* what, const std::function<Figures()>& run) {
            // The three times are reduced to the median over the runs, so one disturbed run does
            // not shift them. Failures are summed, so a single one still shows.
            QVector<double> medians, means, p99s;
            int failed = 0;
            for (int r = 0; r < runs; ++r) {
                const Figures f = run();
                medians.append(f.medianMs);
                means.append(f.meanMs);
                p99s.append(f.p99Ms);
                failed += f.failed;
                QCoreApplication::processEvents();
            }
            std::printf("%-44s %7.3f ms median per call, %7.3f ms 99th percentile, %7.3f ms mean wall time "
                        "(%d calls, median of %d runs, %d failed)\n",
                what, median(medians), median(p99s), median(means), calls, runs, failed);
            std::fflush(stdout);
        };
        if (scheme == DevAuth::Basic) {
            report("curl, one kept-alive connection",
                [&] { return curlCalls(service, url, calls, false, folder.path()); });
            report("curl, a new connection each call",
                [&] { return curlCalls(service, url, calls, true, folder.path()); });
        } else {
            report("Qt client (Digest), one kept-alive connection", [&] { return qtCalls(service, url, calls); });
        }
    }
    return 0;
}
