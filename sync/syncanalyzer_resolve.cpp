/*
 * Turns the remote and local event lists of a sync folder into queued requests, direct local
 * changes and corrections of the stored records. ResolveSyncFolder drains both lists, removals and
 * renames first; an event with a counterpart on the other side goes to resolveConflict by a
 * numeric type, and one without goes to dispatchEvent. The resolvers either plan single requests
 * or chain several so that they run in order. Events are owned by whoever took them from a list
 * and are deleted once handled, except remote ones whose local operation failed, which return to
 * the remote list. A stop request is checked between events.
 */
#include "sync/syncanalyzer.h"

#include "core/cloudfileinfo.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "sync/syncrequestqueue.h"
#include "transfer/syncrequest.h"
#include "transfer/syncrequestdownload.h"
#include "transfer/syncrequestrename.h"
#include "transfer/syncrequestupload.h"

#include <QDebug>
#include <QFileInfo>

namespace {

// Keeps an event's entry taken while the event waits in a batch outside its list, so that handling an earlier
// event of the batch cannot remove an entry a later one still points to.
void hold(SyncEvent* event)
{
    if (event && event->getEntry())
        event->getEntry()->incrementEventsCount();
}

// Undoes one hold(). The two must stay paired and the event's entry must not change in between, or
// the count is taken from the wrong entry.
void release(SyncEvent* event)
{
    if (event && event->getEntry())
        event->getEntry()->decrementEventsCount();
}

// Frees the events from index `from` on. Those before it were already handled and may be deleted
// or moved to another list, so they must not be touched, not even to release them.
void dropAll(QList<SyncEvent*>& events, int from)
{
    for (int i = from; i < events.size(); ++i) {
        release(events.at(i));
        delete events.at(i);
    }
    events.clear();
}

// A range test on the enum's numeric values, so it relies on Add being the lowest action and
// Remove the highest.
bool validAction(SyncEvent* event)
{
    const int action = int(event->getAction());
    return action >= SyncEvent::Add && action <= SyncEvent::Remove;
}

} // namespace

// Returns true when a request was created, or when a local removal reports true. Creating a local
// folder and renaming locally are called directly and give false, so false does not mean failure;
// for remote events that is told by hasFailed(). The event stays with the caller.
bool SyncAnalyzer::dispatchEvent(SyncFolder* folder, SyncEvent* event, bool local)
{
    if (!event || !folder || stopRightNow(folder->getSnapshot()))
        return false;
    // A remote event that failed in an earlier resolution comes back with its mark still set;
    // cleared here, hasFailed() afterwards speaks of this attempt.
    event->setFailed(false);
    const bool file = event->isFile();
    switch (event->getAction()) {
    case SyncEvent::Add:
    case SyncEvent::Update:
        if (local)
            return file ? addUpload(folder, event, true) != nullptr
                        : addCreateRemoteFolder(folder, event, true) != nullptr;
        if (file)
            return addDownload(folder, event, true) != nullptr;
        addCreateLocalFolder(folder, event);
        return false;
    case SyncEvent::Rename:
        if (local)
            return file ? addRenameRemoteFile(folder, event, true) != nullptr
                        : addRenameRemoteFolder(folder, event, true) != nullptr;
        addRenameLocal(folder, event);
        return false;
    case SyncEvent::Remove:
        if (local)
            return file ? addRemoveRemoteFile(folder, event, true) != nullptr
                        : addRemoveRemoteFolder(folder, event, true) != nullptr;
        return file ? addRemoveLocalFile(folder, event) : addRemoveLocalFolder(folder, event);
    }
    return false;
}

// Takes ownership: the event is deleted whether or not it was dispatched, so the caller must not
// use it afterwards. A remote event that may have to be retried goes through executeRemote
// instead.
bool SyncAnalyzer::executeEvent(SyncFolder* folder, SyncEvent* event, bool local)
{
    if (!event)
        return false;
    const bool result = validAction(event) && dispatchEvent(folder, event, local);
    delete event;
    return result;
}

