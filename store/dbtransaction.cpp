#include "store/dbtransaction.h"

#include "store/sqmanager.h"

#include <QAbstractEventDispatcher>
#include <QSqlQuery>
#include <QTimer>

namespace {

struct Burst {
    bool open = false;
    int writes = 0;
    // Tells the timer of an ended burst from the one of the burst open now.
    quint64 number = 0;
    // Names the savepoints of the scopes begun inside a burst.
    quint64 savepoints = 0;
};

Burst& burst()
{
    static thread_local Burst state;
    return state;
}

bool execute(const QString& sql) { return QSqlQuery(sqManager::getInstance()->database()).exec(sql); }

} // namespace

DBTransaction::DBTransaction()
    : m_active(sqManager::getInstance()->beginTransaction())
{
    // Inside a burst the transaction holds other items' rows: a scope that rolls back must take only its own with it.
    if (m_active && burst().open) {
        m_savepoint = QStringLiteral("scope%1").arg(++burst().savepoints);
        if (!execute(QStringLiteral("SAVEPOINT ") + m_savepoint))
            m_savepoint.clear();
    }
}

DBTransaction::~DBTransaction() { commit(); }

bool DBTransaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    const bool released = m_savepoint.isEmpty() || execute(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    return sqManager::getInstance()->commitTransaction() && released;
}

void DBTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_savepoint.isEmpty()) {
        sqManager::getInstance()->rollbackTransaction();
        return;
    }
    execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    execute(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    // Its own rows are gone; the level it took is given back without marking the burst's transaction for rollback.
    sqManager::getInstance()->commitTransaction();
}

void DBBurst::join()
{
    Burst& b = burst();
    if (b.open && !sqManager::getInstance()->inTransaction()) {
        // The connection was closed or reopened under it: its rows went with the transaction it had.
        b.open = false;
    }
    if (b.open && b.writes >= maxWrites)
        end();
    if (!b.open) {
        // Inside another scope the writes are that scope's: a burst opened there would share its fate.
        if (!QAbstractEventDispatcher::instance() || sqManager::getInstance()->inTransaction()
            || !sqManager::getInstance()->beginTransaction())
            return;
        b.open = true;
        b.writes = 0;
        const quint64 number = ++b.number;
        QTimer::singleShot(maxMilliseconds, [number] {
            if (burst().number == number)
                end();
        });
    }
    ++b.writes;
}

void DBBurst::end()
{
    Burst& b = burst();
    if (!b.open)
        return;
    b.open = false;
    ++b.number;
    sqManager::getInstance()->commitTransaction();
}

bool DBBurst::isOpen() { return burst().open; }
