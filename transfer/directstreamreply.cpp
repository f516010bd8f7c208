/*
 * Downloads one HTTPS resource on a worker thread with blocking waits and presents it as a
 * QNetworkReply on the owner's thread. Worker::run() connects, sends the GET, reads the head,
 * answers at most one 401 challenge, and lets body() push chunks into a queue. Queue, headers and
 * outcome live in Shared under its mutex: push() waits there while the queue is full, readData()
 * drains it, and notify() posts onWorker(), which turns the state into signals. A failure before
 * the body starts leads to the handOver() signal, a later one to an error on the reply.
 * Destruction sets the stop flag and waits for the thread.
 */
#include "transfer/directstreamreply.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Pieces of this size keep the receiving thread's copies, writes and hashing few and still inside the caches.
const int chunkBytes = 128 * 1024;
// At most this much waits unread, so that a slow disk holds the connection back instead of filling memory.
const qint64 maxQueued = 1 << 20;
// A trickle is handed over after this long, so that a slow stream still shows progress.
const int trickleMs = 50;
// Unbounded, the socket took all the connection held at each wake-up (megabytes) into fresh buffers, copied twice
// on the way to decryption: page faults and copies cost twice curl's whole download. 64 KiB stay in the caches.
const qint64 socketBufferBytes = 64 * 1024;
// Applies separately to the TCP connection to each address, to the handshake and to writing the
// request, so all of them together may take longer.
const int connectTimeoutMs = 30000;
const int maxHeadBytes = 64 * 1024;
// A challenge's body is read past on the same connection up to this size; a larger one is left with it.
const qint64 maxSkippedBody = 64 * 1024;

// Fields keep the order in which they came and may repeat, which is why lookups go through
// values() or single().
struct Head {
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> fields;
    QByteArray rest; // bytes of the body that came with the head

    QList<QByteArray> values(const QByteArray& name) const
    {
        QList<QByteArray> found;
        for (const auto& field : fields) {
            if (field.first.compare(name, Qt::CaseInsensitive) == 0)
                found.append(field.second);
        }
        return found;
    }
    // The field's one value; null when it is missing or given more than once.
    QByteArray single(const QByteArray& name) const
    {
        const QList<QByteArray> found = values(name);
        return found.size() == 1 ? found.first() : QByteArray();
    }
    // The body length a Content-Length alone gives; -1 when there is none or it is not plain digits.
    qint64 length() const
    {
        // With a Transfer-Encoding the Content-Length does not tell where the body ends, so the
        // length counts as unknown and run() hands the request over.
        if (!values("Transfer-Encoding").isEmpty())
            return -1;
        const QByteArray text = single("Content-Length").trimmed();
        // Eighteen digits always fit into a qint64, so the conversion below cannot overflow. A
        // sign or a comma-joined list fails the digit test.
        if (text.isEmpty() || text.size() > 18)
            return -1;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return -1;
        }
        return text.toLongLong();
    }
};

// Takes the head without its closing empty line. On false the Head may be partly filled and must
// not be used; the request then goes to the network manager.
bool parseHead(const QByteArray& text, Head& head)
{
    const QList<QByteArray> lines = text.split('\n');
    QByteArray status = lines.value(0);
    if (status.endsWith('\r'))
        status.chop(1);
    if (!status.startsWith("HTTP/1.1 ") && !status.startsWith("HTTP/1.0 "))
        return false;
    // In "HTTP/1.1 200 OK" the code takes positions 9 to 11, a space stands at 12 and the reason
    // starts at 13. A fourth digit at 12 is refused; a line that ends after the code gives an
    // empty reason.
    const QByteArray code = status.mid(9, 3);
    if (code.size() != 3 || (status.size() > 12 && status.at(12) != ' '))
        return false;
    bool ok = false;
    head.status = code.toInt(&ok);
    if (!ok)
        return false;
    head.reason = status.mid(13);
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        const int colon = line.indexOf(':');
        // Folded or nameless lines are left to the network manager's parser.
        if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t'))
            return false;
        head.fields.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }
    return true;
}

