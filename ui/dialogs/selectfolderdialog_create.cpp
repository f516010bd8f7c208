// Making folders in the picker's trees and following renames of cloud items.
#include "ui/dialogs/selectfolderdialog.h"

#include "core/cloudfolder.h"
#include "core/cloudpath.h"
#include "core/cloudselectfoldercache.h"
#include "core/utility.h"
#include "service/createpathrequest.h"
#include "service/resolvepathrequest.h"
#include "service/vellumounthreaded.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/filefoldertreeitem.h"
#include "ui/dialogs/ui_selectfolderdialog.h"
#include "ui/views/prompt.h"

#include <QDebug>
#include <QDir>
#include <QFileSystemModel>
#include <QSet>
#include <QTimer>

namespace {

// Only marked for extraction here, under the "QDialog" context; the translation happens at each
// use through qdialogTr(), so the text follows the language in force when the message is shown.
const char* againText = QT_TRANSLATE_NOOP("QDialog", "Failed to create a new folder on Vellumo,\nplease try again. ");
const char* noConnectionText = QT_TRANSLATE_NOOP(
    "QDialog", "Failed to create a new folder on Vellumo,\nno internet connection found,\nplease try again. ");

// The name typed for a new folder is one path element, never a way to another folder. Cloud paths drop a trailing
// backslash as a separator, so "Work\\" would name the existing "Work".
bool isSafeFolderName(const QString& name, bool cloud)
{
    // A local name has to pass only the first test; the two cloud rules are skipped for it.
    return Utility::isSafeRemoteName(name)
        && (!cloud || (Utility::isValidVellumoName(name) && !name.endsWith(QLatin1Char('\\'))));
}

} // namespace

// The result tells whether the prompt was confirmed, not whether the name is usable. *name is
// overwritten in either case, so callers test the result first and then run isSafeFolderName() on
// the text.
bool SelectFolderDialog::askName(const QString& title, QString* name)
{
    bool ok = false;
    *name = Prompt::textLine(nullptr, title, qdialogTr("Enter a new folder name"), QLineEdit::Normal, QString(), &ok);
    return ok;
}

// First step of a chain: the parent is resolved if the cache lacks it, createFolderXMLLoaded()
// asks for the name and sends the creation, and onPathCreated() or onPathCreateFail() ends it.
// m_creatingRemoteFolder stays set throughout, so every exit on the way has to clear it, or later
// calls return at the first test.
void SelectFolderDialog::onNewRemoteFolder()
{
    // onItemChanged() makes the same test from its side, so a creation and a rename never start on
    // top of each other.
    if (m_creatingRemoteFolder || m_renaming)
        return;
    m_creatingRemoteFolder = true;
    // Good for one question: createFolderXMLLoaded() clears it before asking, so a second arrival
    // there expands the parent but does not prompt again.
    m_askFolderName = true;
    m_newFolderParent = m_ui->treeWidgetFileList->currentItem();
    if (!m_newFolderParent) {
        showMessageBox(qdialogTr("Missing Cloud folder parent"),
            qdialogTr("Please select a Vellumo folder you want to add a folder into"));
        m_creatingRemoteFolder = false;
        return;
    }
    const QString parentPath = static_cast<FileFolderTreeItem*>(m_newFolderParent)->getVellumoPath();
    // A cached parent needs no request; the slot is called directly and runs the same steps as
    // after a resolution.
    if (CloudSelectFolderCache::getInstance()->getFolder(parentPath)) {
        createFolderXMLLoaded();
        return;
    }
    releaseResolveRequest();
    m_resolveRequest = new ResolvePathRequest(parentPath, this);
    // Both outcomes are connected before execute(), so a report made during that call is not
    // missed.
    connect(m_resolveRequest, &ResolvePathRequest::pathResolved, this, &SelectFolderDialog::createFolderXMLLoaded);
    connect(m_resolveRequest, &ResolvePathRequest::pathResolveFailed, this, &SelectFolderDialog::onFailedResolve);
    m_resolveRequest->execute(m_client);
}

