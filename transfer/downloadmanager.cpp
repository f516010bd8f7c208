/*
 * Fetches a document's streams over HTTP one after another, each written by its request object,
 * and reports a single success or failure. A request may first need the list of further streams;
 * downloadNextStream() then starts one GET, on a direct connection or through the network manager,
 * and attachReply() ties the reply to the request. When a reply ends, finished() finds the request
 * by its reply and, by the request's action, starts the next stream, checks the content or fails
 * it. Errors reach the request as three flags and a text.
 */
#include "transfer/downloadmanager.h"

#include "core/cloudfileinfo.h"
#include "core/safexml.h"
#include "transfer/directstreamreply.h"
#include "transfer/vellumodownloadrequest.h"

#include <QDebug>
#include <QDomDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {
// 1 << 20 is 1,048,576 bytes, so up to 1 MiB may wait unread for each reply.
const qint64 readBufferSize = 1 << 20;
}

// The instance is built on the first call. The static holds only a pointer, so no destructor runs
// for it at program exit.
DownloadManager* DownloadManager::getInstance()
{
    static DownloadManager* instance = new DownloadManager();
    return instance;
}

DownloadManager::DownloadManager(QObject* parent)
    : NetworkManager(parent)
{
    // Stalls are timed per reply in watchForStall(), so the flag is cleared before the timeout is
    // applied.
    m_managerTimesStalls = false;
    applyStallTimeout();
}

// Requests are aborted here because this class's members and virtual overrides are already gone
// once the base destructor runs.
DownloadManager::~DownloadManager() { abortRequests(); }

// A returned request is already under way. With a stream count of 0 or 1 the GET starts at once;
// from 2 on the stream list is asked for first. Null means that no info was given or the first
// stream could not start, and the caller gets no failure signal from here in that case.
VellumoRequest* DownloadManager::createNewRequest(
    const QString& targetPath, const QString& folderId, const QString& documentId, CloudFileInfo* info)
{
    if (!info)
        return nullptr;
    auto* request = new VellumoDownloadRequest(QStringLiteral("download"), targetPath, folderId, documentId, {});
    request->setEncrypt(info->isEncrypt());
    // The checksum is the listing's; the size a sync request hands over is its stored entry's, which a remote edit
    // has outdated, so only the checksum decides.
    request->setExpected(-1, info->getRemoteChecksum());
    // In this class the hint only helps to choose between the direct connection and the manager.
    request->setSizeHint(info->getSize());
    if (info->getStreamCount() < 2) {
        qDebug().noquote() << "Start download: " + targetPath;
        if (!downloadNextStream(request)) {
            request->deleteLater();
            return nullptr;
        }
    } else {
        getAppendStreams(request);
    }
    return request;
}

void DownloadManager::pauseRequest(VellumoRequest* request)
{
    if (request)
        request->pauseRequest();
}

// Does nothing for null, for another request type or for a request that is not paused.
void DownloadManager::resumeRequest(VellumoRequest* request)
{
    auto* download = qobject_cast<VellumoDownloadRequest*>(request);
    if (!download || !download->isPausedRequest())
        return;
    // Both ways on append the request again, so an entry left from before the pause would become a
    // duplicate.
    m_requests.removeAll(request);
    download->resumeRequest();
    // Paused before the stream list arrived: without it only the first stream would be fetched.
    if (download->getAction() == VellumoRequest::GetAppendStreams) {
        getAppendStreams(download);
        return;
    }
    if (!downloadNextStream(download))
        failDownload(download, false, false, false, QStringLiteral("streamFailed"));
}

// False means there was no stream left or open() failed. Nothing is reported from here, so each
// caller has to turn false into a failure itself.
bool DownloadManager::downloadNextStream(VellumoDownloadRequest* request)
{
    if (!request->hasMoreStreams())
        return false;
    // After a stream list the action still names that call; finished() would otherwise read the
    // file's bytes as XML.
    request->setAction(QStringLiteral("download"));
    const QString stream = request->getNextStreamId();
    const QString address = m_host + QStringLiteral("documents/") + request->getFolderId() + QLatin1Char('/')
        + request->getDocumentId() + QLatin1Char('/') + stream;
    if (!request->open())
        return false;
    qDebug().noquote() << "Download next stream: " + request->getDocumentId() + "->" + stream;
    QNetworkRequest get(QUrl(address, QUrl::TolerantMode));
    setCommonHeaders(get);
    // The network layer's own stall timer is re-armed through a queued call for every piece of a few KiB that
    // arrives, a cost on the sync thread as large as taking the piece; the stall is watched at progress pace.
    get.setTransferTimeout(0);
    // A negative m_directFrom turns the direct way off; otherwise the size hint must reach it. The
    // account's credentials go along, so the address must have the configured host and port.
    // port(443) fills in a missing port, so an address without one equals the same address with
    // :443.
    const QUrl host(m_host);
    const bool direct = m_directFrom >= 0 && request->sizeHint() >= m_directFrom
        && DirectStreamReply::usable(m_manager, get.url()) && get.url().host() == host.host()
        && get.url().port(443) == host.port(443);
    attachReply(request, direct ? directGet(request, get) : m_manager->get(get));
    m_requests.append(request);
    return true;
}

