/*
 * Creates the cloud folder for a path by walking its components: those found in the folder cache
 * are stepped over, and the first missing one is requested from the client. The client's answer
 * resumes the walk, so it may take several passes through runRequest() or runDropRequest(), with
 * m_index, m_prefix and m_prev holding its position in between. Given a snapshot entry whose
 * parent has a cloud id, runEntryMode() skips the walk and creates that one folder directly. The
 * outcome is reported through pathCreated or failedCreatePath, and one creation at most is under
 * way at a time.
 */
#include "service/createpathrequest.h"

#include "core/clouddrive.h"
#include "core/cloudfavoritefolder.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudfolderfavcache.h"
#include "core/cloudpath.h"
#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"

#include <QDebug>
#include <QDir>

namespace {

// Removes one separator at most, so "a/b//" becomes "a/b/". It matters because an empty component
// ends the walk in createComponent() with a failure.
QString withoutTrailingSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')) ? path.chopped(1) : path;
}

// Markers that can stand in an entry's folder id field where a real id is expected; runEntryMode()
// tests for them before using a parent's id.
const QString unavailable = QStringLiteral("unavailable");
const QString createMe = QStringLiteral("createme");

} // namespace

// Without a sync folder and an entry the request is a plain walk over the components and touches
// neither disk nor snapshot.
CreatePathRequest::CreatePathRequest(const QString& cloudPath, bool selectDialog, QObject* parent)
    : CreatePathRequest(cloudPath, nullptr, QString(), nullptr, selectDialog, parent)
{
}

// Members are initialised in the order the class declares them, so m_pathString must be declared
// before m_path, and m_path before m_drive, m_components and m_prefix, which read it. m_drive may
// be null; the execute methods check it. Splitting an empty path still gives one empty component,
// not an empty list.
CreatePathRequest::CreatePathRequest(const QString& cloudPath, SyncFolder* folder, const QString& localPath,
    SnapshotEntry* entry, bool selectDialog, QObject* parent)
    : QObject(parent)
    , m_syncFolder(folder)
    , m_localPath(localPath)
    , m_pathString(withoutTrailingSeparator(cloudPath))
    , m_path(new CloudPath(m_pathString))
    , m_drive(CloudProfile::getInstance()->getDriveByName(m_path->getDriveName()))
    , m_components(m_path->getPath().split(QLatin1Char('/')))
    , m_entry(entry)
    , m_selectDialog(selectDialog)
    , m_prefix(m_path->getDriveName() + QStringLiteral(":/"))
{
}

// The running creation is ended first, while the members abort() needs are still there.
CreatePathRequest::~CreatePathRequest()
{
    abort();
    delete m_path;
}

QString CreatePathRequest::getDriveName() const { return m_drive ? m_drive->getSysname() : QString(); }

// Does nothing when no creation is under way, so it can be called repeatedly.
void CreatePathRequest::abort()
{
    if (!m_currentRequest)
        return;
    // Dropped before the client aborts, so that signals it sends meanwhile do not reach the slots
    // here.
    stopListening();
    if (m_client)
        m_client->abortRequest(m_currentRequest);
    else
        m_currentRequest->deleteLater();
    m_currentRequest = nullptr;
}

// Starts the normal walk. The client is kept because later passes begin in slots that are not
// handed one. The outcome can be emitted before this returns, for instance when the drive is
// unknown or the whole path is cached, so connect to the signals first.
void CreatePathRequest::execute(VellumoUnthreaded* client)
{
    m_client = client;
    // A followed share is no drive of the account; its entry is created through the share alone.
    const bool favoriteEntry = m_syncFolder && m_entry && m_syncFolder->getFolderType() == SyncFolder::FavoriteFolder;
    if (!m_drive && !favoriteEntry) {
        fail(QStringLiteral("CreatePathRequest: no drive named ") + m_path->getDriveName());
        return;
    }
    runRequest(nullptr);
}

void CreatePathRequest::executeDrop(VellumoUnthreaded* client)
{
    m_client = client;
    // Unlike execute(), this makes no exception for followed shares: the drop walk has no branch
    // for them and takes the root folder's id from the drive.
    if (!m_drive) {
        fail(QStringLiteral("CreatePathRequest: no drive named ") + m_path->getDriveName());
        return;
    }
    runDropRequest(nullptr);
}