// Returns true when at least one event or conflict reported planned work, and false when stopped,
// even if requests were queued before the stop.
bool SyncAnalyzer::ResolveSyncFolder(SyncFolder* folder)
{
    if (!folder)
        return false;
    Snapshot* snapshot = folder->getSnapshot();
    if (stopRightNow(snapshot))
        return false;
    SyncEventDiff* remote = folder->getRemoteEvents();
    SyncEventDiff* local = folder->getLocalEvents();
    QList<SyncEvent*> failed;
    bool result = false;

    // An unpaired remote event: one whose local operation failed waits in `failed` for the next resolution.
    auto executeRemote = [&](SyncEvent* event) {
        if (!validAction(event)) {
            delete event;
            return;
        }
        // The call stands left of `||` on purpose: with `result` first, an earlier success would
        // short-circuit and the event would never be dispatched. The same order is used wherever
        // `result` is gathered.
        result = dispatchEvent(folder, event, false) || result;
        if (event->hasFailed()) {
            // The event is in no list while it waits in `failed`, so its entry is held until the
            // event goes back at the end.
            hold(event);
            failed << event;
            return;
        }
        delete event;
    };
    // Settles two events that concern each other and uses up both. The local event is the first
    // argument whichever list was being walked. Types 1 to 17 are handed to resolveConflict, which
    // deletes the events itself, so this branch must not delete them again.
    auto pair = [&](SyncEvent* localEvent, SyncEvent* remoteEvent, bool remaining, const char* wrongType) {
        const int type = local->getConflictType(localEvent->getAction(), remoteEvent->getAction(), true);
        if (type >= 1 && type <= 17) {
            result = resolveConflict(folder, localEvent, remoteEvent, type) || result;
            return;
        }
        // A type outside 1 to 17 depends on the pass. Among the remaining events the two are
        // executed separately, local first; in the removal and rename batches they are treated as
        // a standard conflict.
        if (remaining) {
            qDebug() << wrongType;
            result = executeEvent(folder, localEvent, true) || result;
            executeRemote(remoteEvent);
            return;
        }
        // For a type outside the range resolveConflict returns before its own deletes, which is
        // why the pair is freed here.
        result = resolveConflict(folder, localEvent, remoteEvent, type) || result;
        delete localEvent;
        delete remoteEvent;
    };
    // The partner is deleted together with the event, so this relies on getConflict handing over
    // an event that no longer sits in the other list; otherwise it would be met again there.
    auto handleRemote = [&](SyncEvent* event, bool remaining) {
        if (SyncEvent* partner = local->getConflict(event, nullptr))
            pair(partner, event, remaining, "remoteEvents: Wrong conflict type, execute ordinary!");
        else
            executeRemote(event);
    };
    auto handleLocal = [&](SyncEvent* event, bool remaining) {
        if (SyncEvent* partner = remote->getConflict(event, nullptr))
            pair(event, partner, remaining, "localEvents: Wrong conflict type, execute ordinary!");
        else
            result = executeEvent(folder, event, true) || result;
    };
    // `at` is the first event of the batch not yet handled. Events set aside as failed are dropped
    // too, since the run ends without reaching the step that puts them back.
    auto stopped = [&](QList<SyncEvent*>& batch, int at) {
        if (!stopRightNow(snapshot))
            return false;
        dropAll(batch, at);
        dropAll(failed, 0);
        return true;
    };
    auto runBatch = [&](SyncEventDiff* list, SyncEvent::Action action, bool remoteSide) {
        // The whole batch is held before the first event is handled, because handling one event
        // may remove stored entries that later ones refer to.
        QList<SyncEvent*> batch = list->findEvents(action, true);
        for (SyncEvent* event : qAsConst(batch))
            hold(event);
        for (int i = 0; i < batch.size(); ++i) {
            if (stopped(batch, i))
                return false;
            SyncEvent* event = batch.at(i);
            // The hold ends just before handling, so that this event's own handler finds the entry
            // no longer kept by the batch, while the events after it keep theirs.
            release(event);
            if (remoteSide)
                handleRemote(event, false);
            else
                handleLocal(event, false);
        }
        return true;
    };

    // Removals are settled before renames, and both before additions and updates, so a name given
    // up by one item is free when another needs it. A stopped batch returns false, and the `||`
    // chain then skips the batches after it.
    if (!runBatch(remote, SyncEvent::Remove, true) || !runBatch(local, SyncEvent::Remove, false)
        || !runBatch(remote, SyncEvent::Rename, true) || !runBatch(local, SyncEvent::Rename, false))
        return false;
    // Takes what the batches left. The count is read again on every turn because handling an event
    // can also take its partner out of a list.
    while (remote->getEventCount() > 0) {
        if (stopRightNow(snapshot)) {
            dropAll(failed, 0);
            return false;
        }
        if (SyncEvent* event = remote->takeFirstEvent())
            handleRemote(event, true);
    }
    while (local->getEventCount() > 0) {
        if (stopRightNow(snapshot)) {
            dropAll(failed, 0);
            return false;
        }
        if (SyncEvent* event = local->takeFirstEvent())
            handleLocal(event, true);
    }
    // Failed events go back only after both lists are drained. Added any earlier, they would be
    // taken again by the loop over the remote list, which might then not end.
    for (SyncEvent* event : qAsConst(failed)) {
        release(event);
        remote->addEvent(event);
    }
    if (stopRightNow(snapshot))
        return false;
    return result;
}

