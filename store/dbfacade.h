#ifndef VELLUMO_STORE_DBFACADE_H
#define VELLUMO_STORE_DBFACADE_H

#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

// The one place where the table facades run their statements. Table, column and condition texts come from
// code; every value (also those of a condition, written as "?" in it) is bound, never written into the text.
// Each operation runs one statement on the calling thread's connection and logs a failure.
class DBFacade {
public:
    using Assignments = QList<QPair<QString, QVariant>>;

    DBFacade() = default;

    // The executed query, positioned before the first row; no row after a failure.
    static QSqlQuery selectFromTable(const QString& table, const QString& columns, const QString& condition,
        const QVariantList& conditionValues = QVariantList());
    // Highest id an AUTOINCREMENT table handed out; -1 when none or on failure.
    static int getLastSequenceId(const QString& table);
    // An empty column list means all columns in table order. newRowId, when given, receives the new row's id
    // from the same statement.
    static bool insertIntoTable(const QString& table, const QVariantList& values, const QString& columns = QString(),
        qint64* newRowId = nullptr);
    static bool insertOrReplaceIntoTable(const QString& table, const QVariantList& values);
    static bool insertOrReplaceIntoTable(const QString& table, const QString& columns, const QVariantList& values);
    // Inserts the row, or updates the row that has the same keyColumns in place. Unlike a replace it never
    // deletes the existing row, so rows that refer to it through a cascading key stay.
    static bool upsertIntoTable(
        const QString& table, const QString& columns, const QVariantList& values, const QString& keyColumns);
    // The same for rowCount rows, in order, as one statement: either every row is stored or none is. values holds
    // rows of columnCount values one after the other; the statement takes them from row firstRow on. The caller
    // keeps one statement's values within MaxVariables, and its row counts to a few (each has a statement kept).
    static bool upsertRowsIntoTable(const QString& table, const QString& columns, int columnCount,
        const QVector<QVariant>& values, int firstRow, int rowCount, const QString& keyColumns);
    // An id for an INTEGER column: the number itself where SQLite would store the text as that number anyway (plain
    // digits without a leading zero), which binds without the text's conversion; the text otherwise.
    static QVariant idValue(const QString& id);
    // Bound values one statement may carry on every SQLite build.
    static constexpr int MaxVariables = 999;
    // True when at least one row matched the condition.
    static bool updateTable(const QString& table, const Assignments& assignments, const QString& condition,
        const QVariantList& conditionValues = QVariantList());
    // True when at least one row was deleted.
    static bool deleteFromTable(
        const QString& table, const QString& condition, const QVariantList& conditionValues = QVariantList());

    // Whether this thread's last statement through this class ran (as opposed to matching no row).
    static bool lastStatementSucceeded();
    // Writes this process has run through this class, on any thread: rows read and kept are still those of the
    // database while it has not changed.
    static quint64 writeCount();
};

#endif // VELLUMO_STORE_DBFACADE_H
