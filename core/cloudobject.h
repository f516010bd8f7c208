#ifndef VELLUMO_CORE_CLOUDOBJECT_H
#define VELLUMO_CORE_CLOUDOBJECT_H

#include <QString>

// Root of the remote object model. Objects are deleted through base pointers, hence the virtual destructor.
class CloudObject {
public:
    CloudObject();
    explicit CloudObject(const QString& id);
    virtual ~CloudObject();

    QString getId() const;
    void setId(const QString& id);

    bool operator==(const CloudObject& other) const;

protected:
    QString m_id;
};

#endif // VELLUMO_CORE_CLOUDOBJECT_H