// The network manager announces only replies it created itself, so this one is routed to
// finished() by hand. The queued connection keeps finished() from running inside the call that
// ends the reply, such as abort().
QNetworkReply* DownloadManager::directGet(VellumoDownloadRequest* request, const QNetworkRequest& get)
{
    auto* reply = new DirectStreamReply(get, m_user, m_password, m_manager);
    connect(
        reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); }, Qt::QueuedConnection);
    QPointer<VellumoDownloadRequest> guarded(request);
    // Runs when the direct connection gives up before any body byte, so the same GET can start
    // afresh without repeating data in the file. The request may have been deleted or have taken
    // another reply by then, in which case nothing is sent. deleteLater() is needed as the reply
    // is still emitting this signal.
    connect(reply, &DirectStreamReply::handOver, this, [this, guarded, reply, get] {
        reply->deleteLater();
        if (!guarded || !guarded->isReply(reply))
            return;
        qDebug().noquote() << "Download: the stream goes through the network manager" << get.url().path().left(200);
        attachReply(guarded, m_manager->get(get));
    });
    return reply;
}

// Every stream reply passes through here, including the one that replaces a direct reply, which
// needs its own stall timer, buffer limit and connections.
void DownloadManager::attachReply(VellumoDownloadRequest* request, QNetworkReply* reply)
{
    watchForStall(reply);
    // The network thread stops reading once this much waits unread, instead of buffering as fast as the
    // connection delivers: without a bound a large stream piled up in memory whenever writing fell behind.
    reply->setReadBufferSize(readBufferSize);
    request->setReply(reply);
    connect(reply, &QNetworkReply::downloadProgress, request, &VellumoRequest::progress);
    connect(reply, &QNetworkReply::readyRead, request, qOverload<>(&VellumoRequest::onReadyRead));
}

// The timer starts at once, so waiting for the first byte counts too, and each progress signal
// restarts it with the same interval. With 30000 ms, progress at second 29 moves the cut to second
// 59. As a child of the reply it dies with it. Zero or less disables the watch.
void DownloadManager::watchForStall(QNetworkReply* reply)
{
    if (m_stallTimeoutMs <= 0)
        return;
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        qWarning().noquote() << "DownloadManager: no byte for too long, cutting" << reply->url().path().left(200);
        reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, timer, qOverload<>(&QTimer::start));
    timer->start(m_stallTimeoutMs);
}

// The answer comes back through finished(), which recognises it by the action set here.
void DownloadManager::getAppendStreams(VellumoDownloadRequest* request)
{
    const QString body = QStringLiteral("<getAppendStreams><folder id=\"") + request->getFolderId()
        + QStringLiteral("\" /><document id=\"") + request->getDocumentId()
        + QStringLiteral("\" /></getAppendStreams>");
    request->setReply(soapRequest(QStringLiteral("getAppendStreams"), body));
    request->setAction(QStringLiteral("getAppendStreams"));
    m_requests.append(request);
}

void DownloadManager::handleGetAppendStreamComplete(VellumoDownloadRequest* request, QNetworkReply* reply)
{
    QDomDocument doc;
    int added = 0;
    if (SafeXml::setContent(doc, reply->readAll(), QStringLiteral("append streams"))) {
        const QDomNodeList entries = doc.elementsByTagName(QStringLiteral("atom:entry"));
        for (int i = 0; i < entries.size(); ++i) {
            // Only direct children of an entry count, and the ids are added in document order. Two
            // entries with one dc:stream each give 2 added and a logged count of 3, the first
            // stream included.
            for (QDomNode n = entries.item(i).firstChild(); !n.isNull(); n = n.nextSibling()) {
                if (n.nodeName() == QLatin1String("dc:stream")) {
                    request->addStream(n.toElement().text());
                    ++added;
                }
            }
        }
    }
    qDebug() << "GetStreams success, count->" << 1 + added;
    if (!downloadNextStream(request)) {
        request->sendDownloadFailed(false, false, false, QStringLiteral("streamFailed"));
        request->nullReply();
    }
}

// Common end for failures: the reply is aborted and dropped before the failure is sent, so
// anything still needed from it must be read earlier.
void DownloadManager::failDownload(
    VellumoDownloadRequest* request, bool lost, bool writeLocked, bool authFailure, const QString& errorText)
{
    request->abortRequest();
    request->nullReply();
    request->sendDownloadFailed(lost, writeLocked, authFailure, errorText);
    emit resumeComplete();
}