// name=value pairs of a challenge; values may be quoted and hold commas.
QMap<QByteArray, QByteArray> challengeParams(const QByteArray& text)
{
    QMap<QByteArray, QByteArray> params;
    int i = 0;
    const int n = text.size();
    // For realm="a, b", nonce=xyz the first round takes a, b whole because of the quotes, the next
    // skips the comma and the space, and the last value runs to the end of the text. Names are
    // stored in lower case, and a repeated name keeps its last value.
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == ','))
            ++i;
        const int eq = text.indexOf('=', i);
        if (eq < 0)
            break;
        const QByteArray name = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && text[i] == ' ')
            ++i;
        QByteArray value;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n && text[i] != '"') {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the value.
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                value += text[i++];
            }
            // Steps over the closing quote. If that is missing, i moves past n and the loop ends
            // with what was collected.
            ++i;
        } else {
            const int comma = text.indexOf(',', i);
            const int end = comma < 0 ? n : comma;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        params.insert(name, value);
    }
    return params;
}

QByteArray md5Hex(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex(); }

// Accepts printable ASCII without quotes and backslashes, so a name can stand between quotes
// unescaped and toLatin1() loses nothing. Empty text passes, which allows an empty password.
bool plainText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

// The Authorization value the network manager's authenticator would send for this challenge; empty when it
// offers a scheme that authenticator might prefer or that is not answered here.
QByteArray answerChallenge(const Head& head, const QByteArray& uri, const QString& user, const QString& password)
{
    if (user.isEmpty() || !plainText(user) || !plainText(password))
        return QByteArray();
    bool basic = false;
    bool digest = false;
    QMap<QByteArray, QByteArray> params;
    // Each header field is taken as one challenge. Any scheme but Basic and Digest, and also a
    // second Digest, gives up on answering here.
    for (const QByteArray& challenge : head.values("WWW-Authenticate")) {
        const int space = challenge.indexOf(' ');
        const QByteArray scheme = (space < 0 ? challenge : challenge.left(space)).toLower();
        if (scheme == "basic") {
            basic = true;
        } else if (scheme == "digest" && !digest) {
            digest = true;
            params = challengeParams(challenge.mid(space + 1));
        } else {
            return QByteArray();
        }
    }
    // Digest wins when both are offered, whichever came first.
    if (digest) {
        const QByteArray algorithm = params.value("algorithm");
        if (!algorithm.isEmpty() && algorithm.toLower() != "md5")
            return QByteArray();
        QByteArray qop;
        if (params.contains("qop")) {
            // An offer of "auth-int,auth" selects auth, and auth-int alone is declined. A
            // challenge without qop uses the shorter response below, which has no counter and no
            // client nonce.
            for (const QByteArray& offered : params.value("qop").split(',')) {
                if (offered.trimmed().toLower() == "auth")
                    qop = "auth";
            }
            if (qop.isEmpty())
                return QByteArray();
        }
        const QByteArray realm = params.value("realm");
        const QByteArray nonce = params.value("nonce");
        if (nonce.isEmpty())
            return QByteArray();
        const QByteArray ha1 = md5Hex(user.toLatin1() + ':' + realm + ':' + password.toLatin1());
        // The URI must be the same bytes as in the request line, or the server computes another
        // hash; run() passes one target to both. GET is fixed because this class sends nothing
        // else.
        const QByteArray ha2 = md5Hex("GET:" + uri);
        // The counter can stay at one: a reply sends at most one authorized request, so this nonce
        // is used here only once.
        const QByteArray nc = "00000001";
        const QByteArray cnonce = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        const QByteArray response = qop.isEmpty()
            ? md5Hex(ha1 + ':' + nonce + ':' + ha2)
            : md5Hex(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ':' + qop + ':' + ha2);
        QByteArray value = "Digest username=\"" + user.toLatin1() + "\", realm=\"" + realm + "\", nonce=\"" + nonce
            + "\", uri=\"" + uri + "\", ";
        if (params.contains("opaque"))
            value += "opaque=\"" + params.value("opaque") + "\", ";
        value += "response=\"" + response + '"';
        if (!algorithm.isEmpty())
            value += ", algorithm=" + algorithm;
        if (!qop.isEmpty())
            value += ", qop=" + qop + ", nc=" + nc + ", cnonce=\"" + cnonce + '"';
        return value;
    }
    if (basic)
        return "Basic " + (user.toLatin1() + ':' + password.toLatin1()).toBase64();
    return QByteArray();
}

} // namespace

