/*
 * Translates between short text lines and snapshot trees, so that tests can write trees and
 * compare results as text. fill() parses lines into a snapshot and gives defaults to what a line
 * leaves out; print() walks a tree and writes just what differs from those defaults; mirror() puts
 * a tree on disk. The remaining functions build sync folders from such lines or turn plans,
 * conflicts and differences into lines. File contents given in a line are kept in a static map
 * keyed by entry, which fill() writes and mirror() reads.
 */
#include "tests/common/treefixture.h"

#include "analysis/snapshotdiff.h"
#include "analysis/snapshotdiffentry.h"
#include "core/syncplanconflict.h"
#include "core/syncplanitem.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace treefixture {

namespace {

    // The default time of an entry is 10:00:00 UTC on this day, and a time written without a date
    // falls on this day too.
    const QDate kDay(2026, 1, 1);
    const QTime kTime(10, 0, 0);

    // What a line gave besides the defaults, kept per entry so that print() and mirror() can use it.
    struct Extra {
        QByteArray data;
        // Tells "data=", which means an empty file, from a line without data, whose file is filled
        // up to its size.
        bool hasData = false;
    };
    // The keys are entry addresses, and deleting a snapshot takes nothing out. fill() inserts a
    // value for each file line, so an address that is used again gets the new one.
    QMap<const SnapshotEntry*, Extra>& extras()
    {
        static QMap<const SnapshotEntry*, Extra> map;
        return map;
    }

    QDateTime defaultTime() { return QDateTime(kDay, kTime, Qt::UTC); }

    // The letter T selects the long form: "12:30:00" is a time on the default day,
    // "2025-12-31T12:30:00" carries its own date.
    QDateTime parseTime(const QString& text)
    {
        if (text.contains(QLatin1Char('T'))) {
            QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            // The text has no zone and is read as local time. setTimeSpec() keeps the clock
            // reading and declares it UTC, where toUTC() would shift it by the machine's offset.
            time.setTimeSpec(Qt::UTC);
            return time;
        }
        return QDateTime(kDay, QTime::fromString(text, QStringLiteral("HH:mm:ss")), Qt::UTC);
    }

    // Writes the short form that parseTime() reads whenever the UTC date is the default day, so
    // the same moment gives the same text on machines in different zones.
    QString timeText(const QDateTime& time)
    {
        if (!time.isValid())
            return QStringLiteral("none");
        const QDateTime utc = time.toUTC();
        return utc.date() == kDay ? utc.toString(QStringLiteral("HH:mm:ss"))
                                  : utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }

    // A file takes the id its parent has at the time of the call; a folder gets "id:" and its
    // path. In fill() a folder's line, with any fid= in it, should therefore come before the lines
    // of its files.
    QString defaultFolderId(SnapshotEntry* entry)
    {
        if (entry->isFile())
            return entry->getParent() ? entry->getParent()->getVellumoFolderId() : QString();
        return QStringLiteral("id:") + entry->getPath(true);
    }

    // Blanks separate the parts of a line and "=" separates key and value, so both are encoded: "a
    // b=1" becomes "a%20b%3D1". The listed characters stay readable.
    QString encode(const QString& value)
    {
        return QString::fromUtf8(value.toUtf8().toPercentEncoding(QByteArray("/:.-_#@")));
    }

