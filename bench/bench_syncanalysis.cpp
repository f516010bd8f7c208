// Times the full (diff-based) and modern (three-way walk) sync analyses of 100 000 files in 1 000 folders:
//  - with nothing changed, beside `find DIR -printf '%s %T@\n'` on the same tree;
//  - with 10 000 small files changed on the disk and 10 000 others changed in the cloud, beside the first run
//    plus md5sum over the changed files;
// a hotsync analysis of one directory of 20 000 new files, beside 20 000 bare plan-queue additions;
// and the three-way walk's move search over 1 000 and 4 000 folders gone from the disk beside as many new ones
// that match none of them, beside `find DIR -maxdepth 1 -printf '%s %T@\n'` over the new ones.
// Run by hand from a release build: ./bench_syncanalysis [scratch-dir]   (needs md5sum, find and xargs)
#include "analysis/analyzefolderdb.h"
#include "bench/benchsupport.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"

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
const int folders = 1000;
const int filesPerFolder = 100;
const int changedPerFolder = 10;
const QDateTime when = QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC);

QString folderName(int f) { return QStringLiteral("folder %1").arg(f); }
QString fileName(int i) { return QStringLiteral("file %1.txt").arg(i); }
qint64 sizeOf(int i) { return 1 + i % 7; }
// The first files of every folder are the ones changed on the disk, the next ones those changed in the cloud.
bool changedLocally(int i, bool changes) { return changes && i < changedPerFolder; }
bool changedInCloud(int i, bool changes) { return changes && i >= changedPerFolder && i < 2 * changedPerFolder; }

void fillTree(Snapshot* snapshot, int kind, bool changes)
{
    // kind 0 stored, 1 local, 2 cloud
    SnapshotEntry* root = snapshot->getRoot();
    root->setVellumoFolderId(QStringLiteral("root"));
    qint64 documentId = 1000000;
    for (int f = 0; f < folders; ++f) {
        auto* folder = new SnapshotEntry(root, QString(), folderName(f));
        folder->setVellumoFolderId(QString::number(10000 + f));
        folder->setChecksum(QStringLiteral("2024-03-04 05:06:07:008"));
        root->addChild(folder);
        for (int i = 0; i < filesPerFolder; ++i) {
            const qint64 size = kind == 1 && changedLocally(i, changes) ? sizeOf(i) + 1 : sizeOf(i);
            auto* file = new SnapshotEntry(folder, fileName(i), size, when);
            file->setVellumoFolderId(folder->getVellumoFolderId());
            file->setVellumoDocumentId(QString::number(documentId++));
            file->setVellumoSize(sizeOf(i));
            file->setVellumoModified(when);
            if (kind != 1) {
                const bool other = kind == 2 && changedInCloud(i, changes);
                file->setChecksum(other ? QStringLiteral("ffffffffffffffffffffffffffffffff")
                                        : QStringLiteral("0123456789abcdef0123456789abcdef"));
            }
            folder->addChild(file);
            snapshot->incrementFiles(1);
            snapshot->incrementBytes(size);
        }
    }
}

bool writeTree(const QString& root)
{
    for (int f = 0; f < folders; ++f) {
        const QString dir = root + QLatin1Char('/') + folderName(f);
        if (!QDir().mkpath(dir))
            return false;
        for (int i = 0; i < filesPerFolder; ++i) {
            QFile file(dir + QLatin1Char('/') + fileName(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(int(sizeOf(i)), 'x')) < 0)
                return false;
        }
    }
    return true;
}

void setChanges(const QString& root, bool changes)
{
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < changedPerFolder; ++i) {
            QFile file(root + QLatin1Char('/') + folderName(f) + QLatin1Char('/') + fileName(i));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(int(sizeOf(i) + (changes ? 1 : 0)), 'y'));
        }
    }
}

std::unique_ptr<SyncFolder> makeFolder(const QString& root, bool changes)
{
    std::unique_ptr<SyncFolder> folder(new SyncFolder(root, QStringLiteral("quilm://Documents/bench")));
    folder->setFolderMethod(SyncFolder::ScheduledMethod);
    fillTree(folder->getSnapshot(), 0, changes);
    fillTree(folder->createLocalSnapshot(), 1, changes);
    fillTree(folder->createVellumoSnapshot(), 2, changes);
    return folder;
}

int planSize(SyncFolder* folder) { return folder->getItemQueue() ? folder->getItemQueue()->size() : 0; }

