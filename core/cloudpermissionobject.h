/*
 * Declares a CloudObject subtype that adds no fields or behaviour; storing and comparing the id
 * are inherited.
 */
#ifndef VELLUMO_CORE_CLOUDPERMISSIONOBJECT_H
#define VELLUMO_CORE_CLOUDPERMISSIONOBJECT_H

#include "core/cloudobject.h"

class CloudPermissionObject : public CloudObject {
public:
    CloudPermissionObject();
    explicit CloudPermissionObject(const QString& id);
    ~CloudPermissionObject() override;
};

#endif // VELLUMO_CORE_CLOUDPERMISSIONOBJECT_H
