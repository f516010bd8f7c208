#ifndef VELLUMO_CORE_CLOUDFILEOBJECT_H
#define VELLUMO_CORE_CLOUDFILEOBJECT_H

#include "core/cloudpermissionobject.h"

#include <QVarLengthArray>
#include <QtGlobal>

#include <atomic>
#include <memory>

class CloudFileObject : public CloudPermissionObject {
public:
    CloudFileObject();
    explicit CloudFileObject(const QString& name);
    CloudFileObject(const QString& name, const QString& id);
    ~CloudFileObject() override;
    // A copy is in no folder's list; an assignment renames through setName, so the lists holding the target see it.
    CloudFileObject(const CloudFileObject& other);
    CloudFileObject& operator=(const CloudFileObject& other);

    QString getName() const;
    void setName(const QString& name);

    // Folders keep name indexes of their children and records, each with a rename counter. Renaming an object
    // moves the counters of the lists that hold it, so only those indexes are rebuilt on their next use. The
    // counters are shared, not pointers to the folders: tree links own nothing, and a folder may be deleted
    // before an object it listed.
    using RenameCounter = std::shared_ptr<std::atomic<quint64>>;

protected:
    QString m_name;

private:
    friend class CloudFolder;
    // One counter per listing: an object appended twice is in the list twice.
    QVarLengthArray<RenameCounter, 1> m_listings;
};

#endif // VELLUMO_CORE_CLOUDFILEOBJECT_H
