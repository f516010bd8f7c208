#ifndef VELLUMO_APP_DISPLAYNAMES_H
#define VELLUMO_APP_DISPLAYNAMES_H

#include <QString>

// Names the window shows, cut from what the account and the folders carry.
namespace DisplayNames {

// A name on a narrow label: more than 15 characters keep the first 15 followed by "...".
inline QString shortened(const QString& name)
{
    return name.size() > 15 ? name.left(15) + QStringLiteral("...") : name;
}

// The last "/"-separated segment of a cloud path (the whole path without a "/"): the name a followed share is
// known by.
inline QString lastSegment(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

}

#endif // VELLUMO_APP_DISPLAYNAMES_H
