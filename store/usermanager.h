#ifndef VELLUMO_STORE_USERMANAGER_H
#define VELLUMO_STORE_USERMANAGER_H

#include <functional>

class User;

// Loads and saves the logged-in account's settings row and sync folders, keyed by the profile's "userid" (read
// on every call, never the User's own account id).
class UserManager {
public:
    UserManager() = delete;

    enum class LoginSource { Database, LegacyFile, FirstLogin };

    // What the sync thread does right after a login: the account's row and folders when it has a row; otherwise
    // a one-time import of the old XML settings file (migrating is told true before and false after it);
    // otherwise a first login, which stores the fresh user's defaults. deviceNameMissing tells whether the
    // device name is still empty afterwards.
    static LoginSource loadUserSettings(
        User* user, bool* deviceNameMissing = nullptr, const std::function<void(bool)>& migrating = nullptr);

    static bool loadUser(User* user);
    static void loadUserSyncFolders(User* user);
    // Inserts the row, or updates it when the insert fails; true when the row was stored.
    static bool addUser(User* user);
    // Updates the row, or inserts it when no row changed; true when the row was stored.
    static bool updateUser(User* user);
    static bool removeCurrentUser();
};

#endif // VELLUMO_STORE_USERMANAGER_H
