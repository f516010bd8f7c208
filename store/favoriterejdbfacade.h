#ifndef VELLUMO_STORE_FAVORITEREJDBFACADE_H
#define VELLUMO_STORE_FAVORITEREJDBFACADE_H

#include "store/dbfacade.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

// Share invitations an account declined (favorite_rejected_table). A row counts for 30 days from its created
// time; the window is the calendar date 30 days before today (UTC), compared with the stored text.
class FavoriteRejDBFacade : public DBFacade {
public:
    static const QString tableName;

    // The owner's rows inside the window, each as column name -> text.
    static QList<QMap<QString, QString>> selectRejectedFavorite(const QString& owner);
    // Inserts, or replaces the row of the same owner and favourite id.
    static bool insertRejectedFavorite(const QString& owner, const QString& favoriteId, const QString& name,
        const QString& folderId, const QDateTime& created);
    // Purges the rows of every owner that lie before the window.
    static bool deleteRejectedFavorite();
    static bool updateRejectedFavorite();
};

#endif // VELLUMO_STORE_FAVORITEREJDBFACADE_H
