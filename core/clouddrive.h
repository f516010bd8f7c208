#ifndef VELLUMO_CORE_CLOUDDRIVE_H
#define VELLUMO_CORE_CLOUDDRIVE_H

#include "core/cloudobject.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

// One cloud drive of the account. Drive-info replies update a drive on one thread while another reads it, so
// every accessor takes the drive's own mutex, the inherited id's included.
class CloudDrive : public CloudObject {
public:
    CloudDrive();
    ~CloudDrive() override;

    QString getId() const override;
    void setId(const QString& value) override;
    void setOwnerId(const QString& value);
    QString getOwnerId() const;
    void setFolderId(const QString& value);
    QString getFolderId() const;
    void setName(const QString& value);
    QString getName() const;
    void setSystem(const QString& value);
    QString getSystem() const;
    void setSysname(const QString& value);
    QString getSysname() const;
    void setCurrentSize(qint64 value);
    qint64 getCurrentSize() const;
    void setQuotaLimit(qint64 value);
    qint64 getQuotaLimit() const;
    void setReadLocked(bool value);
    bool isReadLocked() const;
    void setWriteLocked(bool value);
    bool isWriteLocked() const;
    void setCreated(const QDateTime& value);
    QDateTime getCreated() const;

    // Only two limits exist on the service: 150 MiB for small accounts, 2 GiB otherwise.
    void setMaxFileSize(qint64 value);
    qint64 getMaxFileSize() const;
    qint64 getUploadSizeLimit() const;
    bool hasUploadSizeLimit() const;
    qint64 getFileLimit() const;

    qint64 getAmountOfFreeSpace() const;
    bool isFull() const;
    bool isAboutToBeFull(qint64 size) const;

    static int convertString2Type(const QString& elementName);
    static bool isActionURL(const QString& text);

private:
    // Every plain accessor is one of these: a copy taken or a value stored under the drive's mutex.
    template <class T> T read(const T& field) const
    {
        QMutexLocker lock(&m_mutex);
        return field;
    }
    template <class T> void write(T& field, const T& value)
    {
        QMutexLocker lock(&m_mutex);
        field = value;
    }

    mutable QMutex m_mutex; // guards every field below and the inherited id
    QString m_ownerId;
    QString m_folderId;
    qint64 m_currentSize = 0;
    qint64 m_quotaLimit = 0;
    qint64 m_maxFileSize = 2147483648LL;
    QString m_name;
    QString m_system;
    QString m_sysname;
    bool m_readLocked = false;
    bool m_writeLocked = false;
    QDateTime m_created;
};

#endif // VELLUMO_CORE_CLOUDDRIVE_H
