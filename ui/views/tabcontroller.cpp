/*
 * Carries out the user's actions on one sync folder: a slot checks its folder, runs a dialog where
 * a choice is needed, then changes the folder and hands the work to the sync controller and the
 * folder model. A new local path first goes through validateAddSyncFolder, which compares it with
 * the folders in the model. A subclass has to set m_model, as without it no folder can be added.
 * Dialogs let other slots run, so the slots that go on with their folder afterwards hold it in a
 * QPointer and test it again.
 */
#include "ui/views/tabcontroller.h"

#include "core/pathnesting.h"
#include "core/utility.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "ui/dialogs/addnewfolderdialog.h"
#include "ui/dialogs/foldersettingsdialog.h"
#include "ui/dialogs/removefolderdialog.h"
#include "ui/share/sharedialog.h"
#include "ui/views/clickabletableview.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/foldermodel.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QUrl>

const QString TabController::newFolderCloudRoot = QStringLiteral("quilm://Sync/");

namespace {

// The checks below recognise the home folder by this name. Where a new path would enclose it, its
// type must be VellumoRootFolder as well.
const QString homeFolderName = QStringLiteral("Vellumo");

// Where the folder chooser starts: the documents folder as it was when the program started.
QString documentsFolder()
{
    static const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QString lastPart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// A favourite and an ordinary folder may overlap, and another device's folder has no place on this disk.
bool isExempt(const SyncFolder* existing, bool isFavorite)
{
    return (existing->getFolderType() == SyncFolder::FavoriteFolder) != isFavorite || existing->isOtherDeviceFolder();
}

}

TabController::TabController(User* user, VellumoUnthreaded* client, SyncController* controller, QObject* parent)
    : TabController(user, client, controller, nullptr, parent)
{
}

TabController::TabController(
    User* user, VellumoUnthreaded* client, SyncController* controller, ClickableTableView* view, QObject* parent)
    : QObject(parent)
    , m_user(user)
    , m_view(view)
    , m_controller(controller)
    , m_client(client)
{
}

TabController::~TabController() = default;

// Only forgets the model and the delegate and deletes neither. The path checks then refuse
// everything until a model is set again.
void TabController::setupDefaults()
{
    m_model = nullptr;
    m_delegate = nullptr;
}

void TabController::update()
{
    if (m_model) {
        m_model->setRowCount();
        m_model->setColumnCount();
    }
    if (m_view)
        m_view->update();
}

// Tests for each folder in turn whether the paths are the same, the new one lies inside it, or the
// new one encloses it. The refusals for the home folder come before the exemption is looked at, so
// they hold for favourites too. With an ordinary folder at /d/a/b, the new ordinary path /d/a
// reaches the last case and asks whether to remove /d/a/b; a yes removes it from here, so this is
// more than a test.
bool TabController::validateAddSyncFolder(
    const QString& localPath, const QString& name, bool isFavorite, SyncFolder* self)
{
    if (!m_model)
        return false;
    for (int i = 0; i < m_model->getFolderCount();) {
        SyncFolder* existing = m_model->getFolder(i);
        const QString existingPath = existing ? existing->getPath() : QString();
        if (!existing || existing == self || existingPath.isEmpty()) {
            ++i;
            continue;
        }
        const bool exempt = isExempt(existing, isFavorite);
        QString question;
        if (PathNesting::isSame(existingPath, localPath)) {
            if (name == homeFolderName) {
                Utility::showMessageBox(
                    tr("Vellumo folder error"), tr("You can't have two Vellumo Syncfolders"), QString(), false);
                return false;
            }
            if (!exempt) {
                Utility::showMessageBox(tr("Error while adding folder"),
                    tr("You can't have two Syncfolders with the same path"), QString(), false);
                return false;
            }
        } else if (PathNesting::isInside(localPath, existingPath)) {
            if (existing->getName() == homeFolderName) {
                Utility::showMessageBox(tr("Vellumo folder error"),
                    tr("You can't have a sync folder within the Vellumo folder"), QString(), false);
                return false;
            }
            if (!exempt)
                question = tr("You can't have a sync folder within a sync folder.\nDo you want to remove the previous "
                              "folder and make this the sync folder instead?");
        } else if (PathNesting::isInside(existingPath, localPath)) {
            if (existing->getName() == homeFolderName && existing->getFolderType() == SyncFolder::VellumoRootFolder) {
                Utility::showMessageBox(tr("Vellumo folder error"),
                    tr("You can't have the Vellumo folder within a sync folder"), QString(), false);
                return false;
            }
            if (!exempt)
                question = tr("You can't have a sync folder within a sync folder.\n Do you want to remove the "
                              "underlying folder and make this the sync folder instead?");
        }
        if (question.isEmpty()) {
            ++i;
            continue;
        }
        if (!Utility::showMessageBox(tr("Error with sync folder"), question, QString(), true))
            return false;
        m_controller->RemoveFolder(existing);
        // The removal takes the folder out of the list, so the same position now holds the next one. A model
        // that kept it must not make this walk ask about it for ever.
        if (i < m_model->getFolderCount() && m_model->getFolder(i) == existing)
            ++i;
    }
    return true;
}

// Unlike validateAddSyncFolder this removes nothing and knows no exemption. An existing folder
// with the same path, or one that holds the new path, gives false, with a message only where the
// home folder's name is involved. Each existing folder inside the new path is put to the user, who
// must agree every time.
bool TabController::validateAddRemoteFolder(QString localPath, const QString& name)
{
    if (!m_model)
        return false;
    localPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (int i = 0; i < m_model->getFolderCount(); ++i) {
        SyncFolder* existing = m_model->getFolder(i);
        const QString existingPath = existing ? existing->getPath() : QString();
        if (existingPath.isEmpty())
            continue;
        if (PathNesting::isSame(existingPath, localPath)) {
            if (name == homeFolderName)
                Utility::showMessageBox(tr("Vellumo folder error"),
                    tr("Your files will be synced to your Vellumo folder"), QString(), false);
            return false;
        }
        if (PathNesting::isInside(localPath, existingPath)) {
            if (existing->getName() == homeFolderName)
                Utility::showMessageBox(tr("Vellumo folder error"),
                    tr("Your files will be synced to your Vellumo folder"), QString(), false);
            return false;
        }
        if (!PathNesting::isInside(existingPath, localPath))
            continue;
        if (existing->getName() == homeFolderName && existing->getFolderType() == SyncFolder::VellumoRootFolder) {
            Utility::showMessageBox(tr("Vellumo folder error"),
                tr("You can't have the Vellumo folder within a sync folder"), QString(), false);
            return false;
        }
        if (!Utility::showMessageBox(tr("Error with sync folder"),
                tr("Your files will be synced to your \"%1\" sync folder").arg(existing->getName()), QString(), true))
            return false;
    }
    return true;
}

// Writes to the folder only after the dialog and the path check have passed, so a cancel, an empty
// path or a refusal leaves its settings as they were. The folder is passed as self because it may
// already be in the model and must not clash with its own path.
bool TabController::onShowAddNewFolderDialog(SyncFolder* folder)
{
    if (!folder)
        return false;
    QPointer<SyncFolder> guard(folder);
    AddNewFolderDialog dialog(m_user, folder, nullptr);
    dialog.setWindowModality(Qt::WindowModal);
    if (DialogRunner::run(&dialog) != QDialog::Accepted || !guard)
        return false;
    const QString path = dialog.getLocalPath();
    if (path.isEmpty())
        return false;
    const QString name = lastPart(folder->getVellumoPath());
    if (!validateAddSyncFolder(path, name, folder->getFolderType() == SyncFolder::FavoriteFolder, folder) || !guard)
        return false;
    folder->setFolderState(SyncFolder::STATE_IDLE);
    folder->setOtherDeviceFolder(false);
    SyncFolderManager::setLocalPath(folder, path);
    SyncFolderManager::setInactivated(folder, false);
    // Now this device's own folder: until a fetched device document lists it, no read of one may remove it.
    folder->setFolderNotSyncedToXml(true);
    return true;
}

QString TabController::onBrowseLocal() { return Utility::onBrowseLocal(documentsFolder()); }

void TabController::openLocalFolder(const QString& path)
{
    // A relative path names a folder of wherever the program was started.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return;
    // mkdir creates only the last part of the path: /d/new is made if /d exists; if it does not,
    // mkdir fails and nothing is opened.
    if (QDir(path).exists() || QDir().mkdir(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TabController::openUrl(const QString& url) { QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode)); }

// The dialog writes the chosen place into the followed folder, so the copy has to be made after
// it; an earlier copy would be taken from a folder without that place.
void TabController::onAddSyncFolder(SyncFolder* followed)
{
    if (!m_model || !followed)
        return;
    QPointer<SyncFolder> guard(followed);
    if (!onShowAddNewFolderDialog(followed) || !guard)
        return;
    auto* copy = new SyncFolder(followed);
    // The copy takes the tile's parent; the user's list deletes the folders it holds, so nothing else may.
    copy->setParent(nullptr);
    followed->setInactivated(false);
    copy->setFolderType(SyncFolder::FavoriteFolder);
    copy->setFolderNotSyncedToXml(true);
    // The copy has no parent by now, so when the model refuses it this method still owns it and
    // has to delete it. The signals go out only once the model has accepted it.
    if (!m_model->addSyncFolder(copy)) {
        delete copy;
        return;
    }
    emit folderAdded(copy);
    emit switchTab(1);
}

void TabController::onAddSyncFolder(QString localPath)
{
    if (!m_model)
        return;
    if (localPath.isEmpty())
        localPath = onBrowseLocal();
    if (localPath.isEmpty() || !QFileInfo(localPath).isDir())
        return;
    const auto dropTrailingSlash = [&localPath] {
        if (localPath.endsWith(QLatin1Char('/')))
            localPath.chop(1);
    };
    dropTrailingSlash();
    QString name = lastPart(localPath);
    if (name.isEmpty())
        name = QFileInfo(localPath).fileName();
    if (name.isEmpty())
        name = localPath.left(
            localPath.lastIndexOf(QLatin1Char(':')) < 0 ? localPath.size() : localPath.lastIndexOf(QLatin1Char(':')));
    dropTrailingSlash();
    if (!validateAddSyncFolder(localPath, name, false))
        return;
    SyncFolder* folder = m_model->addSyncFolder(localPath, newFolderCloudRoot + name, false);
    if (!folder)
        return;
    folder->setFolderNotSyncedToXml(true);
    onShowSettings(folder, true);
}

void TabController::onAddSyncFolder() { onAddSyncFolder(QString()); }

void TabController::onStartSyncFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    qDebug().noquote() << QStringLiteral("TabController::onStartSyncFolder: ") + folder->getPath();
    if (m_controller->startSyncFolder(folder))
        emit executeSyncNow(folder->getFolderMethod() == SyncFolder::HotsyncMethod ? Utility::LaunchPreparingHotsync
                                                                                   : Utility::LaunchSync);
}

// A folder with a place on this device is simply switched on. One without a path, or one of
// another device, first gets a place from onShowAddNewFolderDialog, which clears the inactivated
// mark itself. Only the Hotsync method is started here. The sort and update also follow a
// cancelled dialog and do not use the folder pointer, which may be stale by then.
void TabController::onActivateFolder(SyncFolder* folder)
{
    if (!folder || !folder->isInactivated())
        return;
    qDebug().noquote() << QStringLiteral("onActivateFolder: ") + folder->getPath();
    QPointer<SyncFolder> guard(folder);
    if (!folder->getPath().isEmpty() && !folder->isOtherDeviceFolder()) {
        SyncFolderManager::setInactivated(folder, false);
        if (folder->getFolderMethod() == SyncFolder::HotsyncMethod)
            onStartSyncFolder(folder);
    } else if (onShowAddNewFolderDialog(folder) && guard && folder->getFolderMethod() == SyncFolder::HotsyncMethod) {
        onStartSyncFolder(folder);
    }
    if (m_model)
        m_model->sortFolders();
    update();
}

void TabController::onInactivateFolder(SyncFolder* folder)
{
    if (!folder || folder->isInactivated())
        return;
    qDebug().noquote() << QStringLiteral("onInactivateFolder: ") + folder->getPath();
    if (!m_controller->StopFolder(folder))
        m_controller->checkFolderMem(folder);
    SyncFolderManager::setInactivated(folder, true);
    if (m_model)
        m_model->sortFolders();
    update();
}

// The folder must exist before openLocalFolder is called, because that method would create a
// missing one, whereas here a missing folder has to lead to the web page.
void TabController::onOpenFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    const QString path = folder->getPath();
    // Another device's folder is shown under its bare name, which is no folder here.
    if (!folder->isOtherDeviceFolder() && QDir::isAbsolutePath(path) && QDir(path).exists()) {
        qDebug().noquote() << QStringLiteral("onOpenFolder: ") + path;
        openLocalFolder(path);
        return;
    }
    qDebug() << "onOpenFolder: Not synced, opening on web instead";
    openInBrowser(folder);
}

