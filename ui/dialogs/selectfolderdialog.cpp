/*
 * Lets the user pick a remote folder (mode 0), a local folder (mode 1) or a pair of both (mode 2).
 * The remote tree is filled level by level: opening an item sends a request through the shared
 * client, and the answer comes back as a signal. Each handler first gives the answered request
 * back, then copies what it needs out of CloudSelectFolderCache under that cache's lock and builds
 * tree items from the copy. A failed folder listing is retried after a delay. onOK() checks the
 * choice for the mode, notes whether it is a followed share and accepts; the getters then hold the
 * answer, so they must be read before the dialog is destroyed.
 */
#include "ui/dialogs/selectfolderdialog.h"

#include "core/clouddrive.h"
#include "core/cloudfavoritefolder.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "ui/dialogs/filefoldertreeitem.h"
#include "ui/dialogs/ui_selectfolderdialog.h"
#include "ui/views/prompt.h"
#include "ui/views/utility_style.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QTimer>

#include <algorithm>

namespace {

const QString homeRoot = QStringLiteral("quilm://");
const QString favoritesRoot = QStringLiteral("Favorites://");
const QString iconFolder = QStringLiteral(":/resources/folder.png");

// In milliseconds and shared by all pickers of the process. A new value counts from the next
// failure on; a timer already started keeps its old delay.
int retryDelay = 5000;

// Built on first use and handed out by reference, so that RunnerOverride works on the same object
// run() looks at. While it is empty, run() opens the dialog normally.
SelectFolderDialog::Runner& currentRunner()
{
    static SelectFolderDialog::Runner runner;
    return runner;
}

} // namespace

SelectFolderDialog::RunnerOverride::RunnerOverride(Runner runner)
    : HandlerOverride(currentRunner(), std::move(runner))
{
}

// The picker's own texts are translated in the context its messages always had.
QString SelectFolderDialog::qdialogTr(const char* text) { return QCoreApplication::translate("QDialog", text); }

int SelectFolderDialog::retryDelayMs() { return retryDelay; }

void SelectFolderDialog::setRetryDelayMs(int ms) { retryDelay = ms; }

