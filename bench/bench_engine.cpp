// Times whole sync runs of the engine: the sync controller on its sync thread, loaded from the database as the
// program loads it, against the development service over HTTPS. The service and the harness (seeding, the check
// that disk, service and stored snapshot agree) live in this process; each timed run is the engine alone in a
// child process, so its time and peak memory are its own.
//
//   bench_engine upload [--count 10000] [--folders 100] [--runs 3] [--work DIR] [--no-curl]
//       a fresh folder of files of 1-8 KiB (sizes uniform in 1024..8192 bytes, random content, fixed seed) in
//       --folders folders, synchronised to an empty service one request at a time; curl then posts the same
//       files serially, each as one segment over one kept-alive connection.
//   bench_engine rescan [--count 100000] [--folders 1000] [--runs 3] [--work DIR]
//       a folder of files of 0-16 bytes already in step on every side (seeded, then checked), then full runs
//       that find nothing to do; `find` stats the same tree beside it.
//
// --wrap "COMMAND ARGS" starts each engine run under that command (a profiler).
// Run by hand from a release build (needs curl and find). --work keeps the tree for a later look.
#include "bench/benchsupport.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "devservice/devxml.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/sqmanager.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "sync/syncfoldermodel.h"
#include "tests/common/enginefixture.h"
#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString userAgent = QStringLiteral("Vellumo Sync 1.11.9 MAC");

// The stream is created on first use and buffers; Qt::endl is what pushes a line out. That matters
// most in engineRun(), which leaves by _exit().
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// In the engine child this text and exit code 1 travel back through runProcess(), and the harness
// then stops with the child's last output in its own message.
[[noreturn]] void fail(const QString& why)
{
    out() << "bench_engine: " << why << Qt::endl;
    ::exit(1);
}

// Debug lines are the engine's log; a run over thousands of files would spend its time printing them.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// Sorts a copy and takes the upper middle for an even count: of two runs the higher value is
// reported. An empty list gives 0.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Puts text in double quotes for curl's config file. Backslashes are doubled first; done second,
// that step would also double the ones added before quotes, and a"b would end its string early.
QString quoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

// Reads the key=value lines that prepareRun() writes. The split is at the first equals sign, so a
// value may contain more of them, while a line without a key is skipped. A key that is absent
// later reads as an empty string.
QMap<QString, QString> readEnv(const QString& path)
{
    QMap<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no environment file ") + path);
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

// Printed before and after the runs, so that a machine busy with other work can be seen in the
// results.
QString loadText()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    return QStringLiteral("cores %1, load average %2")
        .arg(QThread::idealThreadCount())
        .arg(QString::fromLatin1(load.readAll().trimmed()));
}

// ---- the engine (the child process) -------------------------------------------------------------------------

class NoFolderModel : public SyncFolderModel {
public:
    void setupVellumoSyncFolder() override { }
    // Only marks the folder as being removed; no data is deleted here.
    void removeFolder(SyncFolder* folder) override { folder->setFolderState(SyncFolder::STATE_REMOVING); }
    void removeFolderIds(const QString&, const QString&) override { }
};

// Runs the call on the context's thread and returns when it is done, so callers can capture locals
// by reference. That thread must be running its event loop and must not be the calling one, or the
// wait would never end.
void runOn(QObject* context, const std::function<void()>& call)
{
    QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
}

