/*
 * Passes a text message between processes over a local socket. The receiving side wraps each
 * accepted connection in a CommunicatorObject and passes its signal on as messageReceived. The
 * sending side stores the text with setMessage; sendMessage then only starts connecting, and
 * startTransfer writes the bytes once the socket reports that it is connected.
 */
#include "app/applicationcommunicator.h"
#include "app/communicatorobject.h"
#include "app/privatechannel.h"

#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

ApplicationCommunicator::ApplicationCommunicator(bool server, QObject* parent, const QString& socketPath)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_socket(new QLocalSocket(this))
    , m_socketPath(socketPath)
{
    // If the runtime folder is empty too, the path stays empty, and the object then neither
    // listens nor sends.
    if (m_socketPath.isEmpty()) {
        const QString folder = PrivateChannel::runtimeDirectory();
        if (!folder.isEmpty())
            m_socketPath = QDir(folder).filePath(QStringLiteral("messenger"));
    }
    if (server && !m_socketPath.isEmpty()) {
        connect(m_server, &QLocalServer::newConnection, this, &ApplicationCommunicator::acceptConnection);
        // Must come before listen(), which applies the access option when it creates the socket.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket left by an earlier run would refuse the name; the folder is the user's alone.
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath))
            qDebug() << "ApplicationCommunicator: cannot listen:" << m_server->errorString();
    }
    connect(m_socket, &QLocalSocket::connected, this, &ApplicationCommunicator::startTransfer);
}

ApplicationCommunicator::~ApplicationCommunicator()
{
    m_server->close();
    m_socket->abort();
}

void ApplicationCommunicator::setMessage(QString message) { m_message = message; }

void ApplicationCommunicator::sendMessage()
{
    if (m_message.isEmpty() || m_socketPath.isEmpty())
        return;
    // A socket can start connecting only when unconnected, so an earlier attempt is dropped first,
    // along with whatever it had not yet sent.
    m_socket->abort();
    m_socket->connectToServer(m_socketPath, QIODevice::ReadWrite);
}

void ApplicationCommunicator::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto* object = new CommunicatorObject(socket);
        connect(object, &CommunicatorObject::messageReceived, this, &ApplicationCommunicator::onMessageReceived);
    }
}

void ApplicationCommunicator::onMessageReceived(QString s) { emit messageReceived(s); }

void ApplicationCommunicator::startTransfer()
{
    QByteArray data = m_message.toUtf8();
    // The zero byte tells the reader where the text ends: "hi" travels as three bytes.
    data.append('\0');
    m_socket->write(data);
}
