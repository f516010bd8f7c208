/*
 * Gives a sync folder its look in the list and turns mouse positions into actions. The icon and
 * tooltip methods choose from the folder's type, mode, method and share type. The two event
 * methods, one for the square tile and one for the horizontal row, share one set of codes: 0
 * share, 1 open, 2 sync, 3 inactivate, 4 settings, 5 activate, 6 sync favourite, and -1 for no
 * action. They only report the code and log it, so carrying out the action is left to the caller.
 */
#include "sync/syncfolder.h"

#include <QDebug>

namespace {

// The leading ":/" makes this a Qt resource path; the closing slash lets file names be appended
// directly.
const QString iconFolder = QStringLiteral(":/vellumo/resources/Icons for Vellumo/");

// A queued folder already counts as busy. Removing and aborting do not, so callers must test for
// those themselves.
bool isBusyState(SyncFolder::SyncState state)
{
    return state == SyncFolder::STATE_QUEUED || state == SyncFolder::STATE_ANALYZING
        || state == SyncFolder::STATE_SYNCING;
}

// Any share type other than update and create falls back to the plain icon. The names come from
// the caller, so getPixmap uses this for its 36 pixel icons too.
QString favoriteIcon48(int favoriteType, const QString& collaboration, const QString& plus, const QString& plain)
{
    if (favoriteType == SyncFolder::UpdateFavorite)
        return collaboration;
    if (favoriteType == SyncFolder::CreateFavorite)
        return plus;
    return plain;
}

// The tile's areas, right and bottom inclusive like QRect itself.
struct TileAreas {
    QRect bar;
    QRect left;
    QRect centre;
    QRect right;
};

TileAreas tileAreas(const QRect& tile)
{
    const int x1 = tile.left(), y1 = tile.top(), x2 = tile.right(), y2 = tile.bottom();
    // Half of what is left of the bar's height, and below of its width, once a 16 pixel button is
    // taken out. A 100 by 100 tile at the origin has x2 = y2 = 99, so e = 5 and o = 38: the bar
    // spans 4 to 95 by 4 to 29, and the buttons start at x = 8, 42 and 76, each 16 by 16 with y
    // from 9 to 24.
    const int e = (y2 - y1 - 89) / 2;
    const int o = (x2 - x1 - 23) / 2;
    TileAreas areas;
    areas.bar = QRect(QPoint(x1 + 4, y1 + 4), QPoint(x2 - 4, y2 - 70));
    areas.left = QRect(QPoint(x1 + 8, y1 + 4 + e), QPoint(x1 + 23, y2 - 70 - e));
    areas.centre = QRect(QPoint(x1 + 4 + o, y1 + 4 + e), QPoint(x2 - 4 - o, y2 - 70 - e));
    areas.right = QRect(QPoint(x2 - 23, y1 + 4 + e), QPoint(x2 - 8, y2 - 70 - e));
    return areas;
}

} // namespace

QSize SyncFolder::sizeHint() const { return QSize(100, 100); }

QSize SyncFolder::sizeHorizontalHint() const { return QSize(280, 56); }

QPixmap SyncFolder::getStandardPixmap() const
{
    // The fields are read directly under one lock, so that type, mode and share type belong to the
    // same moment.
    QMutexLocker lock(&m_mutex);
    const FolderMode mode = m_folderMode;
    if (mode != UploadMode && mode != DownloadMode && mode != BidirectionalMode)
        return QPixmap();
    QString name;
    if (m_folderType == VellumoRootFolder) {
        name = QStringLiteral("vellumoFolder_48.png");
    } else if (m_folderType == FollowedFavoriteFolder) {
        name = mode == UploadMode ? QStringLiteral("folderU_48.png")
                                  : favoriteIcon48(m_favoriteType, QStringLiteral("folder_fav_coll_48.png"),
                                      QStringLiteral("folder_fav_wsplus_48.png"), QStringLiteral("folder_fav48.png"));
    } else if (m_folderType == FavoriteFolder) {
        // Only three modes get past the check at the top, so the last branch of these choices can
        // only be upload.
        if (mode == BidirectionalMode)
            name = favoriteIcon48(m_favoriteType, QStringLiteral("folder_favcollabB48.png"),
                QStringLiteral("folder_favplusB48.png"), QStringLiteral("folder_favB48.png"));
        else
            name = mode == DownloadMode ? QStringLiteral("folder_favD48.png") : QStringLiteral("folder_favU48.png");
    } else {
        name = mode == BidirectionalMode ? QStringLiteral("folder_48.png")
            : mode == DownloadMode       ? QStringLiteral("folderD_48.png")
                                         : QStringLiteral("folderU_48.png");
    }
    return Utility::getPixmap(iconFolder + name);
}

