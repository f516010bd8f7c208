/*
 * Moves an account's settings between a User and its row in the user table, found by user_id.
 * Insert and update convert the fields with the same small helpers, so a row looks the same
 * whichever wrote it, and reading is left to DatabaseUtility::rowToUser. Password, last run,
 * unfinished sync and window size are not written by either.
 */
#include "store/userdbfacade.h"

#include "store/databaseutility.h"
#include "store/user.h"

#include <QSqlRecord>

const QString UserDBFacade::tableName = QStringLiteral("user_table");

namespace {

const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A null QString would be bound as NULL; the row holds empty texts instead.
QString text(const QString& value) { return value.isNull() ? QStringLiteral("") : value; }

// Any mode other than 0 is stored as 1, so a mode of 5 does not survive in the row.
int scheduleKind(const User* user) { return user->schedulerIsDaily() ? 0 : 1; }
// The hour as "h" formats it; an invalid time gives an empty text, stored as such.
QString scheduleHour(const User* user) { return text(user->getSchedulerTime().toString(QStringLiteral("h"))); }

}

bool UserDBFacade::getUserFromtable(User* user, const QString& userId)
{
    QSqlQuery query = selectFromTable(tableName, QStringLiteral("*"), QStringLiteral("user_id = ?"), { userId });
    // Without a matching row the user is left as it was.
    if (!query.next())
        return false;
    DatabaseUtility::rowToUser(user, query.record());
    return true;
}

bool UserDBFacade::insertInUserTable(User* user, const QString& userId)
{
    if (!user)
        return false;
    // The values carry no column names, so their order must stay that of the table's columns.
    return insertIntoTable(tableName,
        { userId, text(user->getUsername()), text(user->getDeviceName()), scheduleKind(user), scheduleHour(user),
            user->getSchedulerDay(), user->useScheduler() ? QStringLiteral("true") : QStringLiteral("false"),
            text(user->getCreationTime().toString(dateFormat)), text(user->getSpeedlimitType()),
            user->getCustomSpeed() });
}

bool UserDBFacade::updateUserInTable(User* user, const QString& userId)
{
    if (!user)
        return false;
    // Columns are named here, so order does not matter. The user_id serves only to pick the row
    // and is not changed.
    return updateTable(tableName,
        { { QStringLiteral("schedule_daily"), scheduleKind(user) },
            { QStringLiteral("schedule_time_index"), scheduleHour(user) },
            { QStringLiteral("schedule_day_index"), user->getSchedulerDay() },
            { QStringLiteral("username"), text(user->getUsername()) },
            { QStringLiteral("devicename"), text(user->getDeviceName()) },
            { QStringLiteral("created"), text(user->getCreationTime().toString(dateFormat)) },
            { QStringLiteral("speed_limit_type"), text(user->getSpeedlimitType()) },
            { QStringLiteral("custom_speed"), user->getCustomSpeed() },
            { QStringLiteral("use_scheduler"),
                user->useScheduler() ? QStringLiteral("true") : QStringLiteral("false") } },
        QStringLiteral("user_id = ?"), { userId });
}

bool UserDBFacade::deleteUserFromTable(const QString& userId)
{
    // An empty id is refused before any statement is run.
    if (userId.isEmpty())
        return false;
    return deleteFromTable(tableName, QStringLiteral("user_id = ?"), { userId });
}
