// Documents from the web pages applied to this device, changes of device documents made elsewhere, and the
// removal of a locally removed folder from every device's document.
#include "config/configurationmanager.h"
#include "config/configurationmanager_p.h"
#include "config/devicedocument.h"

#include "core/cloudfileinfo.h"
#include "core/pathnesting.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/remotedialog.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/foldermodelsync.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>
#include <QRegularExpression>

#include <memory>

using namespace ConfigurationHelpers;

namespace {

// Both a requested name and the names of existing folders are compared with this in
// validateAddRemoteFolder, which then answers with a box of its own instead of the
// enclosing-folder question.
const QString homeFolderName = QStringLiteral("Vellumo");

}

void ConfigurationManager::onConfigurationXmlChanged(CloudFileInfo* file)
{
    // The sync controller lets go of the record it sends; nothing else keeps it.
    std::unique_ptr<CloudFileInfo> record(file);
    // A notice that arrives while busy is dropped, not queued; its record is still freed on this
    // way out.
    if (!file || busy)
        return;
    const QString name = file->getName();
    const QString action = file->getAction();
    log(QStringLiteral("onConfigurationXmlChanged: ") + name);
    const QString link = secureLink(file->getHref());
    // The order of the tests matters: a replaced entry of any name is fetched as a device
    // document, and so is an added one, except an added preinstallName, which falls through to the
    // next branch. Any other action fetches nothing.
    if (action == QLatin1String("replaceEntry") || (action == QLatin1String("addEntry") && name != preinstallName)) {
        adopt(client->getRequest(QStringLiteral("getAllConfigXml"), link, name));
    } else if (action == QLatin1String("addEntry")) {
        // Set before the request goes out, so that further notices are dropped until
        // onGetConfigXmlRequestLoaded has dealt with the answer and clears it.
        busy = true;
        adopt(client->getRequest(QStringLiteral("getConfigXml"), link, QString()));
    }
}

