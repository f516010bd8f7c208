/*
 * Sends one HTTP/1.1 POST at a time over a TLS socket driven by the event loop and turns the
 * answer into a QNetworkReply. post() builds the request as one byte string, clears the answer
 * state, then writes at once on the kept connection or opens a new one and writes from
 * onEncrypted(). Incoming bytes gather in m_in, parse() looks at them again after each arrival,
 * and complete() fills the reply, keeps or drops the connection and emits the signals. A
 * connection that ends before the first answer byte leads to handOver() instead. m_current marks
 * the channel busy and is cleared before a reply's closing signals, so their slots can post again.
 */
#include "transfer/directpostchannel.h"

#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

namespace {

// A kept-alive connection unused for longer is not trusted to be open still: services close idle ones.
const qint64 idleReuseMs = 1000;
// An answer's status line and headers larger than this are no answer of the service.
const int headerLimit = 64 * 1024;

bool sameName(const QByteArray& a, const char* b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A line break inside a name or value would end the header line early and turn the rest into
// further headers, so post() refuses such a request.
bool plainText(const QByteArray& text) { return !text.contains('\r') && !text.contains('\n'); }

// The network manager's error for an answer's status.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    // Statuses without a case of their own fall back by range: 502 gives UnknownServerError, 429
    // gives UnknownContentError, and anything below 400 is no error.
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        if (status >= 500)
            return QNetworkReply::UnknownServerError;
        if (status >= 400)
            return QNetworkReply::UnknownContentError;
        return QNetworkReply::NoError;
    }
}

// The key by which post() recognises a connection it can reuse. A URL without a port and one that
// names 443 give the same key.
QString endpointOf(const QNetworkRequest& request)
{
    const QUrl url = request.url();
    return url.host() + QLatin1Char(':') + QString::number(url.port(443));
}

} // namespace

DirectPostChannel::DirectPostChannel(QObject* parent)
    : QObject(parent)
{
    // One-shot, and restarted with the same interval whenever bytes move, so it measures silence
    // and not the length of the whole transfer.
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, &DirectPostChannel::onStalled);
}

DirectPostChannel::~DirectPostChannel()
{
    // The reply may still exist when this body has run, as a child deleted later or under another
    // parent. Without the link it cannot call release() on a channel that is being torn down.
    if (m_current)
        m_current->m_channel = nullptr;
    dropConnection();
}

DirectPostReply* DirectPostChannel::post(const QNetworkRequest& request, const QByteArray& body)
{
    if (m_current)
        return nullptr;
    const QUrl url = request.url();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets; the Host header needs them to tell the address's
    // colons from the one before the port.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port(443) != 443)
        host += ':' + QByteArray::number(url.port());
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray wire = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool length = false;
    // A null return from this loop comes before any member is changed, so the caller can send the
    // request another way and the idle connection stays usable. Host and Transfer-Encoding would
    // contradict the lines built here, and Expect would call for a pause before the body, which
    // goes out together with the headers.
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        if (!plainText(name) || !plainText(value) || sameName(name, "Host") || sameName(name, "Transfer-Encoding")
            || sameName(name, "Expect"))
            return nullptr;
        // The value is replaced by the body's real size, but the header keeps its place in the
        // order.
        if (sameName(name, "Content-Length")) {
            length = true;
            wire += name + ": " + QByteArray::number(body.size()) + "\r\n";
        } else {
            wire += name + ": " + value + "\r\n";
        }
    }
    if (!length)
        wire += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    wire += "\r\n";
    // Taken before the body is appended, so that onBytesWritten() can tell header bytes from body
    // bytes.
    m_headerSize = wire.size();
    wire += body;

    auto* reply = new DirectPostReply(this, request, wire, body.size());
    m_current = reply;
    // The answer state must be clean before send() or openConnection(), since the socket's slots
    // fill it from then on.
    m_sent = false;
    m_written = 0;
    m_in.clear();
    m_status = 0;
    m_reason.clear();
    m_headers.clear();
    m_bodyStart = -1;
    m_length = -1;
    m_chunked = false;
    m_keepAlive = true;

    // Reuse needs a live encrypted socket, the same host and port, an equal TLS configuration and
    // an answer completed less than 1000 ms ago. m_idle is valid only after complete() has decided
    // to keep the connection.
    const bool open = m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->isEncrypted();
    if (open && m_endpoint == endpointOf(request) && m_tls == request.sslConfiguration() && m_idle.isValid()
        && m_idle.elapsed() < idleReuseMs) {
        m_reused = true;
        send();
    } else {
        m_reused = false;
        openConnection(request);
    }
    return reply;
}

