#ifndef VELLUMO_TRANSFER_DIRECTPOSTCHANNEL_H
#define VELLUMO_TRANSFER_DIRECTPOSTCHANNEL_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

class DirectPostReply;
class QSslSocket;

// Small POSTs over one kept-alive TLS connection on the owner's thread. Through the network manager a request
// crosses to Qt's network thread and its answer comes back in several queued steps, each set up with dozens of
// signal connections: for a file of a few KiB that took longer than the service took to store it. One request at
// a time; while one is under way post() gives null and the caller uses the manager.
//
// Only the plain course is taken here: the request is written whole on a connection that is (or becomes) encrypted
// and the answer read to its length. Before an answer has begun, anything else (no connection, a failed handshake
// — certificate errors are never ignored —, a kept-alive connection the service closed meanwhile) makes the reply
// emit handOver(), and the caller sends the request through the manager, whose own errors and reports then apply;
// only requests the service takes twice as once may come here. A 401 or 407 is handed over as well, since the
// manager answers challenges. Other answers keep their status, headers and body, with the manager's error codes.
class DirectPostChannel : public QObject {
    Q_OBJECT
public:
    explicit DirectPostChannel(QObject* parent = nullptr);
    ~DirectPostChannel() override;

    // The body goes with Content-Length and the request's headers in their order; null while busy. The reply is
    // the caller's to delete.
    DirectPostReply* post(const QNetworkRequest& request, const QByteArray& body);
    // Ends the connection; a request under way ends as aborted.
    void reset();

signals:
    // As the network manager's signal: a reply of this channel ended (not for one handed over).
    void finished(QNetworkReply* reply);

private:
    friend class DirectPostReply;

    void openConnection(const QNetworkRequest& request);
    void dropConnection();
    void send();
    void onEncrypted();
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onClosed();
    void onStalled();
    // Parses what has come; true when the answer is whole.
    bool parse();
    void complete(QNetworkReply::NetworkError error, QString text);
    void handOver();
    void release(DirectPostReply* reply);

    QSslSocket* m_socket = nullptr;
    QString m_endpoint; // host and port of the connection
    QSslConfiguration m_tls; // the configuration it was made with
    QElapsedTimer m_idle; // since the connection's last answer
    QPointer<DirectPostReply> m_current;
    bool m_sent = false;
    bool m_reused = false;
    qint64 m_written = 0;
    qint64 m_headerSize = 0;
    QByteArray m_in;
    // The answer being read.
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_bodyStart = -1;
    qint64 m_length = -1; // -1: to the end of the connection
    bool m_chunked = false;
    bool m_keepAlive = true;
    QTimer m_stall;
};

class DirectPostReply : public QNetworkReply {
    Q_OBJECT
public:
    ~DirectPostReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

signals:
    // Nothing of an answer came; the request is to be sent through the network manager.
    void handOver();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    friend class DirectPostChannel;
    DirectPostReply(
        DirectPostChannel* channel, const QNetworkRequest& request, const QByteArray& wire, qint64 bodySize);

    QPointer<DirectPostChannel> m_channel;
    QByteArray m_wire;
    qint64 m_bodySize = 0;
    QByteArray m_body;
    qint64 m_read = 0;
};

#endif // VELLUMO_TRANSFER_DIRECTPOSTCHANNEL_H