// Owned jointly by the reply and the worker. The mutex guards every member that changes after the
// thread has started.
struct DirectStreamReply::Shared {
    enum Outcome { Running, Complete, Cut, HandOver };

    std::mutex mutex;
    std::condition_variable room;
    std::deque<QByteArray> chunks;
    std::vector<QByteArray> spare; // read-out chunks kept for their memory
    // Bytes in chunks that have not been read yet. push() adds to it, readData() subtracts, and
    // bytesAvailable() reports it.
    qint64 queued = 0;
    // How much of the first chunk has been read already; it goes back to 0 when that chunk is
    // removed.
    int frontOffset = 0;
    // The total pushed so far, which never falls; onWorker() compares it with the amount it last
    // reported.
    qint64 received = 0;
    qint64 length = -1;
    bool headersReady = false;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    Outcome outcome = Running;
    QString errorText;
    bool stop = false;
    bool notifyPending = false;
    int fd = -1; // the connection while the worker has one; shut down to wake it on a stop
    DirectStreamReply* reply = nullptr; // posted to only while !stop

    // Called with the mutex held.
    void notify()
    {
        // One queued call is enough for many changes, because onWorker() reads the newest state
        // when it runs. After a stop nothing more is posted, so the pointer to the reply is not
        // used once its destructor has set the flag.
        if (stop || notifyPending)
            return;
        notifyPending = true;
        DirectStreamReply* target = reply;
        QMetaObject::invokeMethod(
            target, [target] { target->onWorker(); }, Qt::QueuedConnection);
    }
};

// Runs on its own thread and reaches the reply only through Shared. The request's parts are copied
// in the constructor, on the caller's thread.
class DirectStreamReply::Worker {
public:
    Worker(std::shared_ptr<Shared> shared, const QNetworkRequest& request, const QString& user, const QString& password)
        : m_shared(std::move(shared))
        , m_url(request.url())
        , m_tls(request.sslConfiguration())
        , m_user(user)
        , m_password(password)
    {
        for (const QByteArray& name : request.rawHeaderList())
            m_headers.append({ name, request.rawHeader(name) });
    }

    void run()
    {
        // Leaves the encoded path and query. This same byte string goes into the request line and
        // into the Digest response.
        QByteArray target = m_url.toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::RemoveScheme
            | QUrl::RemoveAuthority | QUrl::NormalizePathSegments);
        if (target.isEmpty())
            target = "/";
        QByteArray authorization;
        std::unique_ptr<QSslSocket> socket;
        // The second round exists only to send the answer to a 401. If that is refused too, the
        // status is not 200 and the request is handed over.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Skipped when the challenge's body was read past on an open connection; otherwise the
            // second round starts on a new socket.
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                if (socket)
                    close(*socket);
                socket = std::make_unique<QSslSocket>();
                if (!open(*socket))
                    return handOver(*socket);
            }
            if (!send(*socket, target, authorization))
                return handOver(*socket);
            Head head;
            if (!readHead(*socket, head))
                return handOver(*socket);
            if (head.status == 401 && attempt == 0) {
                authorization = answerChallenge(head, target, m_user, m_password);
                if (authorization.isEmpty())
                    return handOver(*socket);
                if (!skipBody(*socket, head))
                    close(*socket);
                continue;
            }
            // Only a plain 200 with a known, positive length is streamed. Empty bodies, redirects,
            // partial answers and compressed content go to the manager, since nothing here handles
            // them.
            const qint64 length = head.length();
            const QList<QByteArray> encoding = head.values("Content-Encoding");
            if (head.status != 200 || length <= 0
                || !(encoding.isEmpty() || (encoding.size() == 1 && encoding.first().toLower() == "identity")))
                return handOver(*socket);
            return body(*socket, head, length);
        }
        handOver(*socket);
    }

