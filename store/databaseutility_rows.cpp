// Result rows to objects: the user settings row and the sync folder rows.
#include "store/databaseutility.h"

#include "store/snapshot.h"
#include "store/user.h"
#include "sync/syncfolder.h"

#include <QDebug>
#include <QSqlField>
#include <QVariant>

namespace {
// Hours are 24-hour because the format has no AM/PM part, as in "2024-03-05 17:04:09". Text in
// another layout parses to an invalid QDateTime.
const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

// Walks the columns that are present, so a partial record leaves the other settings of the user
// untouched, apart from the schedule, which is set every time.
void DatabaseUtility::rowToUser(User* user, QSqlRecord record)
{
    // The three values are collected first because setScheduler takes them together and columns
    // may come in any order. -1 stands only for an absent column; one that is present but NULL
    // reads as 0.
    int kind = -1;
    int hour = -1;
    int day = -1;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        const QVariant value = record.value(i);
        if (name == QLatin1String("devicename")) {
            user->setDeviceName(value.toString());
        } else if (name == QLatin1String("schedule_daily")) {
            kind = value.toInt();
        } else if (name == QLatin1String("schedule_time_index")) {
            hour = value.toInt();
        } else if (name == QLatin1String("schedule_day_index")) {
            day = value.toInt();
        } else if (name == QLatin1String("use_scheduler")) {
            // Only the exact text "true" switches it on; a numeric 1 reads as "1" and counts as
            // off.
            user->setUseScheduler(value.toString() == QLatin1String("true"));
        } else if (name == QLatin1String("created")) {
            user->setCreationTime(QDateTime::fromString(value.toString(), dateFormat));
        } else if (name == QLatin1String("speed_limit_type")) {
            user->setSpeedlimitType(value.toString());
        } else if (name == QLatin1String("custom_speed")) {
            bool ok = false;
            const int speed = value.isNull() ? 0 : value.toString().toInt(&ok);
            // Speeds from 1 to 99999 are kept, anything else becomes 250. So 99999 stays, while 0,
            // 100000, NULL (where ok remains false) and non-numeric text all give 250.
            user->setCustomSpeed(ok && speed >= 1 && speed <= 99999 ? speed : 250);
        }
    }
    user->setScheduler(kind, hour, day);
    qDebug().noquote() << QStringLiteral("rowToUser: Done setting user stuff");
}

// Gathers the columns into locals first, since the constructor needs both paths and the setters
// below have an order of their own. Columns that are absent keep the defaults set here.
SyncFolder* DatabaseUtility::rowSFToSyncFolder(QSqlRecord record)
{
    int id = -1;
    QString name;
    QString localPath;
    QString cloudPath;
    QString cloudFolderId;
    int method = 0;
    int mode = 0;
    int type = 0;
    bool inactivated = false;
    bool encrypted = false;
    bool compressed = false;
    QDateTime created;
    QDateTime lastRun;
    for (int i = 0; i < record.count(); ++i) {
        const QString field = record.fieldName(i);
        const QVariant value = record.value(i);
        if (field == QLatin1String("id"))
            id = value.isNull() ? -1 : value.toInt();
        else if (field == QLatin1String("name"))
            name = value.toString();
        else if (field == QLatin1String("local_path"))
            localPath = value.toString();
        else if (field == QLatin1String("cloud_path"))
            cloudPath = value.toString();
        else if (field == QLatin1String("folder_method"))
            method = value.toInt();
        else if (field == QLatin1String("folder_mode"))
            mode = value.toInt();
        else if (field == QLatin1String("folder_type"))
            type = value.toInt();
        else if (field == QLatin1String("folder_id"))
            cloudFolderId = value.toString() == QLatin1String("-1") ? QString() : value.toString();
        else if (field == QLatin1String("created"))
            created = QDateTime::fromString(value.toString(), dateFormat);
        else if (field == QLatin1String("last_run"))
            lastRun = QDateTime::fromString(value.toString(), dateFormat);
        else if (field == QLatin1String("inactivated"))
            inactivated = value.toString() == QLatin1String("true");
        else if (field == QLatin1String("encrypted"))
            encrypted = value.toString() == QLatin1String("true");
        else if (field == QLatin1String("compressed"))
            compressed = value.toString() == QLatin1String("true");
    }

    SyncFolder* folder = new SyncFolder(localPath, cloudPath, nullptr);
    folder->setDBId(id);
    folder->setName(name);
    folder->setFolderMethod(SyncFolder::FolderMethod(method));
    // Applied while the folder still has the constructor's type, before setFolderType.
    folder->setFolderMode(SyncFolder::FolderMode(mode));
    // The cloud folder id and creation time are kept by the snapshot, not the folder, so they are
    // dropped when there is none. A stored "-1" has already become an empty id.
    if (Snapshot* snapshot = folder->getSnapshot()) {
        snapshot->setFolderId(cloudFolderId);
        snapshot->setCreated(created);
    }
    folder->setFolderType(SyncFolder::FolderType(type));
    folder->setInactivated(inactivated);
    folder->setEncrypt(encrypted);
    folder->setCompress(compressed);
    folder->setFolderNotSyncedToXml(true);
    // A NULL or unreadable last_run parses as invalid, and then the folder's last sync time is
    // left as constructed.
    if (lastRun.isValid()) {
        qDebug().noquote() << name + QStringLiteral(" Set last sync time: ") + lastRun.toString(dateFormat);
        folder->setLastSyncTime(lastRun);
    }
    return folder;
}

// A strict ordering, as sorting requires: two equal folders give false both ways. The order of the
// tests matters, because each one relies on the cases already settled above it.
bool DatabaseUtility::LessThanSort(const SyncFolder* a, const SyncFolder* b)
{
    // The Vellumo folder is exempt, so it still sorts first when inactivated.
    if (a->isInactivated() && !b->isInactivated() && !a->isVellumoFolder())
        return false;
    // Nothing goes before the Vellumo folder. Testing b ahead of a also makes comparing that
    // folder with itself false.
    if (b->isVellumoFolder())
        return false;
    if (!a->isInactivated() && b->isInactivated())
        return true;
    if (a->isVellumoFolder())
        return true;
    // Reached only when neither is the Vellumo folder and both are active or both inactivated.
    // "alpha" then precedes "Beta", which a case-sensitive comparison would reverse.
    return a->getName().toLower() < b->getName().toLower();
}
