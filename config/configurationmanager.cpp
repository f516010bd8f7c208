/*
 * Keeps one XML document per device in a cloud folder and lists, checks, saves and removes those
 * documents through asynchronous client requests. An operation first asks route() whether the
 * drive and folder are known; if the folder is not, a drive-root listing is sent and
 * onFolderFolderList resumes the operation or has the folder created. The client's signals also
 * reach other listeners, so a slot compares the request being dispatched with the marker of the
 * operation that sent it. A marker must be cleared before follow-up work starts, because a set
 * marker means that operation is still waiting. Requests pass through adopt(), which frees them
 * after their answer has been delivered.
 */
#include "config/configurationmanager.h"
#include "config/configurationmanager_p.h"

#include "core/clouddrive.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "transfer/syncrequestcreatefolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomNodeList>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

using namespace ConfigurationHelpers;

namespace {

// These tags travel in the temporary SnapshotEntry of a listing and come back with its answer.
// They must differ from one another, but they do not identify a request alone: saveTag is shared
// by own saves, lookups for given documents and the listing after a folder creation.
const QString listTag = QStringLiteral("0");
const QString saveTag = QStringLiteral("1");
const QString removeTag = QStringLiteral("2");
const QString nameCheckTag = QStringLiteral("3");
const QString afterRemovalTag = QStringLiteral("4");
const int pageSize = 1000;

// A null entry yields an empty string, which equals none of the tags, so the listing slots drop
// such an answer at their first test. The cast is there because the getter is called on a const
// entry.
QString tagOf(const SnapshotEntry* entry)
{
    return entry ? const_cast<SnapshotEntry*>(entry)->getFavoriteHref() : QString();
}

}

ConfigurationManager::ConfigurationManager(VellumoUnthreaded* client, User* user, FolderModelSync* folderModel,
    SyncController* syncController, QString language, QObject* parent)
    : QObject(parent)
    , client(client)
    , user(user)
    , folderModel(folderModel)
    , syncController(syncController)
    , language(language)
    , driveName(QStringLiteral("lib"))
    , devicesFolderName(QStringLiteral("Devices"))
{
    connect(client, &VellumoUnthreaded::getAllConfigXmlRequestLoaded, this,
        &ConfigurationManager::onGetAllConfigXmlRequestLoaded);
    connect(client, &VellumoUnthreaded::getConfigXmlRequestLoaded, this,
        &ConfigurationManager::onGetConfigXmlRequestLoaded);
    connect(client, &VellumoUnthreaded::checkConfigForRemove, this, &ConfigurationManager::onCheckConfigForRemove);
    if (syncController) {
        // Queued, so the slot runs from the event loop after the code that emitted the signal has
        // returned, not in the middle of the controller's work.
        connect(syncController, &SyncController::configurationXmlChanged, this,
            &ConfigurationManager::onConfigurationXmlChanged, Qt::QueuedConnection);
    }
    // Made once: each slot takes only the answers to requests of its own that still wait (isDispatching), so a
    // pair is never connected twice and other listeners' answers pass by.
    connect(client, QOverload<QDomElement, SnapshotEntry*, QString>::of(&VellumoUnthreaded::folderFolderList), this,
        &ConfigurationManager::onFolderFolderList);
    connect(client, QOverload<QDomElement, SnapshotEntry*, int, int, int, QString>::of(&VellumoUnthreaded::folderList),
        this, &ConfigurationManager::onFolderList);
    connect(client, &VellumoUnthreaded::folderListFailed, this, &ConfigurationManager::onFolderListFailed);
    connect(client, &VellumoUnthreaded::deviceListToCheck, this, &ConfigurationManager::onDeviceListToCheck);
    connect(client, &VellumoUnthreaded::checkDeviceNameFailed, this, &ConfigurationManager::onCheckDeviceNameFailed);
    connect(client, &VellumoUnthreaded::fileSaveFailed, this, &ConfigurationManager::onFileSaveFailed);
    connect(client, &VellumoUnthreaded::fileCreated, this, &ConfigurationManager::onFileCreated);
    connect(client, &VellumoUnthreaded::fileCreateFailed, this, &ConfigurationManager::onFileCreateFailure);
    // The existing document of a taken name could not be fetched: the check has no answer otherwise.
    connect(client, &VellumoUnthreaded::getFailed, this, [this](bool, bool) {
        // getFailed carries no hint of which fetch failed, so only the marker tells the taken-name
        // fetch from the document fetches that onFolderDeviceList sends.
        if (!isDispatching(m_takenFetch))
            return;
        // Cleared before the signal goes out, so a slot that starts a new name check at once does
        // not have its marker wiped afterwards.
        m_takenFetch = nullptr;
        log(QStringLiteral("checkDeviceName: the existing document could not be fetched"));
        emit checkDeviceNameFailed();
    });
}