void DownloadManager::finished(QNetworkReply* reply)
{
    VellumoRequest* found = getRequest(reply);
    auto* request = qobject_cast<VellumoDownloadRequest*>(found);
    if (!request) {
        reply->deleteLater();
        return;
    }
    // Local failures are checked before the reply's error. An aborted reply carries
    // OperationCanceledError, which would be reported as a lost connection and hide the real
    // cause.
    if (request->hasDecryptFailed()) {
        qWarning().noquote() << "DownloadManager: could not decrypt " + request->getFilepath();
        failDownload(request, false, false, false, QStringLiteral("decryptFailed"));
    } else if (!request->writeError().isEmpty()) {
        failDownload(request, false, false, false, request->writeError());
    } else if (reply->error() != QNetworkReply::NoError) {
        handleErrorOnRequest(request, reply);
    } else if (request->getAction() == VellumoRequest::Download) {
        // This last pass over the data can itself hit a decryption failure, hence the second
        // check. The flush must succeed before another stream starts or success is sent.
        request->onReadyRead(true);
        if (request->hasDecryptFailed()) {
            qWarning().noquote() << "DownloadManager: could not decrypt " + request->getFilepath();
            failDownload(request, false, false, false, QStringLiteral("decryptFailed"));
        } else if (!request->flushWritten()) {
            failDownload(request, false, false, false, request->writeError());
        } else {
            // The content is compared only when no stream is left: with three streams, the first
            // two endings start the next GET and the third one checks.
            if (request->hasMoreStreams()) {
                if (!downloadNextStream(request))
                    failDownload(request, false, false, false, QStringLiteral("streamFailed"));
            } else if (!request->contentMismatch().isEmpty()) {
                // Other bytes than the listing named never become the local file, nor are they recorded as synced.
                qWarning().noquote() << "DownloadManager:" << request->contentMismatch() << request->getFilepath();
                failDownload(request, false, false, false, request->contentMismatch());
            } else {
                request->sendDownloadSuccess();
                request->nullReply();
            }
            emit resumeComplete();
        }
    } else if (request->getAction() == VellumoRequest::GetAppendStreams) {
        handleGetAppendStreamComplete(request, reply);
    }
    // Deferred, since the reply may still be emitting the signal that led here.
    reply->deleteLater();
}

void DownloadManager::handleErrorOnRequest(VellumoRequest* base, QNetworkReply* reply)
{
    auto* request = qobject_cast<VellumoDownloadRequest*>(base);
    if (!request)
        return;
    qDebug().noquote() << "DownloadManager: File error: " + request->getFilepath();
    const QNetworkReply::NetworkError error = reply->error();
    qDebug().noquote() << "DownloadManager: Request had an error: " + reply->errorString()
            + " Error number: " + QString::number(int(error));
    bool lost = false;
    bool writeLocked = false;
    bool authFailure = false;
    QString text;
    // A cut by the stall timer arrives as OperationCanceledError and so counts as a lost
    // connection.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::UnknownNetworkError:
        qDebug() << "DownloadManager:OperationCanceledError";
        lost = true;
        break;
    case QNetworkReply::HostNotFoundError:
        lost = true;
        break;
    // 403 refuses this one download; the account's credentials were taken (else the answer would be 401), so
    // nobody is logged out for it.
    case QNetworkReply::ContentAccessDenied:
        // A missing header reads as an empty value, which toInt() turns into 0, so it never counts
        // as write-locked.
        writeLocked = reply->rawHeader("X-Error-Code").trimmed().toInt() == 7101;
        text = getSOAPError(reply);
        qDebug().noquote() << (writeLocked ? "The drive is write-locked!" : "Access denied") << text.left(120);
        break;
    // Three outcomes: code 7101 means write-locked, any other code is a plain failure with the
    // server's text, and no header at all is taken as refused credentials, which also emits
    // authenticateError().
    case QNetworkReply::ContentOperationNotPermittedError: {
        const bool hasHeader = reply->hasRawHeader("X-Error-Code");
        writeLocked = hasHeader && reply->rawHeader("X-Error-Code").trimmed().toInt() == 7101;
        if (writeLocked) {
            qDebug() << "The drive is write-locked!";
        } else if (!hasHeader) {
            authFailure = true;
            emit authenticateError(true);
            qDebug() << "Can't authenticate user, need a relogin";
        }
        text = getSOAPError(reply);
        qDebug().noquote() << "Access denied" << text.left(120);
        break;
    }
    case QNetworkReply::UnknownContentError:
        text = getSOAPError(reply);
        qDebug().noquote() << "unknown content" << text.left(120);
        break;
    default:
        text = getSOAPError(reply);
        qDebug().noquote() << "default fail" << text.left(120);
        break;
    }
    qDebug() << "VellumoUnthreaded: it was an upload error";
    failDownload(request, lost, writeLocked, authFailure, text);
}
