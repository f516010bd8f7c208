/*
 * Helpers for tests that need their own settings, a fresh database, captured log messages or
 * stored data as comparable text. The isolation functions change process-wide state, so they
 * belong before the first use of paths or the database; resetDatabase() then opens the store that
 * rows() and tableRows() query. collectMessages() and takeLog() share one list under a mutex.
 */
#include "tests/common/testsupport.h"

#include "core/cloudfolder.h"
#include "store/dbfacade.h"
#include "store/sqmanager.h"

#include <QFile>
#include <QMutex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <ctime>

namespace {
QMutex logMutex;
QStringList logLines; // guarded by logMutex
}

namespace testsupport {

bool isolate(const QTemporaryDir& dir)
{
    QStandardPaths::setTestModeEnabled(true);
    return dir.isValid();
}

// With an invalid folder HOME and the test mode stay as they were, whereas isolate() turns the
// test mode on in either case.
bool isolateHome(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    return true;
}

void collectMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&logMutex);
    logLines << message;
}

// Copying and clearing happen under one lock, so a message logged meanwhile is kept for the next
// call and not lost.
QStringList takeLog()
{
    QMutexLocker lock(&logMutex);
    QStringList lines = logLines;
    logLines.clear();
    return lines;
}

// TRACE counts as set even when its value is empty.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg || qEnvironmentVariableIsSet("TRACE"))
        fprintf(stderr, "%s\n", qPrintable(message));
}

bool resetDatabase(std::initializer_list<int> userIds)
{
    sqManager::getInstance()->deleteDB();
    if (!sqManager::getInstance()->openDB())
        return false;
    for (int id : userIds) {
        if (!DBFacade::insertIntoTable(QStringLiteral("user_table"),
                { id, QStringLiteral("u"), QVariant(), 0, 0, 0, QStringLiteral("false"),
                    QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("DEFAULT"), 0 }))
            return false;
    }
    return true;
}

// The table and the condition become part of the SQL text; just the values are bound, one for each
// "?". With "id = ?" and {5} it counts the rows whose id is 5. A result of 0 means that the query
// ran and nothing matched.
int rows(const QString& table, const QString& condition, const QVariantList& values)
{
    QSqlQuery query(sqManager::getInstance()->database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + condition);
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

QDomDocument readXml(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    QDomDocument doc;
    // Namespace processing is off, so a prefixed element is found by its full tag name and has no
    // localName().
    if (!doc.setContent(&file, false))
        qFatal("unreadable fixture %s", qPrintable(path));
    return doc;
}

QString idOf(CloudFolder* folder) { return folder ? folder->getId() : QStringLiteral("<null>"); }

QStringList tableRows(const QString& table)
{
    QStringList result;
    QSqlQuery query(sqManager::getInstance()->database());
    query.exec(QStringLiteral("SELECT * FROM ") + table);
    while (query.next()) {
        QStringList values;
        const QSqlRecord record = query.record();
        // NULL is tested apart because toString() would give an empty text for it, the same as for
        // an empty string. A row 1, NULL, "a" of table t becomes "t 1|<null>|a".
        for (int i = 0; i < record.count(); ++i)
            values << (record.isNull(i) ? QStringLiteral("<null>") : record.value(i).toString());
        result << table + QLatin1Char(' ') + values.join(QLatin1Char('|'));
    }
    // The order is that of text, so "t 10" comes before "t 2".
    result.sort();
    return result;
}

qint64 threadCpuMsecs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Whole milliseconds, rounded down: 2 s and 345678901 ns give 2345.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}