// The client may be null: nothing is connected then and no listing is sent, so the roots stay
// unfilled. Without a parent the window keeps its default place and size. The signals are
// connected before the views are filled, because filling them already triggers some of the slots.
SelectFolderDialog::SelectFolderDialog(int mode, VellumoUnthreaded* client, User* user, QString localPath,
    QString remotePath, QString language, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_client(client)
    , m_user(user)
    , m_ui(new Ui::SelectFolderDialog)
    , m_mode(mode)
    , m_remotePath(std::move(remotePath))
    , m_language(std::move(language))
    , m_loadingThread(nullptr)
{
    m_ui->setupUi(this);

    // The captions' width limit before their text is measured. In German a caption with a hint of
    // 100 pixels is limited to 145, one with a hint of 160 to 160.
    const int captionWidth = (m_language == QLatin1String("es") || m_language == QLatin1String("de")) ? 145 : 120;

    m_ui->headerLayoutWidget->setStyleSheet(
        QStringLiteral("QWidget {background-image: url(:/vellumo/resources/Icons for Vellumo/BlueTopLine.png); "
                       "background-repeat: no-repeat;}"));
    m_ui->headerLayoutWidget->setFixedHeight(56);
    m_ui->headerLabel->setStyleSheet(QStringLiteral("QLabel {color:white; background:transparent;}"));

    for (QPushButton* button :
        { m_ui->cancelButton, m_ui->okButton, m_ui->newRemoteFolderButton, m_ui->newLocalFolderButton })
        Utility::styleButton(button, Utility::FlatBlueButton);

    for (QLabel* label : { m_ui->cloudPathLabel, m_ui->localPathLabel, m_ui->label, m_ui->label_2 })
        label->setFont(StyleFont::tahoma(11));
    // At least the caption's own text in the font it got: the fonts standing in for Tahoma here are wider.
    for (QLabel* caption : { m_ui->label, m_ui->label_2 })
        caption->setMaximumWidth(std::max(captionWidth, caption->sizeHint().width()));
    m_ui->headerLabel->setFont(StyleFont::tahoma(13));
    m_ui->remoteLoadingLabel->setFont(StyleFont::tahoma(13));

    QTreeWidget* tree = m_ui->treeWidgetFileList;
    connect(tree, &QTreeWidget::itemExpanded, this, &SelectFolderDialog::onExpanding);
    if (m_client) {
        connect(m_client, &VellumoUnthreaded::selectFolderXML, this, &SelectFolderDialog::onFolderLoaded);
        connect(m_client, &VellumoUnthreaded::folderXMLFailed, this, &SelectFolderDialog::onFolderXMLFailed);
        connect(m_client, &VellumoUnthreaded::folderRenamed, this, &SelectFolderDialog::onFolderRenamed);
        connect(m_client, &VellumoUnthreaded::renameFailed, this, &SelectFolderDialog::onRenameFailed);
        // A failed list of followed shares only gives its request back; unlike a failed folder
        // listing it starts no retry. The matching success signal is connected in loadFavorites(),
        // for one load at a time.
        connect(m_client, &VellumoUnthreaded::favoriteListFailed, this, &SelectFolderDialog::releaseAnswered);
    }
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &SelectFolderDialog::onCancel);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SelectFolderDialog::onOK);
    connect(m_ui->newRemoteFolderButton, &QPushButton::clicked, this, &SelectFolderDialog::onNewRemoteFolder);
    connect(m_ui->newLocalFolderButton, &QPushButton::clicked, this, &SelectFolderDialog::onNewLocalFolder);
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { onItemChanged(item); });
    connect(m_ui->treeViewFileListan, &QTreeView::clicked, this, &SelectFolderDialog::onFolderClicked);
    connect(m_ui->treeViewFileListan, &QTreeView::expanded, this, &SelectFolderDialog::onLocalListExpanded);
    connect(tree, &QTreeWidget::clicked, this, &SelectFolderDialog::onCloudClicked);

    if (parent) {
        const QRect area = parent->geometry();
        const int cx = (area.left() + area.right()) / 2;
        const int cy = (area.top() + area.bottom()) / 2;
        setGeometry(cx - 250, cy - 250, 635, 470);
    }

    m_ui->treeViewFileListan->show();
    tree->show();
    if (m_mode == 1) {
        m_ui->remoteLoadingLabel->hide();
    } else {
        // Hidden behind the loading label until onFolderLoaded() has the first listing to show.
        tree->hide();
        m_ui->remoteLoadingLabel->show();
        if (m_mode == 0)
            m_ui->localLoadingLabel->hide();
    }
    if (m_mode != 0) {
        m_ui->treeViewFileListan->hide();
        // Mode 0 gets no model, which is why the local handlers test m_localModel before they use
        // it. The dialog is its parent and frees it.
        m_localModel = new QFileSystemModel(this);
        m_ui->localLoadingLabel->show();
        m_localModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
        m_localModel->setRootPath(QDir::rootPath());
        onDirModelLoaded(localPath);
    }

    loadPathInformation(localPath);

    // The cache is shared between pickers, so folders left by an earlier one are dropped. This has
    // to come before the drive item is expanded below, since the listing that starts there lands
    // in the same cache.
    CloudSelectFolderCache::getInstance()->clear();
    tree->clear();
    tree->setColumnCount(1);

    QList<QTreeWidgetItem*> top;
    CloudDrive* shown = nullptr;
    // The first drive of one of these three systems wins and the rest are not shown. With no match
    // the tree stays empty.
    for (CloudDrive* drive : CloudProfile::getInstance()->getDrives()) {
        const QString system = drive->getSystem();
        if (system == QLatin1String("home") || system == QLatin1String("extra-drive")
            || system == QLatin1String("blob-drive")) {
            shown = drive;
            break;
        }
    }
    if (shown) {
        QString driveName;
        QString text;
        if (shown->getSystem() == QLatin1String("home")) {
            driveName = QStringLiteral("quilm");
            text = qdialogTr("Cloud Drive");
        } else {
            driveName = shown->getSysname();
            text = shown->getName() + QStringLiteral(" (") + driveName + QStringLiteral(":)");
        }
        if (m_mode == 2) {
            m_followingItem = new FileFolderTreeItem(qdialogTr("Following"), favoritesRoot, QStringLiteral("-1"));
            m_followingItem->setIcon(0, QIcon(QStringLiteral(":/vellumo/resources/Icons for Vellumo/star_green.png")));
            // Shows the expand arrow although there are no children yet. Without it the user could
            // not open the item, and opening it is what loads the children.
            m_followingItem->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            m_followingItem->setFlags(Qt::ItemIsEnabled);
            top << m_followingItem;
        }
        if (m_mode != 1) {
            m_driveItem = new FileFolderTreeItem(text, driveName + QStringLiteral("://"), shown->getFolderId());
            m_driveItem->setIcon(0, QIcon(QStringLiteral(":/resources/harddisk_network.png")));
            m_driveItem->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            m_driveItem->setFlags(Qt::ItemIsEnabled);
            top << m_driveItem;
        }
    }
    if (m_mode == 0 || m_mode == 2) {
        tree->insertTopLevelItems(0, top);
        if (m_driveItem) {
            // Expanding emits itemExpanded, so onExpanding() sends the first listing from inside
            // the constructor.
            m_driveItem->setExpanded(true);
            tree->setCurrentItem(m_driveItem);
        }
    } else {
        // Items that are not put into the tree belong to nobody else.
        qDeleteAll(top);
        // isFollowedShare() and the retry go by these pointers, so they must not outlive the items
        // deleted above.
        m_followingItem = nullptr;
        m_driveItem = nullptr;
    }

    if (m_mode != 1)
        m_ui->localTabWidget->hide();
}

