// Times the client's uploads and downloads against the development service, beside curl doing the same transfers
// to the same service in the same run. The service runs in its own process, and so does each client run, so that
// the client's time and peak memory are its own.
//
//   bench_transfer small [--count 10000] [--runs 3] [--work DIR] [--hold]
//       files of 1-8 KiB (fixed seed) uploaded one at a time: the client as the sync engine sends them (under
//       2001 bytes one multipart POST, otherwise a session token and one segment), curl posting each file as one
//       segment over one kept-alive connection.
//   bench_transfer large [--size 1073741824] [--runs 3] [--work DIR] [--hold] [--only download] [--base BIN]
//       one file uploaded in segments and downloaded again, no speed limit; curl sends the same segments and
//       fetches the same stream. --only download times the downloads alone (one untimed upload makes the
//       document). --base names another build's bench_transfer whose client downloads the same document in the
//       same runs, before ours, so that a change is measured against its base under the same load.
//
// --hold prepares the service, the files and the curl configurations, prints the commands of one client run and
// one curl run (for timing them with an outside tool) and waits for SIGINT or SIGTERM.
// Run by hand from a release build (needs curl).
#include "bench/benchsupport.h"
#include "core/cloudfileinfo.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "transfer/downloadmanager.h"
#include "transfer/syncrequestupload.h"
#include "transfer/uploadmanager.h"
#include "transfer/vellumouploadrequest.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <random>

#include <sys/resource.h>

namespace {

// The service is started with this account, and both the client and curl log in as this user. The
// password goes into the service's password file and into the HA1; client processes are given just
// the HA1, through the environment file.
const QString benchUser = QStringLiteral("bench user");
const QString benchPassword = QStringLiteral("bench password");
// Both sides send the big file under this name: the client in its upload request, curl in the
// Content-Disposition header of every segment.
const QString largeName = QStringLiteral("large.bin");

// The stream is built on the first call and shared by the whole process. It buffers, so a line
// ended with "\n" may wait until a later Qt::endl flushes it.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Ends the process with status 1 and does not return, which is why callers use the value they
// checked without a return of their own. Qt::endl puts the reason out before the exit.
void fail(const QString& why)
{
    out() << "bench_transfer: " << why << Qt::endl;
    ::exit(1);
}

// Debug lines are the client's log; a run of thousands of transfers would spend its time printing them.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings and worse still reach stderr. runProcess() merges stderr into a run's output, so
    // they show up in the text printed when a client run fails.
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// Takes the list by value because it sorts it. With an even number of values the upper of the two
// middle ones is returned: for 1, 2, 3, 4 the index is 4 / 2 = 2, which gives 3. An empty list
// gives 0.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString quoted(const QString& text)
{
    QString q = text;
    // Backslashes have to be doubled before the quotes are escaped. The other way round, the
    // backslash just put before a quote would be doubled too and the quote would end the string
    // early. As written, a"b\c becomes "a\"b\\c".
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text.toUtf8()) >= 0;
}

// What a client run needs to reach the service, as "key=value" lines.
class Env {
public:
    // An unknown key gives an empty string, so a setting that was left out looks the same as an
    // empty one.
    QString value(const QString& key) const { return m_values.value(key); }
    void set(const QString& key, const QString& value) { m_values.insert(key, value); }

    // Nothing is escaped: a key must not contain '=' and neither part may contain a line break, or
    // load() would read back something else.
    bool save(const QString& path) const
    {
        QString text;
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
            text += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
        return writeText(path, text);
    }

    bool load(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : f.readAll().split('\n')) {
            // The split is at the first '=', so a value may contain more of them:
            // "ca=/tmp/a=b.pem" gives the key "ca" and the value "/tmp/a=b.pem". Lines without '='
            // or with an empty key are skipped, among them the empty piece after the last line
            // break.
            const int eq = line.indexOf('=');
            if (eq > 0)
                m_values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        return true;
    }

private:
    QMap<QString, QString> m_values;
};

// Adds the service's CA to the certificates already accepted and makes the result the default for
// the whole process. It has to run before the first request to the service, whose certificate
// would otherwise be refused. The orchestrating process and each client process call it for
// themselves.
void trustCa(const QString& caPath)
{
    QFile f(caPath);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the CA certificate ") + caPath);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = conf.caCertificates();
    cas += QSslCertificate::fromData(f.readAll(), QSsl::Pem);
    conf.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(conf);
}

// ---- the client side (one process per run)

