#ifndef VELLUMO_CORE_CLOUDOBJECT_H
#define VELLUMO_CORE_CLOUDOBJECT_H

#include <QString>

// Root of the remote object model. Objects are deleted through base pointers, hence the virtual destructor.
class CloudObject {
public:
    CloudObject();
    explicit CloudObject(const QString& id);
    virtual ~CloudObject();

    // Virtual so that an object guarding its fields (CloudDrive) guards the id too, whatever pointer calls.
    virtual QString getId() const;
    virtual void setId(const QString& id);

    bool operator==(const CloudObject& other) const;

protected:
    QString m_id;
};

#endif // VELLUMO_CORE_CLOUDOBJECT_H