// Used for failures found before a request is sent, so there is no request to clean up. Both flags
// are false: neither a lost connection nor an existing folder. Callers return right after it.
void CreatePathRequest::fail(const QString& warning)
{
    qWarning().noquote() << warning;
    emit failedCreatePath(this, false, false);
}

void CreatePathRequest::removeEntryFromSnapshot()
{
    if (!m_entry)
        return;
    if (m_syncFolder && m_syncFolder->getSnapshot())
        SnapshotEntryManager::removeChildEntryFromSnapshot(m_syncFolder->getSnapshot(), m_entry);
    // Cleared even when there is no snapshot to remove it from, so that no later step works with
    // the entry.
    m_entry = nullptr;
}

// One pass of the normal walk. created is null on the first pass and otherwise the folder just
// answered. With components a and b and only a cached, the first pass steps over a and requests b;
// the answer moves m_index to 2 and the next pass ends the walk.
void CreatePathRequest::runRequest(CloudFolder* created)
{
    for (;;) {
        if (m_index >= m_components.size()) {
            if (!m_syncFolder) {
                emit pathCreated(this);
            } else if (created && m_entry) {
                SnapshotEntry* parent = m_entry->getParent();
                if (parent && parent->getVellumoFolderId() == createMe && m_prev && m_prev->getParent())
                    parent->setVellumoFolderId(m_prev->getParent()->getId());
                // The entry now stands for a cloud folder, so its document id and checksum are
                // emptied. The name comes from the answer, not from what was asked for.
                m_entry->setVellumoFolderId(created->getId());
                m_entry->setVellumoDocumentId(QString());
                m_entry->setChecksum(QString());
                m_entry->setVellumoName(created->getName());
                emit pathCreated(this);
            } else if (created) {
                qWarning() << "Some folder created without entry";
                emit pathCreated(this);
            } else {
                if (m_localEntry)
                    qWarning().noquote() << "CP:RR:EID:" << m_localEntry->getVellumoFolderId();
                else
                    qWarning().noquote() << "CP:RR:ERR:" << m_syncFolder->getName();
                removeEntryFromSnapshot();
                emit failedCreatePath(this, false, false);
            }
            return;
        }
        // In this mode the entry is the whole job: runEntryMode(false) has either sent its
        // creation or reported a failure, so the loop must not go on.
        if (m_syncFolder && m_entry) {
            runEntryMode(false);
            return;
        }
        const QString component = m_components.at(m_index);
        // False means a request is pending or a failure was emitted, and either ends this pass.
        // True means m_index moved on, which is what brings the loop to its end.
        if (!createComponent(false, component))
            return;
    }
}

// The drop counterpart of runRequest(). It works on m_localEntry, leaves the snapshot alone on
// failure and can fall back from the entry to the components.
void CreatePathRequest::runDropRequest(CloudFolder* created)
{
    for (;;) {
        if (m_index >= m_components.size()) {
            if (!m_syncFolder) {
                // A walk that found the whole path keeps the deepest folder it found.
                if (created)
                    m_prev = created;
                emit pathCreated(this);
            } else if (created && m_localEntry) {
                m_localEntry->setVellumoFolderId(created->getId());
                m_localEntry->setVellumoDocumentId(QString());
                m_localEntry->setChecksum(QString());
                m_localEntry->setVellumoName(created->getName());
                m_prev = created;
                emit pathCreated(this);
            } else {
                if (!created && !m_localEntry)
                    qWarning().noquote() << "CP:RR:ERR:" << m_syncFolder->getName();
                else if (!m_localEntry)
                    qWarning().noquote() << "CP:RR:PFID:" << created->getId();
                else
                    qWarning().noquote() << "CP:RR:EID:" << m_localEntry->getVellumoFolderId();
                emit failedCreatePath(this, false, false);
            }
            return;
        }
        // When the parent has no usable id yet, this is false and the folders above are found or
        // created by component instead.
        if (m_syncFolder && m_localEntry && runEntryMode(true))
            return;
        QString component = m_components.at(m_index);
        // Only the component that is the entry's own name is corrected, since that is the folder
        // renamed on disk.
        if (m_localEntry && component == m_localEntry->getName() && !Utility::isValidVellumoName(component)) {
            const QString valid = validLocalName(m_localEntry);
            if (valid.isEmpty()) {
                fail(
                    QStringLiteral("CreatePathRequest: could not give ") + component + QStringLiteral(" a valid name"));
                return;
            }
            // The list must follow the new name, because takeCreated() compares the answer's name
            // with it and a later pass reads it again.
            m_components[m_index] = valid;
            m_localEntry->setName(valid);
            m_localEntry->setVellumoName(valid);
            component = valid;
        }
        if (!createComponent(true, component))
            return;
    }
}