private:
    bool stopped()
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        return m_shared->stop;
    }

    void close(QSslSocket& socket)
    {
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            // Cleared before the descriptor is closed: the system may give the same number to
            // another file at once, and stopWorker() would then shut down that one.
            m_shared->fd = -1;
        }
        socket.abort();
    }

    void handOver(QSslSocket& socket)
    {
        close(socket);
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->outcome = Shared::HandOver;
        m_shared->notify();
    }

    // A TCP connection to the request's host, given up on a stop.
    int connectTcp()
    {
        const QHostInfo info = QHostInfo::fromName(m_url.host());
        const quint16 port = quint16(m_url.port(443));
        // Addresses are tried one after another in the resolver's order, and the first that
        // connects is used.
        for (const QHostAddress& address : info.addresses()) {
            sockaddr_storage storage {};
            socklen_t size = 0;
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                auto* in = reinterpret_cast<sockaddr_in*>(&storage);
                in->sin_family = AF_INET;
                in->sin_port = htons(port);
                in->sin_addr.s_addr = htonl(address.toIPv4Address());
                size = sizeof(sockaddr_in);
            } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
                auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
                in6->sin6_family = AF_INET6;
                in6->sin6_port = htons(port);
                const Q_IPV6ADDR bytes = address.toIPv6Address();
                memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
                in6->sin6_scope_id = address.scopeId().toUInt();
                size = sizeof(sockaddr_in6);
            } else {
                continue;
            }
            // Non-blocking, so that connect() returns at once and the wait below can watch for a
            // stop.
            const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                continue;
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                // Testing the flag and publishing the descriptor under one lock leaves no gap:
                // either the stop is seen here, or stopWorker() finds the descriptor and shuts it
                // down.
                if (m_shared->stop) {
                    ::close(fd);
                    return -1;
                }
                m_shared->fd = fd;
            }
            bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&storage), size) == 0;
            if (!connected && errno == EINPROGRESS) {
                QElapsedTimer waited;
                waited.start();
                // Waits in slices of 100 ms so that a stop is noticed soon. A socket that polls as
                // ready may still have failed to connect; SO_ERROR tells which it is.
                while (!stopped() && waited.elapsed() < connectTimeoutMs) {
                    pollfd p { fd, POLLOUT, 0 };
                    if (::poll(&p, 1, 100) > 0) {
                        int error = 0;
                        socklen_t length = sizeof error;
                        connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
                        break;
                    }
                }
            }
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                m_shared->fd = -1;
                // The descriptor stays published only for a connection that will be used. In the
                // other cases it is withdrawn before it is closed below.
                if (connected && !m_shared->stop) {
                    m_shared->fd = fd;
                    return fd;
                }
            }
            ::close(fd);
            if (stopped())
                return -1;
        }
        return -1;
    }

    bool open(QSslSocket& socket)
    {
        const int fd = connectTcp();
        if (fd < 0)
            return false;
        // On success the socket owns the descriptor and closes it. On failure it is closed by
        // hand, after close() has withdrawn it from Shared.
        if (!socket.setSocketDescriptor(fd)) {
            close(socket);
            ::close(fd);
            return false;
        }
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.setSslConfiguration(m_tls);
        // The name the certificate must carry, as for a connection the manager makes to this address.
        socket.setPeerVerifyName(m_url.host());
        // Comes after the configuration and the peer name, because the handshake uses both.
        socket.startClientEncryption();
        // Certificate errors end the handshake here: they are never ignored.
        return socket.waitForEncrypted(connectTimeoutMs) && !stopped();
    }

    bool send(QSslSocket& socket, const QByteArray& target, const QByteArray& authorization)
    {
        QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        // Port -1 means that the URL names none. The default port is left out of the Host header.
        if (m_url.port() != -1 && m_url.port() != 443)
            host += ':' + QByteArray::number(m_url.port());
        QByteArray text = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        for (const auto& header : qAsConst(m_headers))
            text += header.first + ": " + header.second + "\r\n";
        if (!authorization.isEmpty())
            text += "Authorization: " + authorization + "\r\n";
        text += "\r\n";
        // This thread runs no event loop, so the data must be pushed out by an explicit wait.
        return socket.write(text) == text.size() && socket.waitForBytesWritten(connectTimeoutMs);
    }

    // Idle means that the time ran out on an open connection. Bytes still buffered on a closed one
    // count as Ready, so they are read before the closure is reported.
    enum Wait { Ready, Idle, Closed, Stopped };

    Wait wait(QSslSocket& socket, int ms)
    {
        if (stopped())
            return Stopped;
        const bool ready = socket.waitForReadyRead(ms);
        // Tested again because stopWorker() shuts the connection down to end the wait, which would
        // otherwise look like a closure by the server.
        if (stopped())
            return Stopped;
        if (ready || socket.bytesAvailable() > 0)
            return Ready;
        return socket.state() == QAbstractSocket::ConnectedState ? Idle : Closed;
    }

    bool readHead(QSslSocket& socket, Head& head)
    {
        QByteArray text;
        for (;;) {
            const int end = text.indexOf("\r\n\r\n");
            if (end >= 0) {
                // Whatever was read beyond the empty line already belongs to the body; skipBody()
                // and body() take it into account.
                head.rest = text.mid(end + 4);
                return parseHead(text.left(end), head);
            }
            if (text.size() > maxHeadBytes)
                return false;
            if (socket.bytesAvailable() > 0) {
                text += socket.read(socket.bytesAvailable());
                continue;
            }
            // An idle round simply leads to another wait; only a closed connection or a stop ends
            // the reading here.
            const Wait w = wait(socket, 500);
            if (w == Closed || w == Stopped)
                return false;
        }
    }

    // Reads past a small challenge body, so that the answer goes on the same connection.
    bool skipBody(QSslSocket& socket, const Head& head)
    {
        const qint64 length = head.length();
        // On false run() closes this connection and sends the authorized request on a new one.
        if (length < 0 || length > maxSkippedBody || head.single("Connection").toLower() == "close")
            return false;
        // With a length of 500 and 200 bytes that came with the head, 300 are left to read. A
        // negative result means more bytes than announced, so the connection is given up.
        qint64 left = length - head.rest.size();
        if (left < 0)
            return false;
        while (left > 0) {
            if (socket.bytesAvailable() <= 0 && wait(socket, 500) != Ready)
                return false;
            left -= socket.read(qMin(left, socket.bytesAvailable())).size();
        }
        return true;
    }

    void body(QSslSocket& socket, const Head& head, qint64 length)
    {
        // Set only now: the small head was read without a limit, and the bound matters for the
        // long stream.
        socket.setReadBufferSize(socketBufferBytes);
        {
            // The headers are published before the first chunk, so onWorker() can set them on the
            // reply before it announces any data.
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->length = length;
            m_shared->reason = head.reason;
            m_shared->headers = head.fields;
            m_shared->headersReady = true;
            m_shared->notify();
        }
        QByteArray chunk(chunkBytes, Qt::Uninitialized);
        int filled = 0;
        qint64 taken = 0;
        int restAt = 0;
        while (taken < length) {
            qint64 got = 0;
            // Never asks for more than the chunk holds or the body still has. A body of 300000
            // bytes makes two chunks of 131072 and a last one of 37856.
            const int room = int(qMin<qint64>(chunkBytes - filled, length - taken));
            // These bytes came before anything still in the socket, so they must go into the chunk
            // first.
            if (restAt < head.rest.size()) {
                got = qMin(room, head.rest.size() - restAt);
                memcpy(chunk.data() + filled, head.rest.constData() + restAt, size_t(got));
                restAt += int(got);
            } else if (socket.bytesAvailable() > 0) {
                got = socket.read(chunk.data() + filled, room);
                if (got < 0)
                    return cut(socket, socket.errorString());
            } else {
                // A chunk with something in it waits only 50 ms before it is handed over partly
                // filled; an empty one has nothing to show and can wait longer.
                const Wait w = wait(socket, filled > 0 ? trickleMs : 500);
                if (w == Stopped)
                    return close(socket);
                if (w == Closed)
                    return cut(socket, QStringLiteral("Connection closed"));
                if (w == Idle && filled > 0 && !push(chunk, filled))
                    return close(socket);
                continue;
            }
            filled += int(got);
            taken += got;
            if ((filled == chunkBytes || taken == length) && !push(chunk, filled))
                return close(socket);
        }
        close(socket);
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->outcome = Shared::Complete;
        m_shared->notify();
    }

    // Hands the filled part of the chunk over and gives a fresh one; false on a stop.
    bool push(QByteArray& chunk, int& filled)
    {
        // The chunk's size must equal its valid bytes, since readData() goes by it.
        chunk.resize(filled);
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        // The limit is tested before the chunk is added, so the queue can pass it by up to one
        // chunk: 1048575 bytes waiting still admit 131072 more. The stop flag belongs to the
        // condition, as otherwise a stop could not end a wait on a full queue.
        m_shared->room.wait(lock, [this] { return m_shared->stop || m_shared->queued < maxQueued; });
        if (m_shared->stop)
            return false;
        m_shared->queued += filled;
        m_shared->received += filled;
        m_shared->chunks.push_back(std::move(chunk));
        m_shared->notify();
        // A spare chunk brings back memory already allocated. The resize that may allocate comes
        // after the unlock, so the reader is not held up by it.
        if (!m_shared->spare.empty()) {
            chunk = std::move(m_shared->spare.back());
            m_shared->spare.pop_back();
        } else {
            chunk = QByteArray();
        }
        lock.unlock();
        chunk.resize(chunkBytes);
        filled = 0;
        return true;
    }

    void cut(QSslSocket& socket, const QString& why)
    {
        // Closed first, so that by the time the reply hears of the end, the descriptor is no
        // longer published. Chunks already queued stay readable.
        close(socket);
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->outcome = Shared::Cut;
        m_shared->errorText = why;
        m_shared->notify();
    }

    std::shared_ptr<Shared> m_shared;
    QUrl m_url;
    QSslConfiguration m_tls;
    QString m_user;
    QString m_password;
    QList<QPair<QByteArray, QByteArray>> m_headers;
};