// Works in phases: every element is first sorted into removals, folders to sync now and folders to
// add; only then are removals carried out, folders added and the user told. A changed folder list
// ends in executeUploadConfigFile, so that this device's saved document follows.
void ConfigurationManager::onGetConfigXmlRequestLoaded(QByteArray byteArray, QString preinstall)
{
    log(QStringLiteral("Got config xml check for changes ") + preinstall);
    QDomDocument document;
    QString why;
    // An unreadable document changes nothing, but busy must still be released here, or later
    // change notices would go on being dropped.
    if (!DeviceDocument::parse(byteArray, &document, &why)) {
        log(QStringLiteral("Document from the web ignored: ") + why);
        busy = false;
        return;
    }
    const QString syncAll = document.documentElement().attribute(QStringLiteral("syncAll"));
    const QList<QDomElement> elements = DeviceDocument::folderElements(document);
    if (elements.isEmpty()) {
        // Nothing to apply; later changes of other documents must not wait for the next listing.
        busy = false;
        return;
    }

    QList<QDomElement> addList;
    QList<QPointer<SyncFolder>> removals;
    QList<QPointer<SyncFolder>> syncNowList;
    // A logout while a question is open lets this manager go inside the question's event loop.
    const QPointer<ConfigurationManager> self(this);
    for (const QDomElement& element : elements) {
        const QString cloudPath = element.attribute(QStringLiteral("cloudPath"));
        const QString path = element.attribute(QStringLiteral("path"));
        const QString folderId = element.attribute(QStringLiteral("folderId"));
        const bool syncNow = isTrue(element.attribute(QStringLiteral("syncNow")));
        const bool newFolder = isTrue(element.attribute(QStringLiteral("newFolder")));
        const bool deleteFolder = isTrue(element.attribute(QStringLiteral("deleteFolder")));
        // finished ends the scan of the folders; handled only records that a matching folder
        // exists. Either one keeps the element out of addList, so a matched folder is not added a
        // second time even if the element says newFolder.
        bool handled = false;
        bool finished = false;
        // The take-up's dialog runs its own event loop: count and folder are read afresh at every step.
        for (int i = 0; i < user->getFolderCount() && !finished; ++i) {
            QPointer<SyncFolder> folder = user->getFolder(i);
            if (!folder)
                continue;
            // Matched by cloud path alone, without the folder id, and only against folders of
            // other devices. Neither flag is set, so the scan goes on and the element also reaches
            // addList.
            if (path == QLatin1String("pictures") && newFolder) {
                if (folder->getVellumoPath() == cloudPath && folder->isOtherDeviceFolder())
                    takeUpFromWeb(folder, cloudPath);
                if (!self)
                    return;
                continue;
            }
            // Both the id and the cloud path must agree; a folder with the same path but another
            // id does not count as the one meant.
            if (snapshotIdOf(folder) != folderId || folder->getVellumoPath() != cloudPath)
                continue;
            // deleteFolder is tested first and so wins when an element carries syncNow as well.
            if (deleteFolder) {
                removals << folder;
                finished = true;
            } else if (syncNow) {
                handled = true;
                syncNowList << folder;
                finished = true;
            } else {
                handled = true;
            }
        }
        // An element that matches no folder and does not say newFolder is ignored.
        if (!finished && !handled && newFolder)
            addList << element;
    }

    bool removed = false;
    QString lastRemovedName;
    // With any other preinstall value the collected removals are left alone, and removed stays
    // false, so they cause no upload either.
    if (preinstall == QLatin1String("false") && !removals.isEmpty()) {
        removeListed(removals, &lastRemovedName);
        removed = true;
    }

    int added = 0;
    QString lastName;
    QString lastPath;
    QString lastNamePart;
    // Another call waits in a dialog with its own adding: this one adds nothing and leaves that call's state.
    if (!addingFolders) {
        added = addRequestedFolders(addList, &syncNowList, &lastName, &lastPath, &lastNamePart);
        if (!self)
            return;
        // Has to follow the adding, because validateAddRemoteFolder fills enclosingFolders while
        // the requested folders are being checked.
        askAboutEnclosingFolders(lastNamePart);
        if (!self)
            return;
        addingFolders = false;
        enclosingFolders.clear();
        log(QStringLiteral("Finished adding folders"));
    }

    if (!isTrue(syncAll)) {
        // The list holds guarded pointers, since a folder may have been deleted while one of the
        // dialogs above was open; such an entry is null by now and is skipped.
        for (const QPointer<SyncFolder>& folder : syncNowList) {
            if (folder)
                emit executeSyncNow(folder);
        }
    }

    // syncAll takes precedence: one onSyncNow stands in for the separate executeSyncNow signals,
    // and the branches below are not entered.
    if (isTrue(syncAll)) {
        busy = false;
        emit onSyncNow();
    } else if (added > 0) {
        QString title;
        QString message;
        // Several folders are announced by their number, a single one by its name: three added
        // gives '3', one gives lastName.
        if (added > 1) {
            title = tr("Do you want to add '%1' as a sync folders?").arg(added);
            message = tr("A new folder will be created in your 'Pictures' folder");
        } else if (!lastName.isEmpty()) {
            title = tr("Do you want to add '%1' as a sync folders?").arg(lastName);
            message = tr("A new folder will be created in your 'Pictures' folder");
        }
        openRemoteDialog(language, message, title, lastPath, true, lastName, false);
        if (!self)
            return;
        log(QStringLiteral("Made changes with remote controller"));
        busy = false;
        executeUploadConfigFile();
    } else if (removed) {
        if (!lastRemovedName.isEmpty()) {
            // Named variables are needed here because openRemoteDialog takes these texts by
            // non-const reference, which a temporary cannot bind to.
            QString message = tr("Removed a sync folder remotely");
            QString title = tr("Vellumo Sync successfully removed the sync folder \"%1\" ").arg(lastRemovedName);
            QString extra = tr("Confirmation Dialog");
            openRemoteDialog(language, message, title, extra, false, QString(), false);
            if (!self)
                return;
        }
        log(QStringLiteral("Made changes with remote controller"));
        busy = false;
        executeUploadConfigFile();
    }
    log(QStringLiteral("got config xml check for changes, at end!"));
    busy = false;
}