void TabController::onOpenInBrowser(SyncFolder* folder)
{
    if (!folder)
        return;
    qDebug().noquote() << QStringLiteral("onOpenInBrowser: ") + folder->getFavoriteSharingUser() + QLatin1Char(':')
            + folder->getName();
    openInBrowser(folder);
}

void TabController::onStopFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    qDebug().noquote() << QStringLiteral("onStopFolder: ") + folder->getPath();
    if (!m_controller->StopFolder(folder))
        return;
    // A QMutex is not recursive by default, so nothing called under this lock may come back into
    // this method on the same thread, or it would wait for itself for ever.
    QMutexLocker lock(&m_mutex);
    if (m_model) {
        m_model->updateFolder(folder);
        m_model->sortFolders();
    }
}

void TabController::onShareFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    qDebug().noquote() << QStringLiteral("TabController::onShareFolder: ") + folder->getPath();
    // The dialog is on the heap so that it can outlast this method, and either way of closing it
    // frees it. deleteLater waits for the event loop, so the dialog is not destroyed inside its
    // own signal.
    auto* dialog = new ShareDialog(m_client, m_user, nullptr, m_controller, false, nullptr);
    connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, dialog, &QObject::deleteLater);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->shareSyncFolder(folder);
}

void TabController::onDoubleClick(QModelIndex index)
{
    if (!m_view || !m_model || index.row() < 0 || index.column() < 0 || !index.model())
        return;
    if (SyncFolder* folder = m_model->getFolder(index.row(), index.column()))
        onOpenFolder(folder);
}

