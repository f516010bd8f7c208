/*
 * Turns size texts into numbers and does arithmetic that clamps where 64 bits would overflow.
 */
#include "core/safesize.h"

#include <limits>

qint64 SafeSize::parse(const QString& text, qint64 unknown)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? checked(value, unknown) : unknown;
}

qint64 SafeSize::checked(qint64 size, qint64 unknown) { return size < 0 ? unknown : size; }

qint64 SafeSize::add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // A sum overflows only when both operands have the same sign, so b's sign tells which limit
    // was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 SafeSize::subtract(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // Subtracting a negative b can only overflow upwards, hence the reversed test.
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}
