#include "core/clouddrive.h"

#include <QHash>

namespace {
constexpr qint64 smallAccountLimit = 157286400LL;
constexpr qint64 fileLimit = 2147483648LL;
}

CloudDrive::CloudDrive() = default;

CloudDrive::~CloudDrive() = default;

QString CloudDrive::getId() const
{
    QMutexLocker lock(&mutex);
    return id;
}

void CloudDrive::setId(const QString& value)
{
    QMutexLocker lock(&mutex);
    id = value;
}

void CloudDrive::setOwnerId(const QString& value)
{
    QMutexLocker lock(&mutex);
    ownerId = value;
}

QString CloudDrive::getOwnerId() const
{
    QMutexLocker lock(&mutex);
    return ownerId;
}

void CloudDrive::setFolderId(const QString& value)
{
    QMutexLocker lock(&mutex);
    folderId = value;
}

QString CloudDrive::getFolderId() const
{
    QMutexLocker lock(&mutex);
    return folderId;
}

void CloudDrive::setName(const QString& value)
{
    QMutexLocker lock(&mutex);
    name = value;
}

QString CloudDrive::getName() const
{
    QMutexLocker lock(&mutex);
    return name;
}

void CloudDrive::setSystem(const QString& value)
{
    QMutexLocker lock(&mutex);
    system = value;
}

QString CloudDrive::getSystem() const
{
    QMutexLocker lock(&mutex);
    return system;
}

void CloudDrive::setSysname(const QString& value)
{
    QMutexLocker lock(&mutex);
    sysname = value;
}

QString CloudDrive::getSysname() const
{
    QMutexLocker lock(&mutex);
    return sysname;
}

void CloudDrive::setCurrentSize(qint64 value)
{
    QMutexLocker lock(&mutex);
    currentSize = value;
}

qint64 CloudDrive::getCurrentSize() const
{
    QMutexLocker lock(&mutex);
    return currentSize;
}

void CloudDrive::setQuotaLimit(qint64 value)
{
    QMutexLocker lock(&mutex);
    quotaLimit = value;
}

qint64 CloudDrive::getQuotaLimit() const
{
    QMutexLocker lock(&mutex);
    return quotaLimit;
}

void CloudDrive::setReadLocked(bool value)
{
    QMutexLocker lock(&mutex);
    readLocked = value;
}

bool CloudDrive::isReadLocked() const
{
    QMutexLocker lock(&mutex);
    return readLocked;
}

void CloudDrive::setWriteLocked(bool value)
{
    QMutexLocker lock(&mutex);
    writeLocked = value;
}

bool CloudDrive::isWriteLocked() const
{
    QMutexLocker lock(&mutex);
    return writeLocked;
}

void CloudDrive::setCreated(const QDateTime& value)
{
    QMutexLocker lock(&mutex);
    created = value;
}

QDateTime CloudDrive::getCreated() const
{
    QMutexLocker lock(&mutex);
    return created;
}

void CloudDrive::setMaxFileSize(qint64 value)
{
    QMutexLocker lock(&mutex);
    maxFileSize = value == smallAccountLimit ? smallAccountLimit : fileLimit;
}

qint64 CloudDrive::getMaxFileSize() const
{
    QMutexLocker lock(&mutex);
    return maxFileSize;
}

qint64 CloudDrive::getUploadSizeLimit() const { return getMaxFileSize(); }

bool CloudDrive::hasUploadSizeLimit() const { return true; }

qint64 CloudDrive::getFileLimit() const { return fileLimit; }

qint64 CloudDrive::getAmountOfFreeSpace() const
{
    QMutexLocker lock(&mutex);
    return quotaLimit - currentSize;
}

bool CloudDrive::isFull() const
{
    QMutexLocker lock(&mutex);
    return currentSize > quotaLimit;
}

bool CloudDrive::isAboutToBeFull(qint64 size) const
{
    QMutexLocker lock(&mutex);
    return quotaLimit - currentSize < size;
}

int CloudDrive::convertString2Type(const QString& elementName)
{
    static const QHash<QString, int> codes {
        { QStringLiteral("driveId"), 0 },
        { QStringLiteral("ownerId"), 1 },
        { QStringLiteral("folderId"), 2 },
        { QStringLiteral("name"), 3 },
        { QStringLiteral("sysname"), 4 },
        { QStringLiteral("system"), 5 },
        { QStringLiteral("currentSize"), 6 },
        { QStringLiteral("quotaLimit"), 7 },
        { QStringLiteral("readLocked"), 8 },
        { QStringLiteral("writeLocked"), 9 },
        { QStringLiteral("created"), 10 },
        { QStringLiteral("maxFileSize"), 11 },
    };
    return codes.value(elementName, -1);
}

bool CloudDrive::isActionURL(const QString& text)
{
    Q_UNUSED(text);
    return false;
}