ConfigurationManager::~ConfigurationManager()
{
    // Requests freed earlier have turned their QPointer null and are skipped. The rest split in
    // two: those the client still holds are aborted through it, and those it has let go of are
    // deleted here.
    for (const QPointer<VellumoRequest>& request : qAsConst(m_sent)) {
        if (!request)
            continue;
        if (client->getRequests().contains(request.data())) {
            // Unanswered, its listing's temporary entry was never handed back to be freed.
            dropEntry(request.data());
            client->abortRequest(request.data());
        } else
            delete request.data();
    }
    delete requestCreateFolder;
    replaceDeviceFolder(nullptr);
}

QString ConfigurationManager::configFileName(const QString& deviceName)
{
    return Utility::toValidVellumoName(deviceName) + QStringLiteral(".xml");
}

// Counts a trailing number in parentheses up by one, or adds "(1)" when there is none: "Laptop"
// gives "Laptop(1)" and "Laptop(1)" gives "Laptop(2)". The first group is greedy, so only the last
// pair of parentheses counts: "a(1)(2)" becomes "a(1)(3)".
QString ConfigurationManager::nextNumberedName(const QString& deviceName)
{
    static const QRegularExpression suffix(
        QStringLiteral("^(.*)\\(([0-9]+)\\)$"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = suffix.match(deviceName);
    if (!match.hasMatch())
        return deviceName + QStringLiteral("(1)");
    // Counted on in decimal text, so that no run of digits is too long for a number.
    QString digits = match.captured(2);
    // Adds one by hand from the right. Nines turn to zero and the carry moves left: "129" becomes
    // "120" with i at the 2, which is then raised to give "130".
    int i = digits.size() - 1;
    for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
        digits[i] = QLatin1Char('0');
    // The carry ran off the left end, so there were only nines: "99" is now "00" and the added 1
    // makes "100". Otherwise i stands on a digit from 0 to 8, and the next character code is the
    // next digit.
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    else
        digits[i] = QChar(digits.at(i).unicode() + 1);
    return match.captured(1) + QLatin1Char('(') + digits + QLatin1Char(')');
}

// Without a user the name is built from an empty device name, so callers get a file name in either
// case and compare it with ".xml" to detect an unnamed device.
QString ConfigurationManager::getConfigFileName() const
{
    return configFileName(user ? user->getDeviceName() : QString());
}

// True only while the client is delivering the answer to exactly this request. A marker whose
// request was freed reads as null and gives false, so a stale marker cannot claim another
// request's answer. The test has meaning only inside a slot called directly from the client's
// signal.
bool ConfigurationManager::isDispatching(const QPointer<VellumoRequest>& marker) const
{
    return marker && client->getDispatchingRequest() == marker.data();
}

// Takes over the freeing of a request and returns the same pointer, so calls can be wrapped in it
// while the result goes into a marker. Null passes through. A request that has no reply yet gets
// no release hook and stays in m_sent until the destructor deals with it.
VellumoRequest* ConfigurationManager::adopt(VellumoRequest* request)
{
    if (!request)
        return nullptr;
    // Freed once the client has dispatched its reply (a queued call after the reply's end), whether or not
    // anyone here waits for it.
    QPointer<VellumoRequest> guarded(request);
    if (QNetworkReply* reply = request->getReply())
        connect(reply, &QNetworkReply::finished, this, [this, guarded] { releaseWhenDispatched(guarded); });
    // Drops the pointers of requests already freed, which keeps the list from growing with each
    // request sent over the life of the manager.
    m_sent.removeAll(nullptr);
    m_sent.append(guarded);
    return request;
}

// The reply's end comes before the client has handed out the answer. While the client still lists
// the request, this tries again on the next pass of the event loop; freeing it earlier would null
// the markers and make isDispatching reject the answer.
void ConfigurationManager::releaseWhenDispatched(QPointer<VellumoRequest> request)
{
    if (!request)
        return;
    if (client->getRequests().contains(request.data())) {
        QTimer::singleShot(0, this, [this, request] { releaseWhenDispatched(request); });
        return;
    }
    request->deleteLater();
}

// Decides how an operation can go on, without sending anything. The drive is tested first, so both
// Known and Lookup guarantee that it exists, and Known also guarantees a folder with a non-empty
// id. The helpers that dereference the drive or the folder rely on this.
ConfigurationManager::Route ConfigurationManager::route() const
{
    const CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(driveName);
    if (!drive)
        return Route::DriveMissing;
    if (deviceFolder && !deviceFolder->getId().isEmpty())
        return Route::Known;
    return Route::Lookup;
}

// Call only after route() has found the drive, since it is dereferenced unchecked. For a folder id
// of 42 the path is "folders/42/", or "folderpath/42/" with byPath set. The entry comes back in
// onFolderFolderList, or is freed in onFolderListFailed.
VellumoRequest* ConfigurationManager::listDriveRoot(SnapshotEntry* entry, bool byPath)
{
    const CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(driveName);
    const QString path = (byPath ? QStringLiteral("folderpath/") : QStringLiteral("folders/")) + drive->getFolderId()
        + QLatin1Char('/');
    return adopt(client->listFolderFolders(path, entry, drive->getName(), QString(), QStringLiteral("false")));
}

// Needs a known device folder. The answer arrives in onFolderList, which frees the entry.
VellumoRequest* ConfigurationManager::listDevices(SnapshotEntry* entry)
{
    return adopt(client->listFolderFiles(deviceFolder->getId(), entry, 0, pageSize, QStringLiteral("queryFolder")));
}

// The manager owns the folder, so the former one is emptied and deleted first. Pointers to it or
// its files must not be kept across this call. Passing null just discards it, as the destructor
// does.
void ConfigurationManager::replaceDeviceFolder(CloudFolder* folder)
{
    if (deviceFolder) {
        deviceFolder->clearAll();
        delete deviceFolder;
    }
    deviceFolder = folder;
}

// For requests whose answer never handed the entry to a listing slot. The pointer in the request
// is reset as well, so nobody reaches the freed entry through it later.
void ConfigurationManager::dropEntry(VellumoRequest* request)
{
    if (request) {
        delete request->getEntry();
        request->setEntry(nullptr);
    }
}

// Device listing.

void ConfigurationManager::executeUpdateDeviceList(bool afterRemoval, QString cloudPath, QString folderId)
{
    // One listing at a time: while one waits, a further call sends nothing.
    if (requestListVellumo) {
        busy = false;
        return;
    }
    SnapshotEntry* entry = nullptr;
    if (afterRemoval) {
        // The entry carries the caller's path as its name, plus the folder id, through the
        // listing. The handled flag makes onFolderList pass both to checkConfigFiles instead of
        // announcing the devices.
        entry = new SnapshotEntry(nullptr, afterRemovalTag, cloudPath);
        entry->setVellumoFolderId(folderId);
        entry->setHandled(true);
    } else {
        entry = new SnapshotEntry(nullptr, listTag, listTag);
    }
    switch (route()) {
    case Route::Known:
        log(QStringLiteral("executeUpdateDeviceList: ") + devicesFolderName + QStringLiteral(" folder found."));
        requestListVellumo = listDevices(entry);
        break;
    case Route::DriveMissing:
        log(QStringLiteral("executeUpdateDeviceList: Drive not found"));
        // No request was made that could take the entry, so it is freed here.
        delete entry;
        emit deviceDriveNotFound(driveName);
        busy = false;
        break;
    case Route::Lookup:
        log(QStringLiteral("executeUpdateDeviceList: ") + devicesFolderName + QStringLiteral(" fetching."));
        requestListVellumo = listDriveRoot(entry, false);
        break;
    }
}

// Second half of each operation that had to look for the folder. The tag gives a quick first
// filter; the markers then tell which operation asked, and that one is resumed with the folder now
// known.
void ConfigurationManager::onFolderFolderList(QDomElement elem, SnapshotEntry* tmp, QString)
{
    const QString tag = tagOf(tmp);
    if (tag != listTag && tag != saveTag && tag != removeTag && tag != nameCheckTag && tag != afterRemovalTag)
        return;
    // All markers are read before one is cleared, because the branches further down still need to
    // know which operation this answer belongs to.
    const bool list = isDispatching(requestListVellumo);
    const bool save = isDispatching(requestFileSaveVellumo);
    const bool remove = isDispatching(requestFileRemoveVellumo);
    const bool nameCheck = isDispatching(requestDeviceNameCheckVellumo);
    const bool given = isDispatching(m_givenLookup);
    if (!list && !save && !remove && !nameCheck && !given)
        return;
    if (list)
        requestListVellumo = nullptr;
    else if (save)
        requestFileSaveVellumo = nullptr;
    else if (remove)
        requestFileRemoveVellumo = nullptr;
    else if (nameCheck)
        requestDeviceNameCheckVellumo = nullptr;
    else
        m_givenLookup = nullptr;

    // The first subfolder with the wanted name is taken. Once it is stored, route() answers Known
    // and later operations skip this lookup.
    const QDomNodeList folders = elem.elementsByTagName(QStringLiteral("fs:folder"));
    for (int i = 0; i < folders.count(); ++i) {
        const QDomElement folder = folders.at(i).toElement();
        if (folder.attribute(QStringLiteral("name")) == devicesFolderName) {
            replaceDeviceFolder(CloudFolder::fromXML(driveName, folder, nullptr));
            break;
        }
    }

    // Copied before the entry is freed, since a removal carries its device name in it. Only the
    // device listing keeps the entry, because it is passed on to the next request.
    const QString removeName = tmp->getName();
    if (!list)
        delete tmp;
    // Tests the stored folder, not just this answer: a folder that another operation found or
    // created in the meantime is good enough to go on with.
    if (!deviceFolder || deviceFolder->getId().isEmpty()) {
        if (list)
            delete tmp;
        if (remove) {
            log(QStringLiteral("deviceFolder doesn't exist, remove is unnecessary!"));
        } else if (given) {
            log(QStringLiteral("onFolderFolderList: ") + devicesFolderName
                + QStringLiteral(" was not found, the given documents are not saved."));
            m_pendingGiven.clear();
        } else {
            log(QStringLiteral("onFolderFolderList: ") + devicesFolderName + QStringLiteral(" was not found, create."));
            createDevicesFolder(tag);
        }
        return;
    }
    if (list) {
        log(QStringLiteral("onFolderFolderList: ") + devicesFolderName + QStringLiteral(" was found."));
        requestListVellumo = listDevices(tmp);
    } else if (save) {
        executeUploadConfigFile();
    } else if (remove) {
        executeRemoveOldConfigFile(removeName);
    } else if (nameCheck) {
        log(QStringLiteral("updateDeviceList: ") + devicesFolderName + QStringLiteral(" folder found."));
        requestDeviceNameCheckVellumo = adopt(client->checkDeviceName(
            deviceFolder->getId(), checkedFileName, 0, pageSize, QStringLiteral("checkDeviceName")));
    } else {
        // The queue is copied and emptied before the saves start, so the loop runs over a list
        // that nothing else changes and no document is sent twice.
        const QList<QPair<QString, QString>> pending = m_pendingGiven;
        m_pendingGiven.clear();
        for (const auto& document : pending)
            saveGivenDocument(document.first, document.second);
    }
}

void ConfigurationManager::createDevicesFolder(const QString& tag)
{
    // Noted before the early return, so an operation that joins a creation already running is
    // still told when that creation fails.
    m_creationTags.append(tag);
    if (requestCreateFolder)
        return; // one creation serves every operation that found no folder
    const CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(driveName);
    if (!drive) {
        // Null stands for a creation that never started. It passes the request test there, so the
        // collected tags are still reported as failed.
        onCreateFolderFailed(nullptr);
        return;
    }
    SyncRequestCreateFolder* request = new SyncRequestCreateFolder(
        client, nullptr, devicesFolderName, QString(), nullptr, drive->getFolderId(), nullptr, nullptr);
    requestCreateFolder = request;
    connect(request, &SyncRequest::syncRequestComplete, this, &ConfigurationManager::onCreateFolderSuccess);
    connect(request, &SyncRequest::syncRequestFailed, this, &ConfigurationManager::onCreateFolderFailed);
    // If the failure signal already came during execute(), requestCreateFolder is null by now, and
    // this second call is dropped by the test at the start of the slot.
    if (!request->execute())
        onCreateFolderFailed(request);
}

void ConfigurationManager::onCreateFolderSuccess(SyncRequest* request)
{
    if (!requestCreateFolder || request != requestCreateFolder)
        return;
    // Disconnected first, so a late signal from the old request cannot arrive here between now and
    // its deletion by the event loop.
    requestCreateFolder->disconnect(this);
    const QString newId = requestCreateFolder->getNewId();
    requestCreateFolder->deleteLater();
    requestCreateFolder = nullptr;
    // The part after the last slash: "a/b" gives "b", and a name without a slash stays whole.
    const QString name = devicesFolderName.section(QLatin1Char('/'), -1);
    replaceDeviceFolder(new CloudFolder(driveName, name, newId, false));
    log(QStringLiteral("onCreateFolderSuccess: ") + devicesFolderName + QStringLiteral(" was created, list files."));
    // An upload that led here is not lost: its document is saved once the new folder has been listed.
    if (m_creationTags.contains(saveTag))
        m_uploadAfterListing = true;
    m_creationTags.clear();
    // A listing already waiting will do the same job, including the upload that
    // m_uploadAfterListing asks for, so a second one is not sent.
    if (!requestListVellumo)
        requestListVellumo = listDevices(new SnapshotEntry(nullptr, saveTag, saveTag));
}

// Ends a creation once and reports it to each kind of operation that waited for it. A null request
// is accepted, but one that is no longer the current creation is ignored.
void ConfigurationManager::onCreateFolderFailed(SyncRequest* request)
{
    if (request && request != requestCreateFolder)
        return;
    if (requestCreateFolder) {
        requestCreateFolder->disconnect(this);
        requestCreateFolder->deleteLater();
        requestCreateFolder = nullptr;
    }
    // Copied and cleared before the signals below, so a slot that starts a new operation adds its
    // tag to an empty list instead of having it wiped.
    const QStringList tags = m_creationTags;
    m_creationTags.clear();
    if (tags.contains(listTag) || tags.contains(afterRemovalTag)) {
        log(QStringLiteral("onCreateFolderFailed: requestListVellumo not found"));
        busy = false;
    }
    if (tags.contains(saveTag)) {
        log(QStringLiteral("onCreateFolderFailed: requestFileSaveVellumo not found"));
        emit fileSaveFailure(false, false);
    }
    if (tags.contains(nameCheckTag)) {
        log(QStringLiteral("onCreateFolderFailed: the device name check has no folder"));
        emit checkDeviceNameFailed();
    }
    log(QStringLiteral("onFileCreateFailure: ") + getConfigFileName());
    emit configFailed(false, false);
}

// Rebuilds the folder's file list from the answer, then either announces the devices or, after a
// removal, fetches their documents for checking.
void ConfigurationManager::onFolderList(QDomElement element, SnapshotEntry* tmp, int totalResult, int, int, QString)
{
    const QString tag = tagOf(tmp);
    if (tag != listTag && tag != saveTag && tag != removeTag && tag != afterRemovalTag)
        return;
    if (!isDispatching(requestListVellumo))
        return;
    requestListVellumo = nullptr;
    log(QStringLiteral("onFolderList: ") + devicesFolderName + QStringLiteral(" resval: ")
        + QString::number(totalResult));
    if (!deviceFolder) {
        log(QStringLiteral("onFolderList: ") + devicesFolderName + QStringLiteral(" not found"));
        delete tmp;
        emit deviceFolderNotFound(devicesFolderName);
        return;
    }
    // The folder object is reused between listings; without emptying it, the files of the last
    // listing would show up a second time.
    deviceFolder->clearAll();
    const QDomNodeList entries = element.elementsByTagName(QStringLiteral("atom:entry"));
    // With no documents no name can be taken, which also answers a name check that led to the
    // creation of the folder.
    if (entries.isEmpty())
        emit deviceNameOk(QString());
    for (int i = 0; i < entries.count(); ++i) {
        CloudFileInfo* file = CloudFileInfo::fromXML(entries.at(i).toElement());
        if (!file)
            continue;
        if (file->getName() == QLatin1String(".xml")) {
            // Left by a device that had no name yet.
            executeRemoveOldConfigFile(QString());
            // This file is never added to the folder, so nothing else would free it.
            delete file;
            continue;
        }
        log(QStringLiteral("onDeviceList, config file: ") + file->getName());
        deviceFolder->addFile(file);
    }
    if (tmp->isHandled())
        checkConfigFiles(deviceFolder, tmp->getName(), tmp->getVellumoFolderId());
    else
        onFolderDeviceList(deviceFolder, totalResult);
    // Freed only now, since its name and folder id were still needed for checkConfigFiles.
    delete tmp;
    if (m_uploadAfterListing) {
        // Reset before the upload, so one creation leads to one upload and later listings do not
        // repeat it.
        m_uploadAfterListing = false;
        executeUploadConfigFile();
    }
}

// Announces the listed folder and then fetches the documents in it one by one. The preinstall
// document is held back, because it is only wanted when this device has no document of its own.
void ConfigurationManager::onFolderDeviceList(CloudFolder* folder, int totalResult)
{
    if (!folder)
        return;
    if (syncController)
        syncController->setConfigurationFolderId(folder->getId());
    emit updateDevice(folder, totalResult);
    const QString ownName = getConfigFileName();
    bool ownFound = false;
    QString preinstallLink;
    for (int i = 0; i < folder->getFileCount(); ++i) {
        const CloudFileInfo* file = folder->getFile(i);
        // A name query that waits answers for itself; fetching here as well would answer twice.
        if (!checkedFileName.isEmpty() && file->getName() == checkedFileName && !requestDeviceNameCheckVellumo) {
            // The listing itself shows that the name is taken. It is cleared first, so the next
            // listing does not report it again.
            checkedFileName.clear();
            m_takenFetch = adopt(client->checkDeviceXmlForTaken(secureLink(file->getHref())));
        }
        if (file->getName() == ownName)
            ownFound = true;
        if (file->getName() == preinstallName)
            preinstallLink = file->getHref();
        else
            adopt(client->getRequest(QStringLiteral("getAllConfigXml"), secureLink(file->getHref()), file->getName()));
    }
    // Example: with a listing of "A.xml" and the preinstall document on a device whose file is
    // "B.xml", A is fetched in the loop and the preinstall document here. If "B.xml" were listed
    // too, this fetch would not happen.
    if (!ownFound && !preinstallLink.isEmpty()) {
        log(QStringLiteral("DOING PREINSTALL CHECK"));
        adopt(client->getRequest(QStringLiteral("getConfigXml"), secureLink(preinstallLink), QStringLiteral("true")));
    }
    busy = false;
}

// Ends whichever operation sent the failed listing. A lookup and the device listing both fail
// through this slot, so the markers decide whose state is reset and which signal is sent.
void ConfigurationManager::onFolderListFailed(bool internetConnectionLost, bool driveNotFound, bool, bool)
{
    VellumoRequest* request = client->getDispatchingRequest();
    const bool list = isDispatching(requestListVellumo);
    const bool save = isDispatching(requestFileSaveVellumo);
    const bool remove = isDispatching(requestFileRemoveVellumo);
    const bool nameCheck = isDispatching(requestDeviceNameCheckVellumo);
    const bool given = isDispatching(m_givenLookup);
    if (!list && !save && !remove && !nameCheck && !given)
        return;
    // On success the entry reaches a slot as an argument; on failure it is reachable only through
    // the request, so it is freed from there.
    dropEntry(request);
    if (list) {
        log(QStringLiteral("onFolderListFailed: requestListVellumo not found"));
        requestListVellumo = nullptr;
        busy = false;
    } else if (save) {
        log(QStringLiteral("onFolderListFailed: requestFileSaveVellumo not found"));
        requestFileSaveVellumo = nullptr;
        emit fileSaveFailure(internetConnectionLost, false);
        // Must follow the clearing of the marker: with the marker still set,
        // executeUploadConfigFile would only note another upload and send nothing.
        endOwnSave();
    } else if (remove) {
        log(QStringLiteral("onFolderListFailed: requestFileRemoveVellumo not found"));
        requestFileRemoveVellumo = nullptr;
    } else if (nameCheck) {
        log(QStringLiteral("onFolderListFailed: the device name check found no folder"));
        requestDeviceNameCheckVellumo = nullptr;
        emit checkDeviceNameFailed();
    } else {
        log(QStringLiteral("onFolderListFailed: the given documents are not saved"));
        m_givenLookup = nullptr;
        m_pendingGiven.clear();
    }
    // Applies to each of the five operations, so it comes after their own handling and in addition
    // to their signals.
    if (driveNotFound) {
        log(QStringLiteral("onFolderListFailed: driveNotFound"));
        emit deviceDriveNotFound(driveName);
    }
}

// Device-name check.

void ConfigurationManager::checkDeviceName(QString name)
{
    emit deviceNameCheckStarted(name);
    // The document the device would be saved under: "a/b" is looked for as "a_b.xml".
    checkedFileName = configFileName(name);
    if (requestDeviceNameCheckVellumo) {
        busy = false;
        return;
    }
    switch (route()) {
    case Route::Known:
        log(QStringLiteral("checkDeviceName: ") + devicesFolderName + QStringLiteral(" folder found."));
        requestDeviceNameCheckVellumo = adopt(client->checkDeviceName(
            deviceFolder->getId(), checkedFileName, 0, pageSize, QStringLiteral("checkDeviceName")));
        break;
    case Route::DriveMissing:
        log(QStringLiteral("checkDeviceName: Drive not found"));
        emit deviceDriveNotFound(driveName);
        busy = false;
        emit checkDeviceNameFailed();
        break;
    case Route::Lookup:
        log(QStringLiteral("checkDeviceName: ") + devicesFolderName + QStringLiteral(" fetching."));
        requestDeviceNameCheckVellumo = listDriveRoot(new SnapshotEntry(nullptr, nameCheckTag, listTag), false);
        break;
    }
}

// Looks for an entry whose title equals the file name asked for. A hit is not reported at once:
// the existing document is fetched first, and a failed fetch ends in checkDeviceNameFailed.
void ConfigurationManager::onDeviceListToCheck(QDomElement element)
{
    if (!isDispatching(requestDeviceNameCheckVellumo))
        return;
    bool match = false;
    QString link;
    const QDomNodeList entries = element.elementsByTagName(QStringLiteral("atom:entry"));
    for (int i = 0; i < entries.count(); ++i) {
        const QDomElement entry = entries.at(i).toElement();
        for (QDomElement child = entry.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (child.nodeName() == QLatin1String("atom:title") && child.text() == checkedFileName) {
                log(QStringLiteral("it exists"));
                match = true;
                const QDomElement linkElement = entry.firstChildElement(QStringLiteral("atom:link"));
                // An entry without a link element yields an empty link, but the name still counts
                // as taken.
                link = linkElement.isNull() ? QString() : linkElement.attribute(QStringLiteral("href"));
            }
        }
    }
    // The question is answered, so the name must not stay set: onFolderDeviceList would compare it
    // with the next listing and start another check.
    checkedFileName.clear();
    requestDeviceNameCheckVellumo = nullptr;
    if (match) {
        log(QStringLiteral("it exists, we need another devicename"));
        m_takenFetch = adopt(client->checkDeviceXmlForTaken(secureLink(link)));
        return;
    }
    if (!entries.isEmpty())
        log(QStringLiteral("it doesn't exist, create it"));
    emit deviceNameOk(QString());
}

void ConfigurationManager::onCheckDeviceNameFailed()
{
    if (!isDispatching(requestDeviceNameCheckVellumo))
        return;
    requestDeviceNameCheckVellumo = nullptr;
    emit checkDeviceNameFailed();
}

// Saving this device's document.

void ConfigurationManager::executeUploadConfigFile()
{
    const QString fileName = getConfigFileName();
    if (fileName == QLatin1String(".xml"))
        return;
    {
        QMutexLocker locker(&mutex);
        // Exported even when a save is waiting, because endOwnSave compares this newest text with
        // the one last sent.
        lastConfigXml = user->exportXMLString(QCoreApplication::applicationVersion());
    }
    if (requestFileSaveVellumo) {
        // Sent when the waiting save ends, so the service does not keep an older document.
        m_uploadAgain = true;
        return;
    }
    switch (route()) {
    case Route::Known:
        saveOwnDocument();
        break;
    case Route::DriveMissing:
        log(QStringLiteral("uploadConfigFile: Drive not found"));
        emit deviceDriveNotFound(driveName);
        emit fileSaveFailure(false, false);
        break;
    case Route::Lookup:
        log(QStringLiteral("uploadConfigFile: ") + devicesFolderName + QStringLiteral(" fetching."));
        requestFileSaveVellumo = listDriveRoot(new SnapshotEntry(nullptr, saveTag, saveTag), true);
        break;
    }
}

// Needs a known folder. The newest export goes out, so an upload asked for earlier is covered and
// its flag is cleared. m_sentXml records what was sent for the comparison in endOwnSave.
void ConfigurationManager::saveOwnDocument()
{
    const QString fileName = getConfigFileName();
    log(QStringLiteral("uploadConfigFile: ") + fileName + QStringLiteral(" is being saved."));
    m_uploadAgain = false;
    m_sentXml = lastConfigXml;
    requestFileSaveVellumo = adopt(client->saveDocument(deviceFolder->getId(), QString(), fileName, lastConfigXml));
}

// Call when an own save has ended and its marker is cleared. Example: text A is sent and B is
// exported meanwhile, so B is sent now; had the settings gone back to A, nothing would be sent.
void ConfigurationManager::endOwnSave()
{
    if (!m_uploadAgain)
        return;
    m_uploadAgain = false;
    if (lastConfigXml != m_sentXml)
        executeUploadConfigFile();
}

void ConfigurationManager::onFileSaveFailed(QString errcode, bool internetConnectionLost, bool driveWriteLocked)
{
    VellumoRequest* request = client->getDispatchingRequest();
    // Given saves are sorted out first. take() returns the file name for the log and removes the
    // record in one step.
    if (request && m_givenSaves.contains(request)) {
        // A given document that the service does not have is not created: it belongs to its own device.
        log(QStringLiteral("onFileSaveFailed: the document ") + m_givenSaves.take(request)
            + QStringLiteral(" was not saved: ") + errcode);
        return;
    }
    if (!isDispatching(requestFileSaveVellumo))
        return;
    requestFileSaveVellumo = nullptr;
    log(QStringLiteral("Failed to save the document "));
    const QString fileName = getConfigFileName();
    // The service has no such document yet, so it is created instead and no failure is reported.
    // The creation carries the newest export, which is why the wish for another upload is dropped
    // here. Any other error, or a missing folder, ends the save.
    if (errcode == QLatin1String("404") && deviceFolder) {
        log(QStringLiteral("Create the document "));
        m_uploadAgain = false;
        m_sentXml = lastConfigXml;
        requestFileSaveVellumo = adopt(client->createDocument(
            fileName, deviceFolder->getId(), lastConfigXml, QStringLiteral("application/xml"), true));
        return;
    }
    log(QStringLiteral("onFileSaveFailed: ") + fileName);
    emit fileSaveFailure(internetConnectionLost, driveWriteLocked);
    endOwnSave();
}

// Success of both saving and creating arrives here. Given documents and the other-device save only
// announce success; this device's own save also checks whether its settings changed while it
// waited.
void ConfigurationManager::onFileCreated()
{
    VellumoRequest* request = client->getDispatchingRequest();
    if (request && m_givenSaves.contains(request)) {
        m_givenSaves.remove(request);
        emit fileSaveSuccess();
        return;
    }
    if (isDispatching(requestOtherDeviceFileSaveVellumo)) {
        requestOtherDeviceFileSaveVellumo = nullptr;
        emit fileSaveSuccess();
        return;
    }
    if (!isDispatching(requestFileSaveVellumo))
        return;
    requestFileSaveVellumo = nullptr;
    emit fileSaveSuccess();
    endOwnSave();
}

// A failed creation is final for this attempt: the failure is announced, and only an export that
// changed meanwhile starts a new save.
void ConfigurationManager::onFileCreateFailure(bool internetConnectionLost, bool driveWriteLocked)
{
    VellumoRequest* request = client->getDispatchingRequest();
    if (request && m_givenSaves.contains(request)) {
        log(QStringLiteral("onFileCreateFailure: ") + m_givenSaves.take(request));
        return;
    }
    if (!isDispatching(requestFileSaveVellumo))
        return;
    requestFileSaveVellumo = nullptr;
    log(QStringLiteral("onFileCreateFailure: ") + getConfigFileName());
    emit fileSaveFailure(internetConnectionLost, driveWriteLocked);
    endOwnSave();
}

// Saving a given document.

void ConfigurationManager::executeChangeDeviceConfigFile(QString fileName, QString xml)
{
    if (fileName.isEmpty()) {
        executeUploadConfigFile();
        return;
    }
    if (xml.isEmpty()) {
        // Never this device's own document under another device's name.
        log(QStringLiteral("executeChangeDeviceConfigFile: no content for ") + fileName);
        return;
    }
    switch (route()) {
    case Route::Known:
        saveGivenDocument(fileName, xml);
        break;
    case Route::DriveMissing:
        log(QStringLiteral("uploadConfigFile: Drive not found"));
        break;
    case Route::Lookup:
        log(QStringLiteral("uploadConfigFile: ") + devicesFolderName + QStringLiteral(" fetching."));
        // Several documents may queue up behind one lookup: the first call sends it, later ones
        // only append, and onFolderFolderList saves them all.
        m_pendingGiven.append(qMakePair(fileName, xml));
        if (!m_givenLookup)
            m_givenLookup = listDriveRoot(new SnapshotEntry(nullptr, saveTag, saveTag), true);
        break;
    }
}

// Needs a known folder. Several given saves can run at once, so they are kept in a map from
// request to file name, not in a single marker.
void ConfigurationManager::saveGivenDocument(const QString& fileName, const QString& xml)
{
    log(QStringLiteral("uploadConfigFile: ") + fileName + QStringLiteral(" is being saved."));
    VellumoRequest* request = adopt(client->saveDocument(deviceFolder->getId(), QString(), fileName, xml));
    m_givenSaves.insert(request, fileName);
    // Forgets a request that was freed without an answer. Otherwise a new request created at the
    // same address would be mistaken for this given save. The pointer serves only as a key here
    // and is not dereferenced.
    connect(request, &QObject::destroyed, this, [this, request] { m_givenSaves.remove(request); });
}

// Removal.

void ConfigurationManager::executeRemoveOldConfigFile(QString name)
{
    switch (route()) {
    case Route::Known: {
        const QString fileName = configFileName(name);
        log(QStringLiteral("removeOldConfigFile: ") + fileName + QStringLiteral(" is being removed."));
        adopt(client->removeDocument(deviceFolder->getId(), fileName, QString()));
        return;
    }
    case Route::DriveMissing:
        log(QStringLiteral("removeOldConfigFile: Drive not found"));
        emit deviceDriveNotFound(driveName);
        return;
    case Route::Lookup:
        if (requestFileRemoveVellumo)
            return;
        log(QStringLiteral("removeOldConfigFile: ") + devicesFolderName + QStringLiteral(" fetching."));
        // The device name rides in the entry. When the folder is found, onFolderFolderList reads
        // it and calls this method again, which then takes the Known branch.
        requestFileRemoveVellumo = listDriveRoot(new SnapshotEntry(nullptr, removeTag, name), true);
        return;
    }
}

// Fetches each listed document after a removal, with the path and folder id of the removal
// attached to each request. Without a folder it asks for a listing first, which leads back here.
void ConfigurationManager::checkConfigFiles(CloudFolder* folder, QString cloudPath, QString folderId)
{
    if (!folder) {
        executeUpdateDeviceList(true, cloudPath, folderId);
    } else {
        // Set before the first request goes out and one higher than the number of documents: three
        // files give 4, and an empty folder gives 1.
        pendingRemoveChecks = folder->getFileCount() + 1;
        for (int i = 0; i < folder->getFileCount(); ++i) {
            const CloudFileInfo* file = folder->getFile(i);
            adopt(client->getConfig(
                QStringLiteral("getAllConfigXml"), secureLink(file->getHref()), file->getName(), cloudPath, folderId));
        }
    }
    busy = false;
}
