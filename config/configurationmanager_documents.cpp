// Device documents fetched from "Devices": other devices' folders shown as theirs, this device's own document
// taking folders up, and folders a document no longer lists removed.
#include "config/configurationmanager.h"
#include "config/configurationmanager_p.h"
#include "config/devicedocument.h"

#include "core/utility.h"
#include "store/snapshot.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "ui/dialogs/remotedialog.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/foldermodelsync.h"

#include <QDebug>
#include <QMutexLocker>

using namespace ConfigurationHelpers;

namespace {

const QString newCampaignFolder = QStringLiteral("newCampaignFolder");
const QString campaignId = QStringLiteral("campaign");

}

bool ConfigurationManager::openRemoteDialog(QString& language, QString& message, QString& title, QString& extra,
    bool extraFlag, QString folderName, bool showSyncOption)
{
    RemoteDialog dialog(language, message, title, extra, extraFlag, folderName, showSyncOption, nullptr);
    dialog.setModal(false);
    return DialogRunner::run(&dialog) == QDialog::Accepted;
}

bool ConfigurationManager::showMessageBox(QString title, QString text, QString informativeText, bool withCancel)
{
    return Utility::showMessageBox(title, text, informativeText, withCancel);
}

bool ConfigurationManager::isBeingChanged(const QString& documentName) const
{
    return documentName == documentBeingChanged || m_rewrittenSaving.contains(documentName);
}

// The store takes no other device's folder, so the flag goes first; path and activation are stored after it,
// so that a restart keeps the folder where it was taken up.
void ConfigurationManager::takeUpFolder(SyncFolder* folder, const QString& localPath, bool active)
{
    QMutexLocker lock(&mutex);
    folder->setOtherDeviceFolder(false);
    folder->setOtherDeviceOwner(QString());
    SyncFolderManager::setLocalPath(folder, localPath);
    folder->setFolderState(SyncFolder::STATE_IDLE);
    folder->setFolderNotSyncedToXml(true);
    SyncFolderManager::setInactivated(folder, !active);
}

void ConfigurationManager::removeListed(const QList<QPointer<SyncFolder>>& removals, QString* lastRemovedName)
{
    for (const QPointer<SyncFolder>& removal : removals) {
        if (!removal)
            continue;
        for (int i = 0; i < user->getFolderCount(); ++i) {
            SyncFolder* folder = user->getFolder(i);
            if (folder != removal || folder->getFolderType() == SyncFolder::VellumoRootFolder)
                continue;
            if (lastRemovedName)
                *lastRemovedName = folder->getName();
            if (folder->isOtherDeviceFolder()) {
                // Never stored, watched or synced here, so there is nothing for the engine to undo. Its removal
                // must not be reported as this device's: that report takes the folder out of every device's
                // document, also of the devices that still sync it. Its bare-name path is no local folder either.
                if (folderModel) {
                    folderModel->removeFolder(folder);
                    folder->deleteLater();
                }
            } else if (syncController) {
                syncController->RemoveFolder(folder);
            }
            break;
        }
    }
    if (folderModel)
        emit folderModel->layoutChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::NoLayoutChangeHint);
}

bool* ConfigurationManager::cameraOffer(const QString& name)
{
    if (name == QLatin1String("iPhone Camera"))
        return &iPhoneCameraOffer;
    if (name == QLatin1String("iPad Camera"))
        return &iPadCameraOffer;
    if (name == QLatin1String("Android Camera"))
        return &androidCameraOffer;
    if (name == QLatin1String("iPod Camera"))
        return &iPodCameraOffer;
    return nullptr;
}

