/*
 * Copies what a row shows from a CloudFavoriteFolder into item roles, and paints rows from those
 * roles alone. The folder is read once, in the constructor, so later changes to it do not reach
 * the row. The item keeps the folder pointer for its callers but does not delete it.
 */
#include "ui/views/favoritelistviewitem.h"

#include "core/cloudfavoritefolder.h"
#include "core/utility.h"
#include "ui/views/syncfoldertile.h"
#include "ui/views/utility_style.h"

#include <QIcon>
#include <QPainter>

namespace {

const QString iconFolder = QStringLiteral(":/vellumo/resources/Icons for Vellumo/");

} // namespace

FavoriteListViewItem::FavoriteListViewItem(CloudFavoriteFolder* folder, bool synced)
    : m_folder(folder)
    , m_synced(synced)
{
    SyncFolderTile::initResources();
    // A null folder is allowed: the name and owner stay empty, and access 0 gives the
    // download-only text and the plain folder icon.
    const int access = folder ? static_cast<int>(folder->getInboundAccess()) : 0;
    setData(folder ? folder->getName() : QString(), NameRole);
    setData(QIcon(Utility::getPixmap(iconPath(access))), IconRole);
    setData(folder ? folder->getSharingUsername() : QString(), OwnerRole);
    setData(typeText(access), TypeRole);
    // The flag is held twice, here for the delegate and in m_synced for isSynced(); setting the
    // role later does not change the member.
    setData(synced, SyncedRole);
}

CloudFavoriteFolder* FavoriteListViewItem::getCloudFavoriteFolder() const { return m_folder; }

bool FavoriteListViewItem::isSynced() const { return m_synced; }

QString FavoriteListViewItem::typeText(int access)
{
    if (access == 1)
        return QStringLiteral("ZozEdeda+ (Upload possible)");
    if (access == 2)
        return QStringLiteral("Collaboration (Full sync possible)");
    // Any value besides 1 and 2 ends here, so an unexpected one is shown as the kind with the
    // fewest rights.
    return QStringLiteral("ZozEdeda (only download)");
}

QString FavoriteListViewItem::iconPath(int access)
{
    if (access == 1)
        return iconFolder + QStringLiteral("folder_fav_wsplus_35.png");
    if (access == 2)
        return iconFolder + QStringLiteral("folder_fav_coll_35.png");
    return iconFolder + QStringLiteral("folder_fav35.png");
}

ListViewFavoriteDelegate::ListViewFavoriteDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QSize ListViewFavoriteDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    return QSize(340, 55);
}

void ListViewFavoriteDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class draws the background and selection first. The item's constructor sets no
    // display text, so nothing is written beneath the texts below.
    QStyledItemDelegate::paint(painter, option, index);
    // The view uses the same painter for other rows, so font, pen and brush must be put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect& r = option.rect;
    const int x = r.x(), y = r.y(), right = r.right(), bottom = r.bottom();

    const QIcon icon = index.data(FavoriteListViewItem::IconRole).value<QIcon>();
    if (!icon.isNull())
        painter->drawPixmap(QPoint(x + 7, y + 5), icon.pixmap(35, 35));

    painter->setFont(StyleFont::tahoma(12, true));
    painter->setPen(QColor(QStringLiteral("black")));
    // Leaves room for the badge: in a row 340 wide at x 0, right is 339 and the width 170, so the
    // name ends at 224 and the badge starts at 227.
    const int nameWidth = right - x - 169;
    // qMax keeps the rectangle's width from going negative in a row narrower than the fixed parts.
    painter->drawText(QRect(x + 55, y + 3, qMax(0, nameWidth), 18), Qt::AlignLeft | Qt::AlignTop,
        Utility::shortenText(index.data(FavoriteListViewItem::NameRole).toString(), nameWidth, painter));

    painter->setFont(StyleFont::tahoma(11));
    painter->setPen(QColor(QStringLiteral("#666")));
    const int textWidth = right - x - 59;
    painter->drawText(QRect(x + 55, y + 20, qMax(0, textWidth), 16), Qt::AlignLeft | Qt::AlignTop,
        Utility::shortenText(index.data(FavoriteListViewItem::TypeRole).toString(), textWidth, painter));
    painter->drawText(QRect(x + 55, y + 36, qMax(0, textWidth), 16), Qt::AlignLeft | Qt::AlignTop,
        Utility::shortenText(
            QStringLiteral("Owner: ") + index.data(FavoriteListViewItem::OwnerRole).toString(), textWidth, painter));

    if (index.data(FavoriteListViewItem::SyncedRole).toBool()) {
        // Centred by integer division: a row 55 high puts the badge 15 below the top.
        const QRect badge(right - 112, y + (r.height() - 24) / 2, 104, 24);
        QRadialGradient fill(badge.center(), badge.width() / 2);
        fill.setColorAt(0, QColor(QStringLiteral("#5FBF7A")));
        fill.setColorAt(1, QColor(QStringLiteral("#2E8B4E")));
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(badge, 8, 8);
        painter->setFont(StyleFont::tahoma(12, true));
        painter->setPen(QColor(QStringLiteral("White")));
        painter->drawText(badge, Qt::AlignCenter, ListViewFavoriteDelegate::tr("Already Synced"));
    } else {
        painter->setPen(QPen(QColor(QStringLiteral("#D8D8D8")), 1));
        painter->drawLine(x + 2, y + 2, right - 16, y + 2);
        if (option.state & QStyle::State_MouseOver)
            painter->drawLine(x + 2, bottom, right - 16, bottom);
    }
    painter->restore();
}
