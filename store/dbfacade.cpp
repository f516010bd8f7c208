/*
 * Builds SQL text for the table facades and runs it on the calling thread's connection, which is
 * opened before each statement. Writes go through runWrite, which takes a cached prepared
 * statement, binds the values by position and copies the result out before the statement is
 * released. Reads go through runSelect, which hands a fresh query to the caller to step through.
 * Both record success in a per-thread flag, and calls refused for a missing condition set it to
 * false too. Writes also advance a process-wide counter.
 */
#include "store/dbfacade.h"

#include "store/sqmanager.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>
#include <QVector>

#include <atomic>

namespace {

// One flag per thread, so a failure on one thread can't change what another reads. It must be read
// before the next statement on the same thread overwrites it.
thread_local bool lastSucceeded = true;
// Shared by all threads. Relaxed order is enough because the number guards no other data.
std::atomic<quint64> writes { 0 };

void logLine(const QString& line) { qDebug().noquote() << line; }

// A count of 3 gives "?, ?, ?", and 0 gives an empty text. Three characters per value is slightly
// more than needed, so the text doesn't grow while it is filled.
QString placeholders(int count)
{
    QString text;
    text.reserve(count * 3);
    for (int i = 0; i < count; ++i)
        text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

// Plain copies of what a write reported, valid after the cached query has been finished. insertId
// stays -1 when the driver reports no id.
struct Outcome {
    bool ok = false;
    int rowsAffected = 0;
    qint64 insertId = -1;
    QString error;
};

// Runs a statement that returns no rows through the thread's statement cache, with count values from values.
Outcome runWrite(const QString& sql, const QVariant* values, int count)
{
    Outcome outcome;
    sqManager* manager = sqManager::getInstance();
    manager->openDB();
    bool prepared = false;
    std::shared_ptr<QSqlQuery> query = manager->cachedQuery(sql, &prepared);
    // A statement that can't be prepared is never executed and isn't counted as a write.
    if (!prepared) {
        outcome.error = query->lastError().text();
        lastSucceeded = false;
        return outcome;
    }
    for (int i = 0; i < count; ++i)
        query->bindValue(i, values[i]);
    // Counted before execution, so a write that fails while running also advances the counter.
    // Readers that compare counts may then reload needlessly, but don't miss a change made here.
    writes.fetch_add(1, std::memory_order_relaxed);
    outcome.ok = query->exec();
    if (outcome.ok) {
        // The row count and the new id must be read while the query is still active; after
        // finish() Qt no longer reports them.
        outcome.rowsAffected = query->numRowsAffected();
        const QVariant id = query->lastInsertId();
        if (id.isValid())
            outcome.insertId = id.toLongLong();
    } else {
        outcome.error = query->lastError().text();
    }
    // Resets the statement but keeps it prepared, so the cache can hand it out again with new
    // values.
    query->finish();
    lastSucceeded = outcome.ok;
    return outcome;
}

// The vector gives the values as one contiguous block, and it must outlive the call because only a
// pointer into it is passed on.
Outcome runWrite(const QString& sql, const QVariantList& values)
{
    const QVector<QVariant> flat = values.toVector();
    return runWrite(sql, flat.constData(), flat.size());
}

// Uses its own query rather than the cached one, since the caller goes on reading from it while
// other statements may run. error is written only on failure, and the query is then cleared so
// that it yields no row.
QSqlQuery runSelect(const QString& sql, const QVariantList& values, QString* error)
{
    sqManager* manager = sqManager::getInstance();
    manager->openDB();
    QSqlQuery query(manager->database());
    // Rows can only be read once, from first to last, which spares Qt from keeping those already
    // passed.
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    if (ok) {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        ok = query.exec();
    }
    if (!ok) {
        *error = query.lastError().text();
        query.clear();
    }
    lastSucceeded = ok;
    return query;
}

// Columns "id, name" with key "id" give "INSERT INTO t (id, name) VALUES (?, ?) ON CONFLICT (id)
// DO UPDATE SET name = excluded.name". With rowCount 2 the group becomes "(?, ?), (?, ?)". SQLite
// accepts the conflict clause only if the key columns have a matching unique or primary key
// constraint.
QString upsertStatement(
    const QString& table, const QString& columns, int valueCount, const QString& keyColumns, int rowCount = 1)
{
    QStringList keys;
    // Splitting "a, b" at the comma leaves " b", so names are trimmed before they are compared.
    for (const QString& key : keyColumns.split(QLatin1Char(',')))
        keys << key.trimmed();
    QString updates;
    for (const QString& column : columns.split(QLatin1Char(','))) {
        const QString name = column.trimmed();
        // Key columns already hold the same values in the conflicting row, so they are left out of
        // the update.
        if (keys.contains(name))
            continue;
        if (!updates.isEmpty())
            updates += QStringLiteral(", ");
        updates += name + QStringLiteral(" = excluded.") + name;
    }
    const QString row = QStringLiteral("(") + placeholders(valueCount) + QStringLiteral(")");
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns + QStringLiteral(") VALUES ");
    sql.reserve(sql.size() + rowCount * (row.size() + 2) + 200);
    for (int i = 0; i < rowCount; ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += row;
    }
    sql += QStringLiteral(" ON CONFLICT (") + keyColumns + QStringLiteral(") DO ");
    // When every column belongs to the key there is nothing to update, and an existing row is left
    // alone.
    sql += updates.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + updates;
    return sql;
}

} // namespace

// An empty condition is refused, so reading a whole table has to be asked for with an explicit
// condition. Callers tell a failure from an empty result through lastStatementSucceeded(), as both
// give a query without rows.
QSqlQuery DBFacade::selectFromTable(
    const QString& table, const QString& columns, const QString& condition, const QVariantList& conditionValues)
{
    QString error;
    if (condition.isEmpty()) {
        logLine(QStringLiteral("selectFromTable error: no condition"));
        lastSucceeded = false;
        return QSqlQuery();
    }
    QSqlQuery query = runSelect(
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + condition,
        conditionValues, &error);
    if (!lastSucceeded)
        logLine(QStringLiteral("selectFromTable error: ") + error);
    return query;
}

// SQLite creates sqlite_sequence along with the first AUTOINCREMENT table; before that the
// statement fails and the result is -1.
int DBFacade::getLastSequenceId(const QString& table)
{
    QString error;
    QSqlQuery query = runSelect(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), { table }, &error);
    if (!lastSucceeded) {
        logLine(error);
        return -1;
    }
    while (query.next()) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i) == QLatin1String("seq"))
                return record.value(i).toInt();
        }
    }
    return -1;
}