SelectFolderDialog::~SelectFolderDialog()
{
    // The tree's items go with the form's widgets; what still runs must not call back into a dialog half gone.
    if (m_client) {
        disconnect(m_client, nullptr, this, nullptr);
        for (VellumoRequest* request : qAsConst(m_requests))
            m_client->abortRequest(request);
    }
    delete m_ui;
}

// An installed runner takes the place of the modal loop, and what it returns is passed on as the
// dialog result.
int SelectFolderDialog::run()
{
    if (currentRunner())
        return currentRunner()(this);
    return exec();
}

QString SelectFolderDialog::getRemotePath()
{
    auto* item = static_cast<FileFolderTreeItem*>(m_ui->treeWidgetFileList->currentItem());
    const QString path = item ? item->getVellumoPath() : QString();
    QString shown = replaceDriveName(path, true);
    shown.remove(favoritesRoot);
    m_ui->cloudPathLabel->setText(shown);
    return path;
}

// Empty without a model or a current row, which onOK() reports as a missing local folder. With
// silent set the label is left as it is.
QString SelectFolderDialog::getLocalPath(bool silent)
{
    if (!m_localModel)
        return QString();
    const QModelIndex index = m_ui->treeViewFileListan->currentIndex();
    const QString path = index.isValid() ? m_localModel->fileInfo(index).absoluteFilePath() : QString();
    if (!silent)
        m_ui->localPathLabel->setText(replaceDriveName(path, false));
    return path;
}

// This getter and the four below describe the item that takeFavoriteState() last looked at; after
// OK that is the accepted one.
bool SelectFolderDialog::onIsFavoriteFolder() const { return m_favoriteFolder; }

