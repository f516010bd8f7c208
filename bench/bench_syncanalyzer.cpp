// Times SyncAnalyzer::Analyze (remote and local comparison of each directory, then resolution) over trees in
// which nothing changed, beside `find DIR -printf '%s %T@\n'` on the same tree:
//  - one directory of 10 000 files;
//  - 1 000 directories of 100 files each.
// Run by hand from a release build: ./bench_syncanalyzer [scratch-dir]   (needs find)
#include "bench/benchsupport.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncanalyzer.h"
#include "sync/syncfolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using benchsupport::median;
using benchsupport::seconds;
using benchsupport::timeShell;

namespace {

const int rounds = 5;
const QDateTime when = QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC);

// CPU seconds of this process (all threads): what the comparison itself costs, whatever else the machine runs.
double cpuSeconds()
{
    // Seconds and nanoseconds are joined into one number: 2 s and 500000000 ns give 2.5. Child
    // processes have their own clock and are not counted.
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Drops messages of every level, warnings included, so that logging does not add terminal output
// to the measured time.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

// The stored entry and the cloud listing of one directory, which report passes to Analyze
// together. Both pointers are borrowed: the struct frees nothing.
struct Directory {
    SnapshotEntry* entry;
    CloudFolder* listing;
};

// A stored folder entry, its listing and its directory on disk with `files` unchanged files.
Directory makeDirectory(
    SyncFolder* folder, SnapshotEntry* parent, CloudFolder* parentListing, const QString& name, int files)
{
    // With an empty name no new directory is made and the files go straight into the parent entry
    // and its listing. Sizes and checksums on both sides come from the same bytes that are written
    // to disk, so there is no difference in content to find.
    const QString root = folder->getPath();
    SnapshotEntry* entry = parent;
    CloudFolder* listing = parentListing;
    QString relative;
    if (!name.isEmpty()) {
        // A parent at the root has an empty path, and joining it would give a leading slash; so
        // "folder 3" stays as it is there, but becomes "a/folder 3" below "a".
        relative = parent->getPath(false).isEmpty() ? name : parent->getPath(false) + QLatin1Char('/') + name;
        entry = new SnapshotEntry(parent, parent->getPath(false), name);
        // The id is built from the relative path, which keeps it distinct per directory. The
        // entry, the listing and the id file on disk must all carry the same one.
        entry->setVellumoFolderId(QStringLiteral("id:") + relative);
        parent->addChild(entry);
        listing = new CloudFolder(QStringLiteral("quilm"), name, entry->getVellumoFolderId(), false);
        listing->setParent(parentListing);
        parentListing->appendChild(listing);
        // The directory must exist before the id file and the data files can be written into it.
        QDir().mkpath(root + QLatin1Char('/') + relative);
        Utility::createLocalFolderIdFile(
            root + QLatin1Char('/') + relative, entry->getVellumoFolderId(), folder->getName());
    }
    const QString prefix
        = relative.isEmpty() ? root + QLatin1Char('/') : root + QLatin1Char('/') + relative + QLatin1Char('/');
    for (int i = 0; i < files; ++i) {
        const QString fileName = QStringLiteral("file %1.txt").arg(i);
        // Sizes cycle from 1 to 7 bytes: file 0 has 1 byte, file 6 has 7 and file 7 has 1 again.
        const QByteArray data(1 + i % 7, 'x');
        QFile file(prefix + fileName);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        // setFileTime works only on an open file, so it comes before close.
        file.setFileTime(when, QFileDevice::FileModificationTime);
        file.close();
        const QString checksum = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
        auto* stored = new SnapshotEntry(entry, fileName, data.size(), when);
        // Stored entry and remote file share this id, for example "doc:folder 3/file 5.txt", or
        // "doc:/file 5.txt" for a file in the root.
        const QString id = QStringLiteral("doc:") + relative + QLatin1Char('/') + fileName;
        stored->setVellumoDocumentId(id);
        stored->setVellumoFolderId(entry->getVellumoFolderId());
        stored->setChecksum(checksum);
        stored->setVellumoName(fileName);
        entry->addChild(stored);
        auto* remote = new CloudFileInfo();
        remote->setName(fileName);
        remote->setId(id);
        remote->setFolderId(entry->getVellumoFolderId());
        remote->setSize(data.size());
        remote->setRemoteChecksum(checksum);
        remote->setUpdated(when);
        listing->addFile(remote);
    }
    return { entry, listing };
}

struct Tree {
    std::unique_ptr<SyncFolder> folder;
    CloudFolder* listing = nullptr;
    std::vector<Directory> directories;
    // The listing is a raw pointer created in build, and stays null if build never ran. The
    // destructor body runs before the members are destroyed, so the listing goes before the
    // SyncFolder.
    ~Tree()
    {
        if (listing) {
            listing->clearAll();
            delete listing;
        }
    }
};

void build(Tree& tree, const QString& path, int directories, int files)
{
    QDir().mkpath(path);
    tree.folder = std::make_unique<SyncFolder>(path, QStringLiteral("quilm://Documents/bench"));
    tree.folder->setFolderMethod(SyncFolder::ScheduledMethod);
    Snapshot* snapshot = tree.folder->getSnapshot();
    // "id:" is what makeDirectory's scheme gives for an empty relative path; the snapshot, the id
    // file and the listing of the root all use it.
    snapshot->setFolderId(QStringLiteral("id:"));
    Utility::createLocalFolderIdFile(path, QStringLiteral("id:"), tree.folder->getName());
    tree.listing = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("bench"), QStringLiteral("id:"), false);
    // Zero directories means a flat tree: the empty name makes makeDirectory put all files into
    // the root.
    if (directories == 0) {
        tree.directories.push_back(
            makeDirectory(tree.folder.get(), snapshot->getRoot(), tree.listing, QString(), files));
        return;
    }
    // The root is analysed too although it holds only folders, so 1000 directories make 1001
    // Analyze calls per round.
    tree.directories.push_back({ snapshot->getRoot(), tree.listing });
    for (int d = 0; d < directories; ++d)
        tree.directories.push_back(makeDirectory(
            tree.folder.get(), snapshot->getRoot(), tree.listing, QStringLiteral("folder %1").arg(d), files));
}

