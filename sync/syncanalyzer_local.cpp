#include "sync/syncanalyzer.h"

#include "core/cloudfolder.h"
#include "core/localrootcheck.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString partialSuffix = QStringLiteral(".parts_downloading_vls");
const QString logTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss zzz");

QString readMarker(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readLine(4096)).trimmed();
}

// Equal to the second: milliseconds, and the time zone a time was stored in, do not count.

// What the compare needs of one item of a directory, read once.
struct LocalItem {
    QString name;
    qint64 size = 0;
    qint64 modifiedMsecs = 0; // since the epoch
    bool exists = false;
    bool modifiedKnown = false;

    QDateTime modified() const { return modifiedKnown ? QDateTime::fromMSecsSinceEpoch(modifiedMsecs) : QDateTime(); }
};

qint64 modifiedMsecs(const struct stat& st) { return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000; }

bool sameSecond(const LocalItem& item, const QDateTime& stored)
{
    if (!item.modifiedKnown || !stored.isValid())
        return false;
    return item.modifiedMsecs / 1000 == stored.toSecsSinceEpoch();
}

LocalItem itemFrom(const QFileInfo& info)
{
    LocalItem item;
    item.name = info.fileName();
    item.exists = info.exists();
    if (item.exists) {
        item.size = info.size();
        const QDateTime modified = info.lastModified();
        item.modifiedKnown = modified.isValid();
        item.modifiedMsecs = item.modifiedKnown ? modified.toMSecsSinceEpoch() : 0;
    }
    return item;
}

// The visible directories and regular files of a directory, no links, in the order the system lists them: what
// two QDir listings of it give, in one pass that stats each file once by its name in the open directory rather
// than by its whole path. The entries are read into one buffer kept by the thread: a directory stream allocates
// and frees a buffer of its own for every directory of a walk. False when the directory cannot be opened.
bool listDirectory(const QString& directory, std::vector<LocalItem>* dirs, std::vector<LocalItem>* files)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr size_t bufferSize = 32768;
    thread_local std::unique_ptr<char[]> buffer(new char[bufferSize]);
    for (;;) {
        // A directory stream ends its listing quietly on a read error; so does this one.
        const ssize_t got = ::getdents64(fd, buffer.get(), bufferSize);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* found = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
            at += found->d_reclen;
            const char* name = found->d_name;
            // Hidden names, "." and ".." among them.
            if (name[0] == '.')
                continue;
            unsigned char type = found->d_type;
            struct stat st { };
            if (type == DT_REG || type == DT_UNKNOWN) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
            if (type != DT_REG && type != DT_DIR)
                continue;
            LocalItem item;
            item.name = QFile::decodeName(name);
            item.exists = true;
            if (type == DT_REG) {
                item.size = st.st_size;
                item.modifiedMsecs = modifiedMsecs(st);
                item.modifiedKnown = true;
                files->push_back(std::move(item));
            } else {
                dirs->push_back(std::move(item));
            }
        }
    }
    ::close(fd);
    return true;
}

bool isSkippedName(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot);
    return name.mid(dot, partialSuffix.size()) == partialSuffix || extension == QLatin1String(".cse")
        || extension == QLatin1String(".csc");
}

} // namespace

bool SyncAnalyzer::localRootTrusted(SyncFolder* folder)
{
    const QString root = QDir::cleanPath(folder->getPath());
    const QString name = folder->getName();
    SnapshotEntry* storedRoot = folder->getSnapshot()->getRoot();
    QString rootId = storedRoot->getVellumoFolderId();
    if (rootId.isEmpty())
        rootId = folder->getSnapshot()->getFolderId();
    if (LocalRootCheck::markerNames(root, name, rootId))
        return true;

    QStringList names;
    names.reserve(storedRoot->getChildCount());
    for (int i = 0; i < storedRoot->getChildCount(); ++i)
        names << storedRoot->getChild(i)->getName();
    const QString problem = LocalRootCheck::problem(root, name, rootId, names);
    if (!problem.isEmpty()) {
        qWarning().noquote() << "SyncAnalyzer: \"" + root + "\" is not compared: " + problem;
        return false;
    }
    // A stored child is here, so this is the synchronised directory: let it carry the proof from now on.
    if (!rootId.isEmpty() && !names.isEmpty())
        Utility::createLocalFolderIdFile(root, rootId, name);
    return true;
}

bool SyncAnalyzer::emitLocalEvent(SyncFolder* folder, SyncEvent* event, bool hotsync)
{
    if (hotsync)
        return executeEvent(folder, event, true);
    folder->getLocalEvents()->addEvent(event);
    return true;
}