QString SelectFolderDialog::getFavoriteid() const { return m_favoriteId; }

QString SelectFolderDialog::getWebShareId() const { return m_webShareId; }

int SelectFolderDialog::getFavoriteType() const { return m_favoriteType; }

QString SelectFolderDialog::getSharingUsername() const { return m_sharingUsername; }

QString SelectFolderDialog::replaceDriveName(QString driveName, bool remote)
{
    if (remote)
        driveName.replace(homeRoot, QStringLiteral("Cloud Drive:/"));
    if (driveName.size() > 70)
        driveName = driveName.left(70) + QStringLiteral("...");
    return driveName;
}

void SelectFolderDialog::loadPathInformation(QString localPath)
{
    switch (m_mode) {
    case 0:
        m_ui->cloudTabWidget->setEnabled(true);
        m_ui->localTabWidget->setEnabled(false);
        setWindowTitle(qdialogTr("Select a remote folder"));
        // Makes onFolderLoaded() look for m_remotePath in the tree instead of the Documents
        // folder.
        m_selectGivenRemotePath = true;
        m_ui->cloudPathLabel->setText(
            m_remotePath.contains(homeRoot) ? replaceDriveName(m_remotePath, true) : m_remotePath);
        m_ui->localPathLabel->setText(localPath);
        break;
    case 1:
        m_ui->cloudTabWidget->setEnabled(false);
        m_ui->localTabWidget->setEnabled(true);
        setWindowTitle(qdialogTr("Select a local folder"));
        if (m_remotePath.contains(homeRoot)) {
            m_ui->cloudPathLabel->setText(replaceDriveName(m_remotePath, true));
            m_ui->localPathLabel->setText(localPath);
        } else if (m_remotePath.contains(favoritesRoot)) {
            m_remotePath.remove(favoritesRoot);
            m_ui->cloudPathLabel->setText(m_remotePath);
        } else {
            m_ui->cloudPathLabel->setText(m_remotePath);
            m_ui->localPathLabel->setText(localPath);
        }
        break;
    case 2:
        setWindowTitle(qdialogTr("Select Folders to be Synchronized"));
        break;
    default:
        break;
    }
}

// Starts at the home folder when no path is given. The model must be set before the current row
// and the hidden columns, since both refer to it. A path that does not exist gives an invalid
// index, so there is no current row and OK asks for a local folder.
void SelectFolderDialog::onDirModelLoaded(QString localPath)
{
    if (!m_localModel)
        return;
    QTreeView* view = m_ui->treeViewFileListan;
    m_ui->localLoadingLabel->hide();
    view->show();
    view->setModel(m_localModel);
    const QString path = localPath.isEmpty() ? QDir::homePath() : localPath;
    view->setCurrentIndex(m_localModel->index(path));
    m_ui->localPathLabel->setText(path);
    // Columns 1 to 3 of a QFileSystemModel are size, type and date; only the name stays.
    for (int column = 1; column <= 3; ++column)
        view->hideColumn(column);
    view->expand(view->currentIndex());
}

void SelectFolderDialog::onExpanding(QTreeWidgetItem* item)
{
    if (isFollowedShare(item))
        return;
    // Remembered so that onFailedExpanding() knows which listing to send again.
    m_expandedItem = item;
    auto* folderItem = static_cast<FileFolderTreeItem*>(item);
    if (folderItem->childrenAreLoaded())
        return;
    requestFolder(folderItem);
}

// A share is known by its parent, not its path. Without the "Following" root, which only mode 2
// creates, the answer is false for any item.
bool SelectFolderDialog::isFollowedShare(const QTreeWidgetItem* item) const
{
    return item && m_followingItem && item->parent() == m_followingItem;
}

