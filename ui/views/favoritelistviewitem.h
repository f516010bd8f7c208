#ifndef VELLUMO_UI_VIEWS_FAVORITELISTVIEWITEM_H
#define VELLUMO_UI_VIEWS_FAVORITELISTVIEWITEM_H

#include <QStandardItem>
#include <QStyledItemDelegate>

class CloudFavoriteFolder;

// One followed share as a list row: its name, icon, owner, kind and whether it is synchronised already. No window
// lists shares this way today; the roles keep the texts in one place should one do so.
class FavoriteListViewItem : public QStandardItem {
public:
    enum Role { NameRole = 356, IconRole = 357, OwnerRole = 358, TypeRole = 359, SyncedRole = 360 };

    FavoriteListViewItem(CloudFavoriteFolder* folder, bool synced);

    CloudFavoriteFolder* getCloudFavoriteFolder() const;
    bool isSynced() const;

    // The kind text and the icon path for a share's inbound access (0 read, 1 create, 2 update).
    static QString typeText(int access);
    static QString iconPath(int access);

private:
    CloudFavoriteFolder* m_folder = nullptr;
    bool m_synced = false;
};

// Paints FavoriteListViewItem rows, 340 x 55 each.
class ListViewFavoriteDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ListViewFavoriteDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

#endif // VELLUMO_UI_VIEWS_FAVORITELISTVIEWITEM_H