QPixmap SyncFolder::getPixmap(bool hover) const
{
    QMutexLocker lock(&m_mutex);
    const QString suffix = hover ? QStringLiteral("_hover.png") : QStringLiteral(".png");
    // The root folder is answered before the mode is looked at, so it has an icon even in a mode
    // for which the others get an empty pixmap.
    if (m_folderType == VellumoRootFolder)
        return Utility::getPixmap(iconFolder + QStringLiteral("vellumoFolder_36") + suffix);
    // Favourite icons carry their full file name and have no hover variant; the suffix is added
    // only to the others. A followed favourite does not count as a favourite here and gets the
    // ordinary folder icons.
    const bool favorite = m_folderType == FavoriteFolder;
    const bool hotsync = m_folderMethod == HotsyncMethod;
    QString name;
    switch (m_folderMode) {
    case BidirectionalMode:
        if (favorite)
            name = favoriteIcon48(m_favoriteType, QStringLiteral("folder_favcollabB36.png"),
                QStringLiteral("folder_favplusB36.png"), QStringLiteral("folder_favB36.png"));
        else
            name = (hotsync ? QStringLiteral("hotsyncFolder_36") : QStringLiteral("folder_36")) + suffix;
        break;
    case DownloadMode:
        name = favorite ? QStringLiteral("folder_favD36.png")
                        : (hotsync ? QStringLiteral("folderHD_36") : QStringLiteral("folderD_36")) + suffix;
        break;
    case UploadMode:
        name = favorite ? QStringLiteral("folder_favU36.png")
                        : (hotsync ? QStringLiteral("folderHU_36") : QStringLiteral("folderU_36")) + suffix;
        break;
    default:
        return QPixmap();
    }
    return Utility::getPixmap(iconFolder + name);
}

QString SyncFolder::getToolTipString() const
{
    QMutexLocker lock(&m_mutex);
    const int marker = m_cloudPath.lastIndexOf(QStringLiteral("://"));
    const QString rest = marker < 0 ? m_cloudPath : m_cloudPath.mid(marker + 3);
    // Passing both values in one arg() call keeps a "%2" inside the user name from being taken for
    // the second placeholder.
    if (m_folderType == FavoriteFolder)
        return QObject::tr("Favorites://%1/%2/").arg(m_favoriteSharingUser, rest);
    return QObject::tr("CloudDrive://%1/").arg(rest);
}

