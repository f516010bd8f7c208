// Times the analysis worker against the plain tools that do the least the same work needs:
//  - the content checksum of a 1 GiB file beside md5sum;
//  - both snapshot diffs (local and cloud, and their plan-aware variants) over 100 000 unchanged files in 1 000
//    folders and over one folder of 20 000, beside `find DIR -printf '%s %T@\n'` on the same tree;
//  - the same diffs over 1 000 to 8 000 unchanged sibling folders of one file each, where every folder matched
//    by name must not cost a look at all its siblings.
// Every folder has a checksum of its own, as folders created at different times on a disk do.
// Run by hand from a release build: ./bench_analysis [scratch-dir]   (needs md5sum and find; ~1.2 GB of disk)
#include "analysis/analyzefolderdb.h"
#include "analysis/snapshotdiff.h"
#include "bench/benchsupport.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using benchsupport::median;
using benchsupport::seconds;
using benchsupport::timeShell;

namespace {

const int rounds = 3;

const QDateTime when = QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC);

// One tree of `folders` folders with `files` files each (folders == 0: the files directly below the root).
void buildTree(Snapshot* snapshot, int folders, int files, bool local)
{
    SnapshotEntry* root = snapshot->getRoot();
    root->setVellumoFolderId(QStringLiteral("root"));
    qint64 documentId = 1000000;
    const int levels = folders == 0 ? 1 : folders;
    for (int f = 0; f < levels; ++f) {
        SnapshotEntry* folder = root;
        if (folders > 0) {
            folder = new SnapshotEntry(root, QString(), QStringLiteral("folder %1").arg(f));
            folder->setVellumoFolderId(QString::number(10000 + f));
            folder->setChecksum(when.addMSecs(f).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")));
            root->addChild(folder);
        }
        for (int i = 0; i < files; ++i) {
            auto* file = new SnapshotEntry(folder, QStringLiteral("file %1.txt").arg(i), 1 + i % 7, when);
            if (!local) {
                file->setVellumoFolderId(folder->getVellumoFolderId());
                file->setVellumoDocumentId(QString::number(documentId++));
                file->setVellumoSize(file->getSize());
                file->setVellumoModified(when);
                file->setChecksum(QStringLiteral("0123456789abcdef0123456789abcdef"));
            }
            folder->addChild(file);
            snapshot->incrementFiles(1);
        }
    }
}

bool writeTree(const QString& path, int folders, int files)
{
    const int levels = folders == 0 ? 1 : folders;
    for (int f = 0; f < levels; ++f) {
        const QString dir = folders == 0 ? path : path + QStringLiteral("/folder %1").arg(f);
        if (!QDir().mkpath(dir))
            return false;
        for (int i = 0; i < files; ++i) {
            QFile file(dir + QStringLiteral("/file %1.txt").arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1 + i % 7, 'x')) < 0)
                return false;
            file.close();
            file.open(QIODevice::ReadWrite);
            file.setFileTime(when, QFileDevice::FileModificationTime);
        }
    }
    return true;
}

void benchChecksum(const QString& scratch)
{
    const QString path = scratch + QStringLiteral("/big.bin");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 2654435761u) >> 24);
        for (int i = 0; i < 1024; ++i) {
            block[0] = char(i);
            file.write(block);
        }
    }
    timeShell(QStringLiteral("md5sum '%1' > /dev/null").arg(path));
    AnalyzeFolderDB db;
    std::vector<double> ours, tool;
    for (int r = 0; r < rounds; ++r) {
        tool.push_back(timeShell(QStringLiteral("md5sum '%1' > /dev/null").arg(path)));
        ours.push_back(seconds([&] { db.calculateNewChecksum(scratch, QStringLiteral("big.bin"), nullptr); }));
    }
    const double mib = 1024.0;
    std::printf("checksum 1 GiB: ours %.3f s (%.0f MiB/s), md5sum %.3f s (%.0f MiB/s), ratio %.2f\n", median(ours),
        mib / median(ours), median(tool), mib / median(tool), median(ours) / median(tool));
    QFile::remove(path);
}

