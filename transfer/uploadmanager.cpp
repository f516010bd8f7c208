#include "transfer/uploadmanager.h"

#include "core/cloudfileinfo.h"
#include "core/cloudfilepagescanner.h"
#include "core/cloudprofile.h"
#include "core/safexml.h"
#include "core/utility.h"
#include "transfer/datathrottleddevice.h"
#include "transfer/directpostchannel.h"
#include "transfer/directstreamreply.h"
#include "transfer/throttleddevice.h"
#include "transfer/vellumouploadrequest.h"

#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const qint64 wholeSegmentLimit = 1024 * 1024;

// The whole body of a finished reply in one read of its size: readAll() grows its result in steps of 16 KiB, which
// for the hundred bytes of a token is most of the cost of taking it.
QByteArray wholeBody(QNetworkReply* reply)
{
    QByteArray body = reply->read(qMax<qint64>(reply->bytesAvailable(), 0));
    if (reply->bytesAvailable() > 0)
        body += reply->readAll();
    return body;
}

// QDateTime::toString(format) parses the format and goes through the locale on each call, and every segment
// carries two dates. Dates it would write otherwise (other digits, years beyond four places) are left to it.
QByteArray headerDate(const QDateTime& dateTime)
{
    static const bool asciiDigits = QLocale::system().zeroDigit() == QLatin1Char('0');
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    if (!asciiDigits || date.year() < 1000 || date.year() > 9999)
        return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    char text[80];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
        date.day(), time.hour(), time.minute(), time.second());
    return QByteArray(text, n);
}

// The token of a session reply: the text between its first two apostrophes. It goes into a quoted header value,
// so one that could end the quotes or the header counts as none.
QString tokenOf(const QByteArray& body)
{
    const QList<QByteArray> pieces = body.split('\'');
    const QString token = pieces.size() > 1 ? QString::fromUtf8(pieces.at(1)) : QString();
    static const QRegularExpression unsafe(QStringLiteral("[\\r\\n\"]"));
    return token.contains(unsafe) ? QString() : token;
}

QDateTime birthTime(const QString& path)
{
    struct statx st { };
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (statx(AT_FDCWD, name.constData(), 0, STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_BTIME))
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(st.stx_btime.tv_sec, Qt::LocalTime);
}

} // namespace

UploadManager* UploadManager::getInstance()
{
    static UploadManager* instance = new UploadManager();
    return instance;
}

UploadManager::UploadManager(QObject* parent)
    : NetworkManager(parent)
    , m_segmentSize(VellumoUploadRequest::defaultSegmentSize)
    , m_direct(new DirectPostChannel(this))
{
    connect(m_direct, &DirectPostChannel::finished, this, &UploadManager::finished, Qt::QueuedConnection);
}

void UploadManager::setSegmentSize(qint64 size)
{
    m_segmentSize = size > 0 ? size : VellumoUploadRequest::defaultSegmentSize;
}

QByteArray UploadManager::newSessionId()
{
    return QByteArray::number(QRandomGenerator::global()->bounded(2147483647)) + '-'
        + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
}

VellumoRequest* UploadManager::createNewRequest(
    const QString& filePath, const QString& uploadName, const QString& folderId, CloudFileInfo* info)
{
    if (!info || !ThrottledDevice::isSendableFileName(uploadName))
        return nullptr;
    auto* request = new VellumoUploadRequest(QStringLiteral("uploadAdvanced"), filePath, uploadName, folderId,
        newSessionId(), info, false, info->isEncrypt());
    request->setSegmentSize(m_segmentSize);
    if (info->isReplacing())
        analyzeUpload(request, info);
    const bool started
        = request->getTotalSize() == 0 ? uploadFileCommon(request) != nullptr : uploadFileAdvanced(request);
    if (!started) {
        // The caller still owns the info when no request comes back.
        request->takeFileInfo();
        request->deleteLater();
        return nullptr;
    }
    return request;
}