void TabController::onContextMenuRequest(QPoint point)
{
    if (!m_view || !m_model)
        return;
    const QModelIndex index = m_view->indexAt(point);
    if (!index.isValid())
        return;
    if (SyncFolder* folder = m_model->getFolder(index.row(), index.column()))
        showContextMenu(folder);
}

// Applies only the settings that differ from the folder's own. Cancelling removes a folder that
// was just added and otherwise changes nothing. A removal chosen in the dialog wins over the other
// edits, which are then dropped.
void TabController::onShowSettings(SyncFolder* folder, bool folderJustAdded)
{
    if (!folder || folder->isActive())
        return;
    QPointer<SyncFolder> guard(folder);
    FolderSettingsDialog dialog(folder, m_client, m_user, folderJustAdded, nullptr);
    const int result = DialogRunner::run(&dialog);
    if (!guard)
        return;
    if (result != QDialog::Accepted) {
        if (folderJustAdded)
            m_controller->RemoveFolder(folder);
        return;
    }
    const QString localPath = dialog.getLocalPath();
    const QString cloudPath = dialog.getCloudPath();
    const bool inactivated = dialog.isInactivated();
    const SyncFolder::FolderMode mode = dialog.getFolderMode();
    const SyncFolder::FolderMethod method = dialog.getFolderMethod();
    if (dialog.isRemovingFolder()) {
        onRemoveFolder(folder);
        return;
    }
    bool changed = false;
    if (method != folder->getFolderMethod()) {
        SyncFolderManager::setFolderMethod(folder, method);
        changed = true;
    }
    if (mode != folder->getFolderMode()) {
        SyncFolderManager::setFolderMode(folder, mode);
        changed = true;
    }
    // A refused path keeps the old one, while the method and mode set above stay and the remaining
    // settings are still applied. Passing the folder as self lets it move from /d/a to /d/a/b
    // without being found nested in itself.
    if (localPath != folder->getPath()
        && validateAddSyncFolder(localPath, folder->getName(), folder->isFavoriteFolder(), folder) && guard) {
        SyncFolderManager::setLocalPath(folder, localPath);
        changed = true;
    }
    if (!guard)
        return;
    if (cloudPath != folder->getVellumoPath() && !cloudPath.isEmpty()) {
        SyncFolderManager::setCloudPath(folder, cloudPath);
        changed = true;
    }
    if (m_model)
        m_model->sortFolders();
    // The inactivated mark must not be written here, because onActivateFolder and
    // onInactivateFolder return at once if it already has the wanted value. When the dialog says
    // inactivated and the folder is not, the values differ and onInactivateFolder runs. When they
    // agree, a changed folder goes idle and a Hotsync one is started again; a folder just added is
    // announced instead.
    if (inactivated == folder->isInactivated()) {
        if (changed && !folderJustAdded) {
            folder->setFolderState(SyncFolder::STATE_IDLE);
            if (folder->getFolderMethod() == SyncFolder::HotsyncMethod && !folder->isInactivated())
                onStartSyncFolder(folder);
        }
        if (folderJustAdded)
            emit folderAdded(folder);
    } else if (folder->isInactivated()) {
        onActivateFolder(folder);
    } else {
        onInactivateFolder(folder);
    }
}

void TabController::onShowSettings(SyncFolder* folder) { onShowSettings(folder, false); }

// The delete flag is set before RemoveFolder, so the controller gets the folder with the user's
// choice on it. The folder is not used after that call.
void TabController::onRemoveFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    qDebug().noquote() << QStringLiteral("TabController::onRemoveFolder: ") + folder->getPath();
    QPointer<SyncFolder> guard(folder);
    RemoveFolderDialog dialog(folder, nullptr);
    dialog.setWindowModality(Qt::WindowModal);
    if (DialogRunner::run(&dialog) != QDialog::Accepted || !guard)
        return;
    if (m_view && m_model) {
        // Row and column can be looked up only while the folder is still in the model, so this
        // comes before removeFolder. Deselect makes the cell current but takes it out of the
        // selection.
        const QModelIndex cell = m_model->index(m_model->getFolderRow(folder), m_model->getFolderColumn(folder));
        if (m_view->selectionModel())
            m_view->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::Deselect);
        m_model->removeFolder(folder);
    }
    folder->setDeleteAfterRemove(dialog.isDeleteChecked() ? true : dialog.unFollowFavorite());
    m_controller->RemoveFolder(folder);
}