void ConfigurationManager::onGetAllConfigXmlRequestLoaded(QByteArray response, QString url, QString removeFolder)
{
    log(QStringLiteral("Got config xml check for changes ") + url);
    QDomDocument document;
    QString why;
    if (!DeviceDocument::parse(response, &document, &why)) {
        log(QStringLiteral("Device document ") + url + QStringLiteral(" ignored: ") + why);
        return;
    }
    if (url == preinstallName || isBeingChanged(url))
        return;
    const bool own = url == getConfigFileName();
    const QList<QDomElement> elements = DeviceDocument::folderElements(document);
    QList<QDomElement> addList;
    // A logout while a question is open lets this manager go inside the question's event loop.
    const QPointer<ConfigurationManager> self(this);

    for (const QDomElement& element : elements) {
        const QString cloudPath = element.attribute(QStringLiteral("cloudPath"));
        QString folderId = element.attribute(QStringLiteral("folderId"));
        if ((!cloudPath.contains(QLatin1String("quilm://")) && !cloudPath.contains(QLatin1String("Favorites://")))
            || cloudPath == rootFolderPath || isTrue(element.attribute(QStringLiteral("deleteFolder"))))
            continue;
        const bool picturesRequest = own && element.attribute(QStringLiteral("path")) == QLatin1String("pictures")
            && isTrue(element.attribute(QStringLiteral("newFolder")));
        bool finished = false;
        // A dialog below runs its own event loop, in which folders may come and go: count and folder are read
        // afresh at every step.
        for (int i = 0; i < user->getFolderCount() && !finished; ++i) {
            QPointer<SyncFolder> folder = user->getFolder(i);
            if (!folder)
                continue;
            const bool sameCloudPath = folder->getVellumoPath() == cloudPath;
            if (picturesRequest) {
                if (!sameCloudPath)
                    folderId = newCampaignFolder;
                else if (folder->isOtherDeviceFolder())
                    takeUpForPictures(folder, cloudPath);
                if (!self)
                    return;
                continue;
            }
            const QString snapshotId = snapshotIdOf(folder);
            if (sameCloudPath && (snapshotId == folderId || snapshotId == campaignId)) {
                QMutexLocker lock(&mutex);
                folder->setFolderNotSyncedToXml(false);
                finished = true;
            }
        }
        if (finished || folderId.isEmpty() || folderId == QLatin1String("notSynced")
            || folderId == QLatin1String("createme") || isTrue(removeFolder))
            continue;
        if (!own || folderId == newCampaignFolder)
            addList << element;
    }

    // Which folders the document still lists. Nothing here opens a dialog, so the list stays as it is.
    QList<QPointer<SyncFolder>> removals;
    for (int i = 0; i < user->getFolderCount(); ++i) {
        SyncFolder* folder = user->getFolder(i);
        if (!folder)
            continue;
        const QString snapshotId = snapshotIdOf(folder);
        bool stays = false;
        for (const QDomElement& element : elements) {
            const QString cloudPath = element.attribute(QStringLiteral("cloudPath"));
            const QString folderId = element.attribute(QStringLiteral("folderId"));
            const QString name = element.attribute(QStringLiteral("name"));
            if ((cloudPath.isEmpty() || name.isEmpty() || folderId.isEmpty())
                && !isTrue(element.attribute(QStringLiteral("newFolder")))) {
                stays = true;
                continue;
            }
            if (folder->getVellumoPath() == cloudPath && (!folderId.isEmpty() || snapshotId.isEmpty())) {
                QMutexLocker lock(&mutex);
                folder->setFolderNotSyncedToXml(false);
                stays = true;
                break;
            }
        }
        if (stays)
            continue;
        const QString owner = folder->getOtherDeviceOwner();
        const bool belongs = (own && owner.isEmpty()) || owner == url;
        // Only a folder some fetched document confirmed may go; one this device made and no document has
        // listed yet is kept.
        if (belongs && !folder->isFolderSyncedToXml()) {
            log(QStringLiteral("removing ") + folder->getName());
            removals << folder;
        }
    }
    removeListed(removals, nullptr);

    while (!addList.isEmpty()) {
        const QDomElement element = addList.takeFirst();
        const bool picturesOffer = own && element.attribute(QStringLiteral("path")) == QLatin1String("pictures")
            && isTrue(element.attribute(QStringLiteral("newFolder")));
        if (picturesOffer) {
            offerPicturesFolder(element);
            if (!self)
                return;
            continue;
        }
        if (isTrue(element.attribute(QStringLiteral("favoritefolder")))
            && element.attribute(QStringLiteral("favoriteId")).isEmpty()) {
            log(QStringLiteral("A shared folder without id in ") + url + QStringLiteral(", the rest is not added"));
            break;
        }
        addOtherDeviceFolder(element, url);
    }
}

void ConfigurationManager::takeUpForPictures(QPointer<SyncFolder> folder, const QString& cloudPath)
{
    takeUpIntoPictures(folder, cloudPath, false, tr("Syncing the folder %1").arg(folder->getName()),
        tr("The synchronization has started, click Cancel to inactivate the folder"));
}

