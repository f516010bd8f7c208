// Local watching at the scale of a large hotsync folder: 1 000 directories of 100 small files each. Times the
// set-up of the watcher over the whole tree, one change on the disk (a new file, and a file appended to in
// place) from the write to the watcher's report, one burst of changes in every directory, and the memory the
// watcher takes.
#include "sync/filewatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double cpuMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

template <typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Wall and CPU time from a write on the disk until the watcher hands the change on; -1 when it never does.
struct Change {
    double wallMs;
    double cpuUs;
};

Change timeChange(FileWatcher& watcher, const std::function<void()>& write)
{
    QEventLoop loop;
    bool seen = false;
    const auto connection = QObject::connect(&watcher, &FileWatcher::directoryChanged, &loop, [&] {
        seen = true;
        loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    const double cpu = cpuMicroseconds();
    timer.start();
    write();
    loop.exec();
    const Change change { seen ? timer.nsecsElapsed() / 1e6 : -1, seen ? cpuMicroseconds() - cpu : -1 };
    QObject::disconnect(connection);
    return change;
}

}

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
    QList<double> created;
    QList<double> createdCpu;
    QList<double> appended;
    QList<double> appendedCpu;
    int appendsUnseen = 0;
    qint64 memory = 0;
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

        const qint64 before = residentKiB();
        {
            FileWatcher watcher(root);
            watcher.setRootPath(root);
            watcher.addChildren(root);
            setUp << timer.elapsed();
            // The first run's watcher is the only one the heap has not seen the like of before.
            if (run == 0)
                memory = residentKiB() - before;

            // One change at a time, from the write to the hand-on, with no delay for bursts.
            watcher.setDelay(0);
            for (int i = 0; i < 4; ++i) {
                const QString dir = dirs.at((run * 4 + i) * 37 % dirs.size());
                const Change made = timeChange(watcher, [&] {
                    QFile file(QStringLiteral("%1/new%2-%3.txt").arg(dir).arg(run).arg(i));
                    file.open(QIODevice::WriteOnly);
                    file.write("new");
                });
                if (made.wallMs >= 0) {
                    created << made.wallMs;
                    createdCpu << made.cpuUs;
                }
                const Change grown = timeChange(watcher, [&] {
                    QFile file(dir + QStringLiteral("/f5.txt"));
                    file.open(QIODevice::Append);
                    file.write("more");
                });
                if (grown.wallMs >= 0) {
                    appended << grown.wallMs;
                    appendedCpu << grown.cpuUs;
                } else {
                    ++appendsUnseen;
                }
            }

            // The recording of a change in every directory and the one emission that follows.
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
    }
    out << "watching set-up of " << dirs.size() + 11 << " directories: median " << median(setUp) << " ms (runs: ";
    for (qint64 ms : qAsConst(setUp))
        out << ms << ' ';
    out << "); the bare directory walk: median " << median(walk) << " ms\n";
    out << "watcher's memory after set-up (resident, first run): " << memory << " KiB\n";
    out << "one new file, write to hand-on: ";
    if (created.isEmpty())
        out << "never seen\n";
    else
        out << "median " << median(created) << " ms wall, " << median(createdCpu) << " us CPU (" << created.size()
            << " changes)\n";
    out << "one file appended to in place, write to hand-on: ";
    if (appended.isEmpty())
        out << "never seen (" << appendsUnseen << " changes, 2 s each)\n";
    else
        out << "median " << median(appended) << " ms wall, " << median(appendedCpu) << " us CPU (" << appended.size()
            << " seen, " << appendsUnseen << " unseen)\n";
    out << "burst of " << dirs.size() << " directory changes recorded and emitted: median " << median(burst) << " ms\n";
    return 0;
}
