#include "app/platform/passwordbackend.h"

PasswordBackend::Status MemoryPasswordBackend::read(const QString& service, const QString& account, QByteArray* data)
{
    if (!m_available)
        return NotAvailable;
    const auto found = m_items.constFind(qMakePair(service, account));
    if (found == m_items.constEnd())
        return NotFound;
    *data = found.value();
    return Ok;
}

PasswordBackend::Status MemoryPasswordBackend::write(
    const QString& service, const QString& account, const QByteArray& data)
{
    if (!m_available)
        return NotAvailable;
    m_items.insert(qMakePair(service, account), data);
    ++m_writes;
    return Ok;
}

PasswordBackend::Status MemoryPasswordBackend::remove(const QString& service, const QString& account)
{
    if (!m_available)
        return NotAvailable;
    return m_items.remove(qMakePair(service, account)) > 0 ? Ok : NotFound;
}