// Builds the name under which one side of a conflict steps aside. It is marked with the user name
// in a favorite folder and with the device name elsewhere; without a user the mark stays empty,
// and without a clock an invalid time is passed.
QString SyncAnalyzer::conflictName(SyncFolder* folder, const QString& path)
{
    const bool favorite = folder->getFolderType() == SyncFolder::FavoriteFolder;
    QString who;
    if (m_user)
        who = favorite ? m_user->getUsername() : m_user->getDeviceName();
    return folder->getUniqueNameNew(path, who, !favorite, m_clock ? m_clock() : QDateTime());
}

void SyncAnalyzer::removeStoredEntries(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent)
{
    Snapshot* snapshot = folder->getSnapshot();
    auto removeOne = [&](SyncEvent* event) {
        SnapshotEntry* entry = event->getEntry();
        if (!entry)
            return;
        if (entry->isFile())
            removeFileEntryFromParent(entry, entry->getParent(), snapshot);
        else
            removeFolderEntryFromParent(entry, entry->getParent(), snapshot, true);
    };
    // Both events may point to the same entry. It is removed once, since a second removal would
    // work on an entry that is already gone.
    if (localEvent->getEntry() && localEvent->getEntry() == remoteEvent->getEntry()) {
        removeOne(localEvent);
    } else {
        removeOne(localEvent);
        removeOne(remoteEvent);
    }
    // The events outlive the entries and are often turned into transfers next, so neither may keep
    // a pointer to a removed record.
    localEvent->setEntry(nullptr);
    remoteEvent->setEntry(nullptr);
}

