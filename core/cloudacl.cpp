/*
 * Changes and searches the ordered list of entries, with both operators appending through
 * addEntry, duplicates included.
 */
#include "core/cloudacl.h"

CloudACL& CloudACL::operator+=(const CloudACLEntry& entry)
{
    addEntry(entry);
    return *this;
}

CloudACL& CloudACL::operator<<(const CloudACLEntry& entry)
{
    addEntry(entry);
    return *this;
}

// Matches on id and all four rights, and drops the first match only.
void CloudACL::removeEntry(const CloudACLEntry& entry)
{
    const int index = m_entries.indexOf(entry);
    if (index >= 0)
        m_entries.removeAt(index);
}

CloudACLEntry CloudACL::getEntry(int index) const { return m_entries.value(index); }

const CloudACLEntry* CloudACL::getEntryById(const QString& id) const
{
    for (const CloudACLEntry& entry : m_entries) {
        if (entry.getId() == id)
            return &entry;
    }
    return nullptr;
}
