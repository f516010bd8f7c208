#ifndef VELLUMO_TESTS_DEVSERVICE_RAWCONNECTION_H
#define VELLUMO_TESTS_DEVSERVICE_RAWCONNECTION_H

#include "devservice/devservice.h"

#include <QElapsedTimer>
#include <QSslSocket>

// One connection to the development service written byte by byte, for requests no HTTP client would send
// (bad lengths, trickled headers, replayed credentials). Waits block on the socket, never on a clock.
class RawConnection {
public:
    struct Response {
        int status = 0; // 0: none arrived before the connection closed or the time ran out
        QByteArray head;
        QByteArray body;
        QByteArray header(const QByteArray& name) const
        {
            for (const QByteArray& line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    return line.mid(colon + 1).trimmed();
            }
            return QByteArray();
        }
    };

    // Plain TCP to the port when `tls` is false (the alive server, or a client that never starts TLS).
    bool open(const DevService& service, int port, bool tls = true, int timeoutMs = 10000)
    {
        return open(service.sslConfiguration(), port, tls, timeoutMs);
    }
    bool open(const QSslConfiguration& configuration, int port, bool tls = true, int timeoutMs = 10000)
    {
        if (!tls) {
            m_socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
            return m_socket.waitForConnected(timeoutMs);
        }
        m_socket.setSslConfiguration(configuration);
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
        return m_socket.waitForEncrypted(timeoutMs);
    }

    void send(const QByteArray& data)
    {
        m_socket.write(data);
        m_socket.flush();
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(5000)) { }
    }

    // The next response, its body read by its length or its chunks.
    Response read(int timeoutMs = 10000)
    {
        Response r;
        QElapsedTimer timer;
        timer.start();
        int end = -1;
        while ((end = m_buffer.indexOf("\r\n\r\n")) < 0) {
            if (!fill(timeoutMs - int(timer.elapsed())))
                return r;
        }
        r.head = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        const QList<QByteArray> statusLine = r.head.left(r.head.indexOf('\r')).split(' ');
        r.status = statusLine.size() > 1 ? statusLine[1].toInt() : -1;
        if (r.header("Transfer-Encoding").toLower() == "chunked") {
            for (;;) {
                int eol = -1;
                while ((eol = m_buffer.indexOf("\r\n")) < 0) {
                    if (!fill(timeoutMs - int(timer.elapsed())))
                        return r;
                }
                const int size = m_buffer.left(eol).toInt(nullptr, 16);
                while (m_buffer.size() < eol + 2 + size + 2) {
                    if (!fill(timeoutMs - int(timer.elapsed())))
                        return r;
                }
                r.body += m_buffer.mid(eol + 2, size);
                m_buffer.remove(0, eol + 2 + size + 2);
                if (size == 0)
                    return r;
            }
        }
        const int length = r.header("Content-Length").toInt();
        while (m_buffer.size() < length) {
            if (!fill(timeoutMs - int(timer.elapsed())))
                return r;
        }
        r.body = m_buffer.left(length);
        m_buffer.remove(0, length);
        return r;
    }

    // True once the service has closed the connection.
    bool waitForClose(int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs) {
            if (m_socket.waitForReadyRead(timeoutMs - int(timer.elapsed())))
                m_buffer += m_socket.readAll();
        }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    QSslSocket& socket() { return m_socket; }

private:
    bool fill(int timeoutMs)
    {
        if (m_socket.bytesAvailable() == 0 && (timeoutMs <= 0 || !m_socket.waitForReadyRead(timeoutMs)))
            return false;
        m_buffer += m_socket.readAll();
        return true;
    }

    QSslSocket m_socket;
    QByteArray m_buffer;
};

#endif // VELLUMO_TESTS_DEVSERVICE_RAWCONNECTION_H
