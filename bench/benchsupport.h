#ifndef VELLUMO_BENCH_BENCHSUPPORT_H
#define VELLUMO_BENCH_BENCHSUPPORT_H

#include <QElapsedTimer>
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

}

#endif // VELLUMO_BENCH_BENCHSUPPORT_H