bool SyncAnalyzer::analyzeLocalFolders(
    SyncFolder* folder, SnapshotEntry* entry, CloudFolder* remoteFolder, bool hotsync)
{
    if (!folder || !entry)
        return false;
    Snapshot* snapshot = folder->getSnapshot();
    if (stopRightNow(snapshot))
        return false;
    if (!localRootTrusted(folder))
        return false;

    const QString root = QDir::cleanPath(folder->getPath());
    const QString folderName = folder->getName();
    const QString directoryRelative = entry->getPath(false);
    const QString directory = directoryRelative.isEmpty() ? root : Utility::safeLocalPath(root, directoryRelative);
    if (directory.isEmpty()) {
        qWarning().noquote() << "SyncAnalyzer::analyzeLocalFolders - not compared, the path leaves the folder: "
                + directoryRelative;
        return false;
    }
    const QString directoryId = entry->getVellumoFolderId();
    const bool analysing = folder->getFolderState() == SyncFolder::STATE_ANALYZING;
    bool result = false;
    auto emitEvent = [&](SyncEvent* event) {
        event->setParentEntry(entry);
        result = emitLocalEvent(folder, event, hotsync) || result;
    };
    auto rootGone = [&] { return !QFileInfo(root).isDir(); };

    // Stored files missing on the disk, in child order; candidates for a rename, else removed.
    std::vector<SnapshotEntry*> missing;
    QHash<qint64, std::vector<size_t>> missingBySize;

    // The directory is listed once, before the stored children are compared: a child found in the listing is
    // compared with what the listing already read, so a folder of many files is not examined twice. Anything
    // else (hidden, a link, gone) is looked at on its own as before.
    std::vector<LocalItem> dirs;
    std::vector<LocalItem> files;
    // Mostly the stored children are what the directory holds: grown by doubling, the vectors move every name
    // a few times over.
    files.reserve(size_t(entry->getChildCount()));
    const bool listed = listDirectory(directory, &dirs, &files);
    QHash<QString, int> dirIndex;
    QHash<QString, int> fileIndex;
    if (listed) {
        dirIndex.reserve(int(dirs.size()));
        for (size_t i = 0; i < dirs.size(); ++i)
            dirIndex.insert(dirs[i].name, int(i));
        fileIndex.reserve(int(files.size()));
        for (size_t i = 0; i < files.size(); ++i)
            fileIndex.insert(files[i].name, int(i));
    }
    const QString prefix = directoryRelative.isEmpty() ? QString() : directoryRelative + QLatin1Char('/');
    // A stored child the listing holds, as the listing read it. The listing takes no links, and the directory's
    // own path was checked above, so its path needs no walk of lstat calls (two per file, the largest cost of a
    // rescan's compare); anything else is checked on its own.
    const auto listedChild = [&](const QString& relative, bool isFile) -> const LocalItem* {
        if (relative.size() <= prefix.size() || !relative.startsWith(prefix))
            return nullptr;
        const QString name = relative.mid(prefix.size());
        if (!Utility::isSafeRemoteName(name))
            return nullptr;
        const auto found = isFile ? fileIndex.constFind(name) : dirIndex.constFind(name);
        if (found == (isFile ? fileIndex.constEnd() : dirIndex.constEnd()))
            return nullptr;
        return isFile ? &files[size_t(found.value())] : &dirs[size_t(found.value())];
    };

    for (int i = 0; i < entry->getChildCount(); ++i) {
        if (stopRightNow(snapshot))
            return false;
        SnapshotEntry* child = entry->getChild(i);
        const QString relative = child->getPath(false);
        const LocalItem* listedInfo = listedChild(relative, child->isFile());
        const QString path
            = listedInfo ? directory + QLatin1Char('/') + listedInfo->name : Utility::safeLocalPath(root, relative);
        if (path.isEmpty()) {
            qWarning().noquote() << "SyncAnalyzer::analyzeLocalFolders - stored item skipped, its path leaves the "
                                    "folder: "
                    + QString(relative).replace(QChar(0), QLatin1String("\\0"));
            continue;
        }
        LocalItem unlisted;
        const LocalItem& info = listedInfo ? *listedInfo : (unlisted = itemFrom(QFileInfo(path)));

        if (!child->isFile()) {
            if (info.exists)
                continue;
            if (rootGone())
                return false;
            const QString found = Utility::findLocalFolderWithId(directory, child->getVellumoFolderId(), folderName);
            if (found == child->getName())
                continue;
            CloudFolder* cloudFolder = remoteFolder ? remoteFolder->getChildById(child->getVellumoFolderId()) : nullptr;
            SyncEvent* event = nullptr;
            if (found.isEmpty()) {
                qDebug().noquote() << "AnalyzeFolders, DELETED: " + relative;
                event = new SyncEvent(SyncEvent::Remove, relative, child->getVellumoFolderId(), directoryId, child);
            } else {
                qDebug().noquote() << "AnalyzeFolders, RENAMED: " + relative;
                child->setNewName(found);
                event = new SyncEvent(SyncEvent::Rename, relative, child->getVellumoFolderId(), directoryId, child);
                event->setNewName(found);
            }
            event->setCloudFolder(cloudFolder);
            emitEvent(event);
            continue;
        }

        const bool downloading = child->getVellumoName().contains(partialSuffix);
        if (!info.exists) {
            if (rootGone())
                return false;
            if (downloading) {
                qDebug().noquote() << "analyzeLocalFiles2, file is active, cannot use: " + relative;
                continue;
            }
            missingBySize[child->getSize()].push_back(missing.size());
            missing.push_back(child);
            continue;
        }
        if (downloading || child->getState() == SnapshotEntry::Running) {
            qDebug().noquote() << "analyzeLocalFiles, file i active, cannot use: " + relative;
            continue;
        }
        if (info.size == child->getSize() && sameSecond(info, child->getModified()))
            continue;
        const QString checksum = calculateNewChecksum(path, QString(), snapshot);
        if (checksum.isEmpty()) {
            // Unknown is not changed: an unreadable file must not replace the cloud copy with nothing.
            qWarning().noquote() << "SyncAnalyzer::analyzeLocalFolders - no checksum, left as it is: " + relative;
            continue;
        }
        if (checksum == child->getChecksum())
            continue;
        qDebug().noquote() << "checksum and date/size differs: " + relative;
        qDebug().noquote() << "localUpdated: " + relative;
        qDebug().noquote() << "localUpdate->size: " + QString::number(info.size);
        qDebug().noquote() << "localUpdated, lModified: " + info.modified().toString(logTimeFormat);
        qDebug().noquote() << "localUpdated, eModified: " + child->getModified().toString(logTimeFormat);
        auto* event = new SyncEvent(
            SyncEvent::Update, relative, child->getVellumoDocumentId(), directoryId, info.size, info.modified(), child);
        event->setEncrypt(child->isEncrypt());
        event->setLiveUpdateEvent(hotsync);
        emitEvent(event);
    }
    folder->addWatchedPath(directory, false);

    std::vector<bool> taken(missing.size(), false);
    if (listed) {
        for (const LocalItem& dir : dirs) {
            if (stopRightNow(snapshot))
                return false;
            const QString& name = dir.name;
            const QString relative = prefix + name;
            const QString absolute = directory + QLatin1Char('/') + name;
            SnapshotEntry* child = entry->findChildEntry(name, false);
            if (!child) {
                // A copied folder brings the marker of its source; it is a new folder all the same.
                Utility::removeLocalFolderIds(absolute, folderName, false);
                qDebug().noquote() << "AnalyzeFolders, ADDED: " + relative;
                emitEvent(new SyncEvent(SyncEvent::Add, relative, QString(), directoryId, nullptr));
                continue;
            }
            const QString id = child->getVellumoFolderId();
            if (!id.isEmpty() && readMarker(absolute + QLatin1Char('/') + Utility::folderIdFileName(folderName)) != id)
                Utility::createLocalFolderIdFile(absolute, id, folderName);
            if (analysing)
                folder->addWatchedPath(absolute, false);
        }

        for (const LocalItem& file : files) {
            if (stopRightNow(snapshot))
                return false;
            const QString& name = file.name;
            if (isSkippedName(name))
                continue;
            // Files are not handed to the watcher: it watches directories only, and would stat each file to
            // find that out.
            if (entry->findChildEntry(name, false))
                continue;
            const QString absolute = directory + QLatin1Char('/') + name;

            SnapshotEntry* renamed = nullptr;
            const auto candidates = missingBySize.constFind(file.size);
            if (candidates != missingBySize.constEnd()) {
                QString checksum;
                bool computed = false;
                for (size_t index : candidates.value()) {
                    if (taken[index])
                        continue;
                    if (!computed) {
                        checksum = calculateNewChecksum(absolute, QString(), snapshot);
                        computed = true;
                        if (checksum.isEmpty())
                            qWarning().noquote() << "SyncAnalyzer::analyzeLocalFolders - no checksum, no rename "
                                                    "looked for: "
                                    + prefix + name;
                    }
                    if (checksum.isEmpty())
                        break;
                    if (missing[index]->getChecksum() == checksum) {
                        taken[index] = true;
                        renamed = missing[index];
                        break;
                    }
                }
            }
            if (renamed) {
                auto* event = new SyncEvent(SyncEvent::Rename, renamed->getPath(false), renamed->getVellumoDocumentId(),
                    renamed->getVellumoFolderId(), file.size, file.modified(), renamed);
                event->setNewName(name);
                event->setEncrypt(renamed->isEncrypt());
                event->setLiveUpdateEvent(hotsync);
                emitEvent(event);
                continue;
            }
            auto* event = new SyncEvent(
                SyncEvent::Add, prefix + name, QString(), directoryId, file.size, file.modified(), nullptr);
            event->setLiveUpdateEvent(hotsync);
            emitEvent(event);
        }
    }

    for (size_t index = 0; index < missing.size(); ++index) {
        if (taken[index])
            continue;
        if (stopRightNow(snapshot))
            return false;
        SnapshotEntry* gone = missing[index];
        if (gone->getState() == SnapshotEntry::Running)
            continue;
        auto* event = new SyncEvent(SyncEvent::Remove, gone->getPath(false), gone->getVellumoDocumentId(),
            gone->getVellumoFolderId(), gone->getSize(), gone->getModified(), gone);
        event->setEncrypt(gone->isEncrypt());
        event->setLiveUpdateEvent(hotsync);
        emitEvent(event);
    }
    return result;
}
