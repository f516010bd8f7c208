#ifndef VELLUMO_STORE_SQMANAGER_H
#define VELLUMO_STORE_SQMANAGER_H

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <memory>

// Owner of cache.db. Qt allows a connection only on the thread that made it, so every thread gets its own
// named connection to the same file: registered and opened on the thread's first statement, then reused.
// Each connection runs with foreign keys on, a WAL journal (readers never wait for a writer) and a busy
// timeout (a writer waits for another thread's transaction instead of failing).
class sqManager {
public:
    static sqManager* getInstance();

    // Opens this thread's connection when it is not open yet (or when the file went away), creating the data
    // folder and every missing table and index. Cheap when the connection is already open.
    bool openDB();
    void closeDB();
    bool deleteDB();
    QSqlError lastError();

    QString getFilePath() const;
    // This thread's connection; valid (maybe not open) after openDB.
    QSqlDatabase database();
    QString connectionName();

    // A prepared statement of this thread's connection, kept for reuse; empty query when it does not prepare.
    // Only for statements that are run and finished before the next call with the same text.
    std::shared_ptr<QSqlQuery> cachedQuery(const QString& sql, bool* prepared);

    // Transactions of this thread's connection; nested calls join the outermost one.
    bool beginTransaction();
    bool commitTransaction();
    bool rollbackTransaction();
    bool inTransaction();

    static constexpr int busyTimeoutMs = 10000;

private:
    sqManager();
    static sqManager* instance;

    const QString m_filePath;
};

#endif // VELLUMO_STORE_SQMANAGER_H