    // Prints the children, not the entry itself, each folder before its contents. The conditions
    // mirror the defaults that fill() sets, so a change to a default there needs the same change
    // here.
    void printInto(SnapshotEntry* entry, QStringList& out)
    {
        for (int i = 0; i < entry->getChildCount(); ++i) {
            SnapshotEntry* child = entry->getChild(i);
            QStringList parts;
            parts << (child->isFile() ? QStringLiteral("F") : QStringLiteral("D")) << encode(child->getPath(true));
            if (child->isFile()) {
                if (child->getSize() != 0)
                    parts << QStringLiteral("size=%1").arg(child->getSize());
                if (child->getModified() != defaultTime())
                    parts << QStringLiteral("t=") + timeText(child->getModified());
                // A cloud size of -1 is left out like one that equals the local size. With size 3
                // and cloud size 4 the line gets "size=3 csize=4".
                if (child->getVellumoSize() != child->getSize() && child->getVellumoSize() != -1)
                    parts << QStringLiteral("csize=%1").arg(child->getVellumoSize());
                // An invalid cloud time is left out, while an invalid local time above is printed
                // as "t=none".
                if (child->getVellumoModified().isValid() && child->getVellumoModified() != child->getModified())
                    parts << QStringLiteral("ct=") + timeText(child->getVellumoModified());
            }
            if (!child->getChecksum().isEmpty())
                parts << QStringLiteral("cs=") + encode(child->getChecksum());
            // The default follows the parent's present id, so a changed folder id appears on the
            // folder's line and is not repeated for the files that share it.
            if (child->getVellumoFolderId() != defaultFolderId(child))
                parts << QStringLiteral("fid=") + encode(child->getVellumoFolderId());
            if (child->isFile() && child->getVellumoDocumentId() != QStringLiteral("doc:") + child->getPath(true))
                parts << QStringLiteral("did=") + encode(child->getVellumoDocumentId());
            if (child->getVellumoName() != child->getName())
                parts << QStringLiteral("cname=") + encode(child->getVellumoName());
            if (!child->getNewName().isEmpty())
                parts << QStringLiteral("new=") + encode(child->getNewName());
            if (child->isSkipped())
                parts << QStringLiteral("skip");
            if (child->isHandled())
                parts << QStringLiteral("handled");
            out << parts.join(QLatin1Char(' '));
            if (!child->isFile())
                printInto(child, out);
        }
    }

    // Writes the children of the entry below dirPath, depth first. It stops at the first failure
    // and leaves what was written so far.
    bool mirrorInto(SnapshotEntry* entry, const QString& dirPath)
    {
        for (int i = 0; i < entry->getChildCount(); ++i) {
            SnapshotEntry* child = entry->getChild(i);
            const QString path = dirPath + QLatin1Char('/') + child->getName();
            if (!child->isFile()) {
                if (!QDir().mkpath(path) || !mirrorInto(child, path))
                    return false;
                continue;
            }
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            const Extra extra = extras().value(child);
            // Given data wins over the size: "size=9 data=abc" writes 3 bytes, while "size=4"
            // alone writes "xxxx".
            const QByteArray data = extra.hasData ? extra.data : QByteArray(int(child->getSize()), 'x');
            if (file.write(data) != data.size())
                return false;
            // Closing flushes the data, which would otherwise move the modification time after it
            // was set. The file is opened again because setFileTime() needs an open file.
            file.close();
            if (!file.open(QIODevice::ReadWrite)
                || !file.setFileTime(child->getModified(), QFileDevice::FileModificationTime))
                return false;
        }
        return true;
    }

    // Indexed by the numeric type of a SyncPlanItem, so the order must match that enumeration.
    // planLines() checks against the length 12, which has to change along with the list.
    const char* const kTypeWords[] = { "upload", "download", "rmlocal", "rmremote", "mklocal", "mkremote", "rmdirlocal",
        "rmdirremote", "mvremotedir", "mvremote", "mvlocal", "mvlocaldir" };

} // namespace

