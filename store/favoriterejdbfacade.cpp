/*
 * Reads, writes and purges the rows of one table through the inherited SQL helpers. Selecting and
 * purging share the same cut-off expression, evaluated by the database at query time, so both
 * follow one clock.
 */
#include "store/favoriterejdbfacade.h"

#include <QSqlRecord>

const QString FavoriteRejDBFacade::tableName = QStringLiteral("favorite_rejected_table");

namespace {
// Spliced in as SQL, because a bound value would be compared as plain text. It yields a bare
// yyyy-MM-dd; a stored text of that same day with a time behind it sorts after it, so such a row
// is still selected and not yet purged.
const QString windowStart = QStringLiteral("date('now', '-30 days')");
}

QList<QMap<QString, QString>> FavoriteRejDBFacade::selectRejectedFavorite(const QString& owner)
{
    QSqlQuery query = selectFromTable(tableName, QStringLiteral("owner, favorite_id, name, folderId, created"),
        QStringLiteral("owner = ? AND created > ") + windowStart, { owner });
    QList<QMap<QString, QString>> rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QMap<QString, QString> row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i).toString());
        rows << row;
    }
    return rows;
}

bool FavoriteRejDBFacade::insertRejectedFavorite(const QString& owner, const QString& favoriteId, const QString& name,
    const QString& folderId, const QDateTime& created)
{
    // An invalid time is stored as empty text, which sorts before the cut-off: the row is never
    // selected and goes with the next purge.
    const QString createdText
        = created.isValid() ? created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QStringLiteral("");
    // Empty texts, never NULL: every column but folderId refuses NULL.
    auto text = [](const QString& value) { return value.isNull() ? QStringLiteral("") : value; };
    return insertOrReplaceIntoTable(
        tableName, { text(owner), text(favoriteId), text(name), text(folderId), createdText });
}

bool FavoriteRejDBFacade::deleteRejectedFavorite()
{
    return deleteFromTable(tableName, QStringLiteral("created < ") + windowStart);
}

bool FavoriteRejDBFacade::updateRejectedFavorite() { return false; }