void ConfigurationManager::takeUpFromWeb(QPointer<SyncFolder> folder, const QString& cloudPath)
{
    // The folder's name is read without a null test, so the caller must pass a live folder; the
    // loop that calls this has just checked it.
    takeUpIntoPictures(folder, cloudPath, true, tr("Do you want to add '%1' as a sync folder?").arg(folder->getName()),
        tr("A new folder will be created in your 'Pictures' folder"));
}

// Returns how many folders were really added. lastNamePart is set for each element, even a refused
// one, while lastName and lastPath describe the last folder that was added.
int ConfigurationManager::addRequestedFolders(QList<QDomElement>& addList, QList<QPointer<SyncFolder>>* syncNowList,
    QString* lastName, QString* lastPath, QString* lastNamePart)
{
    int added = 0;
    const QPointer<ConfigurationManager> self(this);
    while (!addList.isEmpty()) {
        addingFolders = true;
        // Taken off the list before any check, so that each continue below moves on to the next
        // element and the loop ends.
        const QDomElement element = addList.takeFirst();
        QString localPath = element.attribute(QStringLiteral("path"));
        const QString cloudPath = element.attribute(QStringLiteral("cloudPath"));
        const QString name = DeviceDocument::lastSegment(cloudPath);
        *lastNamePart = name;
        // The word "pictures" is not a path but a request for a place in the user's pictures
        // folder, so the local path is built from the last part of the cloud path. An empty result
        // means no usable local name, and the element is skipped.
        if (localPath == QLatin1String("pictures")) {
            localPath = DeviceDocument::picturesPath(name);
            if (localPath.isEmpty()) {
                log(QStringLiteral("Not added, no safe local name: ") + cloudPath);
                continue;
            }
        } else if (!DeviceDocument::isAcceptableLocalPath(localPath)) {
            log(QStringLiteral("Not added, the local path is outside the user's folders: ") + localPath);
            continue;
        }
        // This may open a box and run an event loop, so self is tested before any member is
        // touched again.
        const bool valid = validateAddRemoteFolder(localPath, name);
        if (!self)
            return added;
        if (!valid) {
            log(QStringLiteral("Conflict when creating a new sync folder, help dialog should appear"));
            continue;
        }
        log(QStringLiteral("folder should be: ") + localPath);
        if (!QDir(localPath).exists()) {
            log(QStringLiteral("folder missing, attempting to create"));
            // mkpath also creates missing parents. A failure ends the whole loop, unlike the
            // refusals above, which skip one element; folders added so far still count.
            if (!QDir().mkpath(localPath)) {
                log(QStringLiteral("ERROR: couldnt create the auto newfolder, restart process!"));
                break;
            }
        }
        SyncFolder* folder = folderModel ? folderModel->addSyncFolder(localPath, cloudPath, false) : nullptr;
        if (!folder) {
            log(QStringLiteral("Not added, the folder list refused it: ") + localPath);
            continue;
        }
        {
            // Held for the flag only and released before folderAdded is emitted: the mutex is not
            // recursive, so a directly connected listener that locked it would deadlock.
            QMutexLocker lock(&mutex);
            folder->setFolderNotSyncedToXml(true);
        }
        emit folderAdded(folder, true);
        *lastName = folder->getName();
        *lastPath = localPath;
        // The new folder joins the folders found earlier, and the caller starts them together
        // after the dialogs.
        if (isTrue(element.attribute(QStringLiteral("syncNow"))))
            *syncNowList << folder;
        ++added;
    }
    return added;
}