void UploadManager::pauseRequest(VellumoRequest* request)
{
    if (request)
        request->pauseRequest();
}

void UploadManager::resumeRequest(VellumoRequest* request)
{
    auto* upload = qobject_cast<VellumoUploadRequest*>(request);
    if (!upload || !upload->isPausedRequest())
        return;
    m_requests.removeAll(request);
    upload->resumeRequest();
    bool restarted = false;
    if (upload->getAction() == VellumoRequest::Upload)
        restarted = uploadFileCommon(upload) != nullptr;
    else if (upload->getState() == 0)
        restarted = uploadFileAdvanced(upload);
    else
        restarted = uploadNextSegment(upload);
    // A request that cannot go on (its file vanished meanwhile) ends as a failure instead of waiting forever.
    if (!restarted)
        failUpload(upload, false, false, false, QStringLiteral("Next segment failure"));
}

void UploadManager::analyzeUpload(VellumoUploadRequest* request, CloudFileInfo* info)
{
    const qint64 cloudSize = info->getSize();
    const QString cloudChecksum = info->getRemoteChecksum();
    // An append is addressed by the first stream's checksum: without it, the whole file goes.
    if (cloudChecksum.isEmpty() || info->getFirstStreamChecksum().isEmpty())
        return;
    qDebug() << "AnalyzeUpload before checksum!";
    QString full;
    const QString prefix = Utility::calculateNewChecksum(request->getFilepath(), cloudSize, &full);
    qDebug().noquote() << "AnalyzeUpload after seeked: " + prefix;
    qDebug().noquote() << "AnalyzeUpload after end   : " + full;
    request->setStartPosOffset(!prefix.isEmpty() && prefix == cloudChecksum ? cloudSize : 0);
    request->setLocalChecksum(full);
}

VellumoRequest* UploadManager::uploadFileCommon(VellumoUploadRequest* request)
{
    auto* device = new ThrottledDevice(request->getFilepath(), request->getFilename());
    device->setStartPosOffset(request->getStartPosOffset());
    device->setMaxSpeed(m_uploadLimit, m_unlimited);
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        return nullptr;
    }
    device->close();
    request->setAction(QStringLiteral("upload"));
    // A resumed upload sends from a new device; the interrupted attempt's device goes.
    if (ThrottledDevice* previous = request->getThrottledDevice())
        previous->deleteLater();
    request->registerUploadData(device);
    QNetworkReply* reply
        = doPost(m_host + QStringLiteral("documents/") + request->getFolderId() + QLatin1Char('/'), device);
    request->setReply(reply);
    connect(reply, &QNetworkReply::uploadProgress, request, &VellumoRequest::progress);
    m_requests.append(request);
    return request;
}

bool UploadManager::uploadFileAdvanced(VellumoUploadRequest* request)
{
    if (!request->open()) {
        qDebug() << "UploadManager::uploadFileAdvanced->Could not open file!";
        return false;
    }
    request->setAction(QStringLiteral("uploadAdvanced"));
    QString token;
    if (takeReadyToken(&token)) {
        request->setAuthSessionId(token);
        return uploadNextSegment(request);
    }
    // A token asked ahead and still on its way becomes this upload's own request, answered as if asked now.
    QNetworkReply* reply = nullptr;
    if (m_aheadReply && m_aheadOwner == tokenOwner())
        reply = m_aheadReply;
    else if (m_aheadReply)
        m_aheadReply->abort();
    m_aheadReply = nullptr;
    if (!reply) {
        reply = m_manager->get(QNetworkRequest(QUrl(tokenAddress())));
        connect(
            reply, &QNetworkReply::errorOccurred, this, [](QNetworkReply::NetworkError) { qDebug() << "Sloterror"; });
    }
    request->setReply(reply);
    m_requests.append(request);
    return true;
}

QString UploadManager::tokenAddress() const
{
    return m_host + QStringLiteral("users/") + CloudProfile::getInstance()->getProperty(CloudProfile::userid)
        + QStringLiteral("/session");
}

