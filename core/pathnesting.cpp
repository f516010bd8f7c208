/*
 * Compares folders as text alone, after bringing both paths to one normal form; the disk is not
 * consulted, so symbolic links are not resolved.
 */
#include "core/pathnesting.h"

#include <QDir>

namespace {

QString normalised(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace

namespace PathNesting {

bool isInside(const QString& inner, const QString& outer)
{
    const QString in = normalised(inner);
    const QString out = normalised(outer);
    if (in.isEmpty() || out.isEmpty() || in == out)
        return false;
    // The root and drive roots already end with the separator after cleaning.
    if (out.endsWith(QLatin1Char('/')))
        return in.startsWith(out);
    // The index is in range: a text that starts with out but differs from it is longer.
    return in.startsWith(out) && in.at(out.size()) == QLatin1Char('/');
}

bool isNested(const QString& a, const QString& b) { return isInside(a, b) || isInside(b, a); }

bool isSame(const QString& a, const QString& b)
{
    const QString na = normalised(a);
    return !na.isEmpty() && na == normalised(b);
}

} // namespace PathNesting