// True when the entry's folder is being created (or the walk has ended); false when the walk goes on by
// component, which only the drop walk does.
bool CreatePathRequest::runEntryMode(bool drop)
{
    // The caller has checked that this entry and the sync folder are not null.
    SnapshotEntry* entry = drop ? m_localEntry : m_entry;
    if (!Utility::isSafeRemoteName(entry->getName())) {
        // Such a name is no folder of its own on disk; renaming it would move something else. Asked once: the
        // caller gets its failure and nothing is sent.
        fail(QStringLiteral("CreatePathRequest: refused the folder name \"") + entry->getName() + QLatin1Char('"'));
        return true;
    }
    // An entry without a parent gives an empty id, which counts as unusable below.
    const QString parentId = entry->getParent() ? entry->getParent()->getVellumoFolderId() : QString();
    const bool unusable = parentId.isEmpty() || parentId == unavailable || (!drop && parentId == createMe);
    // Left before the name is corrected; runDropRequest() then does that itself when it reaches
    // the component.
    if (unusable && drop)
        return false;
    if (!Utility::isValidVellumoName(entry->getName())) {
        const QString valid = validLocalName(entry);
        if (valid.isEmpty()) {
            fail(QStringLiteral("CreatePathRequest: could not give ") + entry->getName()
                + QStringLiteral(" a valid name"));
            return true;
        }
        entry->setName(valid);
        entry->setVellumoName(valid);
    }
    if (unusable) {
        // Nothing can be created without the parent's cloud folder; the caller still hears an outcome.
        fail(QStringLiteral("CreatePathRequest: no cloud folder id for the parent of ") + entry->getName());
        return true;
    }
    if (!drop && m_syncFolder->getFolderType() == SyncFolder::FavoriteFolder) {
        // Only a share whose cloud side was listed names it; without it the service would be asked about no share.
        const QString favoriteId = m_syncFolder->getVellumoSnapshot() ? m_syncFolder->getFavoriteId() : QString();
        if (favoriteId.isEmpty()) {
            fail(QStringLiteral("CreatePathRequest: no favourite id for the followed share of ") + entry->getName());
            return true;
        }
        listen(false);
        m_currentRequest = m_client->createFolderInFavorite(favoriteId, parentId, entry->getName());
        endOnReset();
        // Puts the walk at its end, so the answer goes straight to the branch that writes the new
        // id into the entry.
        m_index = m_components.size();
        return true;
    }
    QString parentPath = m_prefix;
    for (int i = 0; i + 1 < m_components.size(); ++i)
        parentPath += QLatin1Char('/') + m_components.at(i);
    // The entry's name is sent, not the last component, because it may just have been corrected.
    create(drop, parentId, parentPath, entry->getName(), QStringLiteral("true"), QString());
    m_index = m_components.size();
    return true;
}

