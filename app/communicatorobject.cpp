#include "app/communicatorobject.h"
#include "app/privatechannel.h"

#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

CommunicatorObject::CommunicatorObject(QLocalSocket* socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
{
    if (!acceptsPeer(m_socket->socketDescriptor(), ::geteuid())) {
        m_socket->abort();
        deleteLater();
        return;
    }
    connect(m_socket, &QObject::destroyed, this, &QObject::deleteLater);
    connect(m_socket, &QLocalSocket::readyRead, this, &CommunicatorObject::startRead);
    connect(m_socket, &QLocalSocket::disconnected, this, &CommunicatorObject::startRead);
    // Data may have come with the connection.
    QTimer::singleShot(0, this, &CommunicatorObject::startRead);
}

bool CommunicatorObject::acceptsPeer(qintptr descriptor, uid_t self)
{
    return PrivateChannel::peerIsUser(descriptor, self);
}

void CommunicatorObject::startRead()
{
    if (!m_socket)
        return;
    m_buffer += m_socket->read(bufferSize - m_buffer.size());
    // The message is read once: when its zero byte, the buffer's end or the end of the connection is reached,
    // not at whatever part the first chunk happened to carry.
    if (!m_buffer.contains('\0') && m_buffer.size() < bufferSize && m_socket->state() == QLocalSocket::ConnectedState)
        return;
    finish();
}

void CommunicatorObject::finish()
{
    QLocalSocket* socket = m_socket;
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    socket->close();
    deleteLater();
    const int end = m_buffer.indexOf('\0');
    if (end >= 0 || !m_buffer.isEmpty())
        emit messageReceived(QString::fromUtf8(end >= 0 ? m_buffer.left(end) : m_buffer));
}
