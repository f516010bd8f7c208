#ifndef VELLUMO_SERVICE_POLLTHREAD_H
#define VELLUMO_SERVICE_POLLTHREAD_H

#include <QObject>
#include <QUrl>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Tells whether the service can be reached: probes the alive address on every tick and reports the edges,
// ConnectionDown once when it stops answering and ConnectionUp once when it answers again. A worker object, not
// a thread: it is moved to a thread of its own and started there with StartPoll.
class PollThread : public QObject {
    Q_OBJECT
public:
    static const int defaultInterval = 10000; // ms

    explicit PollThread(QObject* parent = nullptr);
    ~PollThread() override;

    // The alive address lives on the service's public web host, over plain HTTP.
    static QUrl aliveUrlFor(const QString& webHost);
    // Both are read by StartPoll; set them before it runs.
    void setAliveUrl(const QUrl& url) { m_aliveUrl = url; }
    QUrl getAliveUrl() const { return m_aliveUrl; }
    void setInterval(int ms) { m_interval = ms; }
    int getInterval() const { return m_interval; }

public slots:
    void StartPoll();
    // Another part of the program saw a request fail for want of a connection: the next good probe reports up.
    void syncRequestFailed();
    // Callable from any thread. No edge is reported once it returns (the program is quitting and the receiver
    // may be waiting for this thread); the timer and a running probe end on the poll's own thread.
    void stopPoll();
    bool isStopped() const { return m_stopped.load(); }

private slots:
    void NextPoll();
    void finishedSlot(QNetworkReply* reply);
    void endProbing();

signals:
    void ConnectionDown();
    void ConnectionUp();

private:
    QTimer* m_timer = nullptr;
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_currentReply = nullptr;
    QUrl m_aliveUrl;
    int m_interval = defaultInterval;
    bool m_connected = true;
    int m_stallCount = 0;
    std::atomic<bool> m_stopped { false };
};

#endif // VELLUMO_SERVICE_POLLTHREAD_H
