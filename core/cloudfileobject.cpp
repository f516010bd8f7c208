#include "core/cloudfileobject.h"

#include <atomic>

namespace {
std::atomic<quint64> renameGeneration { 0 };
}

CloudFileObject::CloudFileObject() = default;

CloudFileObject::CloudFileObject(const QString& name)
    : name(name)
{
}

CloudFileObject::CloudFileObject(const QString& name, const QString& id)
    : CloudPermissionObject(id)
    , name(name)
{
}

CloudFileObject::~CloudFileObject() = default;

QString CloudFileObject::getName() const { return name; }

void CloudFileObject::setName(const QString& newName)
{
    if (heldByFolder && newName != name)
        renameGeneration.fetch_add(1, std::memory_order_relaxed);
    name = newName;
}

quint64 CloudFileObject::nameGeneration() { return renameGeneration.load(std::memory_order_relaxed); }