QString UploadManager::tokenOwner() const
{
    return tokenAddress() + QLatin1Char('\n') + m_user + QLatin1Char('\n') + QString::number(quintptr(m_manager), 16);
}

void UploadManager::fetchTokenAhead()
{
    if (QThread::currentThread() != thread() || !m_manager || m_aheadReply)
        return;
    if (!m_aheadToken.isEmpty() && m_aheadOwner == tokenOwner() && m_aheadAge.elapsed() < m_aheadLifetimeMs)
        return;
    m_aheadToken.clear();
    m_aheadOwner = tokenOwner();
    m_aheadReply = m_manager->get(QNetworkRequest(QUrl(tokenAddress())));
}

bool UploadManager::takeReadyToken(QString* token)
{
    const bool fit
        = !m_aheadToken.isEmpty() && m_aheadOwner == tokenOwner() && m_aheadAge.elapsed() < m_aheadLifetimeMs;
    if (fit)
        *token = m_aheadToken;
    m_aheadToken.clear();
    return fit;
}

void UploadManager::dropKept()
{
    if (QNetworkReply* reply = m_aheadReply) {
        m_aheadReply = nullptr;
        reply->abort();
    }
    m_aheadToken.clear();
    m_direct->reset();
}

void UploadManager::keepTokenAhead(QNetworkReply* reply)
{
    m_aheadReply = nullptr;
    m_aheadToken.clear();
    // Anything but a plain answer is forgotten: the next upload asks for its own token and meets the trouble there.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError || status.toInt() != 200)
        return;
    m_aheadToken = tokenOf(wholeBody(reply));
    m_aheadAge.start();
}

bool UploadManager::uploadNextSegment(VellumoUploadRequest* request)
{
    DataThrottledDevice* segment = request->getNextMTD();
    if (!segment) {
        qDebug() << "File is complete, send complete signal and return 0";
        return false;
    }
    // A file rewritten while its segments went up would be stored as a mix of old and new bytes: before the
    // last segment the file must still be the one that was opened, or the upload starts again.
    if (segment->getStartPos() + segment->size() >= segment->getTotalFileLenght() && request->fileChangedSinceOpen()) {
        qDebug().noquote() << "UploadManager: file changed during the upload, starting again:"
                           << request->getFilepath();
        if (!request->restart(newSessionId()))
            return false;
        return uploadFileAdvanced(request);
    }
    segment->open(QIODevice::ReadOnly);
    segment->setMaxSpeed(m_uploadLimit, m_unlimited);

    CloudFileInfo* info = request->getFileInfo();
    const QString address = request->isStreamUpload()
        ? m_host + QStringLiteral("upload/") + info->getFolderId() + QLatin1Char('/') + info->getId() + QLatin1Char('/')
            + info->getFirstStreamChecksum()
        : m_host + QStringLiteral("upload/") + request->getFolderId() + QLatin1Char('/');

    QNetworkRequest http { QUrl(address) };
    setCommonHeaders(http);
    http.setRawHeader("Content-Type", "application/octet-stream");
    http.setHeader(QNetworkRequest::ContentLengthHeader, segment->size());
    http.setRawHeader("Content-Disposition",
        QByteArrayLiteral("attachment; name=\"Filedata\"; filename=\"")
            + ThrottledDevice::fileNameParameter(request->getFilename()) + '"');
    const QDateTime created = birthTime(request->getFilepath());
    const QDateTime modified = QFileInfo(request->getFilepath()).lastModified();
    const QByteArray createdText = created.isNull() ? QByteArray() : headerDate(created);
    const QByteArray modifiedText = modified.isNull() ? QByteArray() : headerDate(modified);
    qDebug().noquote() << "uploadmanager uploadNextSegment c: " + QString::fromLatin1(createdText)
            + " m: " + QString::fromLatin1(modifiedText) + " path " + request->getFilepath();
    if (!created.isNull())
        http.setRawHeader("Created-Date", createdText);
    if (!modified.isNull())
        http.setRawHeader("Modified-Date", modifiedText);
    const qint64 start = segment->getStartPos();
    http.setRawHeader("X-Content-Range",
        " bytes " + QByteArray::number(start) + '-' + QByteArray::number(start + segment->size() - 1) + '/'
            + QByteArray::number(segment->getTotalFileLenght()));
    http.setRawHeader("Session-ID", "Quend-Session-" + request->getSessionId());
    http.setRawHeader("Authorization", "WRAP access_token=\"" + request->getAuthSessionId().toUtf8() + '"');
    // A file that fits one segment keeps the connection for the next upload: small files would otherwise each
    // pay a new TCP and TLS handshake, several times what sending them costs.
    if (segment->size() < segment->getTotalFileLenght())
        http.setRawHeader("Connection", "close");
    http.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    // A small segment without a limit goes as its bytes: the network thread then takes it whole, instead of asking
    // the device for each piece in turn, a round trip between threads. A large one stays on the device, which the
    // network layer reads as it sends; given whole, it would hold copies of all 20 MiB.
    const bool whole = segment->isUnlimited() && segment->size() <= wholeSegmentLimit;
    // A file sent whole in one segment keeps its connection, so it can go the direct way.
    QNetworkReply* reply
        = whole && segment->size() >= segment->getTotalFileLenght() ? postDirect(http, segment->getData()) : nullptr;
    if (!reply)
        reply = whole ? m_manager->post(http, segment->getData()) : m_manager->post(http, segment);
    request->setReply(reply);
    m_requests.append(request);
    connect(
        reply, &QNetworkReply::uploadProgress, request, &VellumoUploadRequest::onUploadProgress, Qt::QueuedConnection);
    request->createNextMTD();
    return true;
}