// For types 1 to 17 both events are deleted at the end and the caller must not touch them. The
// early returns, for a stop or another type, leave them undeleted.
bool SyncAnalyzer::resolveConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent, int type)
{
    if (!folder || !localEvent || !remoteEvent || stopRightNow(folder->getSnapshot()))
        return false;
    const QString path = localEvent->getPath();
    qWarning().noquote() << "resolveConflict (" + QString::number(type) + ") folder: " + folder->getPath() + ": Event->"
            + path;
    if (type < 1 || type > 17) {
        qWarning() << "resolveConflict: default: ";
        return resolveStandardConflict(folder, localEvent, remoteEvent, type);
    }

    bool result = false;
    switch (type) {
    case 1:
    case 2:
    case 9:
    case 10:
        result = resolveSameItem(folder, localEvent, remoteEvent, type);
        break;
    case 3:
        qWarning().noquote() << "resolveConflict: ADD_REN: " + path;
        result = resolveAddRenameConflict(folder, localEvent, remoteEvent);
        break;
    case 4:
        qWarning().noquote() << "resolveConflict: REN_UPD: " + path;
        result = resolveRenameUpdate(folder, localEvent, remoteEvent);
        break;
    case 5:
        qWarning().noquote() << "resolveConflict: OLD_REN_REN: " + path;
        resolveRenameRename(folder, localEvent, remoteEvent);
        break;
    case 6:
        qWarning().noquote() << "resolveConflict: NEW_REN_REN: " + path;
        result = resolveStandardConflict(folder, localEvent, remoteEvent, 6);
        break;
    case 7:
        qWarning().noquote() << "resolveConflict: REN_ADD: " + path;
        result = resolveRenameAddConflict(folder, localEvent, remoteEvent);
        break;
    case 8:
        qWarning().noquote() << "resolveConflict: UPD_REN: " + path;
        addRenameLocal(folder, remoteEvent);
        break;
    case 11:
    case 12:
    case 13:
        qWarning().noquote() << "resolveConflict: REN_REM: " + path;
        // The local item survives the remote removal. Its old record is dropped and it is sent as
        // a new item, under its new name if it was renamed: a.txt renamed to b.txt is uploaded as
        // b.txt.
        removeStoredEntries(folder, localEvent, remoteEvent);
        if (!localEvent->getNewName().isEmpty())
            localEvent->setName(localEvent->getNewName());
        result = localEvent->isFile() ? addUpload(folder, localEvent, true) != nullptr
                                      : addCreateRemoteFolder(folder, localEvent, true) != nullptr;
        break;
    case 14:
    case 15:
    case 16:
        qWarning().noquote() << "resolveConflict: REM_ADD: " + path;
        // The mirror case: the remote item survives the local removal and is fetched again as new,
        // under its new name if it has one.
        removeStoredEntries(folder, localEvent, remoteEvent);
        if (!remoteEvent->getNewName().isEmpty())
            remoteEvent->setName(remoteEvent->getNewName());
        if (remoteEvent->isFile())
            result = addDownload(folder, remoteEvent, true) != nullptr;
        else
            addCreateLocalFolder(folder, remoteEvent);
        break;
    case 17:
        qWarning().noquote() << "resolveConflict: REM_REM: " + path;
        // Gone on both sides, so there is nothing to transfer and just the records are cleared.
        removeStoredEntries(folder, localEvent, remoteEvent);
        break;
    }
    delete localEvent;
    delete remoteEvent;
    return result && !stopRightNow(folder->getSnapshot());
}

// Both sides have an item at the same path. Folders are simply recorded as matching; files are
// compared by checksum, and only differing contents become a real conflict. Recording queues no
// request, hence the false returns.
bool SyncAnalyzer::resolveSameItem(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent, int type)
{
    const QString path = localEvent->getPath();
    if (!localEvent->isFile()) {
        qDebug().noquote() << "resolveConflict: ADD_ADD: folder->" + path;
        const QString full = Utility::safeLocalPath(folder->getPath(), path);
        if (!full.isEmpty())
            addFolderEntryToParent(
                remoteEvent->getId(), QFileInfo(full), remoteEvent->getParentEntry(), folder->getName());
        return false;
    }
    qDebug().noquote() << "resolveConflict: ADD_ADD: file->" + path;
    // The local event may arrive without a checksum; it is computed only now, when a comparison
    // needs it.
    if (localEvent->getChecksum().isEmpty()) {
        if (Utility::isSafeLocalPath(folder->getPath(), path))
            localEvent->setChecksum(calculateNewChecksum(folder->getPath(), path, folder->getSnapshot()));
    }
    // Without both checksums equality cannot be shown. Neither file nor record is changed, rather
    // than guessing that the contents match or differ.
    if (localEvent->getChecksum().isEmpty() || remoteEvent->getChecksum().isEmpty()) {
        qWarning().noquote() << "resolveConflict: ADD_ADD:File->Missing checksum: " + path
                + (localEvent->getChecksum().isEmpty() ? QStringLiteral(" LocalEvent->NoChecksum") : QString())
                + (remoteEvent->getChecksum().isEmpty() ? QStringLiteral(" RemoteEvent->NoChecksum") : QString());
        return false;
    }
    if (localEvent->getChecksum() != remoteEvent->getChecksum()) {
        qWarning().noquote() << "resolveConflict: resolveStandardConflict: " + path;
        qWarning().noquote() << "resolveConflict: Checksums: " + localEvent->getChecksum()
                + "!=" + remoteEvent->getChecksum();
        return resolveStandardConflict(folder, localEvent, remoteEvent, type);
    }
    // The same content on both sides: only the record is brought up to date, all of it, as a transfer leaves it.
    if (SnapshotEntry* entry = folder->getEntryByFilePath(path)) {
        entry->setChecksum(remoteEvent->getChecksum());
        entry->setFirstStreamChecksum(remoteEvent->getChecksum());
        if (localEvent->getModified().isValid()) {
            entry->setSize(localEvent->getSize());
            entry->setModified(localEvent->getModified());
        }
        SnapshotEntryManager::updateSnapshotEntry(entry, QString());
        return false;
    }
    const QString full = Utility::safeLocalPath(folder->getPath(), path);
    if (full.isEmpty())
        return false;
    // No record exists yet, so one is made from the remote event's id, parent, checksum and size
    // together with the local file's own information, without a download.
    CloudFileInfo remote;
    remote.setName(remoteEvent->getName());
    remote.setId(remoteEvent->getId());
    remote.setFolderId(remoteEvent->getParentId());
    remote.setRemoteChecksum(remoteEvent->getChecksum());
    remote.setSize(remoteEvent->getSize());
    remote.setUpdated(remoteEvent->getModified());
    addFileEntryToParent(&remote, QFileInfo(full), remoteEvent->getParentEntry(), folder->getSnapshot(), false);
    return false;
}