// Asks once for each distinct outer folder, however many requested folders lie in it. With entries
// A, A, B the first round finds further = 2 - 1 = 1, speaks of 2 folders and drops both A entries;
// the second round finds 0 for B and uses the wording for a single folder.
void ConfigurationManager::askAboutEnclosingFolders(const QString& lastNamePart)
{
    const QPointer<ConfigurationManager> self(this);
    while (!enclosingFolders.isEmpty()) {
        const QPointer<SyncFolder> outer = enclosingFolders.first();
        // A deleted outer folder and one that already uses HotsyncMethod are dropped without a
        // question.
        if (outer && outer->getFolderMethod() != SyncFolder::HotsyncMethod) {
            const int further = enclosingFolders.count(outer) - 1;
            QString title;
            QString message;
            if (further > 0) {
                title = tr("Your folders is in your \"%2\" sync folder ").arg(outer->getName());
                message = tr("Your files in  \"%1\" folders will be synced through your \"%2\" folder")
                              .arg(further + 1)
                              .arg(outer->getName());
            } else {
                title = tr("Your \"%1\" folder is in your \"%2\" sync folder ").arg(lastNamePart, outer->getName());
                message = tr("Your files in  the \"%1\" folder will be synced through your \"%2\" folder")
                              .arg(lastNamePart, outer->getName());
            }
            QString extra = outer->getPath();
            // The dialog lives on the stack and has no parent, so it outlives the manager if that
            // is deleted while the dialog runs.
            RemoteDialog dialog(language, message, title, extra, true, QString(), true, nullptr);
            dialog.setModal(false);
            const bool accepted = DialogRunner::run(&dialog) == QDialog::Accepted;
            if (!self)
                return;
            // outer is tested again because the folder can be deleted while the dialog is open.
            if (accepted && dialog.isFolderHotsync() && outer)
                emit executeSyncNow(outer);
        }
        // Runs whether or not a question was asked, since the loop ends only when the list is
        // empty. If the folder was deleted meanwhile, outer and its entries are all null, still
        // compare equal and are removed.
        enclosingFolders.removeAll(outer);
    }
}

// Each existing folder has to let the new path pass. With /a/work present, /a/work/plans is
// refused and the outer folder remembered; with /a/work/plans present, /a/work is put to the user,
// and OK only moves on to the next folder.
bool ConfigurationManager::validateAddRemoteFolder(QString localPath, QString name)
{
    // Both sides are compared with forward slashes. The path is passed by value, so the caller's
    // string keeps its own separators.
    localPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Folders are read under the lock, and the lock is let go before any box: a box runs an event loop in which
    // other slots of this manager take it.
    for (int i = 0;; ++i) {
        QPointer<SyncFolder> existing;
        QString existingPath;
        QString existingName;
        bool isRoot = false;
        {
            QMutexLocker lock(&mutex);
            // The count is read anew in each round, because a box may have let the folder list
            // change. The break leaves the for loop, and the lock is released on the way.
            if (i >= user->getFolderCount())
                break;
            existing = user->getFolder(i);
            if (!existing)
                continue;
            // Copied while the lock is held, so that the tests below need not touch the folder
            // after it is released.
            existingPath = existing->getPath().replace(QLatin1Char('\\'), QLatin1Char('/'));
            existingName = existing->getName();
            isRoot = existing->getFolderType() == SyncFolder::VellumoRootFolder;
        }
        if (existingPath.isEmpty())
            continue;
        if (PathNesting::isSame(existingPath, localPath)) {
            if (name == homeFolderName)
                showMessageBox(tr("Vellumo folder error"), tr("Your files will be synced to your Vellumo folder"),
                    QString(), false);
            return false;
        }
        if (PathNesting::isInside(localPath, existingPath)) {
            // The home folder is answered with a box at once; any other outer folder is kept for
            // askAboutEnclosingFolders.
            if (existingName == homeFolderName)
                showMessageBox(tr("Vellumo folder error"), tr("Your files will be synced to your Vellumo folder"),
                    QString(), false);
            else
                enclosingFolders << existing;
            return false;
        }
        if (!PathNesting::isInside(existingPath, localPath))
            continue;
        if (existingName == homeFolderName && isRoot) {
            showMessageBox(tr("Vellumo folder error"), tr("You can't have the Vellumo folder within a sync folder"),
                QString(), false);
            return false;
        }
        const QPointer<ConfigurationManager> self(this);
        // The box runs before self is tested, and after a false result no member is touched.
        // Cancel refuses the folder.
        if (!showMessageBox(tr("Error with sync folder"),
                tr("Your files will be synced to your \"%1\" sync folder").arg(existingName), QString(), true)
            || !self)
            return false;
    }
    return true;
}