QNetworkReply* UploadManager::postDirect(const QNetworkRequest& http, const QByteArray& body)
{
    if (QThread::currentThread() != thread() || !DirectStreamReply::usable(m_manager, http.url()))
        return nullptr;
    DirectPostReply* reply = m_direct->post(http, body);
    if (reply)
        connect(
            reply, &DirectPostReply::handOver, this, [this, reply, http, body] { handOverSegment(reply, http, body); });
    return reply;
}

void UploadManager::handOverSegment(QNetworkReply* reply, const QNetworkRequest& http, const QByteArray& body)
{
    auto* request = qobject_cast<VellumoUploadRequest*>(getRequest(reply));
    reply->deleteLater();
    if (!request)
        return;
    // The service takes a segment sent again as the same one.
    QNetworkReply* again = m_manager->post(http, body);
    request->setReply(again);
    m_requests.append(request);
    connect(
        again, &QNetworkReply::uploadProgress, request, &VellumoUploadRequest::onUploadProgress, Qt::QueuedConnection);
}

void UploadManager::finished(QNetworkReply* reply)
{
    if (reply == m_aheadReply) {
        keepTokenAhead(reply);
        reply->deleteLater();
        return;
    }
    VellumoRequest* found = getRequest(reply);
    auto* request = qobject_cast<VellumoUploadRequest*>(found);
    if (!request) {
        reply->deleteLater();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        handleErrorOnRequest(request, reply);
    } else {
        switch (request->getAction()) {
        case VellumoRequest::Upload:
        case VellumoRequest::UploadToFavorite:
            handleUploadComplete(request, reply);
            break;
        case VellumoRequest::UploadAdvanced:
            if (request->getState() == 1)
                handleUploadProgressResponse(request, reply);
            else
                handleAuthRequestResponse(request, reply);
            break;
        default:
            break;
        }
    }
    reply->deleteLater();
}

void UploadManager::handleAuthRequestResponse(VellumoUploadRequest* request, QNetworkReply* reply)
{
    const QString token = tokenOf(wholeBody(reply));
    if (token.isEmpty()) {
        handleErrorOnRequest(request, reply);
        return;
    }
    request->setAuthSessionId(token);
    qDebug().noquote() << "AuthResponse->Success, first block: " + request->getFilename();
    qDebug() << "AuthResponse->Success, startPos: " << request->getStartPosOffset();
    if (!uploadNextSegment(request))
        failUpload(request, false, false, false, QStringLiteral("Next segment failure"));
}