void benchSync(const QString& scratch)
{
    const QString root = scratch + QStringLiteral("/bench");
    if (!writeTree(root)) {
        std::printf("could not write the tree below %s\n", qPrintable(root));
        return;
    }
    Utility::createLocalFolderIdFile(root, QStringLiteral("root"), QStringLiteral("bench"));
    QFile list(scratch + QStringLiteral("/changed.txt"));
    list.open(QIODevice::WriteOnly);
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < changedPerFolder; ++i)
            list.write((root + QLatin1Char('/') + folderName(f) + QLatin1Char('/') + fileName(i) + QLatin1Char('\n'))
                           .toUtf8());
    }
    list.close();

    std::vector<double> findTimes, md5Times;
    const QString find = QStringLiteral("find '%1' -printf '%s %T@\\n' > /dev/null").arg(root);
    const QString md5 = QStringLiteral("xargs -d '\\n' md5sum < '%1' > /dev/null").arg(list.fileName());
    timeShell(find);
    timeShell(md5);
    for (int r = 0; r < rounds; ++r) {
        findTimes.push_back(timeShell(find));
        md5Times.push_back(timeShell(md5));
    }

    AnalyzeFolderDB db;
    for (bool changes : { false, true }) {
        setChanges(root, changes);
        std::vector<double> full, modern;
        int fullPlan = 0, modernPlan = 0, fullConflicts = 0;
        // One untimed round: see bench_analysis for the copy-on-write faults after a process start.
        for (int r = 0; r <= rounds; ++r) {
            std::unique_ptr<SyncFolder> a = makeFolder(root, changes);
            const double t1 = seconds([&] { db.AnalyzeSyncFolder(a.get()); });
            fullPlan = planSize(a.get());
            fullConflicts = a->getConflictCount();
            std::unique_ptr<SyncFolder> b = makeFolder(root, changes);
            const double t2 = seconds([&] { db.AnalyzeModernSyncFolder(b.get()); });
            modernPlan = planSize(b.get());
            if (r == 0)
                continue;
            full.push_back(t1);
            modern.push_back(t2);
        }
        std::printf("%s: find -printf %.3f s, md5sum of the %d changed files %.3f s\n",
            changes ? "10 000 + 10 000 changed" : "nothing changed", median(findTimes), folders * changedPerFolder,
            median(md5Times));
        std::printf("  full analysis    %.3f s (%.2f x find), %d items, %d conflicts\n", median(full),
            median(full) / median(findTimes), fullPlan, fullConflicts);
        std::printf("  modern analysis  %.3f s (%.2f x find), %d items\n", median(modern),
            median(modern) / median(findTimes), modernPlan);
    }
    QDir(root).removeRecursively();
}

void benchHotsync(const QString& scratch)
{
    const QString root = scratch + QStringLiteral("/hot");
    QDir().mkpath(root);
    const int count = 20000;
    for (int i = 0; i < count; ++i) {
        QFile file(root + QLatin1Char('/') + fileName(i));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(int(sizeOf(i)), 'h'));
    }
    std::vector<double> analysis, adds;
    AnalyzeFolderDB db;
    for (int r = 0; r <= rounds; ++r) {
        std::unique_ptr<SyncFolder> folder(new SyncFolder(root, QStringLiteral("quilm://Documents/hot")));
        folder->createVellumoSnapshot()->getRoot()->setVellumoFolderId(QStringLiteral("hot"));
        Snapshot* local = folder->createLocalSnapshot();
        for (int i = 0; i < count; ++i)
            local->getRoot()->addChild(new SnapshotEntry(local->getRoot(), fileName(i), sizeOf(i), when));
        const double t = seconds([&] { db.AnalyzeModernHotsyncFolder(folder.get(), QString()); });
        std::unique_ptr<SyncFolder> bare(new SyncFolder(root, QStringLiteral("quilm://Documents/hot")));
        const double q = seconds([&] {
            for (int i = 0; i < count; ++i)
                bare->addUpload(fileName(i), sizeOf(i));
        });
        if (r == 0)
            continue;
        analysis.push_back(t);
        adds.push_back(q);
    }
    std::printf(
        "hotsync of one directory of %d new files: %.3f s; the %d plan-queue additions alone %.3f s (%.0f %%)\n", count,
        median(analysis), count, median(adds), 100.0 * median(adds) / median(analysis));
    QDir(root).removeRecursively();
}

// N stored folders the disk lost (the cloud still has them) and N new folders on the disk, none a move of the
// other: each new folder is compared with every lost one, which must not cost a look at the disk each time.
void benchMoveSearch(const QString& scratch, int count)
{
    const QString root = scratch + QStringLiteral("/moves");
    QDir(root).removeRecursively();
    for (int i = 0; i < count; ++i)
        QDir().mkpath(root + QStringLiteral("/new %1").arg(i));
    Utility::createLocalFolderIdFile(root, QStringLiteral("root"), QStringLiteral("moves"));
    const QString find = QStringLiteral("find '%1' -maxdepth 1 -printf '%s %T@\\n' > /dev/null").arg(root);
    timeShell(find);
    const double findTime = timeShell(find);
    std::unique_ptr<SyncFolder> folder(new SyncFolder(root, QStringLiteral("quilm://Documents/moves")));
    folder->setFolderMethod(SyncFolder::ScheduledMethod);
    SnapshotEntry* stored = folder->getSnapshot()->getRoot();
    SnapshotEntry* cloud = folder->createVellumoSnapshot()->getRoot();
    SnapshotEntry* local = folder->createLocalSnapshot()->getRoot();
    for (SnapshotEntry* tree : { stored, cloud })
        tree->setVellumoFolderId(QStringLiteral("root"));
    for (int i = 0; i < count; ++i) {
        for (SnapshotEntry* tree : { stored, cloud }) {
            auto* gone = new SnapshotEntry(tree, QString(), QStringLiteral("old %1").arg(i));
            gone->setVellumoFolderId(QString::number(10000 + i));
            gone->setChecksum(QStringLiteral("2020-01-01 00:00:00:%1").arg(i));
            tree->addChild(gone);
        }
        local->addChild(new SnapshotEntry(local, QString(), QStringLiteral("new %1").arg(i)));
    }
    AnalyzeFolderDB db;
    const double t = seconds([&] { db.compareDirectories(folder.get(), stored, local, cloud); });
    std::printf("move search, %d folders gone and %d new: %.3f s (%d items); find -maxdepth 1 %.3f s\n", count, count,
        t, planSize(folder.get()), findTime);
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
    // A second argument "moves" runs only the move search.
    if (argc < 3 || QByteArray(argv[2]) != "moves") {
        benchSync(scratch);
        benchHotsync(scratch);
    }
    for (int count : { 1000, 4000 })
        benchMoveSearch(scratch, count);
    return 0;
}
