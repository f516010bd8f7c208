#ifndef VELLUMO_STORE_STOREDROWREADER_H
#define VELLUMO_STORE_STOREDROWREADER_H

#include <QByteArray>
#include <QString>
#include <QStringList>

struct sqlite3_stmt;

// Reads the rows of one statement on this thread's connection through SQLite itself rather than QSqlQuery: a
// rescan reads every stored row of a sync folder, and the driver's QVariant and UTF-16 copy of each value cost it
// more than the read. Values come out as QVariant::toString() gives them from the Qt driver, so either read makes
// the same entries. Bound values are texts, as the facades bind them.
class StoredRowReader {
public:
    StoredRowReader(const QString& sql, const QStringList& values);
    ~StoredRowReader();
    StoredRowReader(const StoredRowReader&) = delete;
    StoredRowReader& operator=(const StoredRowReader&) = delete;

    // False when the statement could not be run (or no SQLite connection is at hand); failures are logged.
    bool isReady() const;
    // The next row; false at the end and on an error (then failed() tells).
    bool next();
    bool failed() const;

    QString text(int column) const;
    // What the column's text gives to toLongLong(&ok), without making the text of an integer.
    qint64 integer(int column, bool* ok) const;
    // Whether the column holds the value it held at the previous call (one column per reader): a value repeated
    // row after row, a folder id shared by its files, is then shared rather than made again.
    bool repeats(int column);
    // Whether two columns of the row hold the same value (of the same storage class).
    bool sameValues(int first, int second) const;

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_failed = false;
    bool m_remembered = false;
    int m_lastType = 0;
    qint64 m_lastInteger = 0;
    QByteArray m_lastBytes;
};

#endif // VELLUMO_STORE_STOREDROWREADER_H
