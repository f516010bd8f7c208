#ifndef VELLUMO_TESTS_TREEFIXTURE_H
#define VELLUMO_TESTS_TREEFIXTURE_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Snapshot;
class SnapshotEntry;
class SnapshotDiff;
class SyncPlanConflict;
class SyncFolder;
class SyncPlanItem;

// Snapshot trees written as lines, so that an analysis case reads as data:
//
//   F a/b.txt size=3 t=10:00:05 cs=abc fid=7 did=d1 cname=B.txt new=c.txt skip
//   D a fid=7 cs=2026-01-01
//
// F is a file, D a folder; missing parents are made as plain folders. Values are percent-decoded, so a name
// can hold "/" (%2F) or NUL (%00); "name=" renames the entry after it is placed. Defaults keep lines short:
// a folder's cloud folder id is "id:" + its path, a file's is its folder's, a file's document id is
// "doc:" + its path, size 0 (or the length of data=), time 2026-01-01 10:00:00 UTC, cloud name, size and
// time as the local ones. "fid=" with nothing after it means an empty id. "cs=#text" is the MD5 of text,
// "cs=#" the MD5 of the entry's own data. "t=" takes hh:mm:ss on that day or a full yyyy-MM-ddThh:mm:ss;
// "ct="/"csize=" set the stored cloud time and size; "data=" is the file content that mirror() writes.
namespace treefixture {

QString md5(const QByteArray& data);

// A snapshot named "root" at rootPath from the lines (the root itself is ".", e.g. "D . fid=r"; its id
// defaults to "id:").
Snapshot* build(const QString& rootPath, const QStringList& lines);
// The same into an existing snapshot (a folder's own); returns it.
Snapshot* fill(Snapshot* snapshot, const QStringList& lines);
// The tree back as lines, depth first in child order, only values that differ from the defaults.
QStringList print(Snapshot* snapshot);
// The lines as print() gives them back, for comparing a tree with the tree it should have become.
QStringList printed(const QStringList& lines);
// "files=N bytes=N doc=N pic=N music=N video=N other=N".
QString totals(Snapshot* snapshot);
// Writes the tree's folders and files below its root path with their data (or size bytes) and times.
bool mirror(Snapshot* snapshot);
// Stores, one entry at a time as the engine does, a root "100" with the folder "sub" ("101") and the file
// "sub/f.txt" ("501"); returns the file.
SnapshotEntry* storeSubTree(Snapshot* snapshot);

// Stored, local and cloud trees on one root path.
struct ThreeTrees {
    ThreeTrees(const QString& rootPath, const QStringList& stored, const QStringList& local, const QStringList& cloud);
    ~ThreeTrees();
    std::unique_ptr<Snapshot> stored;
    std::unique_ptr<Snapshot> local;
    std::unique_ptr<Snapshot> cloud;
};

// "upload a/b.txt", "download a", "mkremote a", ... one per item in queue order.
QStringList planLines(const QList<SyncPlanItem*>& items);
// The same for a folder's plan, each line ending in the entries the item carries: "upload a.txt [olc]", a
// letter for each of stored, local and cloud that is set, "-" for one that is not.
QStringList planLines(SyncFolder* folder);
// A sync folder "root" on rootPath whose stored, local and cloud trees hold the lines (an empty local or cloud
// text still makes that snapshot; pass nullptr-like "!" to leave it missing). The local tree is mirrored on disk
// and the folder's marker written unless withMarker is false.
SyncFolder* makeSyncFolder(
    const QString& rootPath, const QString& stored, const QString& local, const QString& cloud, bool withMarker = true);
// Takes the folder's conflicts: "conflict 4 a/b.txt".
QStringList takeConflictLines(SyncFolder* folder);
// "conflict 4 a/b.txt".
QStringList conflictLines(const QList<SyncPlanConflict*>& conflicts);
// "ADDED FILE a/b.txt", "RENAME FOLDER a -> b".
QStringList diffLines(SnapshotDiff* diff);

}

#endif