QString md5(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// The caller owns the new snapshot. fill() returns the snapshot it was given, which lets the two
// calls be chained.
Snapshot* build(const QString& rootPath, const QStringList& lines)
{
    return fill(new Snapshot(rootPath, QString(), QStringLiteral("root")), lines);
}

Snapshot* fill(Snapshot* snapshot, const QStringList& lines)
{
    // A root that already has an id keeps it; otherwise it gets the plain "id:", which files
    // directly below it take over.
    if (snapshot->getRoot()->getVellumoFolderId().isEmpty())
        snapshot->getRoot()->setVellumoFolderId(QStringLiteral("id:"));
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            qFatal("treefixture: bad line %s", qPrintable(line));
        const bool file = parts.at(0) == QLatin1String("F");
        // The path is used as it stands, without percent-decoding. A name that holds a blank can
        // be given through name= instead.
        const QString path = parts.at(1);
        QMap<QString, QString> values;
        bool skip = false;
        for (int i = 2; i < parts.size(); ++i) {
            // The first "=" splits the part, so "cs=a=b" has the value "a=b". When a key is
            // repeated, the last value stays.
            const int eq = parts.at(i).indexOf(QLatin1Char('='));
            if (eq < 0) {
                if (parts.at(i) == QLatin1String("skip"))
                    skip = true;
                continue;
            }
            // Sized, so that an encoded NUL stays inside the value.
            const QByteArray raw = QByteArray::fromPercentEncoding(parts.at(i).mid(eq + 1).toUtf8());
            values.insert(parts.at(i).left(eq), QString::fromUtf8(raw.constData(), raw.size()));
        }
        Extra extra;
        if (values.contains(QStringLiteral("data"))) {
            extra.hasData = true;
            extra.data = values.value(QStringLiteral("data")).toUtf8();
        }
        // Without size= the number of data bytes counts, and without data that is 0. "data=%C3%A9"
        // is one character but gives size 2.
        const qint64 size = values.contains(QStringLiteral("size")) ? values.value(QStringLiteral("size")).toLongLong()
                                                                    : extra.data.size();
        const QDateTime time
            = values.contains(QStringLiteral("t")) ? parseTime(values.value(QStringLiteral("t"))) : defaultTime();
        // The path "." stands for the root, so that a line can set the root's values. A folder
        // that is already in the tree is taken as it is, and not added a second time.
        SnapshotEntry* entry = nullptr;
        if (path == QLatin1String("."))
            entry = snapshot->getRoot();
        else if (file)
            entry = snapshot->addEntry(path, size, time);
        else
            entry = snapshot->getEntryByFilePath(path) ? snapshot->getEntryByFilePath(path) : snapshot->addEntry(path);
        if (file) {
            // Adds the file to the running sum of its category: files of 3 and 4 bytes in one
            // category leave 7, which totals() reports.
            snapshot->setFileCategorySize(
                entry->getFileCategory(), snapshot->getFileCategorySize(entry->getFileCategory()) + size);
            extras().insert(entry, extra);
        }
        // The default ids go in before fid= and did= are looked at, so that those can replace
        // them. The root keeps the id it has.
        if (entry != snapshot->getRoot()) {
            entry->setVellumoFolderId(defaultFolderId(entry));
            if (file)
                entry->setVellumoDocumentId(QStringLiteral("doc:") + path);
        }
        if (file) {
            // The cloud side repeats the local size and time unless told otherwise, so a plain
            // line describes a file that is the same on both sides.
            entry->setVellumoSize(
                values.contains(QStringLiteral("csize")) ? values.value(QStringLiteral("csize")).toLongLong() : size);
            entry->setVellumoModified(
                values.contains(QStringLiteral("ct")) ? parseTime(values.value(QStringLiteral("ct"))) : time);
        }
        if (values.contains(QStringLiteral("fid")))
            entry->setVellumoFolderId(values.value(QStringLiteral("fid")));
        if (values.contains(QStringLiteral("did")))
            entry->setVellumoDocumentId(values.value(QStringLiteral("did")));
        if (values.contains(QStringLiteral("cs"))) {
            const QString cs = values.value(QStringLiteral("cs"));
            // Three forms: "#" is the MD5 of the line's own data, "#abc" is the MD5 of the text
            // abc, and anything else is stored as written.
            if (cs == QLatin1String("#"))
                entry->setChecksum(md5(extra.data));
            else if (cs.startsWith(QLatin1Char('#')))
                entry->setChecksum(md5(cs.mid(1).toUtf8()));
            else
                entry->setChecksum(cs);
        }
        if (values.contains(QStringLiteral("new")))
            entry->setNewName(values.value(QStringLiteral("new")));
        // name= renames the entry after it was added, when the default ids have already been built
        // from the path. It sets the cloud name as well unless cname= gives another: "name=B
        // cname=b" is B locally and b in the cloud.
        if (values.contains(QStringLiteral("name")))
            entry->setName(values.value(QStringLiteral("name")));
        if (values.contains(QStringLiteral("cname")))
            entry->setVellumoName(values.value(QStringLiteral("cname")));
        else if (values.contains(QStringLiteral("name")))
            entry->setVellumoName(values.value(QStringLiteral("name")));
        entry->setSkip(skip);
    }
    return snapshot;
}