DirectStreamReply::DirectStreamReply(
    const QNetworkRequest& request, const QString& user, const QString& password, QObject* parent)
    : QNetworkReply(parent)
    , m_shared(std::make_shared<Shared>())
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // Open from the start, as data may be announced at any time. Unbuffered, so that reads go to
    // readData() and the bytes wait only in the shared queue, where they count towards its limit.
    setOpenMode(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // Set without the lock, which is possible only because the thread has not started yet.
    m_shared->reply = this;
    auto worker = std::make_shared<Worker>(m_shared, request, user, password);
    // A QThread, not a bare thread: the socket's notifiers need the event dispatcher it gives.
    m_thread.reset(QThread::create([worker] { worker->run(); }));
    m_thread->start();
}

DirectStreamReply::~DirectStreamReply()
{
    // The order matters: without the stop, the wait could last as long as the download, and the
    // thread must have ended before its object is destroyed.
    stopWorker();
    m_thread->wait();
}

bool DirectStreamReply::usable(const QNetworkAccessManager* manager, const QUrl& url)
{
    // The worker always connects directly, so it may be used only where the manager would use no
    // proxy. A proxy factory of the manager's own could choose one per request and rules it out.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty() || !manager || manager->proxyFactory())
        return false;
    const QNetworkProxy::ProxyType type = manager->proxy().type();
    if (type != QNetworkProxy::DefaultProxy && type != QNetworkProxy::NoProxy)
        return false;
    if (type == QNetworkProxy::NoProxy)
        return true;
    // With the default setting the application-wide choice for this URL decides, and the first
    // entry must say that no proxy is used.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return !proxies.isEmpty() && proxies.first().type() == QNetworkProxy::NoProxy;
}

