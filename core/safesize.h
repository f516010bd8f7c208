#ifndef VELLUMO_CORE_SAFESIZE_H
#define VELLUMO_CORE_SAFESIZE_H

#include <QString>
#include <QtGlobal>

// Sizes that come from the service or from old files. A negative size, or one that does not fit in 64 bits
// (more than any file can hold), is unknown; totals of sizes saturate at the 64-bit limits instead of wrapping.
class SafeSize {
public:
    // The decimal size in text, or unknown when it is no number, negative or out of range.
    static qint64 parse(const QString& text, qint64 unknown = 0);
    // The size itself, or unknown when it is negative.
    static qint64 checked(qint64 size, qint64 unknown = 0);
    static qint64 add(qint64 a, qint64 b);
    static qint64 subtract(qint64 a, qint64 b);
};

#endif
