// Local watching at the scale of a large hotsync folder: 1 000 directories of 100 small files each. Times
// the set-up of the watcher over the whole tree and one burst of changes in every directory.
#include "sync/filewatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir base;
    const QString root = base.path() + QStringLiteral("/tree");
    QStringList dirs;
    for (int top = 0; top < 10; ++top) {
        for (int sub = 0; sub < 100; ++sub) {
            const QString dir = QStringLiteral("%1/d%2/s%3").arg(root).arg(top).arg(sub);
            QDir().mkpath(dir);
            dirs << dir;
            for (int f = 0; f < 100; ++f) {
                QFile file(QStringLiteral("%1/f%2.txt").arg(dir).arg(f));
                file.open(QIODevice::WriteOnly);
                file.write(QByteArray(f % 17, 'x'));
            }
        }
    }

    QList<qint64> walk;
    QList<qint64> setUp;
    QList<qint64> burst;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The same directory walk with nothing watched, for comparison.
        QStringList pending { root };
        while (!pending.isEmpty()) {
            const QFileInfoList entries
                = QDir(pending.takeLast()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo& entry : entries)
                pending << entry.absoluteFilePath();
        }
        walk << timer.restart();

        FileWatcher watcher(root);
        watcher.setRootPath(root);
        watcher.addChildren(root);
        setUp << timer.elapsed();

        // The recording of a change in every directory and the one emission that follows.
        watcher.setDelay(0);
        int emitted = 0;
        QObject::connect(&watcher, &FileWatcher::directoryChanged,
            [&emitted](const LiveSyncMap& changes) { emitted += changes.size(); });
        timer.restart();
        for (const QString& dir : qAsConst(dirs))
            watcher.ondirectoryChanged(dir);
        watcher.activateFolderChanges();
        burst << timer.elapsed();
        QCoreApplication::processEvents();
        if (emitted != dirs.size())
            out << "unexpected emission of " << emitted << " paths\n";
    }
    std::sort(walk.begin(), walk.end());
    std::sort(setUp.begin(), setUp.end());
    std::sort(burst.begin(), burst.end());
    out << "watching set-up of " << dirs.size() + 11 << " directories: median " << setUp.at(2) << " ms (runs: ";
    for (qint64 ms : qAsConst(setUp))
        out << ms << ' ';
    out << "); the bare directory walk: median " << walk.at(2) << " ms\nburst of " << dirs.size()
        << " directory changes recorded and emitted: median " << burst.at(2) << " ms\n";
    return 0;
}
