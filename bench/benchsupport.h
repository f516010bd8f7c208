#ifndef VELLUMO_BENCH_BENCHSUPPORT_H
#define VELLUMO_BENCH_BENCHSUPPORT_H

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

// The timing the comparison benchmarks share.
namespace benchsupport {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall-clock seconds the work takes.
inline double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// Wall-clock seconds of a shell command, the plain tool a figure is set beside.
inline double timeShell(const QString& command)
{
    return seconds([&] {
        QProcess process;
        process.start(QStringLiteral("sh"), { QStringLiteral("-c"), command });
        process.waitForFinished(-1);
    });
}

// This process's peak resident memory in KiB. Not getrusage's maximum: that one survives exec, so a child
// started from a large parent would report the parent's size as its own.
inline qint64 peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

}

#endif // VELLUMO_BENCH_BENCHSUPPORT_H