bool DBFacade::insertIntoTable(
    const QString& table, const QVariantList& values, const QString& columns, qint64* newRowId)
{
    QString sql = QStringLiteral("INSERT INTO ") + table;
    if (!columns.isEmpty())
        sql += QStringLiteral(" (") + columns + QStringLiteral(")");
    sql += QStringLiteral(" VALUES (") + placeholders(values.size()) + QStringLiteral(")");
    const Outcome outcome = runWrite(sql, values);
    if (!outcome.ok) {
        logLine(QStringLiteral("insertIntoTable error: ") + outcome.error);
        return false;
    }
    // Left untouched when the insert fails, so the caller's earlier value remains.
    if (newRowId)
        *newRowId = outcome.insertId;
    return true;
}

bool DBFacade::insertOrReplaceIntoTable(const QString& table, const QVariantList& values)
{
    const Outcome outcome = runWrite(QStringLiteral("INSERT OR REPLACE INTO ") + table + QStringLiteral(" VALUES (")
            + placeholders(values.size()) + QStringLiteral(")"),
        values);
    if (!outcome.ok)
        logLine(QStringLiteral("insertOrReplaceIntoTable error: ") + outcome.error);
    return outcome.ok;
}

bool DBFacade::insertOrReplaceIntoTable(const QString& table, const QString& columns, const QVariantList& values)
{
    QString sql = QStringLiteral("INSERT OR REPLACE INTO ") + table;
    if (!columns.isEmpty())
        sql += QStringLiteral(" (") + columns + QStringLiteral(")");
    sql += QStringLiteral(" VALUES (") + placeholders(values.size()) + QStringLiteral(")");
    const Outcome outcome = runWrite(sql, values);
    if (!outcome.ok)
        logLine(QStringLiteral("insertOrReplaceIntoTable2 error: ") + outcome.error);
    return outcome.ok;
}

bool DBFacade::upsertIntoTable(
    const QString& table, const QString& columns, const QVariantList& values, const QString& keyColumns)
{
    // An import writes one row per entry through the same few statements: their text is built once per thread.
    thread_local QHash<QString, QString> statements;
    // The line breaks keep the parts apart; without them table "a" with columns "bc" would share a
    // key with "ab" and "c". The value count belongs to the key because it decides the number of
    // placeholders.
    const QString key = table + QLatin1Char('\n') + columns + QLatin1Char('\n') + keyColumns + QLatin1Char('\n')
        + QString::number(values.size());
    // A new key yields an empty text, which marks the statement as not built yet. The reference
    // stays valid because nothing adds to this hash before the function returns.
    QString& sql = statements[key];
    if (sql.isEmpty())
        sql = upsertStatement(table, columns, values.size(), keyColumns);
    const Outcome outcome = runWrite(sql, values);
    if (!outcome.ok)
        logLine(QStringLiteral("upsertIntoTable error: ") + outcome.error);
    return outcome.ok;
}

