/*
 * Keeps the properties of one drive and answers questions about its quota and file sizes. Plain
 * accessors go through read and write, while methods that combine two fields or adjust a value
 * before storing it lock m_mutex themselves. Quota answers are worked out from the stored sizes on
 * each call, so they are only as current as the last setCurrentSize and setQuotaLimit. The mapping
 * from element names to numbers is static and touches no drive.
 */
#include "core/clouddrive.h"

#include "core/safesize.h"

#include <QHash>

namespace {
constexpr qint64 smallAccountLimit = 157286400LL;
constexpr qint64 fileLimit = 2147483648LL;
}

CloudDrive::CloudDrive() = default;

CloudDrive::~CloudDrive() = default;

QString CloudDrive::getId() const { return read(m_id); }

void CloudDrive::setId(const QString& value) { write(m_id, value); }

void CloudDrive::setOwnerId(const QString& value) { write(m_ownerId, value); }

QString CloudDrive::getOwnerId() const { return read(m_ownerId); }

void CloudDrive::setFolderId(const QString& value) { write(m_folderId, value); }

QString CloudDrive::getFolderId() const { return read(m_folderId); }

void CloudDrive::setName(const QString& value) { write(m_name, value); }

QString CloudDrive::getName() const { return read(m_name); }

void CloudDrive::setSystem(const QString& value) { write(m_system, value); }

QString CloudDrive::getSystem() const { return read(m_system); }

void CloudDrive::setSysname(const QString& value) { write(m_sysname, value); }

QString CloudDrive::getSysname() const { return read(m_sysname); }

void CloudDrive::setCurrentSize(qint64 value) { write(m_currentSize, value); }

qint64 CloudDrive::getCurrentSize() const { return read(m_currentSize); }

void CloudDrive::setQuotaLimit(qint64 value) { write(m_quotaLimit, value); }

qint64 CloudDrive::getQuotaLimit() const { return read(m_quotaLimit); }

void CloudDrive::setReadLocked(bool value) { write(m_readLocked, value); }

bool CloudDrive::isReadLocked() const { return read(m_readLocked); }

void CloudDrive::setWriteLocked(bool value) { write(m_writeLocked, value); }

bool CloudDrive::isWriteLocked() const { return read(m_writeLocked); }

void CloudDrive::setCreated(const QDateTime& value) { write(m_created, value); }

QDateTime CloudDrive::getCreated() const { return read(m_created); }

// Stores one of two limits, whatever is passed: 157286400 is kept, and any other value, such as
// 1000 or 0, becomes 2147483648.
void CloudDrive::setMaxFileSize(qint64 value)
{
    QMutexLocker lock(&m_mutex);
    m_maxFileSize = value == smallAccountLimit ? smallAccountLimit : fileLimit;
}

qint64 CloudDrive::getMaxFileSize() const { return read(m_maxFileSize); }

qint64 CloudDrive::getUploadSizeLimit() const { return getMaxFileSize(); }

bool CloudDrive::hasUploadSizeLimit() const { return true; }

// Stays 2147483648 even for a drive whose getMaxFileSize is the smaller limit.
qint64 CloudDrive::getFileLimit() const { return fileLimit; }

// Goes negative once usage exceeds the quota: limit 100 with 130 used gives -30.
qint64 CloudDrive::getAmountOfFreeSpace() const
{
    QMutexLocker lock(&m_mutex);
    // Sizes set from outside may be anything; the difference saturates instead of overflowing.
    return SafeSize::subtract(m_quotaLimit, m_currentSize);
}

// Usage exactly equal to the quota does not count as full.
bool CloudDrive::isFull() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentSize > m_quotaLimit;
}

// Tells whether size more bytes would pass the quota. With limit 100 and 90 used, 10 still fits
// and 11 does not.
bool CloudDrive::isAboutToBeFull(qint64 size) const
{
    QMutexLocker lock(&m_mutex);
    // Exact in 128 bits, where no pair of 64-bit sizes can overflow.
    return static_cast<__int128>(m_quotaLimit) - m_currentSize < size;
}

// The match is exact and case-sensitive: "driveId" gives 0, "DriveId" gives -1. Since 0 is a valid
// code, callers must test for -1 rather than for zero.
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