void DirectPostChannel::openConnection(const QNetworkRequest& request)
{
    dropConnection();
    m_endpoint = endpointOf(request);
    m_tls = request.sslConfiguration();
    m_socket = new QSslSocket(this);
    connect(m_socket, &QSslSocket::encrypted, this, &DirectPostChannel::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, &DirectPostChannel::onReadyRead);
    connect(m_socket, &QSslSocket::bytesWritten, this, &DirectPostChannel::onBytesWritten);
    // One closure can raise both signals. onClosed() ignores a socket that is no longer m_socket,
    // and with no request under way it only drops the connection, so the second signal does no
    // harm.
    connect(m_socket, &QSslSocket::disconnected, this, &DirectPostChannel::onClosed);
    connect(m_socket, &QSslSocket::errorOccurred, this, &DirectPostChannel::onClosed);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // The request's own TLS configuration, as the manager would use it; certificate errors are never ignored.
    m_socket->setSslConfiguration(request.sslConfiguration());
    m_socket->setPeerVerifyName(request.url().host());
    m_socket->connectToHostEncrypted(request.url().host(), quint16(request.url().port(443)));
    // Here the timeout covers connecting and the handshake; send() starts it afresh for the
    // request. With a timeout of 0 no timer runs.
    const int timeout = request.transferTimeout();
    if (timeout > 0)
        m_stall.start(timeout);
}