// The account as a login leaves it, the transfer managers and the web-service client pointed at the service.
void setUpClient(const Env& env, VellumoUnthreaded* client)
{
    trustCa(env.value(QStringLiteral("ca")));
    Utility::xClientId = QStringLiteral("{6b1d2f3e-5a4c-4e7f-9a0b-2c3d4e5f6a7b}");
    // No login request is sent here. A minimal reply with the user id and an empty drive list is
    // parsed instead, so the profile is filled in without adding a call to the measured process.
    QByteArray login = (QStringLiteral("<response><pmd:loginResponse><userid>") + env.value(QStringLiteral("userid"))
        + QStringLiteral("</userid><drives></drives></pmd:loginResponse></response>"))
                           .toUtf8();
    CloudProfile::getInstance()->parseLoginResponse(&login);
    const QString host = env.value(QStringLiteral("base"));
    const QString agent = QStringLiteral("Vellumo Sync 1.11.9 MAC");
    const QString ha1 = env.value(QStringLiteral("ha1"));
    // The casts give both singletons the common base type, which the braced list needs because all
    // its elements must have one type.
    for (NetworkManager* manager : { static_cast<NetworkManager*>(UploadManager::getInstance()),
             static_cast<NetworkManager*>(DownloadManager::getInstance()) }) {
        manager->setHost(host);
        manager->setUserAgent(agent);
        manager->setUserInformation(benchUser, ha1);
        manager->setUploadSpeedLimit(20480000, true);
    }
    // The large-file runs pass null, as they work through the two managers alone; clientSmall()
    // also needs the web-service client for its small files.
    if (client) {
        client->setHost(host);
        client->setUserAgent(agent);
        client->setUser(benchUser, ha1);
        client->setUserId(env.value(QStringLiteral("userid")));
        client->setUploadSpeedLimit(0, true, false);
    }
}

// Waits for the request's outcome; the info of a finished upload, or null.
CloudFileInfo* awaitUpload(VellumoRequest* request)
{
    // Stays null when the request fails, which is how callers tell the two outcomes apart. A
    // non-null info belongs to the caller, who deletes it.
    CloudFileInfo* info = nullptr;
    QEventLoop loop;
    // The loop is the context object of both connections, so they are dropped with it and the
    // by-reference captures are not used after this call. The outcome has to be signalled after
    // the connections are made: one emitted earlier would be missed and exec() would go on
    // waiting.
    QObject::connect(request, &VellumoRequest::uploadComplete, &loop, [&](CloudFileInfo* i) {
        info = i;
        loop.quit();
    });
    QObject::connect(request, &VellumoRequest::failed, &loop, [&] { loop.quit(); });
    loop.exec();
    return info;
}

