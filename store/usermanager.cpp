/*
 * Fills a User from the first source that has settings, and writes its settings row back.
 * loadUserSettings is the login path: it tries the database row, then the old XML file, then
 * stores the defaults as a new row, and returns which source answered. The profile must already
 * hold the account's id, since the database calls here are keyed by it.
 */
#include "store/usermanager.h"

#include "core/cloudprofile.h"
#include "store/favoriterejdbmanager.h"
#include "store/syncfolderdbfacade.h"
#include "store/user.h"
#include "store/userdbfacade.h"
#include "sync/syncfolder.h"

#include <QDebug>

namespace {
QString currentUserId() { return CloudProfile::getInstance()->getProperty(CloudProfile::userid); }
}

UserManager::LoginSource UserManager::loadUserSettings(
    User* user, bool* deviceNameMissing, const std::function<void(bool)>& migrating)
{
    LoginSource source;
    // The row is tried first, so an account that has one does not reach the XML import. user must
    // not be null here.
    if (loadUser(user)) {
        loadUserSyncFolders(user);
        qDebug().noquote() << QStringLiteral("onLoadUserSettings - loaded SF from userDB: ")
                + QString::number(user->getFolderCount());
        source = LoginSource::Database;
    } else if (user->canLoadUserFromXml()) {
        if (migrating)
            migrating(true);
        user->loadUserFromXml();
        FavoriteRejDBManager::migrateXmlToDBRejFavorites(user->companionPath(QStringLiteral("fvxs.xml")));
        user->backupXmlFile();
        if (migrating)
            migrating(false);
        source = LoginSource::LegacyFile;
    } else {
        addUser(user);
        qDebug().noquote() << QStringLiteral("onLoadUserSettings - First login: ") + user->getUsername();
        source = LoginSource::FirstLogin;
    }
    if (deviceNameMissing)
        *deviceNameMissing = user->getDeviceName().isEmpty();
    return source;
}

bool UserManager::loadUser(User* user)
{
    if (!user)
        return false;
    return UserDBFacade::getUserFromtable(user, currentUserId());
}

void UserManager::loadUserSyncFolders(User* user)
{
    const QList<SyncFolder*> folders = SyncFolderDBFacade::getAllSFInSFTable(currentUserId());
    qDebug().noquote() << QStringLiteral("loadUserSyncFolders: ") + QString::number(folders.size());
    for (SyncFolder* folder : folders) {
        // The count shows what addFolder did: from 3 to 4 the user holds the folder, from 3 to 3
        // it is still ours to delete.
        const int before = user->getFolderCount();
        user->addFolder(folder);
        if (user->getFolderCount() == before)
            delete folder; // refused as a duplicate: nobody else holds it
    }
}

bool UserManager::addUser(User* user)
{
    if (!user)
        return false;
    const QString id = currentUserId();
    // The update runs only when the insert fails, and both use the one id read above, so they aim
    // at the same row.
    return UserDBFacade::insertInUserTable(user, id) || UserDBFacade::updateUserInTable(user, id);
}

bool UserManager::updateUser(User* user)
{
    if (!user)
        return false;
    const QString id = currentUserId();
    // An existing row is the usual case here, so the update goes first.
    return UserDBFacade::updateUserInTable(user, id) || UserDBFacade::insertInUserTable(user, id);
}

bool UserManager::removeCurrentUser() { return UserDBFacade::deleteUserFromTable(currentUserId()); }