// Sends the request that fits the item: none for a followed share, the list of shares for the
// "Following" root, a folder listing otherwise.
void SelectFolderDialog::requestFolder(FileFolderTreeItem* item)
{
    if (isFollowedShare(item))
        return;
    if (item->getVellumoPath() == favoritesRoot && item->getFolderId() == QLatin1String("-1")) {
        loadFavorites();
        return;
    }
    // The item is not remembered with the request: onFolderLoaded() finds it again by path, so an
    // item deleted in the meantime is never touched.
    if (m_client)
        track(m_client->getFoldersXML(item->getDriveName(), item->getFolderId(), QStringLiteral("selectFolder")));
}

void SelectFolderDialog::loadFavorites()
{
    if (!m_client)
        return;
    // Dropping the previous connection keeps two loads in a row from running onloadedFavorites()
    // twice for one signal. On the first load there is nothing to drop, which disconnect()
    // accepts. The new connection is made before the request goes out, so its answer cannot be
    // missed.
    disconnect(m_favoritesConnection);
    m_favoritesConnection = connect(m_client, QOverload<CloudFavoriteFolder*>::of(&VellumoUnthreaded::loadedFavorites),
        this, &SelectFolderDialog::onloadedFavorites);
    track(m_client->getFavoriteRequest(QStringLiteral("true")));
}

void SelectFolderDialog::track(VellumoRequest* request)
{
    if (request)
        m_requests << request;
}

// The client hands each answered request back to whoever sent it.
void SelectFolderDialog::releaseAnswered()
{
    // The client is shared, so the request being answered may be someone else's: only one found in
    // m_requests is released. Handlers call this first, while the client still names the request,
    // and before any early return, or the request would stay in the list. Deletion is deferred
    // because the client is still at work on it.
    VellumoRequest* request = m_client ? m_client->getDispatchingRequest() : nullptr;
    if (request && m_requests.removeOne(request))
        request->deleteLater();
}

void SelectFolderDialog::onloadedFavorites(CloudFavoriteFolder* folder)
{
    releaseAnswered();
    disconnect(m_favoritesConnection);
    if (!m_followingItem)
        return;
    // The old shares are replaced as a whole, so loading again makes no duplicates. They are taken
    // out first and deleted only after the pointers below have let go of them.
    const QList<QTreeWidgetItem*> old = m_followingItem->takeChildren();
    // A creation or rename under way must not reach back into an item that is gone.
    if (old.contains(m_newFolderParent))
        m_newFolderParent = nullptr;
    if (old.contains(m_renamingItem)) {
        m_renamingItem = nullptr;
        m_renaming = false;
    }
    // A failed load retries the expanded item later; one of these is no longer there to retry.
    if (old.contains(m_expandedItem))
        m_expandedItem = nullptr;
    qDeleteAll(old);
    // The folder belongs to the picker's cache, which the loading thread fills and a reopened picker clears: what
    // the items need is copied under the cache's lock, and nothing of a folder the cache no longer holds is read.
    struct Favorite {
        QString name;
        QString id;
        int type;
        QString favoriteId;
        QString webShareId;
        QString sharingUsername;
    };
    QString parentName;
    QVector<Favorite> favorites;
    CloudSelectFolderCache::getInstance()->readFolder(
        static_cast<const CloudFolder*>(folder), [&](const CloudFolder* cached) {
            parentName = cached->getName();
            for (int i = 0; i < cached->getChildCount(); ++i) {
                // A child of another kind fails the cast and is skipped.
                if (const auto* favorite = dynamic_cast<const CloudFavoriteFolder*>(cached->getChild(i)))
                    favorites.append({ favorite->getName(), favorite->getId(), favorite->getInboundAccess(),
                        favorite->getFavoriteId(), favorite->getWebshareId(), favorite->getSharingUsername() });
            }
        });
    QList<QTreeWidgetItem*> items;
    for (const Favorite& favorite : qAsConst(favorites)) {
        // The path is the parent's name and the share's name joined without a separator, so the
        // parent's name has to bring its own.
        auto* item = new FileFolderTreeItem(favorite.name, parentName + favorite.name, favorite.id);
        const int type = favorite.type;
        item->setFavoriteType(type);
        item->setFavoriteId(favorite.favoriteId);
        item->setWebShareId(favorite.webShareId);
        item->setSharingUsername(favorite.sharingUsername);
        // Kept for each type other than 1 and 2.
        QString icon = QStringLiteral("folder_fav_ws24.png");
        if (type == 1)
            icon = QStringLiteral("folder_fav_wsplus_24.png");
        else if (type == 2)
            icon = QStringLiteral("folder_fav_coll_24.png");
        item->setIcon(0, QIcon(QStringLiteral(":/vellumo/resources/Icons for Vellumo/") + icon));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // A share is a leaf here: it has no arrow and counts as loaded, so no listing is ever sent
        // for it.
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        item->setChildrenAreLoaded(true);
        items << item;
    }
    m_followingItem->addChildren(items);
    m_followingItem->sortChildren(0, Qt::AscendingOrder);
}

