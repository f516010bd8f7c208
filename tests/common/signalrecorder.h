#ifndef VELLUMO_TESTS_COMMON_SIGNALRECORDER_H
#define VELLUMO_TESTS_COMMON_SIGNALRECORDER_H

#include <QObject>
#include <QSignalSpy>
#include <QStringList>

#include <memory>
#include <vector>

// Records every signal of an object (declared by its own class, not by its bases) whose arguments are plain
// values, as lines "name(arg, arg)" in the order the signals of each name arrived. Tests compare what a call
// raised, and that nothing else was raised, in one comparison.
class SignalRecorder {
public:
    explicit SignalRecorder(QObject* object);
    ~SignalRecorder();

    // "name(true, false, \"text\")" for every emission so far, grouped by signal in declaration order.
    QStringList lines() const;
    void clear();

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
    QStringList m_names;
};

#endif // VELLUMO_TESTS_COMMON_SIGNALRECORDER_H