// Sends each listed file as the sync engine's upload request does: small files as one multipart POST through
// the web-service client, the others through the upload manager.
int clientSmall(const Env& env)
{
    VellumoUnthreaded client;
    setUpClient(env, &client);
    QFile list(env.value(QStringLiteral("list")));
    if (!list.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no file list"));
    // The list ends with a line break. Without SkipEmptyParts that would add an empty path, which
    // would be tried as one more upload and counted.
    const QStringList paths = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString folder = env.value(QStringLiteral("folder"));
    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        VellumoRequest* request = nullptr;
        // The files are 1024 to 8192 bytes long, so both branches are used in a normal run. With a
        // limit of 2001 bytes, a file of 1500 goes through the web-service client and one of 3000
        // through the upload manager.
        if (QFileInfo(path).size() < SyncRequestUpload::smallFileLimit) {
            request = client.uploadFile(path, name, folder, QString());
        } else {
            // The info is deleted here just when no request came back. Once there is a request,
            // this function leaves it alone and deletes only what awaitUpload() returned.
            auto* info = new CloudFileInfo();
            info->setFolderId(folder);
            info->setEncrypt(false);
            request = UploadManager::getInstance()->createNewRequest(path, name, folder, info);
            if (!request)
                delete info;
        }
        CloudFileInfo* done = request ? awaitUpload(request) : nullptr;
        // A finished upload without a document id counts as failed as well. The loop goes on with
        // the next file, but a single failure makes the exit code 1, and small() then stops the
        // benchmark.
        if (!done || done->getId().isEmpty())
            ++failed;
        delete done;
        // No event loop is running at this point, so the deletion is carried out when a later
        // awaitUpload() call runs its loop.
        if (request)
            request->deleteLater();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // small() finds its numbers by the words in front of them, as in "failed 0" and "peak-rss-kib
    // 51200". Changing these words or their spacing means changing the fieldOf() calls too.
    out() << "client files " << paths.size() << " failed " << failed << " seconds " << seconds << " peak-rss-kib "
          << benchsupport::peakRssKiB() << Qt::endl;
    return failed ? 1 : 0;
}

int clientLargeUpload(const Env& env)
{
    setUpClient(env, nullptr);
    auto* info = new CloudFileInfo();
    info->setFolderId(env.value(QStringLiteral("folder")));
    info->setEncrypt(false);
    QElapsedTimer timer;
    timer.start();
    VellumoRequest* request = UploadManager::getInstance()->createNewRequest(
        env.value(QStringLiteral("large")), largeName, env.value(QStringLiteral("folder")), info);
    if (!request)
        fail(QStringLiteral("the upload did not start"));
    CloudFileInfo* done = awaitUpload(request);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The checksum reported for the finished upload must equal the MD5 that large() computed while
    // writing the file, so a transfer that altered the content is not accepted as a valid timing.
    const bool ok = done && done->getRemoteChecksum() == env.value(QStringLiteral("md5"));
    // large() reads the id after "document " to know what to download. On failure the id can be
    // empty; then no digits follow the word and the pattern there does not match.
    out() << "client upload " << (ok ? "ok" : "FAILED") << " document " << (done ? done->getId() : QString())
          << " seconds " << seconds << " peak-rss-kib " << benchsupport::peakRssKiB() << Qt::endl;
    delete done;
    return ok ? 0 : 1;
}

int clientLargeDownload(const Env& env)
{
    // Removes the result of an earlier run, so that the size check at the end cannot be met by an
    // old file.
    const QString target = env.value(QStringLiteral("download"));
    QFile::remove(target);
    // The managers run on a thread of their own, as on the application's sync thread.
    QThread sync;
    sync.start();
    QObject onSync;
    // A functor invoked on this object runs in the object's thread. Left on the main thread, it
    // would be called directly there and the managers would be used on the wrong thread.
    onSync.moveToThread(&sync);
    QString md5;
    bool finished = false;
    QEventLoop loop;
    QElapsedTimer timer;
    // The call crosses threads, so it is queued and returns at once, and the main thread goes on
    // to loop.exec(). setUpClient() is called inside so that this process first touches the
    // managers on the sync thread. The captured locals must live until sync.wait() has returned.
    QMetaObject::invokeMethod(&onSync, [&] {
        setUpClient(env, nullptr);
        timer.start();
        // This object lives on the functor's stack and is gone when the functor returns, while the
        // download is still running. createNewRequest() therefore has to take what it needs from
        // it during the call.
        CloudFileInfo info;
        info.setFolderId(env.value(QStringLiteral("folder")));
        info.setEncrypt(false);
        info.setStreamCount(1);
        // As a sync request gives it: the stored size, which decides how the stream is fetched.
        info.setSize(env.value(QStringLiteral("size")).toLongLong());
        // For comparing the two ways of fetching a stream with one build.
        if (qEnvironmentVariableIsSet("BENCH_TRANSFER_NO_DIRECT"))
            DownloadManager::getInstance()->setDirectFrom(-1);
        VellumoRequest* request = DownloadManager::getInstance()->createNewRequest(
            target, env.value(QStringLiteral("folder")), env.value(QStringLiteral("document")), &info);
        if (!request)
            fail(QStringLiteral("the download did not start"));
        // The signal is overloaded, so the QString and bool version is named explicitly; the
        // lambda takes just the checksum. Both results are stored before the quit is posted, and
        // the main thread reads them after its loop has ended, so no lock is needed.
        QObject::connect(request, qOverload<QString, bool>(&VellumoRequest::success), request, [&](const QString& sum) {
            md5 = sum;
            finished = true;
            // The loop belongs to the main thread, so the quit is posted to it. This also covers a
            // download that ends before loop.exec() is entered: the queued call waits for the
            // loop, whereas a direct quit() at that moment would have no effect.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        QObject::connect(request, &VellumoRequest::failed, request,
            [&] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    });
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The request's MD5 is of the bytes written to the file.
    const bool ok = finished && md5 == env.value(QStringLiteral("md5"))
        && QFileInfo(target).size() == env.value(QStringLiteral("size")).toLongLong();
    out() << "client download " << (ok ? "ok" : "FAILED") << " seconds " << seconds << " peak-rss-kib "
          << benchsupport::peakRssKiB() << Qt::endl;
    // The managers are stopped on their own thread, and the main thread waits for it. This has to
    // come before sync.quit(), because a call queued to a thread whose event loop has ended would
    // not be run.
    QMetaObject::invokeMethod(
        &onSync, [] { DownloadManager::getInstance()->abortRequests(); }, Qt::BlockingQueuedConnection);
    sync.quit();
    // A QThread must not be destroyed while it is still running, and the lambdas refer to locals
    // of this function, so the thread has to be finished before the function returns.
    sync.wait();
    return ok ? 0 : 1;
}

// ---- the orchestrating side

class Service {
public:
    ~Service() { stop(); }

    void start(const QString& work, bool onDisk)
    {
        const QString passwordFile = work + QStringLiteral("/password");
        writeText(passwordFile, benchPassword + QLatin1Char('\n'));
        QStringList args { QStringLiteral("--user"), benchUser, QStringLiteral("--password-file"), passwordFile };
        // large() asks for a data directory inside the work directory; small() starts the service
        // without the --data option.
        if (onDisk)
            args << QStringLiteral("--data") << work + QStringLiteral("/service");
        // The service's stderr goes straight to ours, which leaves its start-up lines alone on the
        // stdout that is searched below.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VELLUMO_DEVSERVICE_PATH), args);
        QByteArray text;
        // Output can arrive in pieces, so it is collected until "account:" shows up; the two
        // addresses must be printed before that word. The 20 seconds apply to each wait for more
        // output, not to the whole start. The loop also ends when the service exits, and the check
        // below then reports what it printed.
        while (!text.contains("account:") && m_process.waitForReadyRead(20000))
            text += m_process.readAllStandardOutput();
        const QString s = QString::fromUtf8(text);
        // Each match ends at the first white space, so neither value may contain any. Paths such
        // as "upload/" are appended directly to the base address, which means it has to end with a
        // slash.
        m_base = QRegularExpression(QStringLiteral("base address: (\\S+)")).match(s).captured(1);
        m_ca = QRegularExpression(QStringLiteral("CA certificate: (\\S+)")).match(s).captured(1);
        if (m_base.isEmpty() || m_ca.isEmpty())
            fail(QStringLiteral("the development service did not start: ") + s);
    }

    void stop()
    {
        // The destructor calls this too, so it must do nothing for a service that was not started
        // or has already ended.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // The service first gets SIGTERM and 20 seconds to finish by itself, and is killed only
        // after that. The last wait collects the killed process; if it had already finished, that
        // wait returns at once.
        m_process.terminate();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        m_process.waitForFinished();
    }

    QString base() const { return m_base; }
    QString ca() const { return m_ca; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_base;
    QString m_ca;
};

// A plain Digest-authenticated call for setting up the run (not timed).
QByteArray call(QNetworkAccessManager& nam, const QString& url, const QByteArray& soapAction = QByteArray(),
    const QByteArray& body = QByteArray())
{
    QNetworkRequest request { QUrl(url) };
    QNetworkReply* reply = nullptr;
    // Without a SOAP action the call is a GET and the body is ignored; with one it is a POST of
    // the body. Credentials are not set here: they come from the authenticationRequired handler
    // that prepare() connects to the manager.
    if (soapAction.isEmpty()) {
        reply = nam.get(request);
    } else {
        request.setRawHeader("soapaction", soapAction);
        request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
        reply = nam.post(request, body);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    // HTTP error statuses such as 404 or 500 are reported as an error as well, so a refused call
    // ends the benchmark and does not hand back an error page as the answer.
    if (reply->error() != QNetworkReply::NoError)
        fail(QStringLiteral("set-up call failed: ") + url + QLatin1Char(' ') + reply->errorString());
    reply->deleteLater();
    return answer;
}

// Filled in by runProcess(). Since the time covers the whole process, it includes starting up,
// setting up and exiting, for the client and curl alike; the "seconds" that a client prints itself
// cover just the transfers.
struct Run {
    double seconds = 0; // whole process, as an outside timer sees it
    double cpuSeconds = 0; // user + system of the process and all its threads
    QString output;
    int exitCode = 0;
};

// The kernel adds a child to this total once it has ended and been waited for, so the value grows
// run by run and callers take differences. Seconds and microseconds are added up: 1 s + 250000 us
// of user time and 0 s + 500000 us of system time give 1.75.
double childrenCpuSeconds()
{
    struct rusage usage { };
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Run runProcess(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The service is a child too, but it is reaped only at the end, so the difference is the run's own.
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    // -1 turns the time limit off. The default of 30 seconds would cut off the wait for a long
    // run.
    p.waitForFinished(-1);
    Run r;
    r.seconds = timer.nsecsElapsed() / 1e9;
    r.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    r.output = QString::fromUtf8(p.readAll());
    // A process that crashed or was ended by a signal has no exit code of its own, so it gets -1,
    // which the callers' checks for 0 reject.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Returns the first whole number that follows the name and one space, or 0 if there is none.
// "peak-rss-kib 51200" gives 51200, but "seconds 12.5" would give just 12, so it suits
// whole-number fields. The name becomes part of a regular expression as it stands.
qint64 fieldOf(const QString& output, const QString& name)
{
    return QRegularExpression(name + QStringLiteral(" (\\d+)")).match(output).captured(1).toLongLong();
}

// Runs one benchmark from start to end. prepare() comes first, since it starts the service and
// fills in the account data; then small() or large() makes the files, completes and saves the
// environment file, and starts the client and curl in turn. Client processes learn the settings
// through that file, so each new setting has to be saved before the next client starts.
class Bench {
public:
    Bench(const QStringList& args)
        : m_args(args)
    {
    }

    QString option(const QString& name, const QString& fallback) const
    {
        // The argument after the first occurrence of the name is taken as its value, whatever it
        // looks like. If the name comes last, with nothing after it, the fallback is used.
        const int i = m_args.indexOf(name);
        return i >= 0 && i + 1 < m_args.size() ? m_args.at(i + 1) : fallback;
    }
    bool flag(const QString& name) const { return m_args.contains(name); }

    // The service, the account and a folder of the work directory; fills the environment of client runs.
    void prepare(bool onDisk)
    {
        const QString given = option(QStringLiteral("--work"), QString());
        if (given.isEmpty()) {
            m_temp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/bench_transfer-XXXXXX"));
            m_work = m_temp->path();
        } else {
            // The absolute path keeps the environment file, the curl configurations and the
            // commands printed by hold() valid from another directory.
            m_work = QDir(given).absolutePath();
            // A directory given with --work is emptied first, with everything it held, and it is
            // kept after the run. Without the option a temporary directory is used, which is
            // removed together with this object.
            QDir(m_work).removeRecursively();
            QDir().mkpath(m_work);
        }
        m_service.start(m_work, onDisk);
        // The CA file is known only once the service has started, and it must be accepted before
        // the first call() below.
        trustCa(m_service.ca());
        QObject::connect(
            &m_nam, &QNetworkAccessManager::authenticationRequired, [this](QNetworkReply*, QAuthenticator* a) {
                a->setUser(benchUser);
                // The HA1 takes the place of the password in the Digest calculation. The curl
                // downloads pass the same string after the user name.
                a->setPassword(ha1());
            });
        const QByteArray login = call(m_nam, m_service.base(), "login",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><login/></soap:Body></soap:Envelope>");
        const QString text = QString::fromUtf8(login);
        const QString userId = QRegularExpression(QStringLiteral("<userid>(\\d+)</userid>")).match(text).captured(1);
        // Picks the id of the folder whose sysname is exactly "quilm", whatever its display name
        // is; [^<]* keeps the match from running past the end of the name element.
        // "<folderId>12</folderId><name>Any</name><sysname>quilm<" gives 12.
        const QString folder
            = QRegularExpression(QStringLiteral("<folderId>(\\d+)</folderId><name>[^<]*</name><sysname>quilm<"))
                  .match(text)
                  .captured(1);
        if (userId.isEmpty() || folder.isEmpty())
            fail(QStringLiteral("unexpected login reply"));
        const QByteArray session = call(m_nam, m_service.base() + QStringLiteral("users/") + userId + "/session");
        // The token is the text between the first two single quotes: splitting x = 'abc' at the
        // quotes gives abc as the second piece. A reply without quotes gives an empty token.
        m_token = QString::fromUtf8(session.split('\'').value(1));
        m_env.set(QStringLiteral("base"), m_service.base());
        m_env.set(QStringLiteral("ca"), m_service.ca());
        m_env.set(QStringLiteral("ha1"), ha1());
        m_env.set(QStringLiteral("userid"), userId);
        m_env.set(QStringLiteral("folder"), folder);
    }

    QString ha1() const { return Utility::createHA1(benchUser, benchPassword); }

    // One curl configuration entry posting a file as a whole-range segment with the upload token.
    QString segmentEntry(const QString& path, qint64 start, qint64 length, qint64 total, const QString& name,
        const QString& session, const QString& folder) const
    {
        // Options in a curl configuration hold up to the next "next" line, so each entry repeats
        // all of them, including the CA and the token. The separator itself is not part of the
        // entry; callers put it between entries.
        QString e;
        QTextStream s(&e);
        // The reply body is thrown away and write-out prints the status on a line of its own,
        // which is what callers count. "@" makes curl send the file's bytes unchanged, and the
        // empty "Expect:" removes that header, so curl does not wait for a go-ahead before the
        // body. The range end is inclusive: a start of 0 with length and total 1024 gives "bytes
        // 0-1023/1024".
        s << "url = " << quoted(m_service.base() + QStringLiteral("upload/") + folder + QLatin1Char('/')) << "\n"
          << "cacert = " << quoted(m_service.ca()) << "\n"
          << "silent\nshow-error\noutput = \"/dev/null\"\nwrite-out = \"%{http_code}\\n\"\n"
          << "data-binary = " << quoted(QLatin1Char('@') + path) << "\n"
          << "header = \"Content-Type: application/octet-stream\"\n"
          << "header = \"Expect:\"\n"
          << "header = "
          << quoted(QStringLiteral("Content-Disposition: attachment; name=\"Filedata\"; filename=\"") + name
                 + QLatin1Char('"'))
          << "\n"
          << "header = "
          << quoted(QStringLiteral("X-Content-Range: bytes %1-%2/%3").arg(start).arg(start + length - 1).arg(total))
          << "\n"
          << "header = " << quoted(QStringLiteral("Session-ID: Quend-Session-") + session) << "\n"
          << "header = " << quoted(QStringLiteral("Authorization: WRAP access_token=\"") + m_token + QLatin1Char('"'))
          << "\n";
        return e;
    }

    Run client(const QStringList& args, const QString& program = QString())
    {
        // With no program given, this same executable is started again in a client mode. A program
        // given with --base gets the same arguments and environment file, so it must understand
        // both.
        return runProcess(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
            args + QStringList { QStringLiteral("--env"), m_work + QStringLiteral("/env") });
    }

    static Run curl(const QStringList& args) { return runProcess(QStringLiteral("curl"), args); }

    void hold(const QStringList& commands)
    {
        out() << "work directory: " << m_work << "\nservice pid: " << m_service.pid() << "\n";
        for (const QString& c : commands)
            out() << c << "\n";
        out() << "holding; SIGINT or SIGTERM ends the service" << Qt::endl;
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        // Blocked signals stay pending for sigwait() to collect. With their default action they
        // would end the process before the destructors could stop the service. The service was
        // started earlier, so it does not inherit the block and still reacts to the SIGTERM from
        // stop().
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        int signal = 0;
        sigwait(&set, &signal);
    }

    static void printLoad()
    {
        // The load is printed before and after the runs, so that a busy machine shows in the
        // results. Where this file does not exist, the line is printed without a load value.
        QFile load(QStringLiteral("/proc/loadavg"));
        load.open(QIODevice::ReadOnly);
        out() << "cores " << QThread::idealThreadCount() << ", load average " << load.readAll().trimmed() << Qt::endl;
    }

    int small()
    {
        prepare(false);
        const int count = option(QStringLiteral("--count"), QStringLiteral("10000")).toInt();
        const int runs = option(QStringLiteral("--runs"), QStringLiteral("3")).toInt();
        // The same files every time: sizes uniform in 1024..8192 bytes, random content, a fixed seed.
        std::mt19937_64 random(20261216);
        std::uniform_int_distribution<int> sizes(1024, 8192);
        const QString dir = m_work + QStringLiteral("/small");
        QDir().mkpath(dir);
        QString list;
        QString curlConfig;
        qint64 bytes = 0;
        for (int i = 0; i < count; ++i) {
            const int size = sizes(random);
            // The array starts uninitialized, so the loop below has to write every byte. It copies
            // 8 at a time and the remainder at the end: for a size of 1027, the step at k = 1024
            // copies 3 bytes.
            QByteArray content(size, Qt::Uninitialized);
            for (int k = 0; k < size; k += 8) {
                const quint64 v = random();
                memcpy(content.data() + k, &v, size_t(std::min(8, size - k)));
            }
            // Numbers are padded to five digits, as in f00007.bin; from 100000 on the names just
            // get longer.
            const QString name = QStringLiteral("f%1.bin").arg(i, 5, 10, QLatin1Char('0'));
            const QString path = dir + QLatin1Char('/') + name;
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(content) != size)
                fail(QStringLiteral("cannot write ") + path);
            bytes += size;
            list += path + QLatin1Char('\n');
            // Each file is a complete upload of its own: one segment from 0 to its end, under its
            // own session id. "next" goes between the entries but not after the last one, where
            // curl would expect another transfer.
            curlConfig += segmentEntry(path, 0, size, size, name, QStringLiteral("curl-%1").arg(i),
                              m_env.value(QStringLiteral("folder")))
                + (i + 1 < count ? QStringLiteral("next\n") : QString());
        }
        m_env.set(QStringLiteral("list"), m_work + QStringLiteral("/small.list"));
        writeText(m_work + QStringLiteral("/small.list"), list);
        writeText(m_work + QStringLiteral("/curl-small.config"), curlConfig);
        // The client reads this file when it starts, so it is saved after the list path is set and
        // before the first run or the printed commands.
        m_env.save(m_work + QStringLiteral("/env"));
        const QStringList clientArgs { QStringLiteral("client-small") };
        const QStringList curlArgs { QStringLiteral("-K"), m_work + QStringLiteral("/curl-small.config") };
        if (flag(QStringLiteral("--hold"))) {
            hold({ QStringLiteral("client: ") + QCoreApplication::applicationFilePath() + QLatin1Char(' ')
                    + clientArgs.join(QLatin1Char(' ')) + QStringLiteral(" --env ") + m_work + QStringLiteral("/env"),
                QStringLiteral("curl:   curl ") + curlArgs.join(QLatin1Char(' ')) });
            return 0;
        }

        out() << count << " files, " << bytes << " bytes, one request at a time\n";
        printLoad();
        QVector<double> clientRates;
        QVector<double> curlRates;
        QVector<double> ratios;
        for (int run = 0; run < runs; ++run) {
            const Run c = client(clientArgs);
            if (c.exitCode != 0 || fieldOf(c.output, QStringLiteral("failed")) != 0)
                fail(QStringLiteral("client run failed: ") + c.output);
            const Run k = curl(curlArgs);
            // Each accepted file leaves one "200" line, so the count has to equal the number of
            // files. curl's exit code alone would not show a refused upload, since an HTTP error
            // status is not a failure to curl by default.
            const int accepted = k.output.count(QStringLiteral("200\n"));
            if (k.exitCode != 0 || accepted != count)
                fail(QStringLiteral("curl run failed (%1 accepted): ").arg(accepted) + k.output.right(400));
            clientRates << count / c.seconds;
            curlRates << count / k.seconds;
            // This compares times, not rates, so a value above 1 means the client was slower: 12 s
            // against 8 s gives 1.5.
            ratios << c.seconds / k.seconds;
            out() << "run " << run + 1 << ": client " << count / c.seconds << " files/s (" << c.seconds
                  << " s, peak RSS " << fieldOf(c.output, QStringLiteral("peak-rss-kib")) / 1024 << " MiB), curl "
                  << count / k.seconds << " files/s (" << k.seconds << " s), time ratio client/curl "
                  << c.seconds / k.seconds << Qt::endl;
        }
        // The last figure is the median of the per-run ratios, not the quotient of the two
        // medians. Client times of 10, 20 and 30 s against 10, 10 and 30 s for curl give ratios of
        // 1, 2 and 1 with median 1, while the medians 20 and 10 would give 2.
        out() << "median: client " << median(clientRates) << " files/s, curl " << median(curlRates)
              << " files/s, time ratio client/curl " << median(ratios) << "\n";
        printLoad();
        return 0;
    }

    int large()
    {
        prepare(true);
        const qint64 size = option(QStringLiteral("--size"), QStringLiteral("1073741824")).toLongLong();
        const int runs = option(QStringLiteral("--runs"), QStringLiteral("3")).toInt();
        // Taken from the client's own upload class, so curl's segments stay as large as the
        // client's if that default changes.
        const qint64 segmentSize = VellumoUploadRequest::defaultSegmentSize;
        // The file, and the same bytes cut into the segments curl sends (curl cannot post part of a file).
        const QString path = m_work + QStringLiteral("/large.bin");
        QDir().mkpath(m_work + QStringLiteral("/segments"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            fail(QStringLiteral("cannot write ") + path);
        std::mt19937_64 random(20261216);
        QCryptographicHash md5(QCryptographicHash::Md5);
        QStringList segments;
        for (qint64 start = 0; start < size; start += segmentSize) {
            // The last segment is whatever remains: a file of two and a half segments is cut into
            // three, the third half as long.
            QByteArray chunk(int(std::min(segmentSize, size - start)), Qt::Uninitialized);
            for (int k = 0; k < chunk.size(); k += 8) {
                const quint64 v = random();
                memcpy(chunk.data() + k, &v, size_t(std::min(8, chunk.size() - k)));
            }
            // The checksum is built up chunk by chunk, so the file does not have to be held in
            // memory. Both client modes compare their results with it.
            md5.addData(chunk);
            file.write(chunk);
            const QString segment = m_work + QStringLiteral("/segments/%1").arg(segments.size() + 1);
            QFile s(segment);
            if (!s.open(QIODevice::WriteOnly) || s.write(chunk) != chunk.size())
                fail(QStringLiteral("cannot write ") + segment);
            segments << segment;
        }
        // Closing writes out what is still buffered. The client opens the file in another process
        // and would otherwise see it too short.
        file.close();
        const QString sum = QString::fromLatin1(md5.result().toHex());
        m_env.set(QStringLiteral("large"), path);
        m_env.set(QStringLiteral("md5"), sum);
        m_env.set(QStringLiteral("size"), QString::number(size));
        m_env.set(QStringLiteral("download"), m_work + QStringLiteral("/client-download.bin"));
        m_env.save(m_work + QStringLiteral("/env"));
        const QString folder = m_env.value(QStringLiteral("folder"));
        // All segments of one curl upload share a session id that contains the run number, which
        // ties them together and keeps them apart from the uploads of other runs. For this reason
        // the configuration is written again before each timed upload.
        auto writeUploadConfig = [&](int run) {
            QString config;
            for (int i = 0; i < segments.size(); ++i) {
                // segmentSize is 64 bits wide, so the product is as well, and offsets beyond 2 GiB
                // do not overflow.
                const qint64 start = i * segmentSize;
                config += segmentEntry(segments[i], start, std::min(segmentSize, size - start), size, largeName,
                              QStringLiteral("curl-%1").arg(run), folder)
                    + (i + 1 < segments.size() ? QStringLiteral("next\n") : QString());
            }
            writeText(m_work + QStringLiteral("/curl-upload.config"), config);
        };
        // Run 0 provides the configuration for the command that hold() prints. The timed runs use
        // 1 and up.
        writeUploadConfig(0);

        // The document the downloads fetch is made by a first upload of the client.
        const Run first = client({ QStringLiteral("client-large"), QStringLiteral("upload") });
        const QString document = QRegularExpression(QStringLiteral("document (\\d+)")).match(first.output).captured(1);
        if (first.exitCode != 0 || document.isEmpty())
            fail(QStringLiteral("first upload failed: ") + first.output);
        m_env.set(QStringLiteral("document"), document);
        // Saved a second time because the document id is known only after the first upload, and
        // the download clients read it from this file.
        m_env.save(m_work + QStringLiteral("/env"));
        const QString streamUrl = m_service.base() + QStringLiteral("documents/%1/%2/1").arg(folder, document);
        const QString curlTarget = m_work + QStringLiteral("/curl-download.bin");
        const QStringList curlUpload { QStringLiteral("-K"), m_work + QStringLiteral("/curl-upload.config") };
        // The arguments go to curl as a list without a shell, so the space in the user name needs
        // no quoting. The backslash and n in the last format reach curl as two characters, and
        // curl turns them into the line break that the check below looks for.
        const QStringList curlDownload { QStringLiteral("-sS"), QStringLiteral("--cacert"), m_service.ca(),
            QStringLiteral("--digest"), QStringLiteral("-u"), benchUser + QLatin1Char(':') + ha1(),
            QStringLiteral("-o"), curlTarget, QStringLiteral("-w"), QStringLiteral("%{http_code}\\n"), streamUrl };
        if (flag(QStringLiteral("--hold"))) {
            const QString self = QCoreApplication::applicationFilePath();
            const QString env = QStringLiteral(" --env ") + m_work + QStringLiteral("/env");
            hold({ QStringLiteral("client upload:   ") + self + QStringLiteral(" client-large upload") + env,
                QStringLiteral("curl upload:     curl ") + curlUpload.join(QLatin1Char(' ')),
                QStringLiteral("client download: ") + self + QStringLiteral(" client-large download") + env,
                QStringLiteral("curl download:   curl ") + curlDownload.join(QLatin1Char(' ')) });
            return 0;
        }

        const double mib = size / 1048576.0;
        const bool uploads = option(QStringLiteral("--only"), QString()) != QLatin1String("download");
        const QString base = option(QStringLiteral("--base"), QString());
        out() << "one file of " << size << " bytes (" << segments.size() << " segments), no speed limit\n";
        printLoad();
        QVector<double> upClient, upCurl, upRatio, downClient, downCurl, downRatio, rssUp, rssDown, cpuDown;
        QVector<double> baseDown, baseRatio, baseCpu;
        // An empty program means this build. The client checks size and MD5 itself and shows a
        // mismatch in its exit code, so a run that returns from here fetched the right content.
        auto download = [&](const QString& program) {
            const Run cd = client({ QStringLiteral("client-large"), QStringLiteral("download") }, program);
            if (cd.exitCode != 0)
                fail(QStringLiteral("client download failed: ") + cd.output);
            return cd;
        };
        for (int run = 0; run < runs; ++run) {
            if (uploads) {
                writeUploadConfig(run + 1);
                const Run cu = client({ QStringLiteral("client-large"), QStringLiteral("upload") });
                if (cu.exitCode != 0)
                    fail(QStringLiteral("client upload failed: ") + cu.output);
                const Run ku = curl(curlUpload);
                // The service answers 201 to every segment but the last and 200 to the one that
                // completes the file: four segments must give three 201 lines and then a 200. With
                // a single segment no 201 is expected.
                if (ku.exitCode != 0 || ku.output.count(QStringLiteral("201\n")) != segments.size() - 1
                    || !ku.output.endsWith(QStringLiteral("200\n")))
                    fail(QStringLiteral("curl upload failed: ") + ku.output.right(400));
                upClient << mib / cu.seconds;
                upCurl << mib / ku.seconds;
                upRatio << cu.seconds / ku.seconds;
                rssUp << fieldOf(cu.output, QStringLiteral("peak-rss-kib")) / 1024.0;
                out() << "run " << run + 1 << ": upload client " << mib / cu.seconds << " MiB/s (" << cu.seconds
                      << " s, CPU " << cu.cpuSeconds << " s, peak RSS " << rssUp.last() << " MiB), curl "
                      << mib / ku.seconds << " MiB/s (" << ku.seconds << " s), time ratio " << upRatio.last()
                      << Qt::endl;
            }
            Run bd;
            if (!base.isEmpty())
                bd = download(base);
            const Run cd = download(QString());
            // With the earlier file gone, the size check after the run can be met only by what
            // this curl run wrote.
            QFile::remove(curlTarget);
            const Run kd = curl(curlDownload);
            if (kd.exitCode != 0 || !kd.output.endsWith(QStringLiteral("200\n"))
                || QFileInfo(curlTarget).size() != size)
                fail(QStringLiteral("curl download failed: ") + kd.output.right(400));
            downClient << mib / cd.seconds;
            downCurl << mib / kd.seconds;
            downRatio << cd.seconds / kd.seconds;
            cpuDown << cd.cpuSeconds;
            rssDown << fieldOf(cd.output, QStringLiteral("peak-rss-kib")) / 1024.0;
            out() << "run " << run + 1 << ": download client " << mib / cd.seconds << " MiB/s (" << cd.seconds
                  << " s, CPU " << cd.cpuSeconds << " s, peak RSS " << rssDown.last() << " MiB), curl "
                  << mib / kd.seconds << " MiB/s (" << kd.seconds << " s, CPU " << kd.cpuSeconds << " s), time ratio "
                  << downRatio.last();
            if (!base.isEmpty()) {
                baseDown << mib / bd.seconds;
                // The base client is divided by the same curl run as ours, so the two ratios of
                // one run can be compared directly.
                baseRatio << bd.seconds / kd.seconds;
                baseCpu << bd.cpuSeconds;
                out() << "; base client " << mib / bd.seconds << " MiB/s (" << bd.seconds << " s, CPU " << bd.cpuSeconds
                      << " s), time ratio " << baseRatio.last();
            }
            // Ends the line begun above, to which the figures of the base client may have been
            // added.
            out() << Qt::endl;
        }
        if (uploads)
            out() << "median upload: client " << median(upClient) << " MiB/s, curl " << median(upCurl)
                  << " MiB/s, time ratio client/curl " << median(upRatio) << ", client peak RSS " << median(rssUp)
                  << " MiB\n";
        out() << "median download: client " << median(downClient) << " MiB/s (CPU " << median(cpuDown) << " s), curl "
              << median(downCurl) << " MiB/s, time ratio client/curl " << median(downRatio) << ", client peak RSS "
              << median(rssDown) << " MiB\n";
        if (!base.isEmpty())
            out() << "median download of the base: " << median(baseDown) << " MiB/s (CPU " << median(baseCpu)
                  << " s), time ratio base/curl " << median(baseRatio) << "\n";
        printLoad();
        return 0;
    }

private:
    QStringList m_args;
    // Stays null when --work is given. Members are destroyed in reverse order, so m_service,
    // declared further down, stops the service before this directory and the data in it are
    // removed. Keep the two in this order.
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_work;
    Service m_service;
    QNetworkAccessManager m_nam;
    QString m_token;
    Env m_env;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    // Qt can carry this pointer type in a queued signal only if it is registered under the name
    // used in the signal's signature.
    qRegisterMetaType<CloudFileInfo*>("CloudFileInfo*");
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode.startsWith(QLatin1String("client-"))) {
        Env env;
        // If --env is the last argument, value() gives an empty path, load() fails and the same
        // message is printed as for a missing option.
        const int at = args.indexOf(QStringLiteral("--env"));
        if (at < 0 || !env.load(args.value(at + 1)))
            fail(QStringLiteral("no environment (--env FILE)"));
        if (mode == QLatin1String("client-small"))
            return clientSmall(env);
        if (mode == QLatin1String("client-large") && args.value(1) == QLatin1String("upload"))
            return clientLargeUpload(env);
        if (mode == QLatin1String("client-large") && args.value(1) == QLatin1String("download"))
            return clientLargeDownload(env);
    }
    // Creating the object starts nothing, so an unknown mode, including an unknown "client-" one,
    // gets as far as the usage text without a service. After small() or large(), the return from
    // main destroys it and so stops the service.
    Bench bench(args);
    if (mode == QLatin1String("small"))
        return bench.small();
    if (mode == QLatin1String("large"))
        return bench.large();
    out()
        << "usage: bench_transfer small [--count N] [--runs N] [--work DIR] [--hold]\n"
           "       bench_transfer large [--size BYTES] [--runs N] [--work DIR] [--hold] [--only download] [--base BIN]"
        << Qt::endl;
    return 2;
}