void DirectStreamReply::stopWorker()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->stop = true;
    // Shutting down wakes a worker that waits on the connection but leaves the descriptor open;
    // closing it remains the worker's task. The notification below wakes a worker that waits for
    // room in the queue.
    if (m_shared->fd >= 0)
        ::shutdown(m_shared->fd, SHUT_RDWR);
    m_shared->room.notify_all();
}

void DirectStreamReply::abort()
{
    stopWorker();
    if (isFinished())
        return;
    {
        // Nothing can be added after this, since push() tests the stop flag under the same mutex.
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->chunks.clear();
        m_shared->queued = 0;
    }
    setError(OperationCanceledError, QStringLiteral("Operation canceled"));
    emit errorOccurred(OperationCanceledError);
    setFinished(true);
    emit finished();
}

qint64 DirectStreamReply::bytesAvailable() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->queued + QNetworkReply::bytesAvailable();
}

qint64 DirectStreamReply::readData(char* data, qint64 maxSize)
{
    Shared& s = *m_shared;
    std::lock_guard<std::mutex> lock(s.mutex);
    qint64 copied = 0;
    // Copies across chunk borders. With 40 bytes left in the first chunk, 100 in the second and a
    // maxSize of 120, it takes 40, removes the first chunk, then takes 80 and leaves frontOffset
    // at 80.
    while (copied < maxSize && !s.chunks.empty()) {
        QByteArray& front = s.chunks.front();
        const qint64 n = qMin<qint64>(maxSize - copied, front.size() - s.frontOffset);
        memcpy(data + copied, front.constData() + s.frontOffset, size_t(n));
        copied += n;
        s.frontOffset += int(n);
        if (s.frontOffset == front.size()) {
            // At most four used chunks are kept for push() to fill again; further ones release
            // their memory.
            if (s.spare.size() < 4)
                s.spare.push_back(std::move(front));
            s.chunks.pop_front();
            s.frontOffset = 0;
        }
    }
    if (copied > 0) {
        s.queued -= copied;
        // The worker may be waiting in push() for the queue to fall below its limit.
        s.room.notify_all();
        return copied;
    }
    // 0 means nothing has arrived yet, -1 that the stream has ended and all of it was read.
    return isFinished() ? -1 : 0;
}

