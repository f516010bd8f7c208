#ifndef VELLUMO_STORE_FAVORITEREJDBMANAGER_H
#define VELLUMO_STORE_FAVORITEREJDBMANAGER_H

#include "core/utility.h"
#include "store/dbmanager.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Declined favourites of the logged-in account (the profile's "userid").
class FavoriteRejDBManager : public DBManager {
public:
    // Records the decline now: the 30 days run from the moment the offer was declined, not from the share's
    // own creation.
    static bool insertRejectedFavorite(Utility::Favorite favorite);
    static bool insertRejectedFavorite(const Utility::Favorite& favorite, const QDateTime& rejected);
    static QList<Utility::Favorite> selectRejectedFavorites();
    static bool deleteRejectedFavorite();
    static bool updateRejectedFavorite();
    // Imports the "favorite" elements of an old rejected-favourites file; the file is left in place.
    static bool migrateXmlToDBRejFavorites(const QString& path);
};

#endif // VELLUMO_STORE_FAVORITEREJDBMANAGER_H