void DirectPostChannel::dropConnection()
{
    m_stall.stop();
    m_idle.invalidate();
    if (!m_socket)
        return;
    // The member is cleared and the signals are cut before abort(), which can emit disconnected()
    // at once and would re-enter onClosed(). Deletion is deferred because this may run inside a
    // slot called by that very socket.
    QSslSocket* socket = m_socket;
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void DirectPostChannel::reset()
{
    // abort() already drops the connection through release(); the call below is for an idle one.
    if (m_current)
        m_current->abort();
    dropConnection();
}

void DirectPostChannel::send()
{
    // Needs an encrypted m_socket and a set m_current. The option stops the system from holding
    // back a small last packet until earlier ones are acknowledged.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_sent = true;
    m_written = 0;
    const int timeout = m_current->request().transferTimeout();
    if (timeout > 0)
        m_stall.start(timeout);
    m_socket->write(m_current->m_wire);
}

void DirectPostChannel::onEncrypted()
{
    if (m_current && !m_sent)
        send();
}

void DirectPostChannel::onBytesWritten(qint64 bytes)
{
    if (!m_current)
        return;
    if (m_stall.isActive())
        m_stall.start();
    // Only body bytes count as progress. With 300 header bytes and a body of 1000, the first 200
    // bytes written leave both values at 0 and nothing is emitted; 600 more make now 500, and
    // uploadProgress(500, 1000) goes out.
    const qint64 before = qBound<qint64>(0, m_written - m_headerSize, m_current->m_bodySize);
    m_written += bytes;
    const qint64 now = qBound<qint64>(0, m_written - m_headerSize, m_current->m_bodySize);
    if (now > before)
        emit m_current->uploadProgress(now, m_current->m_bodySize);
}

void DirectPostChannel::onReadyRead()
{
    if (!m_socket)
        return;
    m_in += m_socket->readAll();
    if (!m_current) {
        // Nothing was asked: whatever this is, the connection is not fit for another request.
        dropConnection();
        return;
    }
    if (m_stall.isActive())
        m_stall.start();
    // False does not always mean that more bytes are needed: on a malformed answer parse() has
    // already called complete() itself.
    if (parse())
        complete(QNetworkReply::NoError, QString());
}

// Can be called again after each arrival. m_bodyStart stays -1 until a final head has been read,
// and later calls go straight to the body. On false, m_current tells whether the answer is
// unfinished or was already ended with an error.
bool DirectPostChannel::parse()
{
    while (m_bodyStart < 0) {
        const int end = m_in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_in.size() > headerLimit)
                complete(QNetworkReply::ProtocolFailure, QStringLiteral("Answer headers too large"));
            return false;
        }
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        const QByteArray statusLine = lines.first().trimmed();
        const QList<QByteArray> parts = statusLine.split(' ');
        bool ok = false;
        const int status = parts.size() >= 2 ? parts.at(1).toInt(&ok) : 0;
        if (!statusLine.startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
            complete(QNetworkReply::ProtocolFailure, QStringLiteral("No HTTP answer"));
            return false;
        }
        if (status < 200) {
            // An interim answer (100 Continue): the real one follows.
            m_in.remove(0, end + 4);
            continue;
        }
        m_status = status;
        // The reason starts after the second space: "HTTP/1.1 404 Not Found" gives "Not Found".
        // Without a second space the expression yields the whole line, hence the clearing below.
        m_reason = statusLine.mid(statusLine.indexOf(' ', statusLine.indexOf(' ') + 1) + 1);
        if (parts.size() < 3)
            m_reason.clear();
        // HTTP/1.1 keeps a connection open unless told otherwise and HTTP/1.0 does the reverse; a
        // Connection header read below overrides this default.
        m_keepAlive = statusLine.startsWith("HTTP/1.1");
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            m_headers.append({ name, value });
            if (sameName(name, "Content-Length")) {
                m_length = value.toLongLong(&ok);
                if (!ok || m_length < 0) {
                    complete(QNetworkReply::ProtocolFailure, QStringLiteral("Bad Content-Length"));
                    return false;
                }
            } else if (sameName(name, "Transfer-Encoding")) {
                m_chunked = value.toLower().contains("chunked");
            } else if (sameName(name, "Connection")) {
                const QByteArray option = value.toLower();
                if (option.contains("close"))
                    m_keepAlive = false;
                else if (option.contains("keep-alive"))
                    m_keepAlive = true;
            }
        }
        m_bodyStart = end + 4;
    }
    if (m_chunked) {
        // Decoded into the reply as the chunks come; m_bodyStart moves past each one taken.
        for (;;) {
            // For a chunk of 5 bytes whose size line starts at 100, lineEnd is 101, the data lies
            // at 103 to 107, and the next size line starts at 110.
            const int lineEnd = m_in.indexOf("\r\n", int(m_bodyStart));
            if (lineEnd < 0)
                return false;
            QByteArray sizeText = m_in.mid(int(m_bodyStart), lineEnd - int(m_bodyStart));
            const int extension = sizeText.indexOf(';');
            if (extension >= 0)
                sizeText.truncate(extension);
            bool ok = false;
            const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                complete(QNetworkReply::ProtocolFailure, QStringLiteral("Bad chunk"));
                return false;
            }
            if (size == 0) {
                // No trailers are sent by the service: the answer ends with the empty line.
                return m_in.indexOf("\r\n", lineEnd + 2) >= 0;
            }
            // m_bodyStart still points at the size line, so the next call reads this chunk again
            // from its start and no part of it is appended twice.
            if (m_in.size() < lineEnd + 2 + size + 2)
                return false;
            m_current->m_body += m_in.mid(lineEnd + 2, int(size));
            m_bodyStart = lineEnd + 2 + size + 2;
        }
    }
    // Without a length only the closing of the connection marks the end, so onClosed() completes
    // the answer and the connection cannot be kept.
    if (m_length < 0) {
        m_keepAlive = false;
        return false; // read to the end of the connection
    }
    return m_in.size() - m_bodyStart >= m_length;
}

void DirectPostChannel::complete(QNetworkReply::NetworkError error, QString text)
{
    // Cleared first, so a second call for the same request finds no reply and returns.
    DirectPostReply* reply = m_current;
    m_current = nullptr;
    m_stall.stop();
    if (!reply)
        return;
    if (error == QNetworkReply::NoError && (m_status == 401 || m_status == 407)) {
        // Challenges are the manager's to answer.
        m_current = reply;
        handOver();
        return;
    }
    if (m_status != 0) {
        // Chunks were already decoded into the reply. Otherwise the body is cut from m_in: with a
        // length of 10 and 12 bytes received, 10 are taken.
        if (!m_chunked)
            reply->m_body = m_length >= 0 ? m_in.mid(int(m_bodyStart), int(m_length)) : m_in.mid(int(m_bodyStart));
        reply->setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_status);
        reply->setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(m_reason));
        for (const auto& header : qAsConst(m_headers))
            reply->setRawHeader(header.first, header.second);
    }
    // parse() accepts surplus bytes after a body of known length, but here the sizes must match
    // exactly, since leftovers would be read as the start of the next answer.
    const bool whole
        = error == QNetworkReply::NoError && (m_chunked || m_length < 0 || m_in.size() - m_bodyStart == m_length);
    // An answer that came before the whole request went out leaves the rest of it on the way: the connection
    // cannot carry another request.
    const bool sent = m_written >= reply->m_wire.size() && m_socket && m_socket->bytesToWrite() == 0;
    if (whole && sent && m_keepAlive) {
        m_in.clear();
        m_idle.start();
    } else {
        dropConnection();
    }
    // Done after the choice above, so that a 404 read to its end can still leave the connection
    // open for the next request.
    if (error == QNetworkReply::NoError && m_status >= 400) {
        error = errorOfStatus(m_status);
        text = QStringLiteral("Server replied: ") + QString::fromLatin1(m_reason);
    }
    // The reply is open and marked finished before any signal, so a slot can read at once and gets
    // the end of data after the last byte.
    reply->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    reply->setFinished(true);
    if (error != QNetworkReply::NoError) {
        reply->setError(error, text);
        emit reply->errorOccurred(error);
    }
    if (!reply->m_body.isEmpty())
        emit reply->readyRead();
    emit reply->finished();
    emit finished(reply);
}