FileFolderTreeItem* SelectFolderDialog::getItem(const QString& path) const
{
    const int marker = path.indexOf(QLatin1String("://"));
    if (marker < 0)
        return nullptr;
    const QString drive = path.left(marker);
    const QString rest = path.mid(marker + 3);
    QTreeWidget* tree = m_ui->treeWidgetFileList;
    FileFolderTreeItem* item = nullptr;
    for (int i = 0; i < tree->topLevelItemCount() && !item; ++i) {
        auto* top = static_cast<FileFolderTreeItem*>(tree->topLevelItem(i));
        if (top->getDriveName() == drive)
            item = top;
    }
    if (!item || item->getVellumoPath() == path)
        return item;
    for (const QString& part : rest.split(QLatin1Char('/'))) {
        item = item->getChildByName(part);
        if (!item)
            return nullptr;
    }
    return item;
}

// Fills the item that belongs to an answered listing, shows the tree and chooses the current item.
// An answer is dropped when the cache no longer holds its folder or the tree has no item for its
// path.
void SelectFolderDialog::onFolderLoaded(CloudFolder* folder)
{
    releaseAnswered();
    // As for the followed shares: copied under the picker's cache lock, and only while the cache holds the folder.
    QString path;
    bool emptyLink = false;
    QVector<FileFolderTreeItem::CloudChild> children;
    const bool cached = CloudSelectFolderCache::getInstance()->readFolder(
        static_cast<const CloudFolder*>(folder), [&](const CloudFolder* held) {
            path = held->getPath();
            emptyLink = held->isLink() && held->getChildCount() == 0;
            children = FileFolderTreeItem::childrenOf(held);
        });
    if (!cached)
        return;
    m_ui->newRemoteFolderButton->setEnabled(true);
    FileFolderTreeItem* item = getItem(path);
    if (!item) {
        qDebug().noquote() << QStringLiteral("SelectFolderDialog: Item not found: ") + path;
        return;
    }
    // A second answer for the same folder ends here, or its children would be added twice.
    if (item->childrenAreLoaded())
        return;
    if (!emptyLink)
        item->addVellumoChildren(children);
    m_ui->remoteLoadingLabel->hide();
    m_ui->treeWidgetFileList->show();

    QTreeWidget* tree = m_ui->treeWidgetFileList;
    // A given path deeper than the levels loaded so far yields null, which clears the current
    // item; it is found once the folder above it has been filled.
    if (m_selectGivenRemotePath) {
        setCurrentCloudItem(getItem(m_remotePath));
    } else {
        FileFolderTreeItem* documents = getItem(QStringLiteral("quilm://Documents"));
        setCurrentCloudItem(documents);
        if (tree->currentItem() != documents)
            setCurrentCloudItem(getItem(homeRoot));
    }
    // Called for its side effect: the label now shows the new current item.
    getRemotePath();
    item->sortChildren(0, Qt::AscendingOrder);
}