// A null snapshot gives the same empty list as a tree without children. The root has no line of
// its own.
QStringList print(Snapshot* snapshot)
{
    QStringList out;
    if (snapshot)
        printInto(snapshot->getRoot(), out);
    return out;
}

// Brings expected lines into the form print() uses, so a test may spell out defaults. "t=10:00:00"
// disappears, and "data=hello" comes back as "size=5".
QStringList printed(const QStringList& lines)
{
    std::unique_ptr<Snapshot> snapshot(build(QStringLiteral("/"), lines));
    return print(snapshot.get());
}

// The categories are addressed by number, so the labels hold just as long as the enumeration keeps
// its order.
QString totals(Snapshot* snapshot)
{
    return QStringLiteral("files=%1 bytes=%2 doc=%3 pic=%4 music=%5 video=%6 other=%7")
        .arg(snapshot->getFileCount())
        .arg(snapshot->getByteCount())
        .arg(snapshot->getFileCategorySize(Utility::FileCategory(0)))
        .arg(snapshot->getFileCategorySize(Utility::FileCategory(1)))
        .arg(snapshot->getFileCategorySize(Utility::FileCategory(2)))
        .arg(snapshot->getFileCategorySize(Utility::FileCategory(3)))
        .arg(snapshot->getFileCategorySize(Utility::FileCategory(4)));
}

// Files already in the directory that the tree does not name are left alone.
bool mirror(Snapshot* snapshot)
{
    return QDir().mkpath(snapshot->getRootPath()) && mirrorInto(snapshot->getRoot(), snapshot->getRootPath());
}

// Stores a root with id 100, a folder "sub" with id 101 below it and a file with document id 501
// in that. Parents are stored before their children, and each entry has its values set before it
// is attached. The returned file entry belongs to the tree.
SnapshotEntry* storeSubTree(Snapshot* snapshot)
{
    snapshot->setFolderId(QStringLiteral("100"));
    SnapshotEntryManager::updateSnapshotEntry(snapshot->getRoot(), QStringLiteral("100"));
    auto* sub = new SnapshotEntry(snapshot->getRoot(), QStringLiteral("sub"), QStringLiteral("sub"));
    sub->setVellumoFolderId(QStringLiteral("101"));
    SnapshotEntryManager::addChildToParent(snapshot->getRoot(), sub);
    auto* file = new SnapshotEntry(sub, QStringLiteral("f.txt"), 3, QDateTime::currentDateTime());
    file->setVellumoDocumentId(QStringLiteral("501"));
    file->setVellumoFolderId(QStringLiteral("101"));
    file->setVellumoSize(3);
    file->setVellumoModified(file->getModified());
    file->setChecksum(QStringLiteral("md5"));
    SnapshotEntryManager::addChildToParent(sub, file);
    return file;
}

// The three trees share the root path but no entries: a file named in all three lists has a
// separate entry in each.
ThreeTrees::ThreeTrees(const QString& rootPath, const QStringList& storedLines, const QStringList& localLines,
    const QStringList& cloudLines)
    : stored(build(rootPath, storedLines))
    , local(build(rootPath, localLines))
    , cloud(build(rootPath, cloudLines))
{
}

ThreeTrees::~ThreeTrees() = default;

// One line for each item in the given order, such as "upload a.txt" for type 0. A type outside the
// table prints "?" and does not read past its end.
QStringList planLines(const QList<SyncPlanItem*>& items)
{
    QStringList out;
    for (SyncPlanItem* item : items) {
        const int type = int(item->getType());
        out << QString::fromLatin1(type >= 0 && type < 12 ? kTypeWords[type] : "?") + QLatin1Char(' ')
                + item->getPath();
    }
    return out;
}

