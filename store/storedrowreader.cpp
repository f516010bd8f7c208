/*
 * Prepares, binds and steps one statement on the SQLite handle beneath this thread's Qt
 * connection. The constructor does all the setup; when a step of it fails, the statement is left
 * null, so isReady() answers false and next() stops at once. After that the caller loops on next()
 * and asks the column methods about the current row, which they take for granted: they check
 * neither the statement nor the row. A read error ends the loop just as the last row does, so
 * failed() has to be asked afterwards to tell the two apart.
 */
#include "store/storedrowreader.h"

#include "store/sqmanager.h"

#include <QDebug>
#include <QSqlDriver>
#include <QVariant>

#include <cstring>

#include <sqlite3.h>

namespace {

// Whether the connection is usable is read from isOpen() below, not from openDB's answer. A reader
// has to be destroyed before its connection is closed, because an unfinalized statement keeps
// SQLite from releasing it.
sqlite3* connectionHandle()
{
    sqManager* manager = sqManager::getInstance();
    manager->openDB();
    QSqlDatabase db = manager->database();
    QSqlDriver* driver = db.isOpen() ? db.driver() : nullptr;
    if (!driver)
        return nullptr;
    // Qt hands the handle out as a QVariant whose type name tells the driver; without this check
    // the cast below could read another driver's handle as a sqlite3 pointer.
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool isAscii(const unsigned char* text, int size)
{
    for (int i = 0; i < size; ++i) {
        if (text[i] >= 0x80)
            return false;
    }
    return true;
}

void logFailure(const char* what, sqlite3* db)
{
    // Both texts go in through one arg call, so a "%1" inside SQLite's message is printed and not
    // replaced.
    qDebug().noquote() << QStringLiteral("StoredRowReader: %1 failed: %2")
                              .arg(QLatin1String(what), QString::fromUtf8(db ? sqlite3_errmsg(db) : "no connection"));
}

} // namespace

StoredRowReader::StoredRowReader(const QString& sql, const QStringList& values)
{
    sqlite3* db = connectionHandle();
    if (!db) {
        logFailure("opening", nullptr);
        return;
    }
    // UTF-16 in and bound as the driver binds a QString, so a value compares exactly as it does there.
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(QChar)), &m_statement, nullptr) != SQLITE_OK) {
        logFailure("preparing", db);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QString& value = values.at(i);
        // SQLite counts parameters from 1, so values.at(0) goes to parameter 1. A null QString
        // binds NULL, an empty one binds empty text. Sizes are in bytes ("abc" is 6), and
        // SQLITE_TRANSIENT makes SQLite copy the text, so values may go away after the
        // constructor.
        const int bound = value.isNull() ? sqlite3_bind_null(m_statement, i + 1)
                                         : sqlite3_bind_text16(m_statement, i + 1, value.utf16(),
                                             int(value.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        if (bound != SQLITE_OK) {
            logFailure("binding", db);
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            return;
        }
    }
}

StoredRowReader::~StoredRowReader() { sqlite3_finalize(m_statement); }

bool StoredRowReader::isReady() const { return m_statement != nullptr; }

bool StoredRowReader::next()
{
    if (!m_statement || m_failed)
        return false;
    // Callers stop at the first false: stepping a statement that has reached its end starts it
    // again from the first row.
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE) {
        m_failed = true;
        logFailure("reading", sqlite3_db_handle(m_statement));
    }
    return false;
}

bool StoredRowReader::failed() const { return m_failed || !m_statement; }

QString StoredRowReader::text(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column)).toString();
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_statement, column))).toString();
    }
    default:
        break;
    }
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    // Asked after sqlite3_column_text, since the count is that of the form the value was last
    // converted to. Empty text gives an empty QString, while NULL gives a null one.
    const int size = sqlite3_column_bytes(m_statement, column);
    if (!text)
        return QString();
    // ASCII reads the same in any conversion; anything else is converted by SQLite itself, as the driver has it.
    if (isAscii(text, size))
        return QString::fromLatin1(reinterpret_cast<const char*>(text), size);
    // This conversion may invalidate the text pointer above, which is not used from here on.
    const void* wide = sqlite3_column_text16(m_statement, column);
    return wide
        ? QString(static_cast<const QChar*>(wide), sqlite3_column_bytes16(m_statement, column) / int(sizeof(QChar)))
        : QString();
}

qint64 StoredRowReader::integer(int column, bool* ok) const
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_INTEGER) {
        *ok = true;
        return sqlite3_column_int64(m_statement, column);
    }
    // Text "42" gives 42, and a float 3.0 becomes "3" and gives 3; 3.5 and NULL give 0 with ok
    // false.
    return text(column).toLongLong(ok);
}

bool StoredRowReader::repeats(int column)
{
    const int type = sqlite3_column_type(m_statement, column);
    bool same = m_remembered && type == m_lastType;
    if (type == SQLITE_INTEGER) {
        const qint64 value = sqlite3_column_int64(m_statement, column);
        same = same && value == m_lastInteger;
        m_lastInteger = value;
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const void* data
            = type == SQLITE_TEXT ? sqlite3_column_text(m_statement, column) : sqlite3_column_blob(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        // The size is compared first, so memcmp never reads past the shorter value. The bytes are
        // copied only on a change, and a copy is needed because SQLite's pointer does not outlive
        // the next step.
        same = same && size == m_lastBytes.size()
            && (size == 0 || std::memcmp(data, m_lastBytes.constData(), size) == 0);
        if (!same)
            m_lastBytes = QByteArray(static_cast<const char*>(data), size);
    } else if (type == SQLITE_FLOAT) {
        // No float is remembered, so a float column always counts as changed.
        same = false;
    }
    m_lastType = type;
    m_remembered = true;
    return same;
}

bool StoredRowReader::sameValues(int first, int second) const
{
    const int type = sqlite3_column_type(m_statement, first);
    if (type != sqlite3_column_type(m_statement, second))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_statement, first) == sqlite3_column_int64(m_statement, second);
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* a = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(m_statement, first))
                                            : sqlite3_column_blob(m_statement, first);
        const int size = sqlite3_column_bytes(m_statement, first);
        const void* b = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(m_statement, second))
                                            : sqlite3_column_blob(m_statement, second);
        return size == sqlite3_column_bytes(m_statement, second) && (size == 0 || std::memcmp(a, b, size_t(size)) == 0);
    }
    // Floats end up here and count as different, even when equal.
    default:
        return false;
    }
}