// Steps over a component found in the cache (true: go on) or starts its creation (false: wait for it).
bool CreatePathRequest::createComponent(bool drop, const QString& component)
{
    // An empty component, as from an empty path or two separators in a row, names no folder, so
    // the walk cannot go on.
    if (component.isEmpty()) {
        qWarning().noquote() << "CP:RR:TK:CP" << m_pathString;
        if (!drop)
            removeEntryFromSnapshot();
        emit failedCreatePath(this, false, false);
        return false;
    }
    const QString key = m_prefix + QLatin1Char('/') + component;
    if (CloudFolder* found = cachedFolder(key)) {
        // The found folder becomes the parent of the next component, and prefix and index move
        // with it; the three must stay in step.
        m_prev = found;
        m_prefix = key;
        ++m_index;
        return true;
    }
    const QString chooser = m_selectDialog ? QStringLiteral("true") : QString();
    // Nothing has been stepped over yet, so the component lies in the drive's root and takes the
    // drive's own folder as parent.
    if (!m_prev) {
        create(drop, m_drive->getFolderId(), m_path->getDriveName() + QStringLiteral("://"), component, QString(),
            chooser);
    } else {
        qDebug().noquote() << "PREVID:" << m_prev->getId();
        create(drop, m_prev->getId(), m_prefix, component, QString(), chooser);
    }
    return false;
}

// Requests for the selection dialog look in a separate cache. createComponent() and takeCreated()
// both ask here, so that they agree on what is known.
CloudFolder* CreatePathRequest::cachedFolder(const QString& key) const
{
    return m_selectDialog ? CloudSelectFolderCache::getInstance()->getFolder(key)
                          : CloudFolderCache::getInstance()->getFolder(key);
}

// Sends one creation. Listening starts before the request goes out, and m_currentRequest must hold
// it afterwards, since isOwnAnswer() recognises the answer by it.
void CreatePathRequest::create(bool drop, const QString& parentId, const QString& parentPath, const QString& name,
    const QString& noCache, const QString& chooser)
{
    listen(drop);
    m_currentRequest = m_client->createFolder(parentId, parentPath, name, noCache, chooser, QStringLiteral("true"));
    endOnReset();
}

void CreatePathRequest::endOnReset()
{
    if (!m_currentRequest)
        return;
    // A reset of the client ends the creation only through the request itself. A failure the client dispatches
    // comes as its own signal too, with the flags that matter here: that one is left to onFolderCreateFailed.
    connect(m_currentRequest, &VellumoRequest::failed, this, [this, request = m_currentRequest] {
        // The captured pointer is compared with the current one, so a late failure of a request
        // already answered or aborted is ignored.
        if (request != m_currentRequest || (m_client && m_client->getDispatchingRequest() == request))
            return;
        stopListening();
        m_currentRequest->deleteLater();
        // Cleared before the signal, so a receiver that calls abort() finds nothing left to end.
        m_currentRequest = nullptr;
        emit failedCreatePath(this, false, false);
    });
}

// The slot chosen here decides which walk the answer resumes. Each call is matched by
// stopListening() before the next creation, so the slots are not connected twice.
void CreatePathRequest::listen(bool drop)
{
    if (drop)
        connect(m_client, &VellumoUnthreaded::folderCreated, this, &CreatePathRequest::onDropFolderCreated);
    else
        connect(m_client, &VellumoUnthreaded::folderCreated, this, &CreatePathRequest::onFolderCreated);
    connect(m_client, &VellumoUnthreaded::folderCreateFailed, this, &CreatePathRequest::onFolderCreateFailed);
}

void CreatePathRequest::stopListening()
{
    // Cuts all connections from the client to this object, so it serves both walks.
    if (m_client)
        disconnect(m_client, nullptr, this, nullptr);
}

// The client's signals carry no request: an answer is ours only while the client dispatches our creation.
bool CreatePathRequest::isOwnAnswer() const
{
    // Once an answer has been taken, m_currentRequest is null or the next creation, so the same
    // answer cannot count twice.
    return m_currentRequest && m_client && m_client->getDispatchingRequest() == m_currentRequest;
}

// Holds on to a folder that no cache has, because m_prev may point to it for the rest of the walk.
CloudFolder* CreatePathRequest::keep(CloudFolder* folder)
{
    if (!folder)
        return nullptr;
    const QString id = folder->getId();
    // The objects are compared, not just their ids: a cache may hold another object under the same
    // id, and then this one still has to be kept.
    const bool cached = CloudFolderCache::getInstance()->getFolderById(id) == folder
        || CloudSelectFolderCache::getInstance()->getFolderById(id) == folder
        || static_cast<CloudFolder*>(CloudFolderFavCache::getInstance()->getFolderById(id)) == folder;
    if (!cached)
        m_ownedFolders.emplace_back(folder);
    return folder;
}