bool DBFacade::upsertRowsIntoTable(const QString& table, const QString& columns, int columnCount,
    const QVector<QVariant>& values, int firstRow, int rowCount, const QString& keyColumns)
{
    // No rows is a success without a statement, and the thread's flag keeps its earlier value.
    if (rowCount <= 0)
        return true;
    // With 9 columns, firstRow 2 and rowCount 3, the vector must hold at least (2 + 3) * 9 = 45
    // values.
    if (columnCount <= 0 || firstRow < 0 || (firstRow + rowCount) * columnCount > values.size()) {
        logLine(QStringLiteral("upsertRowsIntoTable error: rows outside the values"));
        lastSucceeded = false;
        return false;
    }
    thread_local QHash<QString, QString> statements;
    const QString key = table + QLatin1Char('\n') + columns + QLatin1Char('\n') + keyColumns + QLatin1Char('\n')
        + QString::number(columnCount) + QLatin1Char('x') + QString::number(rowCount);
    QString& sql = statements[key];
    if (sql.isEmpty())
        sql = upsertStatement(table, columns, columnCount, keyColumns, rowCount);
    // Only a pointer moves, so no values are copied per batch: in the same example it starts at
    // value 18 and binds 27.
    const Outcome outcome = runWrite(sql, values.constData() + firstRow * columnCount, rowCount * columnCount);
    if (!outcome.ok)
        logLine(QStringLiteral("upsertRowsIntoTable error: ") + outcome.error);
    return outcome.ok;
}

QVariant DBFacade::idValue(const QString& id)
{
    const int size = id.size();
    // Eighteen digits always fit a qint64, so the loop below can't overflow. "0" alone becomes a
    // number, while "007" stays text because its zeros would be lost.
    if (size == 0 || size > 18 || (size > 1 && id.at(0) == QLatin1Char('0')))
        return id;
    qint64 value = 0;
    // "42" goes 4, then 4 * 10 + 2 = 42. A sign, space or letter returns the whole id unchanged as
    // text.
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return id;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// False covers a refused call, a failed statement and a condition that matched nothing;
// lastStatementSucceeded() separates the last case from the others.
bool DBFacade::updateTable(
    const QString& table, const Assignments& assignments, const QString& condition, const QVariantList& conditionValues)
{
    if (condition.isEmpty() || assignments.isEmpty()) {
        logLine(QStringLiteral("updateTable error: no condition or no assignment"));
        lastSucceeded = false;
        return false;
    }
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
    QVariantList values;
    values.reserve(assignments.size() + conditionValues.size());
    for (int i = 0; i < assignments.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += assignments.at(i).first + QStringLiteral(" = ?");
        values << assignments.at(i).second;
    }
    sql += QStringLiteral(" WHERE ") + condition;
    // Placeholders are numbered from left to right, so the condition's values must follow those of
    // the SET list.
    values << conditionValues;
    const Outcome outcome = runWrite(sql, values);
    if (!outcome.ok)
        logLine(QStringLiteral("updateTable error: ") + outcome.error);
    return outcome.ok && outcome.rowsAffected > 0;
}

bool DBFacade::deleteFromTable(const QString& table, const QString& condition, const QVariantList& conditionValues)
{
    if (condition.isEmpty()) {
        logLine(QStringLiteral("deleteFromTable error: no condition"));
        lastSucceeded = false;
        return false;
    }
    // The logged milliseconds cover the whole write, including opening the connection, preparing
    // and any wait for a lock.
    const QDateTime start = QDateTime::currentDateTime();
    logLine(QStringLiteral("deleteFromTable start: ") + start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz")));
    const Outcome outcome
        = runWrite(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + condition, conditionValues);
    logLine(QStringLiteral("deleteFromTable diff: ") + QString::number(start.msecsTo(QDateTime::currentDateTime())));
    if (!outcome.ok)
        logLine(QStringLiteral("deleteFromTable error: ") + outcome.error);
    return outcome.ok && outcome.rowsAffected > 0;
}

bool DBFacade::lastStatementSucceeded() { return lastSucceeded; }

quint64 DBFacade::writeCount() { return writes.load(std::memory_order_relaxed); }
