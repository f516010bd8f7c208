#include "store/dbtransaction.h"

#include "store/sqmanager.h"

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
