#ifndef DBMANAGER_H
#define DBMANAGER_H

class DBManager {
public:
    // Purges snapshot folder rows marked deleted.
    static bool clearAllDeleted();
};

#endif // DBMANAGER_H