// Adds to each line which entries the item carries: "upload a.txt [ol-]" has an entry and a local
// entry but no cloud entry. A folder without a queue gives an empty list.
QStringList planLines(SyncFolder* folder)
{
    QStringList out;
    const QList<SyncPlanItem*>* queue = folder->getItemQueue();
    if (!queue)
        return out;
    const QStringList plain = planLines(*queue);
    for (int i = 0; i < queue->size(); ++i) {
        SyncPlanItem* item = queue->at(i);
        out << plain.at(i) + QStringLiteral(" [") + QLatin1Char(item->getEntry() ? 'o' : '-')
                + QLatin1Char(item->getLocalEntry() ? 'l' : '-') + QLatin1Char(item->getVellumoEntry() ? 'c' : '-')
                + QLatin1Char(']');
    }
    return out;
}

// Each text holds the lines of one tree, parted by "|": "D a|F a/b.txt size=3" is a folder and a
// file. For local and cloud, "!" means that no snapshot is created, whereas an empty text creates
// one without entries.
SyncFolder* makeSyncFolder(
    const QString& rootPath, const QString& stored, const QString& local, const QString& cloud, bool withMarker)
{
    // The split comes before decoding, so a "|" inside a value has to be written as %7C.
    auto split = [](const QString& text) { return text.split(QLatin1Char('|'), Qt::SkipEmptyParts); };
    auto* folder = new SyncFolder(rootPath, QStringLiteral("quilm://Documents/root"));
    fill(folder->getSnapshot(), split(stored));
    if (local != QLatin1String("!")) {
        QDir().mkpath(rootPath);
        // The local tree is written to disk too, so the directory and the local snapshot describe
        // the same files.
        mirror(fill(folder->createLocalSnapshot(), split(local)));
    }
    if (cloud != QLatin1String("!"))
        fill(folder->createVellumoSnapshot(), split(cloud));
    // With local "!" the directory may not exist, and then no marker is written. The id is the one
    // fill() gives a root by default.
    if (withMarker && QFileInfo(rootPath).isDir())
        Utility::createLocalFolderIdFile(rootPath, QStringLiteral("id:"), folder->getName());
    return folder;
}

// Empties the folder's conflicts: each one is resolved before the next is fetched. The lines are
// made before the conflicts are deleted here, because they read from them.
QStringList takeConflictLines(SyncFolder* folder)
{
    QList<SyncPlanConflict*> conflicts;
    while (SyncPlanConflict* conflict = folder->getNextConflict()) {
        folder->resolveConflict(conflict);
        conflicts << conflict;
    }
    const QStringList out = conflictLines(conflicts);
    qDeleteAll(conflicts);
    return out;
}

QStringList conflictLines(const QList<SyncPlanConflict*>& conflicts)
{
    QStringList out;
    for (SyncPlanConflict* conflict : conflicts) {
        SnapshotEntry* entry = conflict->getSnapshotEntry();
        out << QStringLiteral("conflict %1 %2")
                   .arg(conflict->getConflictType())
                   .arg(entry ? entry->getPath(false) : QStringLiteral("<none>"));
    }
    return out;
}

QStringList diffLines(SnapshotDiff* diff)
{
    // Indexed by the numeric action, so the order must match its enumeration; other values print
    // "?".
    static const char* const words[] = { "ADDED", "DELETED", "UPDATED", "RENAME" };
    QStringList out;
    for (SnapshotDiffEntry* entry : *diff->getDiff()) {
        const int action = entry->getAction();
        QString line = QString::fromLatin1(action >= 0 && action < 4 ? words[action] : "?")
            + (entry->isFile() ? QStringLiteral(" FILE ") : QStringLiteral(" FOLDER ")) + entry->getPath();
        // The new name depends on the renamed flag and not on the action, so an entry with another
        // action can show it too. A renamed file reads "RENAME FILE a.txt -> b.txt".
        if (entry->isRenamed() && entry->getEntry())
            line += QStringLiteral(" -> ") + entry->getEntry()->getNewName();
        out << line;
    }
    return out;
}

}
