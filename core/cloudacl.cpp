#include "core/cloudacl.h"

CloudACL& CloudACL::operator+=(CloudACLEntry const& entry)
{
    addEntry(entry);
    return *this;
}

CloudACL& CloudACL::operator<<(CloudACLEntry const& entry)
{
    addEntry(entry);
    return *this;
}

void CloudACL::removeEntry(CloudACLEntry const& entry)
{
    const int index = m_entries.indexOf(entry);
    if (index >= 0)
        m_entries.removeAt(index);
}

CloudACLEntry CloudACL::getEntry(int index) const { return m_entries.value(index); }

CloudACLEntry const* CloudACL::getEntryById(QString const& id) const
{
    for (CloudACLEntry const& entry : m_entries) {
        if (entry.getId() == id)
            return &entry;
    }
    return nullptr;
}
