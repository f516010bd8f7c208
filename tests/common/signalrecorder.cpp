/*
 * Attaches a spy to each signal of an object whose argument types it can show as text, and turns
 * the recorded emissions into lines. The constructor fixes the set of signals; lines() reads the
 * spies without emptying them, and clear() starts a new recording on the same spies.
 */
#include "tests/common/signalrecorder.h"

#include <QMetaMethod>

namespace {

// One argument of another type rules out the whole signal; a signal without arguments passes.
bool recordable(const QMetaMethod& method)
{
    for (int i = 0; i < method.parameterCount(); ++i) {
        switch (method.parameterType(i)) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::QString:
        case QMetaType::QByteArray:
            break;
        default:
            return false;
        }
    }
    return true;
}

// Text is quoted so that the string "1" and the number 1 look different in a line.
QString show(const QVariant& value)
{
    switch (int(value.type())) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    default:
        return value.toString();
    }
}

} // namespace

SignalRecorder::SignalRecorder(QObject* object)
{
    const QMetaObject* meta = object->metaObject();
    // Starting at methodOffset() leaves out inherited signals such as QObject's destroyed().
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal || !recordable(method))
            continue;
        // Both lists grow together: m_names[i] names the signal of m_spies[i], which lines()
        // relies on.
        m_spies.push_back(std::make_unique<QSignalSpy>(object, method));
        m_names << QString::fromLatin1(method.name());
    }
}

SignalRecorder::~SignalRecorder() = default;

QStringList SignalRecorder::lines() const
{
    QStringList out;
    for (size_t i = 0; i < m_spies.size(); ++i) {
        for (const QList<QVariant>& args : *m_spies[i]) {
            QStringList shown;
            for (const QVariant& a : args)
                shown << show(a);
            out << m_names[int(i)] + QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    }
    return out;
}

void SignalRecorder::clear()
{
    for (auto& spy : m_spies)
        spy->clear();
}
