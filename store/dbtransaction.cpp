#include "store/dbtransaction.h"

#include "store/sqmanager.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

DBTransaction::DBTransaction()
    : m_active(sqManager::getInstance()->beginTransaction())
{
}

DBTransaction::~DBTransaction()
{
    if (m_active)
        sqManager::getInstance()->commitTransaction();
}

bool DBTransaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    return sqManager::getInstance()->commitTransaction();
}

void DBTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    sqManager::getInstance()->rollbackTransaction();
}

namespace {

struct Burst {
    bool open = false;
    int writes = 0;
    // Tells the timer of an ended burst from the one of the burst open now.
    quint64 number = 0;
};

Burst& burst()
{
    static thread_local Burst state;
    return state;
}

} // namespace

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
        if (!QAbstractEventDispatcher::instance() || !sqManager::getInstance()->beginTransaction())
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