void UploadManager::handleUploadProgressResponse(VellumoUploadRequest* request, QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() == 200) {
        handleUploadComplete(request, reply);
    } else if (status.isValid() && status.toInt() == 201) {
        request->deleteData();
        if (!uploadNextSegment(request))
            failUpload(request, false, false, false, QStringLiteral("Next segment failure"));
    } else {
        handleErrorOnRequest(request, reply);
    }
}

CloudFileInfo* UploadManager::readUploadReply(const QByteArray& body)
{
    static const QByteArray start("<atom:entry");
    static const QByteArray end("</atom:entry>");
    int size = body.size();
    while (size > 0 && (body.at(size - 1) == ' ' || body.at(size - 1) == '\n' || body.at(size - 1) == '\t'))
        --size;
    const char after = body.size() > start.size() ? body.at(start.size()) : '\0';
    // One element as the service writes it is a page holding one record; the page reader reads that record as the
    // document reader reads the element. Two or more elements, or anything the scanner does not take, go to the DOM.
    if (body.startsWith(start) && (after == '>' || after == ' ' || after == '/')
        && QByteArray::fromRawData(body.constData(), size).endsWith(end)) {
        CloudFilePageScanner::Result page;
        if (CloudFilePageScanner::scan("<r>" + body + "</r>", &page)) {
            if (page.records.size() == 1)
                return page.records.first();
            qDeleteAll(page.records);
        }
    }
    QDomDocument doc;
    if (!SafeXml::setContent(doc, body, QStringLiteral("upload reply")))
        return nullptr;
    return CloudFileInfo::fromXML(doc.documentElement());
}

void UploadManager::handleUploadComplete(VellumoUploadRequest* request, QNetworkReply* reply)
{
    const QByteArray body = wholeBody(reply);
    qDebug() << "UploadManager::handleUploadComplete: status"
             << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() << "bytes" << body.size();
    CloudFileInfo* info = readUploadReply(body);
    if (!info)
        info = new CloudFileInfo();
    // A whole-file upload's bytes were counted by its device.
    QString remote = request->getRemoteChecksum();
    if (request->getAction() == VellumoRequest::Upload && request->getThrottledDevice())
        remote = request->getThrottledDevice()->getChecksum();
    info->setRemoteChecksum(remote);
    info->setLocalChecksum(request->getLocalChecksum().isEmpty() ? remote : request->getLocalChecksum());
    request->setLocalChecksum(info->getLocalChecksum());
    // An append leaves the first stream as it was; anything else made the bytes sent the only one.
    const CloudFileInfo* sent = request->getFileInfo();
    info->setFirstStreamChecksum(request->isStreamUpload() && sent ? sent->getFirstStreamChecksum() : remote);
    request->deleteData();
    request->close();
    request->nullReply();
    request->sendUploadSuccess(info);
    emit resumeComplete();
}

bool UploadManager::sessionForgotten(VellumoUploadRequest* request, QNetworkReply* reply)
{
    if (request->getState() != 1)
        return false;
    // The service names a token it does not know, whatever status it gives with it.
    if (reply->peek(qMax<qint64>(reply->bytesAvailable(), 0)).contains("Invalid upload token"))
        return true;
    // Without that, a refusal or "not found" of the first segment of a new session is the service's word on the
    // file; of a later segment, or of one sent again after a pause, it is the session that went missing.
    const QNetworkReply::NetworkError error = reply->error();
    const bool refused = error == QNetworkReply::ContentNotFoundError
        || (error == QNetworkReply::ContentAccessDenied && reply->rawHeader("X-Error-Code").trimmed().toInt() != 7101);
    const DataThrottledDevice* segment = request->getCurrentSegment();
    return refused && (request->wasResumed() || (segment && segment->getStartPos() > 0));
}

