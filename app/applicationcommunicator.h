#ifndef VELLUMO_APP_APPLICATIONCOMMUNICATOR_H
#define VELLUMO_APP_APPLICATIONCOMMUNICATOR_H

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One text message per connection between processes of the same user: the message's UTF-8 bytes and a zero
// byte. The server listens on a local socket in the user's private runtime folder; nothing else can reach it.
class ApplicationCommunicator : public QObject {
    Q_OBJECT

public:
    // An empty socketPath means "messenger" in PrivateChannel::runtimeDirectory().
    ApplicationCommunicator(bool server, QObject* parent = nullptr, const QString& socketPath = QString());
    ~ApplicationCommunicator() override;

    void setMessage(QString message);
    QString socketPath() const { return m_socketPath; }

signals:
    void messageReceived(QString message);

public slots:
    void sendMessage();
    void acceptConnection();
    void onMessageReceived(QString s);
    void startTransfer();

private:
    QLocalServer* m_server;
    QLocalSocket* m_socket;
    QString m_message;
    QString m_socketPath;
};

#endif // VELLUMO_APP_APPLICATIONCOMMUNICATOR_H