void SelectFolderDialog::createFolderXMLLoaded()
{
    // The resolution has done its work once it got here.
    releaseResolveRequest();
    // m_newFolderParent is a plain pointer. The tests here and after the question hold only if
    // code that deletes tree items also nulls it.
    if (m_newFolderParent)
        m_newFolderParent->setExpanded(true);
    if (!m_askFolderName)
        return;
    m_askFolderName = false;

    QString name;
    // The question runs an event loop: the parent may be gone when it returns.
    if (!m_newFolderParent || !askName(qdialogTr("Create New Remote Folder"), &name) || !m_newFolderParent) {
        m_creatingRemoteFolder = false;
        return;
    }
    if (!isSafeFolderName(name, true)) {
        showMessageBox(qdialogTr("Create New Remote Folder"), qdialogTr("Please enter a valid folder name"));
        m_creatingRemoteFolder = false;
        return;
    }

    const QString parentPath = static_cast<FileFolderTreeItem*>(m_newFolderParent)->getVellumoPath();
    m_newFolderPath = parentPath + (parentPath.endsWith(QLatin1String("://")) ? QString() : QStringLiteral("/"))
        + getUniqueName(name, parentPath);

    // Stays null without a user, or when no sync folder's cloud path occurs in the parent path;
    // the request is then built from the path alone.
    SyncFolder* owner = nullptr;
    if (m_user) {
        for (int i = 0; i < m_user->getFolderCount(); ++i) {
            SyncFolder* folder = m_user->getFolder(i);
            // An empty cloud path occurs in every path; it names no folder the new one could belong to.
            const QString cloudPath = folder ? folder->getVellumoPath() : QString();
            if (!cloudPath.isEmpty() && parentPath.contains(cloudPath))
                owner = folder;
        }
    }
    m_createRequest = owner ? new CreatePathRequest(m_newFolderPath, owner, QString(), nullptr, true, this)
                            : new CreatePathRequest(m_newFolderPath, true, this);
    connect(m_createRequest, &CreatePathRequest::pathCreated, this, &SelectFolderDialog::onPathCreated);
    connect(m_createRequest, &CreatePathRequest::failedCreatePath, this, &SelectFolderDialog::onPathCreateFail);
    m_createRequest->execute(m_client);
}

// Numbers are appended to the name as typed, not to the previous candidate. With "Docs" and "Docs
// - 1" taken, "Docs" becomes "Docs - 2". The comparison is case-sensitive, and if no children were
// read the name comes back unchanged.
QString SelectFolderDialog::getUniqueName(const QString& name, const QString& parentPath)
{
    // The loading thread may be caching into the same tree: the names are copied under the cache's lock.
    QSet<QString> taken;
    CloudSelectFolderCache::getInstance()->readFolder(parentPath, [&](const CloudFolder* parent) {
        for (int i = 0; i < parent->getChildCount(); ++i) {
            if (const CloudFolder* child = parent->getChild(i))
                taken.insert(child->getName());
        }
    });
    QString candidate = name;
    for (int n = 1; taken.contains(candidate); ++n)
        candidate = name + QStringLiteral(" - ") + QString::number(n);
    return candidate;
}

// Adds the tree item only if the cache holds the new path; otherwise the tree stays as it is, but
// the creation still ends and its request is released. The creating flag is already down when the
// item is inserted, so it no longer keeps onItemChanged() from reacting.
void SelectFolderDialog::onPathCreated(CreatePathRequest* request)
{
    m_creatingRemoteFolder = false;
    QString name;
    QString id;
    // Name and id are copied inside the callback, so the CloudFolder itself is not used once the
    // cache has let go of it.
    const bool cached
        = CloudSelectFolderCache::getInstance()->readFolder(m_newFolderPath, [&](const CloudFolder* folder) {
              name = folder->getName();
              id = folder->getId();
          });
    if (cached && m_newFolderParent) {
        // Named after the folder the service has, and complete before it joins the tree: a change of an item in
        // the tree is taken for a rename by the user.
        const QString parentPath = static_cast<FileFolderTreeItem*>(m_newFolderParent)->getVellumoPath();
        const QString path
            = parentPath + (parentPath.endsWith(QLatin1String("://")) ? QString() : QStringLiteral("/")) + name;
        auto* item = new FileFolderTreeItem(name, path, id);
        // A folder just made has no sub-folders to fetch.
        item->setChildrenAreLoaded(true);
        item->setIcon(0, QIcon(QStringLiteral(":/resources/folder.png")));
        // Replaces the default flags, which also allow dragging, dropping and checking. Without
        // the editable flag the item cannot be renamed in place.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_newFolderParent->addChild(item);
        m_ui->treeWidgetFileList->setCurrentItem(item);
        getRemotePath();
        // Sorting may move the new item to another row; it remains the current one, since the
        // selection follows the item and not its position.
        m_newFolderParent->sortChildren(0, Qt::AscendingOrder);
    }
    releaseCreateRequest(request);
}

// A lost connection takes precedence over an existing folder when the text is chosen. Agreeing to
// retry starts the whole chain again, so the parent is taken from the item current by then and the
// name is asked anew.
void SelectFolderDialog::onPathCreateFail(
    CreatePathRequest* request, bool internetConnectionLost, bool folderAlreadyExist)
{
    m_creatingRemoteFolder = false;
    QString text;
    if (internetConnectionLost) {
        qDebug() << "SelectFolderDialog::onPathCreateFail() -> Failed to create folder, no connection";
        text = qdialogTr(noConnectionText);
    } else if (folderAlreadyExist) {
        qDebug() << "SelectFolderDialog::onPathCreateFail() -> Failed to create folder,folder already exists";
        text = qdialogTr("Folder already exists on Vellumo,\nplease try again. ");
    } else {
        qDebug() << "SelectFolderDialog::onPathCreateFail() -> Failed to create folder,unknown error";
        text = qdialogTr(againText);
    }
    const bool retry = showMessageBox(qdialogTr("Failed to create folder"), text, true);
    releaseCreateRequest(request);
    if (retry)
        retryNewRemoteFolderLater();
}