// The file was renamed here and its content changed on the service. With a.txt renamed to b.txt,
// the service's a.txt is first renamed to b.txt and the new content is then downloaded to b.txt.
// Both requests are built unqueued, so that a failure of the second can still withdraw the first.
bool SyncAnalyzer::resolveRenameUpdate(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent)
{
    // Taken before any request is built, because building one may change an entry's state and
    // abandon() has to restore the earlier one.
    const EntryStates states = entryStates(localEvent, remoteEvent);
    SyncRequest* rename = addRenameRemoteFile(folder, localEvent, false);
    if (!rename)
        return false;
    remoteEvent->setName(localEvent->getNewName());
    SyncRequestDownload* download = addDownload(folder, remoteEvent, false);
    if (!download) {
        abandon({ rename }, states);
        return false;
    }
    // Only the head of the chain is queued; the download follows as its next request. The entry
    // gets its new name after both requests exist, so a failed attempt leaves the name as it was.
    rename->setNextRequest(download);
    if (localEvent->getEntry())
        localEvent->getEntry()->setName(localEvent->getNewName());
    queue(rename, m_normalQueue);
    return true;
}

// When both events share an entry it is listed twice with the same state, so restoring it twice
// does no harm.
SyncAnalyzer::EntryStates SyncAnalyzer::entryStates(SyncEvent* localEvent, SyncEvent* remoteEvent)
{
    EntryStates states;
    for (SyncEvent* event : { localEvent, remoteEvent }) {
        if (event->getEntry())
            states.append(qMakePair(event->getEntry(), event->getEntry()->getState()));
    }
    return states;
}

void SyncAnalyzer::abandon(const QList<SyncRequest*>& requests, const EntryStates& states)
{
    // Built but never queued: the counters they raised are given back and their entries are as they were.
    for (const auto& state : states)
        state.first->setState(state.second);
    for (SyncRequest* request : requests) {
        if (!request)
            continue;
        SyncFolder* folder = request->getSyncFolder();
        switch (request->getRequestType()) {
        case SyncRequest::UPLOAD:
        case SyncRequest::CREATE_FOLDER:
            folder->setUploadCount(folder->getUploadCount() - 1);
            break;
        case SyncRequest::RENAME_FILE:
        case SyncRequest::RENAME_FOLDER:
            folder->setRenameCount(folder->getRenameCount() - 1);
            break;
        default:
            break;
        }
        // Deletion is left to the event loop, so the pointer stays valid until control returns
        // there, but the request must not be queued any more.
        request->deleteLater();
    }
}