// Takes the folder given by cPath and id out of one device's document and saves the document again
// if anything was taken out. url serves as the document's name: it is compared with preinstallName
// and handed on as the file name to save under.
void ConfigurationManager::onCheckConfigForRemove(QByteArray response, QString url, QString cPath, QString id)
{
    log(QStringLiteral("CONFIGXML: CHECK: ") + url + QStringLiteral(" FOR SYNCFOLDER TO REMOVE"));
    QDomDocument document;
    QString why;
    if (!DeviceDocument::parse(response, &document, &why)) {
        log(QStringLiteral("Device document ") + url + QStringLiteral(" ignored: ") + why);
        return;
    }
    log(document.toString(1));
    if (url == preinstallName)
        return;
    // Names the document for as long as this method works on it; the exits below clear it again.
    documentBeingChanged = url;
    QList<QDomElement> elements = DeviceDocument::folderElements(document);
    if (elements.isEmpty()) {
        documentBeingChanged.clear();
        return;
    }
    if (pendingRemoveChecks > 0)
        --pendingRemoveChecks;
    int taken = 0;
    for (int i = elements.size() - 1; i >= 0; --i) {
        QDomElement element = elements.at(i);
        const QString cloudPath = element.attribute(QStringLiteral("cloudPath"));
        const QString folderId = element.attribute(QStringLiteral("folderId"));
        // Elements for the root folder, for other cloud paths, and those already marked
        // deleteFolder stay in the document.
        if (cloudPath == rootFolderPath || cloudPath != cPath
            || isTrue(element.attribute(QStringLiteral("deleteFolder"))))
            continue;
        // The cloud path matches here, so the id decides, with exceptions. For id 12, an element
        // with folderId 12 or "notSynced" is removed; one with folderId 7 stays, unless its path
        // is "pictures" or it says newFolder.
        if (folderId != id && folderId != QLatin1String("notSynced")
            && element.attribute(QStringLiteral("path")) != QLatin1String("pictures")
            && !isTrue(element.attribute(QStringLiteral("newFolder"))))
            continue;
        log(QStringLiteral("This folder should be removed!"));
        element.parentNode().removeChild(element);
        ++taken;
    }
    if (taken > 0) {
        // The document is sent inside the save request, where an XML declaration of its own is not allowed.
        if (document.firstChild().isProcessingInstruction())
            document.removeChild(document.firstChild());
        const QString text = document.toString(1);
        log(QStringLiteral("Removedpart ") + text);
        executeChangeDeviceConfigFile(url, text);
        // Until the new copy is saved, a fetch of this document still brings the old one.
        const QList<VellumoRequest*> saves = m_givenSaves.keys(url);
        // Read after the call above, which may have entered a save. Without one no mark is set,
        // because only the end of a save request takes the mark away.
        if (!saves.isEmpty()) {
            m_rewrittenSaving.insert(url);
            for (VellumoRequest* save : saves) {
                // The mark goes when a save request is destroyed and no other save of the same
                // document is listed; with two under way, the first to end leaves it in place.
                // Passing this as context drops the connection if the manager goes first.
                connect(save, &QObject::destroyed, this, [this, url] {
                    if (!m_givenSaves.values().contains(url))
                        m_rewrittenSaving.remove(url);
                });
            }
        }
    }
    documentBeingChanged.clear();
}

// A built-in pre-install document, for trying the pictures offer without the web pages. Nothing calls it.
void ConfigurationManager::onFoundInitFile()
{
    // The element has no folderId. Having newFolder, it is queued for adding unless a folder
    // matches, gets its local path from "Camera Collection", and through syncNow is synced once
    // added.
    const QByteArray document = "<sync><syncfolder syncNow=\"true\" newFolder=\"true\" path=\"pictures\" "
                                "cloudPath=\"quilm://Documents/Pictures/Camera Collection\"/></sync>";
    onGetConfigXmlRequestLoaded(document, QStringLiteral("true"));
}
