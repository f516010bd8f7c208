#ifndef VELLUMO_STORE_DBMANAGER_H
#define VELLUMO_STORE_DBMANAGER_H

class DBManager {
public:
    // Purges snapshot folder rows marked deleted.
    static bool clearAllDeleted();
};

#endif // VELLUMO_STORE_DBMANAGER_H