void SyncAnalyzer::resolveRenameRename(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent)
{
    // Both sides chose the same name, so files and service already agree and only the record has
    // to follow.
    if (localEvent->getNewName() == remoteEvent->getNewName()) {
        SnapshotEntry* entry = localEvent->getEntry() ? localEvent->getEntry() : remoteEvent->getEntry();
        if (!entry)
            return;
        entry->setName(localEvent->getNewName());
        entry->setVellumoName(localEvent->getNewName());
        entry->setNewName(QString());
        SnapshotEntryManager::updateSnapshotEntry(entry, QString());
        return;
    }
    if (localEvent->isFile()) {
        if (localEvent->getChecksum().isEmpty() && Utility::isSafeLocalPath(folder->getPath(), localEvent->getPath()))
            localEvent->setChecksum(
                calculateNewChecksum(folder->getPath(), renamedPathOf(localEvent), folder->getSnapshot()));
        // Different contents under two new names are kept as two separate files: the shared record
        // is dropped, the local one is uploaded and the remote one downloaded. A local checksum
        // that could not be computed also counts as different from a known remote one.
        if (localEvent->getChecksum() != remoteEvent->getChecksum()) {
            SnapshotEntry* entry = remoteEvent->getEntry() ? remoteEvent->getEntry() : localEvent->getEntry();
            if (entry)
                removeFileEntryFromParent(entry, entry->getParent(), folder->getSnapshot());
            localEvent->setEntry(nullptr);
            remoteEvent->setEntry(nullptr);
            // Each side's item now lives under its new name; the old path is gone on both.
            for (SyncEvent* event : { localEvent, remoteEvent }) {
                event->setName(event->getNewName());
                event->setNewName(QString());
            }
            addUpload(folder, localEvent, true);
            addDownload(folder, remoteEvent, true);
            return;
        }
    }
    // The remote name wins: the local item, now under the local new name, takes it.
    remoteEvent->setName(localEvent->getNewName());
    addRenameLocal(folder, remoteEvent);
}

// Applies the remote name over the local one without comparing contents. The local rename is
// called directly and no request is planned, so the result is false.
bool SyncAnalyzer::resolveOldRenRenConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent)
{
    if (!folder || !localEvent || !remoteEvent)
        return false;
    remoteEvent->setName(localEvent->getNewName());
    addRenameLocal(folder, remoteEvent);
    return false;
}

// Swaps the last path component for the new name, which is a bare name without directory:
// docs/a.txt with b.txt gives docs/b.txt, and a.txt at the top level gives b.txt.
QString SyncAnalyzer::renamedPathOf(SyncEvent* event)
{
    const QString& path = event->getPath();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? event->getNewName() : path.left(slash + 1) + event->getNewName();
}

// A new local item occupies the name that a remote rename is about to use. The local item is moved
// to a conflict name on disk first, then the remote rename is applied, and last the moved item is
// sent as new.
bool SyncAnalyzer::resolveAddRenameConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent)
{
    if (!folder || !localEvent || !remoteEvent || stopRightNow(folder->getSnapshot()))
        return false;
    const QString full = Utility::safeLocalPath(folder->getPath(), localEvent->getPath());
    const QString name = conflictName(folder, localEvent->getPath());
    // Checked: when the new local item cannot step aside, nothing may land on its name.
    if (full.isEmpty() || !Utility::changeFileName(full, QString(), name)) {
        qWarning().noquote() << "resolveStandardConflict->Failed rename conflict: " + full + "->" + name;
        return false;
    }
    // The upload must look for the item where it now lies, so the event takes the conflict name
    // before it is used.
    localEvent->setName(name);
    addRenameLocal(folder, remoteEvent);
    return localEvent->isFile() ? addUpload(folder, localEvent, true) != nullptr
                                : addCreateRemoteFolder(folder, localEvent, true) != nullptr;
}