void report(const char* label, const QString& path, Tree& tree)
{
    SyncAnalyzer analyzer(nullptr, nullptr);
    std::vector<double> analyze;
    std::vector<double> cpu;
    std::vector<double> find;
    // Adds up over all rounds, so one directory that reports events in each of the five rounds
    // counts as five.
    int events = 0;
    for (int round = 0; round < rounds; ++round) {
        // The CPU clock is read again before find runs, so both figures cover the same Analyze
        // calls.
        const double cpuStart = cpuSeconds();
        analyze.push_back(seconds([&] {
            for (const Directory& directory : tree.directories)
                events += analyzer.Analyze(tree.folder.get(), directory.listing, directory.entry) ? 1 : 0;
        }));
        cpu.push_back(cpuSeconds() - cpuStart);
        // arg replaces only %1 and leaves %s and %T for find. The doubled backslash lets find
        // expand the newline itself, and the quotes keep a path with spaces in one piece.
        find.push_back(timeShell(QStringLiteral("find '%1' -printf '%s %T@\\n' > /dev/null").arg(path)));
    }
    // Each median is taken separately, so the three times on a line may come from different
    // rounds.
    std::printf("%-34s Analyze %7.3f s (CPU %7.3f s)   find %7.3f s   (median of %d; %d directories with events)\n",
        label, median(analyze), median(cpu), median(find), rounds, events);
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // QTemporaryDir replaces the X's with random characters, so runs sharing a scratch directory
    // do not collide, and removes the directory at the end.
    QTemporaryDir scratch(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch directory\n");
        return 1;
    }
    {
        // The inner block destroys this tree before the wide one is built, so the two are not in
        // memory together.
        Tree flat;
        const QString path = scratch.path() + QStringLiteral("/flat");
        build(flat, path, 0, 10000);
        report("1 directory of 10 000 files", path, flat);
    }
    {
        Tree wide;
        const QString path = scratch.path() + QStringLiteral("/wide");
        // 1000 times 100 makes 100000 files, ten times as many as in the flat tree, so compare
        // each time with the find beside it.
        build(wide, path, 1000, 100);
        report("1 000 directories of 100 files", path, wide);
    }
    return 0;
}