void benchDiffs(const QString& scratch, const char* label, int folders, int files)
{
    const QString root = scratch + QStringLiteral("/tree-") + QString::fromLatin1(label);
    if (!writeTree(root, folders, files)) {
        std::printf("could not write the tree below %s\n", qPrintable(root));
        return;
    }
    Snapshot stored(root, QString(), QStringLiteral("root"));
    Snapshot local(root, QString(), QStringLiteral("root"));
    Snapshot cloud(root, QString(), QStringLiteral("root"));
    buildTree(&stored, folders, files, false);
    buildTree(&local, folders, files, true);
    buildTree(&cloud, folders, files, false);
    const int total = (folders == 0 ? 1 : folders) * files;

    AnalyzeFolderDB db;
    std::vector<double> findTimes, localDiff, cloudDiff, localPlan, cloudPlan;
    timeShell(QStringLiteral("find '%1' -printf '%s %T@\\n' > /dev/null").arg(root));
    for (int r = 0; r < rounds; ++r)
        findTimes.push_back(timeShell(QStringLiteral("find '%1' -printf '%s %T@\\n' > /dev/null").arg(root)));
    // Starting a process leaves this one's pages copy-on-write until each is written again; one untimed round
    // takes those faults, which a real analysis (no fork before it) never pays.
    for (int r = 0; r <= rounds; ++r) {
        const double local1 = seconds([&] {
            std::unique_ptr<SnapshotDiff> diff(db.runDiff(&stored, &local, &cloud, false, 2, -1));
            if (!diff->isEmpty())
                std::printf("unexpected local difference\n");
        });
        const double cloud1 = seconds([&] {
            std::unique_ptr<SnapshotDiff> diff(db.runDiff(&stored, &cloud, &local, true, 2, -1));
            if (!diff->isEmpty())
                std::printf("unexpected cloud difference\n");
        });
        const double local2 = seconds([&] {
            std::unique_ptr<SnapshotDiff> diff(
                SnapshotDiff::runDiff(&stored, &local, &cloud, nullptr, nullptr, false, false));
        });
        const double cloud2 = seconds([&] {
            std::unique_ptr<SnapshotDiff> diff(
                SnapshotDiff::runDiff(&stored, &cloud, &local, nullptr, nullptr, true, false));
        });
        if (r == 0)
            continue;
        localDiff.push_back(local1);
        cloudDiff.push_back(cloud1);
        localPlan.push_back(local2);
        cloudPlan.push_back(cloud2);
    }
    const double f = median(findTimes);
    auto line = [&](const char* what, const std::vector<double>& times) {
        const double t = median(times);
        std::printf("  %-22s %.3f s  (%.2f us/entry, %.2f x find)\n", what, t, t * 1e6 / total, t / f);
    };
    std::printf("%s: %d files, find -printf %.3f s (%.2f us/entry)\n", label, total, f, f * 1e6 / total);
    line("local diff", localDiff);
    line("cloud diff", cloudDiff);
    line("plan-aware local diff", localPlan);
    line("plan-aware cloud diff", cloudPlan);
    QDir(root).removeRecursively();
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The plan queue logs a debug line per item; a run of many thousands measures the terminal, not the work.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QTemporaryDir temp;
    const QString scratch = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    // A second argument "diffs" skips the checksum, for profiling the walks.
    if (argc < 3 || QByteArray(argv[2]) != "diffs")
        benchChecksum(scratch);
    if (argc < 4 || QByteArray(argv[3]) != "big")
        benchDiffs(scratch, "1000x100", 1000, 100);
    benchDiffs(scratch, "1x20000", 0, 20000);
    for (const char* label : { "1000x1", "2000x1", "4000x1", "8000x1" })
        benchDiffs(scratch, label, QByteArray(label).split('x').first().toInt(), 1);
    return 0;
}
