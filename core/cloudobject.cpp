/*
 * Stores an object's id and compares objects by it. Equality calls the virtual getId on both
 * sides, so overrides take part.
 */
#include "core/cloudobject.h"

CloudObject::CloudObject() = default;

CloudObject::CloudObject(const QString& id)
    : m_id(id)
{
}

CloudObject::~CloudObject() = default;

QString CloudObject::getId() const { return m_id; }

void CloudObject::setId(const QString& newId) { m_id = newId; }

bool CloudObject::operator==(const CloudObject& other) const { return getId() == other.getId(); }
