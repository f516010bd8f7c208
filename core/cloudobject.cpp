#include "core/cloudobject.h"

CloudObject::CloudObject() = default;

CloudObject::CloudObject(const QString& id)
    : id(id)
{
}

CloudObject::~CloudObject() = default;

QString CloudObject::getId() const { return id; }

void CloudObject::setId(const QString& newId) { id = newId; }

bool CloudObject::operator==(const CloudObject& other) const { return id == other.id; }
