/*
 * Settles by a lock file which process is first and passes text to it over a local socket. The
 * constructor fixes the role: the winner of the lock listens, while a loser only remembers that it
 * may send. On the listening side readFrom runs again as more data arrives and keeps the
 * unfinished part on the socket itself. A zero byte, the size limit or the end of the connection
 * completes the message.
 */
#include "app/instancechannel.h"
#include "app/privatechannel.h"

#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

const char* const bufferProperty = "instanceChannelBuffer";
const int sendTimeoutMs = 5000;

}

InstanceChannel::InstanceChannel(const QString& key, const QString& directory, QObject* parent)
    : QObject(parent)
{
    QString folder = directory;
    if (folder.isEmpty())
        folder = PrivateChannel::runtimeDirectory();
    else if (!PrivateChannel::preparePrivateDirectory(folder))
        folder.clear();
    if (folder.isEmpty()) {
        qDebug() << "Unable to create single instance.";
        return;
    }
    const QDir dir(folder);
    m_socketPath = dir.filePath(key + QStringLiteral(".socket"));
    m_lock = std::make_unique<QLockFile>(dir.filePath(key + QStringLiteral(".lock")));
    // A lock whose holder no longer runs is stale at once; a live holder is never waited for.
    if (!m_lock->tryLock(0)) {
        // Only LockFailedError means another holder. After any other error m_running stays false,
        // so this instance neither listens nor sends.
        m_running = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        if (!m_running)
            qDebug() << "Unable to create single instance.";
        return;
    }
    // The lock is ours: a socket left behind belongs to a holder that is gone.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
    if (!m_server->listen(m_socketPath)) {
        qDebug() << "Unable to create single instance." << m_server->errorString();
        delete m_server;
        m_server = nullptr;
    }
}

InstanceChannel::~InstanceChannel()
{
    if (m_server)
        m_server->close();
}

bool InstanceChannel::sendMessage(const QString& message)
{
    if (!m_running || m_socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath, QIODevice::WriteOnly);
    if (!socket.waitForConnected(sendTimeoutMs))
        return false;
    // Room is left for the zero byte: at most 65535 bytes of text, 65536 with the terminator.
    QByteArray data = message.toUtf8().left(maxMessageBytes - 1);
    data.append('\0');
    socket.write(data);
    // waitForBytesWritten() may return after a part, so success also needs an empty write buffer.
    const bool written = socket.waitForBytesWritten(sendTimeoutMs) && socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    return written;
}

void InstanceChannel::checkForMessage()
{
    if (!m_server)
        return;
    // The server is the parent of the sockets it hands out, so no list of our own is needed.
    const QList<QLocalSocket*> sockets = m_server->findChildren<QLocalSocket*>();
    for (QLocalSocket* socket : sockets)
        readFrom(socket);
}

void InstanceChannel::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PrivateChannel::peerIsUser(socket->socketDescriptor(), ::geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { readFrom(socket); });
        // Data may have come in before readyRead was connected, and no signal would then announce
        // it.
        readFrom(socket);
    }
}

void InstanceChannel::readFrom(QLocalSocket* socket)
{
    QByteArray buffer = socket->property(bufferProperty).toByteArray();
    // Reads no more than the limit still allows: with 65000 bytes buffered, 536 more.
    buffer += socket->read(maxMessageBytes - buffer.size());
    const int end = buffer.indexOf('\0');
    const bool closed = socket->state() != QLocalSocket::ConnectedState;
    if (end < 0 && buffer.size() < maxMessageBytes && !closed) {
        socket->setProperty(bufferProperty, buffer);
        return;
    }
    // Each connection carries one message: emit it once, then let the connection go.
    disconnect(socket, nullptr, this, nullptr);
    // abort() can emit disconnected, which would enter readFrom again had the signals not been cut
    // first. Deletion waits because the socket may be the sender of the running call.
    socket->abort();
    socket->deleteLater();
    // Text cut off before its zero byte is still emitted. A connection that sent nothing stays
    // silent, but a lone zero byte gives an empty message.
    if (end >= 0 || !buffer.isEmpty())
        emit messageAvailable(QString::fromUtf8(end >= 0 ? buffer.left(end) : buffer));
}
