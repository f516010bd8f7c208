#ifndef VELLUMO_APP_INSTANCECHANNEL_H
#define VELLUMO_APP_INSTANCECHANNEL_H

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

// Tells the first running instance of the program from later ones and carries text from a later instance to
// the first. The first instance holds a lock file and listens on a local socket, both in the user's private
// runtime folder; a lock left by a crashed holder is taken over.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    // An empty directory means PrivateChannel::runtimeDirectory().
    explicit InstanceChannel(const QString& key, const QString& directory = QString(), QObject* parent = nullptr);
    ~InstanceChannel() override;

    // True when another instance already held the channel at construction.
    bool isRunning() const { return m_running; }
    // Hands the message to the first instance; false in the first instance itself or when it cannot be reached.
    bool sendMessage(const QString& message);

    static constexpr int maxMessageBytes = 64 * 1024;

signals:
    void messageAvailable(QString message);

public slots:
    // Takes in whatever the connected senders have written so far; normally done as their data arrives.
    void checkForMessage();

private slots:
    void onNewConnection();

private:
    // Emits the message of a connection once its terminating zero byte (or its end) has arrived.
    void readFrom(QLocalSocket* socket);

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_running = false;
};

#endif // VELLUMO_APP_INSTANCECHANNEL_H
