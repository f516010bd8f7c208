/*
 * Hands the id on to CloudObject, which stores it; nothing is kept here.
 */
#include "core/cloudpermissionobject.h"

CloudPermissionObject::CloudPermissionObject() = default;

CloudPermissionObject::CloudPermissionObject(const QString& id)
    : CloudObject(id)
{
}

CloudPermissionObject::~CloudPermissionObject() = default;