void SelectFolderDialog::onFailedResolve(bool internetConnectionLost, bool driveNotFound)
{
    // A missing drive gets the same text as any other failure that is not a lost connection.
    Q_UNUSED(driveNotFound)
    m_creatingRemoteFolder = false;
    QString text;
    if (internetConnectionLost) {
        qDebug() << "SelectFolderDialog::onFailedResolve() -> Failed to create folder, no connection";
        text = qdialogTr(noConnectionText);
    } else {
        qDebug() << "SelectFolderDialog::onFailedResolve() -> Failed to create folder,unknown error";
        text = qdialogTr(againText);
    }
    const bool retry = showMessageBox(qdialogTr("Failed to create folder"), text, true);
    releaseResolveRequest();
    if (retry)
        retryNewRemoteFolderLater();
}

void SelectFolderDialog::retryNewRemoteFolderLater()
{
    // With this as context, the pending call is dropped if the picker is destroyed during the
    // wait. If another creation or a rename is running when it fires, onNewRemoteFolder() returns
    // at once.
    QTimer::singleShot(retryDelayMs(), this, &SelectFolderDialog::onNewRemoteFolder);
}

// Both requests are still emitting when they report; they go once control is back in the event loop.
void SelectFolderDialog::releaseResolveRequest()
{
    // May be called with nothing pending, as happens when createFolderXMLLoaded() is reached
    // straight from the cache.
    if (m_resolveRequest)
        m_resolveRequest->deleteLater();
    m_resolveRequest = nullptr;
}

void SelectFolderDialog::releaseCreateRequest(CreatePathRequest* request)
{
    // A report from any request other than the current one leaves the current one alone.
    if (request && request == m_createRequest) {
        m_createRequest->deleteLater();
        m_createRequest = nullptr;
    }
}

// Works directly on the file system, so it needs neither the creating flag nor a request. Unlike
// the cloud side, the name is used as typed, without a number added.
void SelectFolderDialog::onNewLocalFolder()
{
    if (!m_localModel)
        return;
    const QModelIndex index = m_ui->treeViewFileListan->currentIndex();
    QString name;
    if (!askName(qdialogTr("Create New Local Folder"), &name))
        return;
    // Without a chosen folder the new one would land wherever the program happens to run.
    if (!index.isValid())
        return;
    if (!isSafeFolderName(name, false)) {
        showMessageBox(qdialogTr("Create New Local Folder"), qdialogTr("Please enter a valid folder name"));
        return;
    }
    const QString parent = m_localModel->filePath(index);
    // mkdir() creates a single level and returns false if the folder already exists, so a
    // duplicate name leaves the selection and the label unchanged.
    const bool created = QDir(parent).mkdir(name);
    qDebug().noquote() << QStringLiteral("Skapades mappen:") << (created ? "true" : "false");
    if (!created)
        return;
    const QString path = parent + QLatin1Char('/') + name;
    const QModelIndex made = m_localModel->index(path);
    m_ui->treeViewFileListan->setCurrentIndex(made);
    m_ui->treeViewFileListan->expand(made);
    m_ui->localPathLabel->setText(path);
}

// Runs for any change of an item, so a rename is recognised by text that differs from the stored
// folder name. Top-level items have no parent and are never renamed.
void SelectFolderDialog::onItemChanged(QTreeWidgetItem* item)
{
    auto* folderItem = static_cast<FileFolderTreeItem*>(item);
    if (!folderItem || !folderItem->parent())
        return;
    const QString text = folderItem->text(0);
    if (text == folderItem->getFolderName() || m_creatingRemoteFolder || m_renaming)
        return;
    m_renaming = true;
    // Item and text are remembered because the confirmation brings only the folder id.
    m_renamingItem = item;
    m_renamingName = text;
    if (m_client) {
        track(m_client->renameFolder(static_cast<FileFolderTreeItem*>(folderItem->parent())->getFolderId(),
            folderItem->getFolderId(), text, QString()));
    }
}

void SelectFolderDialog::onFolderRenamed(QString folderId)
{
    // Comes before the id test, so the answered request is freed even when the confirmation is for
    // another folder and is otherwise ignored.
    releaseAnswered();
    auto* item = static_cast<FileFolderTreeItem*>(m_renamingItem);
    if (!item || item->getFolderId() != folderId)
        return;
    m_renaming = false;
    item->renameTo(m_renamingName);
}

// A refused rename ends the rename as a confirmation does, so the picker takes new folders and renames again.
void SelectFolderDialog::onRenameFailed()
{
    releaseAnswered();
    m_renaming = false;
    // With no item remembered, a confirmation arriving afterwards is ignored by onFolderRenamed().
    m_renamingItem = nullptr;
}
