// Snapshot tree lookups at the scale of a large sync folder: builds a tree, then looks every path up once; and the
// path of every entry of a deep chain, as an import that logs each unstored entry asks for it.
#include "store/snapshotentry.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace {

// The kernel's high-water mark for this process, in kilobytes on Linux. It does not fall when
// memory is freed, so reading it after the tree is gone still gives the peak of the build.
long peakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Measures four phases in a row with one timer. Each restart() returns the time of the phase just
// ended and begins the next, so code added between two of them counts towards the later one.
void run(QTextStream& out, const QString& label, int folders, int filesPerFolder)
{
    QElapsedTimer timer;
    timer.start();
    auto root = std::make_unique<SnapshotEntry>(nullptr, QString(), QStringLiteral("root"));
    QStringList paths;
    paths.reserve(folders * filesPerFolder);
    for (int f = 0; f < folders; ++f) {
        // With a single folder the files hang directly below the root and their paths have no
        // slash, such as "file3.txt"; otherwise a path reads "folder7/file3.txt".
        QString const folderName = folders == 1 ? QString() : QStringLiteral("folder%1").arg(f);
        SnapshotEntry* folder = root.get();
        if (!folderName.isEmpty()) {
            folder = new SnapshotEntry(root.get(), folderName, folderName);
            root->addChild(folder);
        }
        for (int i = 0; i < filesPerFolder; ++i) {
            QString const name = QStringLiteral("file%1.txt").arg(i);
            auto* file = new SnapshotEntry(folder, name, i, QDateTime());
            file->setVellumoSize(i);
            folder->addChild(file);
            paths.append(folderName.isEmpty() ? name : folderName + QLatin1Char('/') + name);
        }
    }
    qint64 const buildMs = timer.restart();

    int found = 0;
    // Printed beside the number of files: a lower count means that some path was not found, and
    // the time is then not that of successful lookups.
    for (const QString& path : qAsConst(paths)) {
        if (root->getEntryByFilePath(path))
            ++found;
    }
    qint64 const lookupMs = timer.restart();

    int byName = 0;
    // Goes over the root's direct children only: 1000 folders in the first shape, 100000 files in
    // the second.
    for (int i = 0; i < root->getChildCount(); ++i) {
        if (root->findChildEntry(root->getChild(i)->getName(), false))
            ++byName;
    }
    int const files = root->getFileCount(true);
    qint64 const countMs = timer.restart();

    root.reset();
    qint64 const freeMs = timer.elapsed();

    out << label << ": " << paths.size() << " files, build " << buildMs << " ms, " << found << " path lookups "
        << lookupMs << " ms, " << byName << " name lookups + count of " << files << " files " << countMs << " ms, free "
        << freeMs << " ms, peak RSS " << peakRssKb() / 1024 << " MiB" << Qt::endl;
}

// Each path repeats the names of all folders above it, so the total text grows with the square of
// the depth: 5000 levels give about 25 times the characters of 1000.
void runDeepPaths(QTextStream& out, int depth)
{
    auto root = std::make_unique<SnapshotEntry>(nullptr, QString(), QStringLiteral("root"));
    // Borrowed pointers, valid while root lives; building the chain stays outside the timing.
    QList<SnapshotEntry*> chain;
    SnapshotEntry* parent = root.get();
    for (int i = 0; i < depth; ++i) {
        auto* folder = new SnapshotEntry(parent, QStringLiteral("folder"), QStringLiteral("folder"));
        parent->addChild(folder);
        chain.append(folder);
        parent = folder;
    }
    QElapsedTimer timer;
    timer.start();
    qint64 characters = 0;
    for (SnapshotEntry* entry : qAsConst(chain))
        characters += entry->getPath(false).size();
    out << "chain of " << depth << " folders: path of every entry " << timer.elapsed() << " ms (" << characters
        << " characters)" << Qt::endl;
}

} // namespace

// Each shape runs in its own process so that its peak memory is its own.
int main()
{
    struct Shape {
        const char* label;
        int folders;
        int files;
    };
    Shape const shapes[] = { { "1000 folders x 100 files", 1000, 100 }, { "1 folder x 100000 files", 1, 100000 } };
    for (const Shape& shape : shapes) {
        pid_t child = fork();
        if (child == 0) {
            QTextStream out(stdout);
            run(out, QString::fromLatin1(shape.label), shape.folders, shape.files);
            // _exit() runs no destructors and flushes no buffers, so without this the child's line
            // would be lost.
            out.flush();
            _exit(0);
        }
        int status = 0;
        // Waits for each child before the next is started, so the shapes do not compete for
        // processor and memory.
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    // Created only after the last fork, so no child can inherit buffered text and print it a
    // second time.
    QTextStream out(stdout);
    for (int depth : { 1000, 5000 })
        runDeepPaths(out, depth);
    return 0;
}