// Null leaves the tree without a current item, so getRemotePath() returns an empty path and onOK()
// asks for a cloud folder.
void SelectFolderDialog::setCurrentCloudItem(QTreeWidgetItem* item)
{
    QTreeWidget* tree = m_ui->treeWidgetFileList;
    if (item)
        tree->setCurrentItem(item);
    else
        tree->setCurrentIndex(QModelIndex());
}

void SelectFolderDialog::onFolderXMLFailed(bool internetConnectionLost)
{
    Q_UNUSED(internetConnectionLost)
    releaseAnswered();
    qDebug() << "Failed to find the folderXML";
    m_ui->newRemoteFolderButton->setEnabled(false);
    m_ui->treeWidgetFileList->hide();
    m_ui->remoteLoadingLabel->show();
    m_ui->remoteLoadingLabel->setText(qdialogTr("Failed to connect with Vellumo.\nTrying to reconnect..."));
    // Bound to this dialog, so the timer does not fire into a destroyed one. The button and the
    // tree are out of use until then, and another failure starts the same wait again.
    QTimer::singleShot(retryDelay, this, &SelectFolderDialog::onFailedExpanding);
}

void SelectFolderDialog::onFailedExpanding()
{
    // Falls back to the drive when nothing was expanded or the expanded share was deleted. An item
    // loaded in the meantime is not requested again.
    auto* item = static_cast<FileFolderTreeItem*>(m_expandedItem ? m_expandedItem : m_driveItem);
    if (item && !item->childrenAreLoaded())
        requestFolder(item);
    m_ui->remoteLoadingLabel->hide();
    m_ui->treeWidgetFileList->show();
    m_ui->newRemoteFolderButton->setEnabled(true);
}

void SelectFolderDialog::onCloudClicked(QModelIndex index)
{
    Q_UNUSED(index)
    auto* item = static_cast<FileFolderTreeItem*>(m_ui->treeWidgetFileList->currentItem());
    if (!item)
        return;
    const QString path = item->getVellumoPath();
    // A click on one of these roots only opens or closes it; it chooses nothing and leaves the
    // favorite fields alone.
    if ((path == favoritesRoot && item->getFolderId() == QLatin1String("-1")) || path == homeRoot) {
        if (item->isExpanded()) {
            item->setExpanded(false);
        } else {
            item->setExpanded(true);
            m_ui->cloudPathLabel->clear();
        }
        return;
    }
    if (!item->parent())
        return;
    takeFavoriteState(item);
    m_ui->cloudPathLabel->setText(
        isFollowedShare(item) || !path.contains(homeRoot) ? path : replaceDriveName(path, true));
}

// Copies the share's details, or marks the choice as an ordinary folder with type -1. A null item
// counts as ordinary. The share details mean something only while m_favoriteFolder is true.
void SelectFolderDialog::takeFavoriteState(QTreeWidgetItem* current)
{
    auto* item = static_cast<FileFolderTreeItem*>(current);
    if (isFollowedShare(item)) {
        m_favoriteFolder = true;
        m_favoriteType = item->getFavoriteType();
        m_sharingUsername = item->getSharingUsername();
        m_favoriteId = item->getFavoriteId();
        m_webShareId = item->getWebShareId();
        return;
    }
    m_favoriteFolder = false;
    m_favoriteType = -1;
    m_favoriteId.clear();
}

void SelectFolderDialog::onFolderClicked(QModelIndex index)
{
    Q_UNUSED(index)
    if (!m_localModel)
        return;
    const QModelIndex current = m_ui->treeViewFileListan->currentIndex();
    m_ui->localPathLabel->setText(replaceDriveName(m_localModel->fileInfo(current).absoluteFilePath(), false));
}

void SelectFolderDialog::onLocalListExpanded(QModelIndex index)
{
    // Brings the opened folder to the top, which leaves the most room for its children below.
    m_ui->treeViewFileListan->scrollTo(index, QAbstractItemView::PositionAtTop);
}