// Set up as the main window sets up after a login (profile, database, user and folders loaded from it, the
// controller on its sync thread), then one full run of every folder until nothing is queued or active.
int engineRun(const QString& envPath)
{
    const QMap<QString, QString> env = readEnv(envPath);
    QStandardPaths::setTestModeEnabled(true);
    QFile ca(env.value(QStringLiteral("ca")));
    if (!ca.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the CA certificate"));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The service's CA is added to the system ones and made the default before the engine opens
    // its first connection, so requests without a configuration of their own accept the service's
    // certificate.
    conf.setCaCertificates(conf.caCertificates() + QSslCertificate::fromData(ca.readAll(), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(conf);
    Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");

    QElapsedTimer total;
    // The set-up time starts here and ends once the stored folder has loaded. It is reported apart
    // from the run.
    total.start();
    QFile login(env.value(QStringLiteral("login")));
    if (!login.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no login reply"));
    // The login reply comes from the file the harness wrote, so no login request is made.
    QByteArray reply = login.readAll();
    CloudProfile::getInstance()->parseLoginResponse(&reply);
    if (!sqManager::getInstance()->openDB())
        fail(QStringLiteral("cannot open the database"));

    // A plain QThread runs an event loop, which runOn() depends on. Thread, context and controller
    // are never deleted, since the process ends with _exit().
    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("sync"));
    thread->start();
    auto* context = new QObject();
    context->moveToThread(thread);
    User user;
    user.setUserId(env.value(QStringLiteral("userid")));
    user.setUsername(ServiceFixture::userName);
    NoFolderModel model;
    auto* controller = new SyncController(&user, &model);
    // The controller moves to the sync thread before its set-up, so what onSetup() creates there
    // belongs to that thread from the start.
    controller->moveToThread(thread);
    runOn(context, [&] { controller->onSetup(); });
    controller->setVellumoInfo(env.value(QStringLiteral("base")), userAgent, env.value(QStringLiteral("dir")),
        ServiceFixture::userName, env.value(QStringLiteral("ha1")), env.value(QStringLiteral("root")));
    controller->setUploadSpeedLimit(0, true, false);
    // The client gets its user id before the sync set-up and the loading of the stored settings,
    // all three on the controller's own thread.
    runOn(context, [&] {
        controller->getClient()->setUserId(env.value(QStringLiteral("userid")));
        controller->onSetupSync();
        controller->onLoadUserSettings();
    });
    // prepareRun() stores exactly one folder, so any other count means the database does not hold
    // what the harness wrote.
    if (user.getFolderCount() != 1)
        fail(QStringLiteral("the stored folder did not load"));
    const double setUp = total.nsecsElapsed() / 1e9;

    // The connection is queued to the application object, so the counter is changed and read on
    // the main thread alone and needs no lock.
    int finished = 0;
    QObject::connect(
        controller, &SyncController::syncFinished, qApp, [&] { ++finished; }, Qt::QueuedConnection);
    // The four conditions are read in one call on the sync thread, so the controller's own slots
    // there cannot run between them.
    const auto idle = [&] {
        bool now = false;
        runOn(context, [&] {
            now = controller->getState() == SyncController::IDLE && controller->getFolderQueue().isEmpty()
                && controller->getActiveFolders().isEmpty() && controller->getActiveRequests()->isEmpty();
        });
        return now;
    };
    QElapsedTimer timer;
    timer.start();
    bool started = false;
    runOn(context, [&] { started = controller->startSync(); });
    if (!started)
        fail(QStringLiteral("the run did not start"));
    QEventLoop loop;
    QTimer poll;
    // Both tests are needed: the controller may look idle before its first folder has finished,
    // and one finished folder does not mean the queue is empty. The counter comes first, so the
    // sync thread is not interrupted by idle() until a folder has finished.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished > 0 && idle())
            loop.quit();
    });
    // The end is noticed by polling, which can add about 5 ms to the measured run.
    poll.start(5);
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Processor time counts from the start of the process, so unlike the run time it includes the
    // set-up. Seconds and microseconds are joined: 2 and 500000 give 2.5.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // The harness finds each number by the word before it, so these words must match the names
    // that Bench::engine() looks up. The closing Qt::endl is required, as _exit() would drop
    // buffered text.
    out() << "engine set-up " << setUp << " run " << seconds << " peak-rss-kib " << benchsupport::peakRssKiB()
          << " user " << usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 << " system "
          << usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6 << Qt::endl;
    // The process ends here: tearing down 100 000 entries is no part of the run.
    ::_exit(0);
}

// ---- the harness side ---------------------------------------------------------------------------------------

struct Figures {
    // Time of the run itself, as measured inside the child, without set-up or process start.
    double seconds = 0;
    double setUp = 0;
    double rssMiB = 0;
    double cpu = 0;
};

// Returns the number after the first occurrence of the name: for "set-up 0.5 run 12.3" the name
// "run" gives 12.3. The pattern also accepts exponents such as 1.2e-05. A name that is not found
// gives 0.
double field(const QString& output, const QString& name)
{
    return QRegularExpression(name + QStringLiteral(" ([0-9.e+-]+)")).match(output).captured(1).toDouble();
}

// Holds the options, the work directory and the service, engine fixture and sync folder of the
// current run. makeWork() comes first, then prepareRun(), which the upload repeats for each run
// and the rescan calls once. engine() can start only after that, because it passes on the
// environment file written there.
class Bench {
public:
    explicit Bench(const QStringList& args)
        : m_args(args)
    {
    }

    // The value is the argument after the name. The fallback is used when the name is absent or
    // stands last.
    QString option(const QString& name, const QString& fallback) const
    {
        const int i = m_args.indexOf(name);
        return i >= 0 && i + 1 < m_args.size() ? m_args.at(i + 1) : fallback;
    }
    int number(const QString& name, int fallback) const { return option(name, QString::number(fallback)).toInt(); }

    void makeWork()
    {
        const QString given = option(QStringLiteral("--work"), QString());
        if (given.isEmpty()) {
            m_temp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/bench_engine-XXXXXX"));
            m_work = m_temp->path();
        } else {
            // A directory given by the user is emptied here, with everything it held, and is left
            // in place at the end. The temporary one is removed together with m_temp.
            m_work = QDir(given).absolutePath();
            QDir(m_work).removeRecursively();
            QDir().mkpath(m_work);
        }
        QDir().mkpath(m_work + QStringLiteral("/home"));
        // The child inherits HOME and switches on the same test mode, so both processes look for
        // the database in the same place.
        qputenv("HOME", QFile::encodeName(m_work + QStringLiteral("/home")));
        QStandardPaths::setTestModeEnabled(true);
    }

    // A fresh service, database, cloud folder "Sync" and stored sync folder on its local root; the files are
    // made by the caller.
    void prepareRun(const QString& dir)
    {
        // Torn down in reverse order of creation: the engine fixture was built on the service
        // fixture and has to go before it.
        m_folder.reset();
        m_engine.reset();
        m_peer.reset();
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        m_dir = dir;
        m_peer = std::make_unique<ServiceFixture>();
        if (!m_peer->start())
            fail(QStringLiteral("the development service did not start"));
        m_engine = std::make_unique<EngineFixture>(*m_peer, dir);
        if (!m_engine->start(true))
            fail(QStringLiteral("the harness did not start"));
        const QString cloudId = m_engine->cloudRootId();
        m_folder = std::make_unique<SyncFolder>(m_engine->localRoot(), m_engine->cloudPath());
        m_folder->setName(QStringLiteral("Sync"));
        m_folder->setFolderMethod(SyncFolder::ScheduledMethod);
        m_folder->setFolderMode(SyncFolder::BidirectionalMode);
        m_folder->setInactivated(false);
        // The same cloud id goes into the snapshot, its root entry, the id file in the local
        // folder and the stored entry below. They must agree, or the engine would not find the
        // local and cloud roots to be one pair.
        m_folder->getSnapshot()->setFolderId(cloudId);
        m_folder->getSnapshot()->getRoot()->setVellumoFolderId(cloudId);
        m_folder->getSnapshot()->getRoot()->setState(SnapshotEntry::Finished);
        Utility::createLocalFolderIdFile(m_engine->localRoot(), cloudId, QStringLiteral("Sync"));
        if (!SyncFolderManager::addSyncFolder(m_folder.get()))
            fail(QStringLiteral("the sync folder was not stored"));
        // The root entry is saved on top of the folder just stored, so the child loads a root that
        // already carries its cloud id and the finished state.
        SnapshotEntryManager::updateSnapshotEntry(m_folder->getSnapshot()->getRoot(), cloudId);

        QString drives;
        for (const DevModel::Drive& d : m_peer->service().model().drives(m_peer->userId()))
            drives += DevXml::drive(d);
        // The stand-alone login reply that engineRun() parses, built from the drives the service
        // really has for this user.
        writeText(m_work + QStringLiteral("/login.xml"),
            QStringLiteral("<r><pmd:loginResponse><userid>") + m_peer->userId() + QStringLiteral("</userid><drives>")
                + drives + QStringLiteral("</drives></pmd:loginResponse></r>"));
        QString env;
        // One key per line; engineRun() asks for these same names, so a key renamed here must be
        // renamed there too.
        env += QStringLiteral("base=") + m_peer->service().baseUrl().toString() + QLatin1Char('\n');
        env += QStringLiteral("ca=") + m_peer->service().caCertificatePath() + QLatin1Char('\n');
        env += QStringLiteral("userid=") + m_peer->userId() + QLatin1Char('\n');
        env += QStringLiteral("ha1=") + m_peer->ha1() + QLatin1Char('\n');
        env += QStringLiteral("root=") + m_peer->rootId(QStringLiteral("quilm")) + QLatin1Char('\n');
        env += QStringLiteral("dir=") + dir + QLatin1Char('\n');
        env += QStringLiteral("login=") + m_work + QStringLiteral("/login.xml\n");
        writeText(m_work + QStringLiteral("/env"), env);
    }

    // Runs a program to its end while this process keeps serving; the whole process's time as seen from here.
    static QString runProcess(const QString& program, const QStringList& args, double* seconds, int* exitCode)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // An event loop is used instead of waitForFinished(), which would block this thread and
        // with it the service the child is talking to. An error ends the loop as well, because a
        // program that fails to start never reports that it finished.
        QEventLoop loop;
        QObject::connect(&p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
        QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        p.start(program, args);
        // If the program has already failed to start, the signal that would end the loop is past,
        // and entering it would wait for ever.
        if (p.state() != QProcess::NotRunning || p.waitForStarted())
            loop.exec();
        *seconds = timer.nsecsElapsed() / 1e9;
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAll());
    }

    Figures engine()
    {
        double seconds = 0;
        int code = 0;
        // --wrap "perf record -g -o FILE --" runs the engine under a profiler.
        QStringList command = option(QStringLiteral("--wrap"), QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The engine is this same executable in its engine mode. With --wrap "perf record --" the
        // list reads perf, record, --, then the executable and its arguments; without it the
        // executable comes first.
        command << QCoreApplication::applicationFilePath() << QStringLiteral("engine") << QStringLiteral("--env")
                << m_work + QStringLiteral("/env");
        // The list is passed by reference, so when runProcess() reads it the program name has
        // already been taken off the front.
        const QString output = runProcess(command.takeFirst(), command, &seconds, &code);
        // The exit code alone is not enough: the peak memory label shows that the engine got as
        // far as printing its figures.
        if (code != 0 || !output.contains(QLatin1String("peak-rss-kib")))
            fail(QStringLiteral("the engine run failed: ") + output.right(2000));
        Figures f;
        // The child's own measure is used, not the time seen from here, which would include
        // process start, set-up and any wrapper.
        f.seconds = field(output, QStringLiteral("run"));
        f.setUp = field(output, QStringLiteral("set-up"));
        f.rssMiB = field(output, QStringLiteral("peak-rss-kib")) / 1024;
        f.cpu = field(output, QStringLiteral("user")) + field(output, QStringLiteral("system"));
        return f;
    }

    // The report is empty when disk, service and stored snapshot agree. Any difference ends the
    // benchmark, so no time is reported for a run that left the sides apart.
    void check(const QString& when)
    {
        const QString report = m_engine->checkTrees();
        if (!report.isEmpty())
            fail(when + QStringLiteral(": ") + report.left(4000));
    }

    // What the service answered since the last clear, by call: "getFolderContents 1001, ...".
    QString requestSummary() const
    {
        QMap<QString, int> calls;
        int total = 0;
        for (const DevRequestLog::Record& r : m_peer->service().requests()) {
            // A 401 is the first half of a Digest exchange; counted, it would make one call look
            // like two.
            if (r.status == 401)
                continue;
            QString what = QString::fromUtf8(r.request.soapAction());
            if (what.isEmpty()) {
                what = QString::fromLatin1(r.request.method) + QLatin1Char(' ') + r.request.path;
                // Runs of digits become N so that calls differing only in an id share one line:
                // "POST /v1/documents/123" counts as "POST /vN/documents/N".
                what.replace(QRegularExpression(QStringLiteral("[0-9]+")), QStringLiteral("N"));
            }
            ++calls[what];
            ++total;
        }
        QStringList parts;
        // The map is sorted by call, so summaries of different runs list their calls in the same
        // order.
        for (auto it = calls.constBegin(); it != calls.constEnd(); ++it)
            parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        return QStringLiteral("%1 requests (%2)").arg(total).arg(parts.join(QStringLiteral(", ")));
    }

    int upload()
    {
        makeWork();
        const int count = number(QStringLiteral("--count"), 10000);
        // At least one folder, because the file number is taken modulo this count.
        const int folders = std::max(1, number(QStringLiteral("--folders"), 100));
        const int runs = number(QStringLiteral("--runs"), 3);
        const bool withCurl = !m_args.contains(QStringLiteral("--no-curl"));
        out() << "first upload: " << count << " files of 1024..8192 bytes in " << folders
              << " folders, one request at a time\n"
              << loadText() << Qt::endl;
        QVector<double> rates, times, rss, curlRates, curlTimes;
        for (int run = 0; run < runs; ++run) {
            // Each run starts over with an empty service and database, as otherwise the second
            // would find its files already uploaded.
            prepareRun(m_work + QStringLiteral("/run"));
            // The same files every run: a fixed seed.
            std::mt19937_64 random(20261216);
            std::uniform_int_distribution<int> sizes(1024, 8192);
            QStringList paths;
            for (int i = 0; i < count; ++i) {
                const int size = sizes(random);
                QByteArray content(size, Qt::Uninitialized);
                // One random number fills eight bytes, and the last copy is cut to what is left:
                // with 1030 bytes the step at 1024 copies 6.
                for (int k = 0; k < size; k += 8) {
                    const quint64 v = random();
                    memcpy(content.data() + k, &v, size_t(std::min(8, size - k)));
                }
                // File 205 with 100 folders becomes d005/f00205.bin, so the files are dealt out to
                // the folders in turn.
                const QString path = QStringLiteral("d%1/f%2.bin")
                                         .arg(i % folders, 3, 10, QLatin1Char('0'))
                                         .arg(i, 5, 10, QLatin1Char('0'));
                if (!m_engine->localWrite(path, content))
                    fail(QStringLiteral("cannot write ") + path);
                paths << m_engine->localRoot() + QLatin1Char('/') + path;
            }
            // Drops the requests made while preparing, so the summary covers the engine's calls.
            m_peer->service().clearRequests();
            const Figures f = engine();
            // Taken before check(), so that whatever the check asks of the service is not counted
            // as the engine's.
            const QString requests = requestSummary();
            check(QStringLiteral("after the upload"));
            rates << count / f.seconds;
            times << f.seconds;
            rss << f.rssMiB;
            out() << "run " << run + 1 << ": engine " << f.seconds << " s, " << count / f.seconds
                  << " files/s, peak RSS " << f.rssMiB << " MiB, CPU " << f.cpu << " s (set-up " << f.setUp << " s); "
                  << requests << Qt::endl;
            // curl comes after the check, so its extra folder and documents are not yet on the
            // service when the trees are compared.
            if (withCurl) {
                const double k = curl(paths);
                curlRates << count / k;
                curlTimes << k;
                out() << "       curl " << k << " s, " << count / k << " files/s" << Qt::endl;
            }
        }
        // Each median is taken on its own, so the figures in this line need not come from the same
        // run.
        out() << "median: engine " << median(times) << " s, " << median(rates) << " files/s, peak RSS " << median(rss)
              << " MiB";
        if (withCurl)
            out() << "; curl " << median(curlTimes) << " s, " << median(curlRates) << " files/s";
        out() << "\n" << loadText() << Qt::endl;
        return 0;
    }

    // curl posts each file as one whole-range segment with the upload token, into a folder of its own, over one
    // kept-alive connection; the seconds it took.
    double curl(const QStringList& paths)
    {
        QNetworkAccessManager nam;
        // Digest is needed just for fetching the token; curl's uploads then carry the token and no
        // password.
        QObject::connect(
            &nam, &QNetworkAccessManager::authenticationRequired, [this](QNetworkReply*, QAuthenticator* a) {
                a->setUser(ServiceFixture::userName);
                a->setPassword(m_peer->ha1());
            });
        QNetworkReply* reply = nam.get(QNetworkRequest(
            QUrl(m_peer->service().baseUrl().toString() + QStringLiteral("users/") + m_peer->userId() + "/session")));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // The token is the text between the first two single quotes of the reply. Without a quote
        // the value is empty, and the benchmark stops below.
        const QString token = QString::fromUtf8(reply->readAll().split('\'').value(1));
        reply->deleteLater();
        if (token.isEmpty())
            fail(QStringLiteral("no upload token"));
        const QString folder
            = m_peer->service().model().createFolder(m_peer->rootId(QStringLiteral("quilm")), QStringLiteral("curl"));
        QString config;
        for (int i = 0; i < paths.size(); ++i) {
            const qint64 size = QFileInfo(paths[i]).size();
            QString e;
            QTextStream s(&e);
            // The blank Expect header keeps curl from asking for a 100-continue answer before it
            // sends a body, and data-binary sends the file unaltered. The range is inclusive, so a
            // file of 1030 bytes is announced as 0-1029/1030.
            s << "url = " << quoted(m_peer->service().baseUrl().toString() + QStringLiteral("upload/") + folder + '/')
              << "\ncacert = " << quoted(m_peer->service().caCertificatePath())
              << "\nsilent\nshow-error\noutput = \"/dev/null\"\nwrite-out = \"%{http_code}\\n\"\n"
              << "data-binary = " << quoted(QLatin1Char('@') + paths[i]) << "\n"
              << "header = \"Content-Type: application/octet-stream\"\nheader = \"Expect:\"\n"
              << "header = "
              << quoted(
                     QStringLiteral("Content-Disposition: attachment; name=\"Filedata\"; filename=\"f%1.bin\"").arg(i))
              << "\nheader = " << quoted(QStringLiteral("X-Content-Range: bytes 0-%1/%2").arg(size - 1).arg(size))
              << "\nheader = " << quoted(QStringLiteral("Session-ID: Quend-Session-curl-%1").arg(i))
              << "\nheader = " << quoted(QStringLiteral("Authorization: WRAP access_token=\"") + token + '"') << "\n";
            // "next" separates the transfers and resets their options, which is why each block
            // repeats the certificate and headers. None follows the last block, where curl would
            // expect another transfer.
            config += e + (i + 1 < paths.size() ? QStringLiteral("next\n") : QString());
        }
        writeText(m_work + QStringLiteral("/curl.config"), config);
        double seconds = 0;
        int code = 0;
        const QString output = runProcess(
            QStringLiteral("curl"), { QStringLiteral("-K"), m_work + QStringLiteral("/curl.config") }, &seconds, &code);
        // Bodies are discarded and one status line is printed per transfer, so the count of 200
        // lines must equal the number of files.
        const int accepted = output.count(QStringLiteral("200\n"));
        if (code != 0 || accepted != paths.size())
            fail(QStringLiteral("curl run failed (%1 accepted): ").arg(accepted) + output.right(400));
        return seconds;
    }

    int rescan()
    {
        makeWork();
        const int count = number(QStringLiteral("--count"), 100000);
        const int folders = std::max(1, number(QStringLiteral("--folders"), 1000));
        const int runs = number(QStringLiteral("--runs"), 3);
        // Prepared once, since the runs are meant to change nothing and can share the seeded tree.
        prepareRun(m_work + QStringLiteral("/run"));
        std::mt19937_64 random(20261216);
        std::uniform_int_distribution<int> sizes(0, 16);
        QMap<QString, QByteArray> files;
        for (int i = 0; i < count; ++i) {
            // A size of 0 is possible, so empty files are part of the tree.
            QByteArray content(sizes(random), Qt::Uninitialized);
            for (char& c : content)
                c = char('a' + random() % 26);
            // File 1234 with 1000 folders becomes d0234/f001234.txt. The map keeps the paths
            // sorted, not in the order they were made.
            files.insert(
                QStringLiteral("d%1/f%2.txt").arg(i % folders, 4, 10, QLatin1Char('0')).arg(i, 6, 10, QLatin1Char('0')),
                content);
        }
        QElapsedTimer seeding;
        seeding.start();
        if (!m_engine->seed(m_folder.get(), files))
            fail(QStringLiteral("seeding failed"));
        // The contents are on disk and on the service by now, so the harness frees its copy.
        files.clear();
        check(QStringLiteral("after seeding"));
        out() << "no-change rescan: " << count << " files of 0..16 bytes in " << folders
              << " folders (seeded and checked in " << seeding.nsecsElapsed() / 1e9 << " s)\n"
              << loadText() << Qt::endl;
        QVector<double> times, rss, finds;
        for (int run = 0; run < runs; ++run) {
            m_peer->service().clearRequests();
            const Figures f = engine();
            const QString requests = requestSummary();
            // Checked after each run, so the next one starts again from sides known to agree.
            check(QStringLiteral("after the rescan"));
            double findSeconds = 0;
            int code = 0;
            // find writes one line per entry into a pipe read by this process, so its time
            // includes passing that text along.
            runProcess(QStringLiteral("find"),
                { m_engine->localRoot(), QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n") }, &findSeconds,
                &code);
            times << f.seconds;
            rss << f.rssMiB;
            finds << findSeconds;
            out() << "run " << run + 1 << ": engine " << f.seconds << " s, peak RSS " << f.rssMiB << " MiB, CPU "
                  << f.cpu << " s (set-up " << f.setUp << " s); find " << findSeconds << " s; " << requests << Qt::endl;
        }
        out() << "median: engine " << median(times) << " s, peak RSS " << median(rss) << " MiB; find " << median(finds)
              << " s\n"
              << loadText() << Qt::endl;
        return 0;
    }

private:
    QStringList m_args;
    // Members are destroyed from the last to the first: folder, engine fixture, service, and then
    // the temporary directory, which must outlast whatever still uses files in it.
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_work;
    QString m_dir;
    std::unique_ptr<ServiceFixture> m_peer;
    std::unique_ptr<EngineFixture> m_engine;
    std::unique_ptr<SyncFolder> m_folder;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    // The mode in which Bench::engine() starts this program; it needs the environment file and is
    // therefore left out of the usage text.
    if (mode == QLatin1String("engine")) {
        const int at = args.indexOf(QStringLiteral("--env"));
        return engineRun(args.value(at + 1));
    }
    Bench bench(args);
    if (mode == QLatin1String("upload"))
        return bench.upload();
    if (mode == QLatin1String("rescan"))
        return bench.rescan();
    out() << "usage: bench_engine upload [--count N] [--folders N] [--runs N] [--work DIR] [--no-curl]\n"
             "       bench_engine rescan [--count N] [--folders N] [--runs N] [--work DIR]"
          << Qt::endl;
    // 2 marks a wrong command line, as distinct from the 1 that fail() gives for a benchmark that
    // broke off.
    return 2;
}
