// Times a drop of the engine benchmark's tree through the drop-upload model: 10 000 files of 1-8 KiB (sizes uniform
// in 1024..8192 bytes, random content, the engine benchmark's seed) in 100 folders, dropped as one folder with the
// default target into an empty development service, which runs in this process over HTTPS.
//
//   bench_drop [--count 10000] [--folders 100] [--runs 3] [--work DIR]
//
// Per run: the scan alone (the drop scanner over the tree, as the model queues it), the whole drop (start to its
// end, as files/s) and the worst lateness of a 10 ms timer on the GUI thread while the drop runs. Compare the
// files/s with `bench_engine upload` on the same machine. Run by hand from a release build.
#include "bench/benchsupport.h"
#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "sync/syncfolder.h"
#include "tests/common/servicefixture.h"
#include "ui/share/filedb.h"
#include "ui/share/syncmodeldrop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void fail(const QString& why)
{
    out() << "bench_drop: " << why << Qt::endl;
    ::exit(1);
}

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

QString loadText()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly)
        ? QStringLiteral("load average ") + QString::fromLatin1(file.readAll()).section(' ', 0, 2)
        : QString();
}

int number(const QStringList& args, const QString& name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// The engine benchmark's tree below root/Tree.
QString writeTree(const QString& root, int count, int folders)
{
    const QString tree = root + QStringLiteral("/Tree");
    QDir(tree).removeRecursively();
    std::mt19937_64 random(20261216);
    std::uniform_int_distribution<int> sizes(1024, 8192);
    for (int i = 0; i < count; ++i) {
        const int size = sizes(random);
        QByteArray content(size, Qt::Uninitialized);
        for (int k = 0; k < size; k += 8) {
            const quint64 v = random();
            memcpy(content.data() + k, &v, size_t(std::min(8, size - k)));
        }
        const QString path = tree
            + QStringLiteral("/d%1/f%2.bin").arg(i % folders, 3, 10, QLatin1Char('0')).arg(i, 5, 10, QLatin1Char('0'));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != size)
            fail(QStringLiteral("cannot write ") + path);
    }
    return tree;
}

double scanSeconds(const QString& tree)
{
    FileDB scanner;
    Snapshot snapshot(QString(), QString(), QStringLiteral("files"));
    SyncFolder folder(tree, QStringLiteral("quilm://Documents/Dropped Files"));
    folder.setName(QStringLiteral("Tree"));
    QEventLoop loop;
    QObject::connect(&scanner, &FileDB::dropLoaded, &loop, &QEventLoop::quit);
    const double seconds = benchsupport::seconds([&] {
        scanner.generateDrop(&snapshot, &folder);
        loop.exec();
    });
    if (folder.getUploadCount() == 0)
        fail(QStringLiteral("the scan planned nothing"));
    return seconds;
}

struct DropFigures {
    double seconds = 0;
    qint64 worstLateMs = 0;
    int uploaded = 0;
};

DropFigures drop(ServiceFixture& fixture, const QString& tree)
{
    SyncModelDrop model(nullptr, &fixture.client(), QString());
    model.setListingFailureNotifier([](const QString&, const QString& text) { fail(text); });
    DropFigures figures;
    QObject::connect(&model, &SyncModelDrop::fileUploaded, [&] { ++figures.uploaded; });
    // The GUI thread's responsiveness: how late a 10 ms timer fires while the drop runs.
    QTimer ticker;
    QElapsedTimer sinceTick;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        figures.worstLateMs = std::max(figures.worstLateMs, sinceTick.elapsed() - 10);
        sinceTick.restart();
    });
    QEventLoop loop;
    QObject::connect(&model, &SyncModelDrop::synchronized, &loop, &QEventLoop::quit);
    figures.seconds = benchsupport::seconds([&] {
        sinceTick.start();
        ticker.start(10);
        model.startDrop({ tree }, QString());
        loop.exec();
        ticker.stop();
    });
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = number(args, QStringLiteral("--count"), 10000);
    const int folders = std::max(1, number(args, QStringLiteral("--folders"), 100));
    const int runs = std::max(1, number(args, QStringLiteral("--runs"), 3));
    QTemporaryDir temporary;
    const int workAt = args.indexOf(QStringLiteral("--work"));
    const QString work = workAt >= 0 && workAt + 1 < args.size() ? args.at(workAt + 1) : temporary.path();
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler(quietHandler);
    Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");

    out() << "drop: " << count << " files of 1024..8192 bytes in " << folders
          << " folders, default target, empty service\n"
          << loadText() << Qt::endl;
    const QString tree = writeTree(work, count, folders);
    std::vector<double> scans, times, rates, late;
    for (int run = 0; run < runs; ++run) {
        ServiceFixture fixture;
        if (!fixture.start() || !fixture.logIn())
            fail(QStringLiteral("the development service did not start"));
        // As the engine benchmark sets its transfer managers: no speed limit.
        fixture.client().setUploadSpeedLimit(20000, true, false);
        CloudFolderCache::getInstance()->clear();
        const double scan = scanSeconds(tree);
        const DropFigures f = drop(fixture, tree);
        if (f.uploaded != count)
            fail(QStringLiteral("%1 of %2 files uploaded").arg(f.uploaded).arg(count));
        scans.push_back(scan);
        times.push_back(f.seconds);
        rates.push_back(count / f.seconds);
        late.push_back(double(f.worstLateMs));
        const int folderCalls = fixture.answered(DevMatch::soap(QStringLiteral("newFolder"))).size();
        const int uploadCalls
            = fixture.answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*"))).size();
        out() << "run " << run + 1 << ": scan " << scan << " s; drop " << f.seconds << " s, " << count / f.seconds
              << " files/s; worst 10 ms timer lateness " << f.worstLateMs << " ms; newFolder " << folderCalls
              << ", uploads " << uploadCalls << Qt::endl;
        CloudFolderCache::getInstance()->clear();
        CloudProfile::getInstance()->clear();
    }
    out() << "median: scan " << benchsupport::median(scans) << " s; drop " << benchsupport::median(times) << " s, "
          << benchsupport::median(rates) << " files/s; worst timer lateness " << benchsupport::median(late) << " ms\n"
          << loadText() << Qt::endl;
    return 0;
}
