#ifndef VELLUMO_APP_COMMUNICATOROBJECT_H
#define VELLUMO_APP_COMMUNICATOROBJECT_H

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <sys/types.h>

#include <QLocalSocket>

// Serves one accepted messenger connection: reads its one message, reports it and goes away.
class CommunicatorObject : public QObject {
    Q_OBJECT

public:
    static constexpr int bufferSize = 1024;

    // A connection from another user is closed unread and the object deletes itself.
    CommunicatorObject(QLocalSocket* socket, QObject* parent = nullptr);

    // Whether the peer of the connected socket may be heard: only the user this process runs as.
    static bool acceptsPeer(qintptr descriptor, uid_t self);

signals:
    void messageReceived(QString m);

public slots:
    void startRead();

private:
    void finish();

    // Owned by the server, which may go first.
    QPointer<QLocalSocket> m_socket;
    QByteArray m_buffer;
};

#endif // VELLUMO_APP_COMMUNICATOROBJECT_H
