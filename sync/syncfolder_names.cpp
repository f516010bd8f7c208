/*
 * Finds names that do not collide for files in a sync folder. One path builds a conflict name from
 * the device and the time, the other only numbers an existing name. Both split the last part of
 * the path into base and extension, then count up from zero until a candidate is free. The
 * conflict path asks the disk and one snapshot tree; the other asks the local and cloud snapshots
 * and never looks at the disk.
 */
#include "sync/syncfolder.h"

#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString lastName(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.mid(slash + 1) : path;
}

// An empty result means the file sits directly in the sync folder; getUniqueNameNew then works
// with the folder's root.
QString directoryOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}

// Base and extension: the extension runs from the last "." to the end, unless that "." opens the name.
void splitName(const QString& name, QString* base, QString* extension)
{
    // "archive.tar.gz" gives "archive.tar" and ".gz"; ".profile" has its only dot at 0 and stays
    // whole, with an empty extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        *base = name.left(dot);
        *extension = name.mid(dot);
    } else {
        *base = name;
        extension->clear();
    }
}

// Number 0 is the plain name. After that the number goes before the extension, so the file type
// survives: "a", 2 and ".txt" give "a - 2.txt".
QString numbered(const QString& base, int number, const QString& extension)
{
    return number == 0 ? base + extension : base + QStringLiteral(" - ") + QString::number(number) + extension;
}

} // namespace

// Returns the bare name, without its directory. An invalid time is replaced by the current one.
QString SyncFolder::getUniqueNameNew(const QString& path, const QString& who, bool from, const QDateTime& at)
{
    QString base;
    QString extension;
    splitName(lastName(path), &base, &extension);
    // The device name is typed by the user: a separator in it must not send the copy into another directory.
    QString author = who;
    author.replace(QLatin1Char('/'), QLatin1Char('_'));
    // A colon is not allowed in Windows file names, which is also why the time below is written
    // with dots.
    author.replace(QLatin1Char(':'), QLatin1Char('_'));
    const QString time
        = (at.isValid() ? at : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    const QString stem = from
        ? base + QStringLiteral(" (Conflicted from ") + author + QLatin1Char(' ') + time + QLatin1Char(')')
        : base + QStringLiteral(" (Conflicted by ") + author + QStringLiteral("  ") + time + QLatin1Char(')');

    const QString directory = directoryOf(path);
    const QString root = getPath();
    const QString directoryPath = directory.isEmpty() ? root : Utility::safeLocalPath(root, directory);
    SnapshotEntry* parent
        = directory.isEmpty() ? (getSnapshot() ? getSnapshot()->getRoot() : nullptr) : getEntryByFilePath(directory);
    for (int number = 0;; ++number) {
        const QString candidate = numbered(stem, number, extension);
        const QFileInfo onDisk(directoryPath + QLatin1Char('/') + candidate);
        // isSymLink() is asked as well because exists() is false for a link whose target is gone,
        // though the name is still in use. An empty directory path skips the disk test and a null
        // parent skips the snapshot test.
        const bool taken = (!directoryPath.isEmpty() && (onDisk.exists() || onDisk.isSymLink()))
            || (parent && parent->findChildEntry(candidate, false));
        if (!taken)
            return candidate;
    }
}

QString SyncFolder::getUniqueName(const QString& path, const QString& unused)
{
    Q_UNUSED(unused)
    const QString name = lastName(path);
    Snapshot* local = getLocalSnapshot();
    Snapshot* cloud = getVellumoSnapshot();
    SnapshotEntry* localEntry = local ? local->getEntryByFilePath(path) : nullptr;
    SnapshotEntry* cloudEntry = cloud ? cloud->getEntryByFilePath(path) : nullptr;
    // A number is needed only when both snapshots hold the path; otherwise the name is returned as
    // it is.
    if (!localEntry || !cloudEntry)
        return name;
    SnapshotEntry* localParent = localEntry->getParent();
    SnapshotEntry* cloudParent = cloudEntry->getParent();
    QString base;
    QString extension;
    splitName(name, &base, &extension);
    for (int number = 0;; ++number) {
        const QString candidate = numbered(base, number, extension);
        // The candidate must be free on both sides; a missing parent counts as free.
        if ((!localParent || !localParent->getEntryByFilePath(candidate))
            && (!cloudParent || !cloudParent->getEntryByFilePath(candidate)))
            return candidate;
    }
}
