#include "app/platform/passwordstore.h"
#include "app/platform/keychainpasswordbackend.h"

#include <QDebug>

namespace {

const QString service = QStringLiteral("Vellumo Sync");

}

PasswordStore::PasswordStore(std::unique_ptr<PasswordBackend> backend)
    : m_backend(backend ? std::move(backend) : std::make_unique<KeychainPasswordBackend>())
{
}

PasswordStore::~PasswordStore() = default;

void PasswordStore::storePassword(const QString& user, const QString& password)
{
    // The store replaces silently; look first so that an existing item takes the replace path, which leaves an
    // unchanged secret unwritten.
    QByteArray existing;
    const PasswordBackend::Status found = m_backend->read(service, user, &existing);
    if (found == PasswordBackend::Ok) {
        qDebug() << "item already exists, update password";
        replacePassword(user, password);
        return;
    }
    const PasswordBackend::Status status
        = found == PasswordBackend::NotFound ? m_backend->write(service, user, password.toUtf8()) : found;
    if (status == PasswordBackend::Ok)
        qDebug() << "writing credential succeeded";
    else
        qDebug().nospace() << "writing credential failed: " << int(status);
}

void PasswordStore::replacePassword(const QString& user, const QString& password)
{
    QByteArray existing;
    const PasswordBackend::Status found = m_backend->read(service, user, &existing);
    if (found != PasswordBackend::Ok) {
        qDebug().nospace() << "reading credential failed: " << int(found);
        return;
    }
    if (QString::fromUtf8(existing) == password)
        return;
    const PasswordBackend::Status status = m_backend->write(service, user, password.toUtf8());
    if (status == PasswordBackend::Ok)
        qDebug() << "stored credential updated";
    else
        qDebug().nospace() << "updating credential failed: " << int(status);
}

QString PasswordStore::lookupPassword(const QString& user)
{
    QByteArray data;
    const PasswordBackend::Status status = m_backend->read(service, user, &data);
    if (status != PasswordBackend::Ok) {
        qDebug().nospace() << "reading credential failed: " << int(status);
        return QString();
    }
    return QString::fromUtf8(data);
}

void PasswordStore::removePassword(const QString& user)
{
    QByteArray data;
    if (m_backend->read(service, user, &data) == PasswordBackend::Ok
        && m_backend->remove(service, user) == PasswordBackend::Ok)
        qDebug() << "item deleted from keychain";
    else
        qDebug() << "Failed to delete item from keychain";
}
