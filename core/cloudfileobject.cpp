#include "core/cloudfileobject.h"

#include <atomic>

namespace {
std::atomic<quint64> renameGeneration { 0 };
}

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

QString CloudFileObject::getName() const { return m_name; }

void CloudFileObject::setName(const QString& newName)
{
    if (m_heldByFolder && newName != m_name)
        renameGeneration.fetch_add(1, std::memory_order_relaxed);
    m_name = newName;
}

quint64 CloudFileObject::nameGeneration() { return renameGeneration.load(std::memory_order_relaxed); }
