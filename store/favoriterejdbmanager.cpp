/*
 * Puts the current account in front of the facade: each insert and select looks up the profile's
 * user id at the moment of the call, and Favorite objects are converted to and from rows of text.
 * Declines recorded live and those imported from the old XML file both end in the insert that
 * takes an explicit time. The purge passes straight through and is not tied to the account.
 */
#include "store/favoriterejdbmanager.h"

#include "core/cloudprofile.h"
#include "store/favoriterejdbfacade.h"
#include "store/legacyxmlfile.h"

#include <QDomElement>
#include <QDomNodeList>

namespace {
// Must match the format the facade writes: select parses created with it, and a text in another
// form gives an invalid QDateTime.
const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
QString currentOwner() { return CloudProfile::getInstance()->getProperty(CloudProfile::userid); }
}

bool FavoriteRejDBManager::insertRejectedFavorite(Utility::Favorite favorite)
{
    return insertRejectedFavorite(favorite, QDateTime::currentDateTime());
}

bool FavoriteRejDBManager::insertRejectedFavorite(const Utility::Favorite& favorite, const QDateTime& rejected)
{
    return FavoriteRejDBFacade::insertRejectedFavorite(
        currentOwner(), favorite.id, favorite.name, favorite.folderId, rejected);
}

QList<Utility::Favorite> FavoriteRejDBManager::selectRejectedFavorites()
{
    QList<Utility::Favorite> favorites;
    const QList<QMap<QString, QString>> rows = FavoriteRejDBFacade::selectRejectedFavorite(currentOwner());
    for (const QMap<QString, QString>& row : rows) {
        Utility::Favorite favorite;
        // The keys are the selected column names. owner is selected too but matches no branch and
        // is dropped.
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            if (it.key() == QLatin1String("name"))
                favorite.name = it.value();
            else if (it.key() == QLatin1String("favorite_id"))
                favorite.id = it.value();
            else if (it.key() == QLatin1String("folderId"))
                favorite.folderId = it.value();
            else if (it.key() == QLatin1String("created"))
                favorite.created = QDateTime::fromString(it.value(), dateFormat);
        }
        favorites << favorite;
    }
    return favorites;
}

bool FavoriteRejDBManager::deleteRejectedFavorite() { return FavoriteRejDBFacade::deleteRejectedFavorite(); }

bool FavoriteRejDBManager::updateRejectedFavorite() { return FavoriteRejDBFacade::updateRejectedFavorite(); }

bool FavoriteRejDBManager::migrateXmlToDBRejFavorites(const QString& path)
{
    QDomDocument document;
    // No file to open means nothing to import, which counts as success.
    if (!LegacyXmlFile::read(path, &document))
        return true;
    // Taken once, so the entries without a readable time share one moment and leave the window
    // together.
    const QDateTime imported = QDateTime::currentDateTime();
    const QDomNodeList elements = document.documentElement().elementsByTagName(QStringLiteral("favorite"));
    for (int i = 0; i < elements.count(); ++i) {
        const QDomElement element = elements.at(i).toElement();
        Utility::Favorite favorite;
        favorite.id = element.attribute(QStringLiteral("id"));
        favorite.name = element.attribute(QStringLiteral("name"));
        favorite.folderId = element.attribute(QStringLiteral("folderId"));
        favorite.created = QDateTime::fromString(element.attribute(QStringLiteral("created")), dateFormat);
        // The old file kept when the offer was declined; without a readable time the decline counts from now,
        // so it is not offered again at once.
        insertRejectedFavorite(favorite, favorite.created.isValid() ? favorite.created : imported);
    }
    return true;
}