void DirectStreamReply::onWorker()
{
    Shared& s = *m_shared;
    std::unique_lock<std::mutex> lock(s.mutex);
    // Cleared under the lock under which the state is copied, so a change made after this point
    // posts a new call and is not lost.
    s.notifyPending = false;
    if (isFinished())
        return;
    const Shared::Outcome outcome = s.outcome;
    const qint64 received = s.received;
    const qint64 length = s.length;
    const bool newHeaders = s.headersReady && !m_headersSet;
    const QByteArray reason = s.reason;
    const QList<QPair<QByteArray, QByteArray>> headers = newHeaders ? s.headers : decltype(s.headers)();
    const QString errorText = s.errorText;
    // Unlocked before any signal: slots call readData() and bytesAvailable(), which take the same
    // non-recursive mutex and would deadlock.
    lock.unlock();

    // The reply gets neither an error nor a finished state, as its request is to be sent again
    // elsewhere.
    if (outcome == Shared::HandOver) {
        emit handOver();
        return;
    }
    if (newHeaders) {
        m_headersSet = true;
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(reason));
        for (const auto& header : headers)
            setRawHeader(header.first, header.second);
        emit metaDataChanged();
    }
    // One signal may stand for several chunks. Data is announced before the end is handled, so the
    // last bytes are reported ahead of finished().
    if (received > m_reported) {
        m_reported = received;
        emit downloadProgress(received, length);
        emit readyRead();
    }
    // Tested again because a slot called above may have aborted the reply, which has then already
    // emitted its closing signals.
    if (isFinished() || outcome == Shared::Running)
        return;
    if (outcome == Shared::Cut) {
        setError(RemoteHostClosedError, errorText);
        emit errorOccurred(RemoteHostClosedError);
    }
    setFinished(true);
    emit finished();
}