// Collects the mode's checks in order and reports the first that fails; the dialog then stays open
// for another try. An unknown mode neither reports nor accepts.
void SelectFolderDialog::onOK()
{
    struct Check {
        bool failed;
        const char* title;
        const char* text;
    };
    const QString cloud = getRemotePath();
    const QString local = getLocalPath(true);
    // The macro only marks the text for the translation tools. The lookup happens in qdialogTr(),
    // whose context must be the same "QDialog".
    const char* validCloud
        = QT_TRANSLATE_NOOP("QDialog", "Please select a valid Vellumo folder in the \"Cloud Drive\" view");
    const char* validFollowing = QT_TRANSLATE_NOOP("QDialog", "Please select a valid folder in the \"Following\" view");
    QList<Check> checks;
    switch (m_mode) {
    case 0:
        checks = { { cloud.isEmpty(), QT_TRANSLATE_NOOP("QDialog", "Missing Cloud folder path"), validCloud },
            { cloud == homeRoot, QT_TRANSLATE_NOOP("QDialog", "Can't choose Cloud Drive"), validCloud },
            { cloud == favoritesRoot, QT_TRANSLATE_NOOP("QDialog", "Can't choose 'Following'"), validFollowing } };
        break;
    case 1:
        checks = { { local.isEmpty(), QT_TRANSLATE_NOOP("QDialog", "Missing Local folder path"),
            QT_TRANSLATE_NOOP("QDialog", "Please select a local folder in the \"Local folders\" view") } };
        break;
    case 2:
        // Both missing comes first, or the user would be told about the local folder alone and
        // meet the second message only after fixing that.
        checks = { { local.isEmpty() && cloud.isEmpty(),
                       QT_TRANSLATE_NOOP("QDialog", "Select Folders to be Synchronized"),
                       QT_TRANSLATE_NOOP("QDialog", "Please select a local and a remote folder") },
            { local.isEmpty(), QT_TRANSLATE_NOOP("QDialog", "Missing Local folder path"),
                QT_TRANSLATE_NOOP("QDialog", "Please select a local folder in the \"Local Folders\" view") },
            { cloud.isEmpty(), QT_TRANSLATE_NOOP("QDialog", "Missing Cloud folder path"), validCloud },
            { cloud == homeRoot, QT_TRANSLATE_NOOP("QDialog", "Can't choose Cloud Drive"), validCloud },
            { cloud == favoritesRoot, QT_TRANSLATE_NOOP("QDialog", "Can't choose 'Following'"), validFollowing } };
        break;
    default:
        return;
    }
    for (const Check& check : qAsConst(checks)) {
        if (check.failed) {
            showMessageBox(qdialogTr(check.title), qdialogTr(check.text));
            return;
        }
    }
    // The keyboard moves the current item without a click: what is accepted is the item current now.
    takeFavoriteState(m_ui->treeWidgetFileList->currentItem());
    // The tree items hold their own copies, so the getters still work after the cache is emptied.
    CloudSelectFolderCache::getInstance()->clear();
    accept();
}

void SelectFolderDialog::onCancel()
{
    // The loading thread is told to stop before the cache it fills is emptied.
    m_loadingThread.setAbort(true);
    CloudSelectFolderCache::getInstance()->clear();
    reject();
}

bool SelectFolderDialog::showMessageBox(QString windowTitle, QString informationLabel, bool cancelButton)
{
    Prompt::Question question;
    question.title = windowTitle;
    question.text = informationLabel;
    question.buttons = cancelButton ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
    question.styled = true;
    // True only for OK; Cancel gives false.
    return Prompt::ask(question).button == QMessageBox::Ok;
}

void SelectFolderDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Qt sends this event when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}

void SelectFolderDialog::setTexts() { m_ui->retranslateUi(this); }