// Call it only after isOwnAnswer(), as it uses m_currentRequest unchecked.
CloudFolder* CreatePathRequest::takeCreated(CloudFolder* folder)
{
    stopListening();
    // Dispatch still uses the request after its listeners ran.
    m_currentRequest->deleteLater();
    // Cleared before the walk resumes, because the next creation stores its own request here.
    m_currentRequest = nullptr;
    CloudFolder* created = keep(folder);
    // A folder the cache did not take (no id came back) still stands for its component, so the walk cannot ask
    // for it again and again.
    if (created && m_index < m_components.size() && created->getName() == m_components.at(m_index)) {
        const QString key = m_prefix + QLatin1Char('/') + created->getName();
        // If the cache has the folder, nothing moves here: createComponent() finds it under the
        // same key in the next pass and steps over it then.
        if (!cachedFolder(key)) {
            m_prev = created;
            m_prefix = key;
            ++m_index;
        }
    }
    return created;
}

void CreatePathRequest::onFolderCreated(CloudFolder* folder)
{
    // takeCreated() runs first, so the walk resumes with the old request cleared and its position
    // up to date.
    if (isOwnAnswer())
        runRequest(takeCreated(folder));
}

void CreatePathRequest::onDropFolderCreated(CloudFolder* folder)
{
    if (isOwnAnswer())
        runDropRequest(takeCreated(folder));
}

// The only place where the flags can be true; the other failures here report false for both.
void CreatePathRequest::onFolderCreateFailed(bool internetConnectionLost, bool folderAlreadyExist)
{
    if (!isOwnAnswer())
        return;
    stopListening();
    m_currentRequest->deleteLater();
    m_currentRequest = nullptr;
    emit failedCreatePath(this, internetConnectionLost, folderAlreadyExist);
}

// Gives the entry a name the cloud accepts and renames its folder on disk to match. If the name
// needs no change, or there is no sync folder, the disk is not touched. Setting the new name on
// the entry is left to the caller.
QString CreatePathRequest::validLocalName(SnapshotEntry* entry)
{
    const QString oldName = entry->getName();
    const QString valid = Utility::toValidVellumoName(oldName);
    if (valid == oldName || !m_syncFolder)
        return valid;
    // The folder is renamed where it lies, not in the sync folder's top level.
    const QString relative = entry->getParent() ? entry->getParent()->getPath(false) : QString();
    // For a sync folder at /s and a parent at a/b this gives /s/a/b; for an entry at the top it
    // gives /s.
    const QString directory
        = relative.isEmpty() ? m_syncFolder->getPath() : m_syncFolder->getPath() + QLatin1Char('/') + relative;
    return changeFolderName(directory, valid, oldName);
}

QString CreatePathRequest::changeFolderName(const QString& directory, const QString& validName, const QString& oldName)
{
    QDir dir(directory);
    // Without the directory there is nothing to rename, and the callers report the empty result as
    // a failure.
    if (!dir.exists())
        return QString();
    // Both names stay plain names inside the directory: a separator or ".." would move another folder.
    if (!Utility::isSafeRemoteName(oldName) || !Utility::isSafeRemoteName(validName))
        return oldName + QStringLiteral(" bad folder name");
    bool renamed = false;
    QString candidate;
    // Eleven tries at most: the plain name first, then "name - 1" up to "name - 10". A number is
    // added only after the rename before it failed, for instance because the name is taken.
    while (!renamed && m_renameCounter <= 10) {
        candidate
            = m_renameCounter == 0 ? validName : validName + QStringLiteral(" - ") + QString::number(m_renameCounter);
        renamed = dir.rename(oldName, candidate);
        ++m_renameCounter;
    }
    // The counter is a member, so it is reset for the next call to begin with the plain name
    // again.
    m_renameCounter = 0;
    qDebug() << "Renamed: " << (renamed ? "true" : "false");
    return renamed ? candidate : oldName + QStringLiteral(" bad folder name");
}
