#ifndef VELLUMO_STORE_SYNCFOLDERDBFACADE_H
#define VELLUMO_STORE_SYNCFOLDERDBFACADE_H

#include "store/dbfacade.h"

#include <QDateTime>
#include <QList>
#include <QString>

class SyncFolder;

// The sync folders of the logged-in account (syncfolder_table) and the followed-share data of those that
// synchronise a followed share (favorite_table, one row per folder of type 2). Every statement is limited to the
// rows of the logged-in account (the profile's "userid"; for favorite_table through the folder row it belongs
// to), so two accounts on one computer never see or change each other's folders. An update that changes no row
// answers false, and the caller then inserts the folder. Folders handed out are new, without parent, and the
// caller's.
class SyncFolderDBFacade : public DBFacade {
public:
    static const QString tableName;
    static const QString favoriteTableName;

    static QList<SyncFolder*> getAllSFInSFTable(const QString& owner);
    static bool loadSFFromFavTable(SyncFolder* folder);
    static SyncFolder* getFolderFromFavoritePath(const QString& cloudPath);
    static bool favoriteFolderHasLocalPath(const QString& favoriteId);

    // Refuses a favourite without favourite id; on success the folder gets the new row's id and, for a
    // favourite, its favorite_table row.
    static bool insertInSFTable(SyncFolder* folder, const QString& owner);
    static bool insertInFavoriteTable(SyncFolder* folder);
    // Rewrites every column (the local path only when localPath is given and differs); false when the folder row,
    // or for a favourite its favorite_table row, is missing.
    static bool updateSyncFolder(SyncFolder* folder, const QString& localPath);
    // The favourite row goes with the folder row (cascading key).
    static bool deleteSFInDb(int id);

    static bool updateNameInSFTable(int id, const QString& name);
    static bool updateFolderIdInSFTable(int id, const QString& cloudFolderId);
    static bool updateLocalPathInSFTable(int id, const QString& path);
    static bool updateCloudPathInSFTable(int id, const QString& path);
    static bool updateCreatedIdInSFTable(int id, QDateTime created);
    // There is no column for compress; only encrypt is stored.
    static bool updateSpecialFlagsInSFTable(int id, bool encrypt, bool compress);
    static bool updateInactivatedInSFTable(int id, bool inactivated);
    static bool updateFolderModeInSFTable(int id, int mode);
    static bool updateFolderMethodInSFTable(int id, int method);
    static bool updateFolderTypeIdInSFTable(int id, int type);
    static bool updateFavoriteIdInSFTable(int id, const QString& favoriteId);
    static bool updateFavoriteTypeInFavTable(const QString& favoriteId, int type, int id);
    static bool updateFavoriteShareUsernameInFavTable(const QString& favoriteId, const QString& userName, int id);
    static bool updateFavoriteWebshareIdInFavTable(const QString& favoriteId, const QString& webShareId, int id);
};

#endif // VELLUMO_STORE_SYNCFOLDERDBFACADE_H
