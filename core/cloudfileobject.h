#ifndef VELLUMO_CORE_CLOUDFILEOBJECT_H
#define VELLUMO_CORE_CLOUDFILEOBJECT_H

#include "core/cloudpermissionobject.h"

#include <QtGlobal>

class CloudFileObject : public CloudPermissionObject {
public:
    CloudFileObject();
    explicit CloudFileObject(const QString& name);
    CloudFileObject(const QString& name, const QString& id);
    ~CloudFileObject() override;

    QString getName() const;
    void setName(const QString& name);

    // Folders keep name indexes of their children and records. Renaming an object that a folder holds moves
    // this counter, so every index built before the rename is rebuilt on its next use.
    static quint64 nameGeneration();

protected:
    QString m_name;

private:
    friend class CloudFolder;
    bool m_heldByFolder = false;
};

#endif // VELLUMO_CORE_CLOUDFILEOBJECT_H
