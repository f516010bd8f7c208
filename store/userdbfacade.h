#ifndef VELLUMO_STORE_USERDBFACADE_H
#define VELLUMO_STORE_USERDBFACADE_H

#include "store/dbfacade.h"

#include <QString>

class User;

// The settings row of an account (user_table), keyed by its user id.
class UserDBFacade : public DBFacade {
public:
    static const QString tableName;

    // Fills the user from the row; false, with the user unchanged, when there is none.
    static bool getUserFromtable(User* user, const QString& userId);
    static bool insertInUserTable(User* user, const QString& userId);
    // False when no row changed (the caller then inserts).
    static bool updateUserInTable(User* user, const QString& userId);
    static bool deleteUserFromTable(const QString& userId);
};

#endif // VELLUMO_STORE_USERDBFACADE_H