bool SyncAnalyzer::resolveRenameAddConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent)
{
    if (!folder || !localEvent || !remoteEvent || stopRightNow(folder->getSnapshot()))
        return false;
    const EntryStates states = entryStates(localEvent, remoteEvent);
    const QString name = conflictName(folder, remoteEvent->getPath());
    remoteEvent->setNewName(name);
    SyncRequest* first = remoteEvent->isFile()
        ? addRenameRemoteFile(folder, remoteEvent, false)
        : static_cast<SyncRequest*>(addRenameRemoteFolder(folder, remoteEvent, false));
    if (!first)
        return false;
    SyncRequest* second = localEvent->isFile()
        ? addRenameRemoteFile(folder, localEvent, false)
        : static_cast<SyncRequest*>(addRenameRemoteFolder(folder, localEvent, false));
    if (!second) {
        abandon({ first }, states);
        return false;
    }
    if (remoteEvent->isFile()) {
        // The added item now goes by its conflict name, so it is fetched to that name and leaves
        // the locally renamed item alone.
        remoteEvent->setName(name);
        remoteEvent->setNewName(QString());
        SyncRequestDownload* third = addDownload(folder, remoteEvent, false);
        if (!third) {
            abandon({ first, second }, states);
            return false;
        }
        second->setNextRequest(third);
    } else {
        // A folder needs no third request: it is created locally at once, under the conflict name,
        // while the two renames are still to be queued.
        remoteEvent->setName(name);
        remoteEvent->setNewName(QString());
        addCreateLocalFolder(folder, remoteEvent);
    }
    first->setNextRequest(second);
    if (localEvent->getEntry())
        localEvent->getEntry()->setName(localEvent->getNewName());
    queue(first, m_normalQueue);
    return true;
}

// Settles a conflict according to the folder's mode. Upload mode sends the local item and download
// mode fetches the remote one, with no renaming on disk; bidirectional mode keeps both, the local
// item under a conflict name.
bool SyncAnalyzer::resolveStandardConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent, int type)
{
    if (!folder || !localEvent || !remoteEvent || stopRightNow(folder->getSnapshot()))
        return false;
    QString path = localEvent->getPath();
    if (type == 6) {
        path.replace(localEvent->getName(), localEvent->getNewName());
        // The service's item lives under its new name now: that is the name it is fetched to.
        if (!remoteEvent->getNewName().isEmpty()) {
            remoteEvent->setName(remoteEvent->getNewName());
            remoteEvent->setNewName(QString());
        }
    }
    // Either event may carry the record. The events are detached before it is removed, so both are
    // handled below as items without a stored entry.
    SnapshotEntry* entry = localEvent->getEntry() ? localEvent->getEntry() : remoteEvent->getEntry();
    localEvent->setEntry(nullptr);
    remoteEvent->setEntry(nullptr);
    if (entry && entry->isFile())
        removeFileEntryFromParent(entry, entry->getParent(), folder->getSnapshot());
    else if (entry)
        removeFolderEntryFromParent(entry, entry->getParent(), folder->getSnapshot(), true);

    switch (folder->getFolderMode()) {
    case SyncFolder::UploadMode:
        return localEvent->isFile() ? addUpload(folder, localEvent, true) != nullptr
                                    : addCreateRemoteFolder(folder, localEvent, true) != nullptr;
    case SyncFolder::DownloadMode:
        if (remoteEvent->isFile())
            return addDownload(folder, remoteEvent, true) != nullptr;
        addCreateLocalFolder(folder, remoteEvent);
        return false;
    case SyncFolder::BidirectionalMode:
        break;
    }
    const QString full = Utility::safeLocalPath(folder->getPath(), path);
    const QString name = conflictName(folder, path);
    // The local item has to leave the name before the remote one is fetched to it. If it cannot,
    // nothing is planned, because a download would land on the local content.
    if (full.isEmpty() || !Utility::changeFileName(full, QString(), name)) {
        qWarning().noquote() << "resolveStandardConflict->Failed rename conflict: " + full + "->" + name;
        return false;
    }
    qWarning().noquote() << "resolveStandardConflict->Success rename conflict: " + full + "->" + name;
    localEvent->setName(name);
    bool planned = false;
    if (remoteEvent->isFile())
        planned = addDownload(folder, remoteEvent, true) != nullptr;
    else
        addCreateLocalFolder(folder, remoteEvent);
    if (localEvent->isFile())
        planned = addUpload(folder, localEvent, true) != nullptr || planned;
    else
        planned = addCreateRemoteFolder(folder, localEvent, true) != nullptr || planned;
    return planned;
}
