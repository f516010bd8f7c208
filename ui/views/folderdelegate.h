#ifndef VELLUMO_UI_VIEWS_FOLDERDELEGATE_H
#define VELLUMO_UI_VIEWS_FOLDERDELEGATE_H

#include <QStyledItemDelegate>

class FolderModel;
class SyncFolder;
class User;

// Paints a folder grid's cells as tiles and turns a click on a tile into a folder action. A cell's text
// "row,column" leads back to the folder; the folder paints itself and answers which of its areas was hit.
class FolderDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit FolderDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Every mouse release is taken (true), on a tile or not; anything else is left to the view.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    virtual SyncFolder* getFolder(int position) const = 0;
    virtual SyncFolder* getFolder(int row, int column) const = 0;

    // The cursor shape the tiles last applied, one for every grid.
    static Qt::CursorShape cursorShape;

signals:
    void updateFolder(SyncFolder* folder);
    void folderInactivate(SyncFolder* folder);
    void folderActivate(SyncFolder* folder);
    void folderSyncFavorite(SyncFolder* folder);
    void folderSettings(SyncFolder* folder);
    void folderShare(SyncFolder* folder);
    void folderSync(SyncFolder* folder);

protected:
    // The folder of a released cell and the tile's click code, or null and -1.
    SyncFolder* hitFolder(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index, int* code) const;
    // The folder that the tile's sync, inactivate, settings and activate buttons act on: the tile's own here.
    virtual SyncFolder* actionFolder(SyncFolder* tileFolder) const { return tileFolder; }
};

// The grid of the user's own sync folders.
class FolderDelegateSync : public FolderDelegate {
    Q_OBJECT

public:
    FolderDelegateSync(User* user, QObject* parent = nullptr);

    SyncFolder* getFolder(int position) const override;
    SyncFolder* getFolder(int row, int column) const override;

private:
    User* m_user = nullptr;
};

// The grid of the followed shares. The share's own actions (share, sync it) carry the tile's folder; the others
// carry the user's sync folder of that share, null when it is not synchronised.
class FolderDelegateFollow : public FolderDelegate {
    Q_OBJECT

public:
    FolderDelegateFollow(User* user, FolderModel* model, QObject* parent = nullptr);

    SyncFolder* getFolder(int position) const override;
    SyncFolder* getFolder(int row, int column) const override;

protected:
    SyncFolder* actionFolder(SyncFolder* tileFolder) const override;

private:
    User* m_user = nullptr;
    FolderModel* m_model = nullptr;
};

#endif // VELLUMO_UI_VIEWS_FOLDERDELEGATE_H
