/*
 * Gives a cloud object its name and tells the lists holding it when that name changes, by moving
 * the counter each list shares with it.
 */
#include "core/cloudfileobject.h"

CloudFileObject::CloudFileObject() = default;

CloudFileObject::CloudFileObject(const QString& name)
    : m_name(name)
{
}

CloudFileObject::CloudFileObject(const QString& name, const QString& id)
    : CloudPermissionObject(id)
    , m_name(name)
{
}

CloudFileObject::~CloudFileObject() = default;

CloudFileObject::CloudFileObject(const CloudFileObject& other)
    : CloudPermissionObject(other)
    , m_name(other.m_name)
{
}

CloudFileObject& CloudFileObject::operator=(const CloudFileObject& other)
{
    CloudPermissionObject::operator=(other);
    setName(other.m_name);
    return *this;
}

QString CloudFileObject::getName() const { return m_name; }

void CloudFileObject::setName(const QString& newName)
{
    // Setting the same name again moves no counter, so the indexes need no rebuild for it.
    if (newName != m_name) {
        for (const RenameCounter& counter : qAsConst(m_listings))
            counter->fetch_add(1, std::memory_order_relaxed);
    }
    m_name = newName;
}