int SyncFolder::editorEvent(QPoint pos, const QRect& tile)
{
    // The state is read once, so that all the busy tests for this click agree with each other.
    const SyncState state = getFolderState();
    const QString path = getPath();
    auto answer = [&path](const char* what, int code) {
        qDebug().noquote() << QLatin1String(what) << path;
        return code;
    };
    if (state == STATE_REMOVING || state == STATE_ABORTING) {
        qDebug().noquote() << QStringLiteral("Folder is being removed!");
        return -1;
    }
    const TileAreas areas = tileAreas(tile);
    // The three buttons lie within the bar's height, so a click outside the bar can be dropped
    // before they are looked at.
    if (!areas.bar.contains(pos))
        return -1;
    // For followed favourites, and then for folders of other devices, the whole bar acts as a
    // single button, so these tests must come before the button areas.
    const FolderType type = getFolderType();
    if (type == FollowedFavoriteFolder)
        return answer("topBarFrame Clicked (ClickSyncFavorite)->", 6);
    if (isOtherDeviceFolder())
        return answer("topBarFrame Clicked (ClickActivate)->", 5);
    if (areas.left.contains(pos)) {
        if (isInactivated())
            return answer("topBarBtnL Clicked (ClickActivate)->", 5);
        // The left button changes meaning with the folder: it activates an inactive one, stops one
        // that is hotsynced or busy, and starts a sync on an idle scheduled one.
        if (getFolderMethod() == HotsyncMethod || isBusyState(state))
            return answer("topBarBtnL Clicked (ClickInactivate)->", 3);
        return answer("topBarBtnL Clicked (ClickSync)->", 2);
    }
    if (areas.centre.contains(pos)) {
        if (type == NormalFolder || type == VellumoRootFolder)
            return answer("topBarBtnC Clicked (ClickShare)->", 0);
        return answer("topBarBtnC Clicked (NOTHING)->", -1);
    }
    // While the folder is busy, a click on the settings button falls through to "nothing".
    if (areas.right.contains(pos) && !isBusyState(state))
        return answer("topBarBtnR Clicked (ClickSettings)->", 4);
    return answer("rectTopBar Clicked (NOTHING)->", -1);
}

int SyncFolder::editorHorizontalEvent(QPoint pos, const QRect& row)
{
    // Held to the end because the answer lambda reads m_path as well.
    QMutexLocker lock(&m_mutex);
    const int x1 = row.left(), y1 = row.top(), x2 = row.right(), y2 = row.bottom();
    auto answer = [this](const char* what, int code) {
        qDebug().noquote() << QLatin1String(what) << m_path;
        return code;
    };
    if (m_folderState == STATE_REMOVING) {
        qDebug().noquote() << QStringLiteral("Folder is being removed!");
        return -1;
    }
    // An inactive row has no separate buttons: a click anywhere in it activates the folder.
    if (m_inactivated)
        return row.contains(pos) ? 5 : -1;
    // In a 280 by 56 row at the origin this spans x 5 to 29 and y 7 to 48. Its right edge hangs on
    // the row's right side, while the buttons below keep their distance from the left.
    if (QRect(QPoint(x1 + 5, y1 + 7), QPoint(x2 - 250, y2 - 7)).contains(pos))
        return answer("emit btnClickedOpen(ClickOpen)->", 1);
    // The three buttons are 40 pixels wide with gaps of 4: 106 to 145, 150 to 189 and 194 to 233.
    const int top = y1 + 30, bottom = y2 - 4;
    // Sync is refused during a running sync unless that sync is paused; a refused click ends in
    // -1.
    if (QRect(QPoint(x1 + 106, top), QPoint(x1 + 145, bottom)).contains(pos)
        && (!isBusyState(m_folderState) || m_syncMode == MODE_PAUSED))
        return answer("emit btnClicked2(ClickSync)->", 2);
    if (QRect(QPoint(x1 + 150, top), QPoint(x1 + 189, bottom)).contains(pos))
        return answer("emit btnClicked3(ClickInactivate)->", 3);
    if (QRect(QPoint(x1 + 194, top), QPoint(x1 + 233, bottom)).contains(pos))
        return answer("emit btnClicked4(ClickSettings)->", 4);
    return -1;
}

void SyncFolder::setTexture(QPalette& palette, QPalette::ColorRole role, const QPixmap& pixmap)
{
    // setBrush changes one colour group at a time, so each needs its own call. Starting from the
    // group's present colour keeps that colour in the brush under the texture.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Disabled, QPalette::Inactive }) {
        QBrush brush(palette.color(group, role));
        brush.setTexture(pixmap);
        palette.setBrush(group, role, brush);
    }
}

QPixmap SyncFolder::setToGrayScale(QPixmap pixmap) { return pixmap; }