bool UploadManager::restartUpload(VellumoUploadRequest* request)
{
    if (!request->restart(newSessionId()))
        return false;
    qDebug().noquote() << "UploadManager: the service no longer knows the upload, starting again:"
                       << request->getFilepath();
    if (!uploadFileAdvanced(request))
        failUpload(request, false, false, false, QStringLiteral("Next segment failure"));
    return true;
}

void UploadManager::failUpload(
    VellumoUploadRequest* request, bool lost, bool writeLocked, bool authFailure, const QString& text)
{
    qDebug() << "UploadManager: it was an upload error";
    request->abortRequest();
    // Nothing sends from its devices any more; the request itself is released by its owner.
    request->deleteData();
    request->sendFailed(lost, writeLocked, authFailure, text);
    emit resumeComplete();
}

void UploadManager::handleErrorOnRequest(VellumoRequest* base, QNetworkReply* reply)
{
    auto* request = qobject_cast<VellumoUploadRequest*>(base);
    if (!request)
        return;
    const QNetworkReply::NetworkError error = reply->error();
    qDebug().noquote() << "UploadManager: File error: " + request->getFilepath();
    qDebug().noquote() << "UploadManager: Request had an error: " + reply->errorString()
            + " Error number: " + QString::number(int(error))
            + " httpstatus: " + reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString();
    // A segment the service no longer takes because it has forgotten the token or the session (it restarted, or
    // let them expire while the upload was paused) is no fault of the file: the upload starts again under a new
    // token, as long as the request may restart.
    if (sessionForgotten(request, reply) && restartUpload(request))
        return;
    // The service knows the first stream by another checksum (the document was replaced since this computer
    // learnt it): the whole file goes instead, as it would have without the append.
    if (request->isStreamUpload() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 409
        && request->restart(newSessionId())) {
        qDebug().noquote() << "UploadManager: the append was refused, sending the whole file:"
                           << request->getFilepath();
        if (!uploadFileAdvanced(request))
            failUpload(request, false, false, false, QStringLiteral("Next segment failure"));
        return;
    }
    const QString text = getSOAPError(reply);
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        qDebug() << "UploadManager:OperationCanceledError";
        request->pauseRequest();
        m_requests.append(request);
        emit connectionLost();
        emit resumeComplete();
        return;
    // 403 refuses this one transfer (a write-locked drive says so by its error code); the account's credentials
    // were taken, or the answer would be 401, so nobody is logged out for it.
    case QNetworkReply::ContentAccessDenied: {
        const bool writeLocked = reply->rawHeader("X-Error-Code").trimmed().toInt() == 7101;
        qDebug().noquote() << (writeLocked ? "The drive is write-locked!" : "Access denied") << text.left(120);
        failUpload(request, false, writeLocked, false, text);
        return;
    }
    case QNetworkReply::ContentOperationNotPermittedError: {
        qDebug() << "UploadManager:ContentOperationNotPermittedError";
        const bool hasHeader = reply->hasRawHeader("X-Error-Code");
        const bool writeLocked = hasHeader && reply->rawHeader("X-Error-Code").trimmed().toInt() == 7101;
        if (writeLocked) {
            qDebug() << "The drive is write-locked!";
        } else if (!hasHeader) {
            emit authenticateError(true);
            qDebug() << "Can't authenticate user, need a relogin";
        }
        qDebug().noquote() << "Access denied" << text.left(120);
        failUpload(request, false, writeLocked, !hasHeader, text);
        return;
    }
    case QNetworkReply::UnknownContentError:
        qDebug().noquote() << "unknown content" << text.left(120);
        failUpload(request, false, false, false, text);
        return;
    case QNetworkReply::ProtocolUnknownError:
        qDebug() << "UploadManager:ProtocolUnknownError";
        failUpload(request, true, false, false, text);
        return;
    default:
        qDebug().noquote() << "default fail" << text.left(120);
        failUpload(request, false, false, false, text);
        return;
    }
}