void ConfigurationManager::takeUpIntoPictures(
    QPointer<SyncFolder> folder, const QString& cloudPath, bool askFirst, QString title, QString message)
{
    const QString localPath = DeviceDocument::picturesPath(DeviceDocument::lastSegment(cloudPath));
    if (localPath.isEmpty()) {
        log(QStringLiteral("Not taken up, no safe local name: ") + cloudPath);
        return;
    }
    QString previousPath = folder->getPath();
    const QString name = folder->getName();
    if (!askFirst)
        takeUpFolder(folder, localPath, true);
    const QPointer<ConfigurationManager> self(this);
    const bool accepted = openRemoteDialog(language, message, title, previousPath, true, name, false);
    if (!self || !folder)
        return;
    if (askFirst) {
        takeUpFolder(folder, localPath, accepted);
    } else if (!accepted) {
        QMutexLocker lock(&mutex);
        SyncFolderManager::setInactivated(folder, true);
        return;
    }
    emit folderAdded(folder, true);
}

void ConfigurationManager::offerPicturesFolder(const QDomElement& element)
{
    const QString cloudPath = element.attribute(QStringLiteral("cloudPath"));
    const QString name = DeviceDocument::lastSegment(cloudPath);
    bool* offer = cameraOffer(name);
    if (offer) {
        // An offer of the same folder is on screen already, from an earlier fetch.
        if (*offer)
            return;
        *offer = true;
    }
    const auto clearOffer = [offer] {
        if (offer)
            *offer = false;
    };
    QString localPath = DeviceDocument::picturesPath(name);
    if (localPath.isEmpty()) {
        log(QStringLiteral("Not offered, no safe local name: ") + cloudPath);
        clearOffer();
        return;
    }
    for (int i = 0; i < user->getFolderCount(); ++i) {
        if (user->getFolder(i) && user->getFolder(i)->getVellumoPath() == cloudPath) {
            clearOffer();
            return;
        }
    }
    QString message = tr("A new folder will be created in your 'Pictures' folder");
    QString title = tr("Do you want to add '%1' as a sync folder?").arg(name);
    const QPointer<ConfigurationManager> self(this);
    const bool accepted = openRemoteDialog(language, message, title, localPath, true, name, false);
    // The offer flags went with the manager.
    if (!self)
        return;
    if (accepted) {
        // A folder of that cloud path may have come while the dialog was open.
        bool found = false;
        for (int i = 0; i < user->getFolderCount(); ++i) {
            SyncFolder* folder = user->getFolder(i);
            if (folder && folder->getVellumoPath() == cloudPath) {
                takeUpFolder(folder, localPath, true);
                found = true;
            }
        }
        SyncFolder* folder = found || !folderModel ? nullptr : folderModel->addSyncFolder(localPath, cloudPath, false);
        if (folder) {
            {
                QMutexLocker lock(&mutex);
                folder->getSnapshot()->setFolderId(campaignId);
                folder->setFolderNotSyncedToXml(true);
            }
            emit folderAdded(folder, true);
        }
    }
    clearOffer();
}

// Another device's folder is only shown here: inactivated, under its bare name, never stored, watched or synced.
void ConfigurationManager::addOtherDeviceFolder(const QDomElement& element, const QString& owner)
{
    const QString cloudPath = element.attribute(QStringLiteral("cloudPath"));
    const QString name = DeviceDocument::lastSegment(cloudPath);
    if (!Utility::isSafeRemoteName(name)) {
        log(QStringLiteral("Another device's folder without a usable name: ") + cloudPath);
        return;
    }
    SyncFolder* folder = folderModel ? folderModel->addSyncFolder(name, cloudPath, true) : nullptr;
    if (!folder)
        return;
    QMutexLocker lock(&mutex);
    folder->getSnapshot()->setFolderId(element.attribute(QStringLiteral("folderId")));
    folder->setOtherDeviceFolder(true);
    folder->setOtherDeviceOwner(owner);
    if (isTrue(element.attribute(QStringLiteral("favoritefolder")))) {
        folder->setFolderType(SyncFolder::FavoriteFolder);
        folder->setFavoriteId(element.attribute(QStringLiteral("favoriteId")));
        folder->setFavoriteSharingUser(element.attribute(QStringLiteral("sharingUsername")));
        bool number = false;
        const int type = element.attribute(QStringLiteral("favoritetype")).toInt(&number, 10);
        // Anything but a known kind is read as read-only, the kind that can change nothing.
        const bool known = number && type >= SyncFolder::ReadFavorite && type <= SyncFolder::UpdateFavorite;
        folder->setFavoriteType(static_cast<SyncFolder::FavoriteType>(known ? type : SyncFolder::ReadFavorite));
        if (folder->getFavoriteType() == SyncFolder::ReadFavorite)
            folder->setFolderMode(SyncFolder::DownloadMode);
    }
}
