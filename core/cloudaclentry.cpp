/*
 * Merges and compares rights; setOr and setAnd work out the combined flags and store them through
 * set, which leaves the id alone.
 */
#include "core/cloudaclentry.h"

void CloudACLEntry::set(bool read, bool write, bool del, bool change)
{
    m_read = read;
    m_write = write;
    m_delete = del;
    m_change = change;
}

void CloudACLEntry::setOr(bool read, bool write, bool del, bool change)
{
    set(m_read || read, m_write || write, m_delete || del, m_change || change);
}

void CloudACLEntry::setAnd(bool read, bool write, bool del, bool change)
{
    set(m_read && read, m_write && write, m_delete && del, m_change && change);
}

// Entries with the same id but one differing right are unequal.
bool CloudACLEntry::operator==(const CloudACLEntry& other) const
{
    return m_id == other.m_id && m_read == other.m_read && m_write == other.m_write && m_delete == other.m_delete
        && m_change == other.m_change;
}