void DirectPostChannel::handOver()
{
    // The reply is left unfinished and without an error. The signal comes last, when the channel
    // is already free for another request.
    DirectPostReply* reply = m_current;
    m_current = nullptr;
    // Whatever the connection carried of this request, the next one starts on a new connection.
    dropConnection();
    if (reply)
        emit reply->handOver();
}

void DirectPostChannel::onClosed()
{
    QSslSocket* socket = qobject_cast<QSslSocket*>(sender());
    if (!socket || socket != m_socket)
        return;
    const QAbstractSocket::SocketError error = socket->error();
    const QString text = socket->errorString();
    if (!m_current) {
        dropConnection();
        return;
    }
    if (m_status == 0 && m_in.isEmpty()) {
        // No byte of an answer: the request either never went out or met a connection that was closing.
        handOver();
        return;
    }
    // Once the answer began, a closed connection ends it: whole when it ran to the end of the connection.
    m_in += socket->readAll();
    // Only an orderly close by the peer makes an answer without a length whole; after any other
    // socket error parse() returns false and the reply ends with an error.
    if (m_status != 0 && !m_chunked && m_length < 0 && error == QAbstractSocket::RemoteHostClosedError) {
        complete(QNetworkReply::NoError, QString());
        return;
    }
    if (parse()) {
        complete(QNetworkReply::NoError, QString());
        return;
    }
    // parse() may have ended the reply with a protocol error, in which case there is nothing left
    // to complete.
    if (m_current)
        complete(QNetworkReply::RemoteHostClosedError, text);
}

void DirectPostChannel::onStalled()
{
    if (!m_current) {
        dropConnection();
        return;
    }
    // As the manager ends a transfer that stalls: cancelled.
    complete(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void DirectPostChannel::release(DirectPostReply* reply)
{
    // A finished reply may be deleted while another request is under way, and that must not cut
    // the other's connection.
    if (m_current != reply)
        return;
    // The connection is in the middle of this request: no other can follow on it.
    m_current = nullptr;
    dropConnection();
}

DirectPostReply::DirectPostReply(
    DirectPostChannel* channel, const QNetworkRequest& request, const QByteArray& wire, qint64 bodySize)
    : QNetworkReply(channel)
    , m_channel(channel)
    , m_wire(wire)
    , m_bodySize(bodySize)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::PostOperation);
}

DirectPostReply::~DirectPostReply()
{
    if (m_channel)
        m_channel->release(this);
}

void DirectPostReply::abort()
{
    if (isFinished())
        return;
    // Released before the signals, so that the channel is already free when their slots run.
    if (m_channel)
        m_channel->release(this);
    setFinished(true);
    setError(OperationCanceledError, QStringLiteral("Operation canceled"));
    emit errorOccurred(OperationCanceledError);
    emit finished();
    if (m_channel)
        emit m_channel->finished(this);
}

qint64 DirectPostReply::bytesAvailable() const { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

qint64 DirectPostReply::readData(char* data, qint64 maxSize)
{
    // Once the body is used up, a finished reply returns -1 for the end of data; 0 means only that
    // nothing is there yet.
    const qint64 n = qMin<qint64>(maxSize, m_body.size() - m_read);
    if (n <= 0)
        return isFinished() ? -1 : 0;
    memcpy(data, m_body.constData() + m_read, size_t(n));
    m_read += n;
    return n;
}
