// Reply dispatch and the failure mapping of the web-service client.
#include "service/vellumounthreaded.h"

#include "core/safexml.h"
#include "service/vellumorequest.h"
#include "transfer/throttleddevice.h"

#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Error texts can be whole plain-text or HTML bodies; a log line keeps only their start.
QString forLog(const QString& text)
{
    // A text of 120 characters is logged whole; one of 121 is cut to its first 120, followed by
    // three dots.
    const int limit = 120;
    return text.size() <= limit ? text : text.left(limit) + QStringLiteral("...");
}

// HTML error pages start with a DOCTYPE, which the XML reader refuses as a whole; a plain declaration without
// an internal subset carries nothing and is dropped so the page's title can be read.
QByteArray withoutPlainDoctype(const QByteArray& body)
{
    // The declaration is recognised in any letter case but only at the very start, after white
    // space. "<!doctype html><html>" becomes "<html>", while a body that begins with anything else
    // is returned as it came.
    const QByteArray trimmed = body.trimmed();
    if (!trimmed.left(9).toUpper().startsWith("<!DOCTYPE"))
        return body;
    const int end = trimmed.indexOf('>');
    // A bracket before the first closing angle means an internal subset, which can define
    // entities. Such a body is returned whole, so that the XML reader still refuses it.
    if (end < 0 || trimmed.left(end).contains('['))
        return body;
    return trimmed.mid(end + 1);
}

// Both readers below parse through this function, so they judge a body alike. For plain text or
// broken markup the element is null, and searches in it find nothing.
QDomElement errorDocumentElement(const QByteArray& body, QDomDocument& doc)
{
    if (!SafeXml::setContent(doc, withoutPlainDoctype(body), QStringLiteral("error reply")))
        doc = QDomDocument();
    return doc.documentElement();
}

QString networkErrorName(QNetworkReply::NetworkError error)
{
    // valueToKey returns null for a number the enum does not name; the log then shows the plain
    // number.
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

QString field(const QStringList& fields, int index) { return fields.value(index); }

} // namespace

// Reduces an error body to one string that the failure mapping compares. Exactly one error element
// below the root gives its code as a number; otherwise a page title gives its leading status; with
// neither, the body itself is returned. That last case is how plain answers such as "Document not
// found" reach the comparisons in handleErrorOnRequest.
QString VellumoUnthreaded::soapErrorText(const QByteArray& body)
{
    QDomDocument doc;
    const QDomElement root = errorDocumentElement(body, doc);
    const QDomNodeList errors = root.elementsByTagName(QStringLiteral("error"));
    const QDomNodeList titles = root.elementsByTagName(QStringLiteral("title"));
    if (errors.size() == 1) {
        const QDomElement error = errors.item(0).toElement();
        bool ok = false;
        int code = error.attribute(QStringLiteral("code")).toInt(&ok);
        if (!ok)
            code = 0;
        // The description only decides whether the text is logged; it does not change the result.
        // A missing or non-numeric code gives "0".
        if (error.hasAttribute(QStringLiteral("description")))
            qDebug().noquote() << "TEXT" << forLog(error.text());
        return QString::number(code);
    }
    if (titles.isEmpty())
        return QString::fromUtf8(body);
    bool ok = false;
    // Error pages put the status first in their title: "404 Not Found" gives "404". In a title
    // such as "Error" the first three letters are no number, so the result is "0".
    const int status = titles.item(0).toElement().text().left(3).toInt(&ok);
    return QString::number(ok ? status : 0);
}

// Reads the number attribute, which is a different value from the code that soapErrorText returns.
// The result is -1 when there is not exactly one error element or its number is missing or
// unreadable, so comparisons with a specific number then simply fail.
int VellumoUnthreaded::soapErrorNumber(const QByteArray& body)
{
    QDomDocument doc;
    const QDomElement root = errorDocumentElement(body, doc);
    const QDomNodeList errors = root.elementsByTagName(QStringLiteral("error"));
    if (errors.size() != 1)
        return -1;
    const QDomElement error = errors.item(0).toElement();
    bool ok = false;
    const int code = error.attribute(QStringLiteral("code")).toInt(&ok);
    if (ok)
        qDebug() << "CODE ERROR" << code;
    if (error.hasAttribute(QStringLiteral("description")))
        qDebug().noquote() << "CODE ERROR" << forLog(error.attribute(QStringLiteral("description"))) << "TEXT"
                           << forLog(error.text());
    const int number = error.attribute(QStringLiteral("number")).toInt(&ok);
    if (!ok)
        return -1;
    qDebug() << "error number" << number;
    return number;
}

// Both readers look at the same bytes: the body stays in the reply.
QString VellumoUnthreaded::getSOAPError(QNetworkReply* reply)
{
    return soapErrorText(reply->peek(reply->bytesAvailable()));
}

// Some failure branches call this after getSOAPError on the same reply. If either of them consumed
// the body, the second would find it empty and return -1.
int VellumoUnthreaded::getSOAPErrorCode(QNetworkReply* reply)
{
    return soapErrorNumber(reply->peek(reply->bytesAvailable()));
}

// Entry point for every finished reply. Listings fetched ahead are looked up first because they
// have no request of their own. For the rest the request is found, failures go to
// handleErrorOnRequest, and successes go to the handler for the action, after which the reply is
// released here.
void VellumoUnthreaded::finished(QNetworkReply* reply)
{
    for (int i = 0; i < m_listingsAhead.size(); ++i) {
        if (m_listingsAhead.at(i).reply != reply)
            continue;
        // The range covers the connection and proxy errors, which lie between NoError and
        // ContentAccessDenied. A connection closed before any status arrived is dropped here,
        // whereas a 404 is a real answer: it is outside the range, has a status, and is kept as
        // done.
        if (reply->error() > QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied
            && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            // Failed before any answer began. Qt fails every request still waiting for a connection to the host
            // when one of its connections drops in the middle of a reply, so this one may never have been sent;
            // a listing changes nothing, and its step asks again.
            m_listingsAhead.removeAt(i);
            reply->deleteLater();
            return;
        }
        // Nobody asked for it yet; kept until the walk step takes it or it is dropped.
        m_listingsAhead[i].done = true;
        return;
    }
    VellumoRequest* request = getStoredRequest(reply);
    if (!request || request->isAbort()) {
        qDebug() << "Request not found or aborted";
        // Nobody else frees a reply no listed request owns; it would stay until the next reset.
        if (!request)
            reply->deleteLater();
        return;
    }
    // Restored, not cleared: a listener may run a nested event loop that dispatches another reply.
    VellumoRequest* const outer = m_dispatching;
    m_dispatching = request;
    // The destructor restores the slot on each way out, including the early return after an error.
    // If a listener for reply A runs a loop that dispatches reply B, the slot goes from A to B and
    // back to A, and A's handler continues with the right request.
    struct Restore {
        VellumoRequest*& slot;
        VellumoRequest* value;
        ~Restore() { slot = value; }
    } restore { m_dispatching, outer };
    if (reply->error() != QNetworkReply::NoError) {
        // The error path detaches and releases the reply itself, so this method must return at
        // once instead of running on to the same steps at its end.
        handleErrorOnRequest(reply, request);
        return;
    }
    qDebug().noquote() << "VellumoUnthreaded::finished->" << request->getAction()
                       << " Time: " << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz"));

    switch (request->getAction()) {
    case VellumoRequest::Login:
        handleLoginResponse(reply, request);
        break;
    case VellumoRequest::PopMessage:
        handlePopMessageReceived(reply);
        break;
    case VellumoRequest::GetFolderXml:
        handleFolderXMLResponse(reply, request);
        break;
    case VellumoRequest::QueryFolder:
        handleFolderListResponse(reply, request);
        break;
    case VellumoRequest::GetFolderListing:
        handleFolderFolderListResponse(reply, request);
        break;
    case VellumoRequest::NewFolder:
        handleNewFolderResponse(reply, request);
        break;
    case VellumoRequest::GetDriveInfo:
        handleDriveInfoResponse(reply, request);
        break;
    case VellumoRequest::ModifyFolder:
        handleRenameFolderResponse(request);
        break;
    case VellumoRequest::RenameDocument:
        handleRenameDocumentResponse(request);
        break;
    case VellumoRequest::DeleteFolder:
    case VellumoRequest::DeleteDocument:
        handleDeleteResponse(request);
        break;
    case VellumoRequest::GetConfigXml:
        handleConfigXmlReceived(reply, request);
        break;
    case VellumoRequest::GetAllConfigXml:
        handleAllConfigXmlReceived(reply, request);
        break;
    case VellumoRequest::CreateAccount:
        handleCreateAccountResponse(reply);
        break;
    case VellumoRequest::VerifyUsername:
        handleVerifyUsernameResponse(reply);
        break;
    case VellumoRequest::CheckDeviceName:
        handleCheckDeviceName(reply);
        break;
    case VellumoRequest::FindDocument:
        handleFindDocumentResponse(reply, request);
        break;
    case VellumoRequest::QueryUserDb:
        handleQueryUserDBResponse(reply, request);
        break;
    // A move has no answer to read, so only the request that asked is told; no signal of the
    // client is sent.
    case VellumoRequest::MoveFolder:
    case VellumoRequest::MoveFile:
        request->sendSuccess();
        break;
    case VellumoRequest::CreateDocument:
    case VellumoRequest::SaveDocument:
        emit fileCreated();
        break;
    case VellumoRequest::Get:
        emit getRequestLoaded(reply->readAll());
        break;
    case VellumoRequest::Download:
        request->sendDownloadSuccess();
        break;
    case VellumoRequest::CheckDeviceTaken:
        emit deviceXmlLoaded(reply->readAll());
        break;
    case VellumoRequest::DeleteLifeStream:
        emit deletedFromLifeStream();
        break;
    case VellumoRequest::UploadToFavorite:
        handleUploadToFavoriteResponse(reply, request);
        break;
    case VellumoRequest::GetFavorites:
        handleFavoriteXMLResponse(reply, request);
        break;
    case VellumoRequest::GetFavItem:
        handleFavoriteItemsResponse(reply, request);
        break;
    case VellumoRequest::UpdateFavoritePassword:
        handleFavoritePasswordChangedResponse(reply, request);
        break;
    case VellumoRequest::FetchLifeStream:
        handleLifeStreamResponse(reply);
        break;
    case VellumoRequest::FollowWebshare:
    case VellumoRequest::UnFollowWebshare:
    case VellumoRequest::CreateWebshare:
    case VellumoRequest::WebshareList:
    case VellumoRequest::WebshareInvite:
        handleWebshareResponse(reply, request);
        break;
    case VellumoRequest::CreatePorts:
        handleCreatePortsResponse(reply, request);
        break;
    case VellumoRequest::SendPortUri:
        handleSendPortURIResponse(reply, request);
        break;
    case VellumoRequest::Upload:
    case VellumoRequest::UploadAdvanced:
        handleUploadResponse(reply, request);
        break;
    case VellumoRequest::DownloadUpdate:
        handleDownloadUpdateResponse(reply, request);
        break;
    case VellumoRequest::GetAvatar:
        emit getAvatar(reply->readAll());
        break;
    default:
        break;
    }
    // The request is still valid here even if a port handler has released it, because that only
    // schedules the deletion. The reply is likewise freed only after control is back in the event
    // loop, so code further up the call chain may still touch it.
    request->nullReply();
    reply->deleteLater();
}

// Works in two stages. The first switch turns the network error and the service's error text into
// the flags lost, writeLocked, authFailure, notFound and tls. The second reports them through the
// signals of the failed action. A new action needs a case in the second stage, or it is only
// logged and, if lost, reported as a dropped connection.
void VellumoUnthreaded::handleErrorOnRequest(QNetworkReply* reply, VellumoRequest* request)
{
    const QString userData = request->getUserDataString();
    const QStringList fields = userData.split(QLatin1Char('|'));
    const int action = request->getAction();
    // Not const, because the upload branch replaces it with its own text when the local file is
    // the problem.
    QString errorText = getSOAPError(reply);
    const QNetworkReply::NetworkError e = reply->error();

    qWarning().noquote() << "VellumoUnthreaded: Request error: " + userData + "|" + reply->errorString()
            + " Error number: " + networkErrorName(e);
    qWarning().noquote() << "VellumoUnthreaded: ErrorCode: " + forLog(errorText) + " | Req: " + QString::number(action);

    // With all flags false an error counts as a plain refusal by a service that was reached; each
    // branch below sets only what it can tell from the error.
    bool lost = false;
    bool writeLocked = false;
    bool authFailure = false;
    bool notFound = false;
    bool tls = false;

    // Derives the flags from the error text for the cases where the network error says too little.
    // A text of "404" sets notFound, "403" is only logged, and the message about an existing
    // document counts as a refusal. It works on the flags by reference, so it may only add to what
    // its caller has already set.
    auto contentRules = [&]() {
        if (errorText == QLatin1String("403")) {
            qWarning().noquote() << "(403)Forbidden request: " + userData;
            notFound = false;
        } else if (errorText == QLatin1String("Document already exists, access denied.")) {
            authFailure = true;
            notFound = false;
        } else {
            notFound = errorText == QLatin1String("404");
        }
        qDebug().noquote() << "UnknownContentError->" + forLog(errorText);
    };

    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::ProtocolUnknownError:
    // Service-side outages are treated like a missing connection, since in both cases the request
    // itself was not judged.
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        qWarning() << "VU:TimeOutError" << reply->errorString();
        lost = true;
        break;
    // Kept apart from lost, so that a failed certificate or handshake is not shown as a missing
    // connection. The login and plain GET failures pass this flag on.
    case QNetworkReply::SslHandshakeFailedError:
        qWarning() << "VU:SslHandshakeFailedError" << reply->errorString();
        tls = true;
        break;
    case QNetworkReply::ContentAccessDenied:
        // A whole file refused by 403 is that file's failure (a write-locked drive says so by its error code): the
        // credentials were taken, or the answer would be 401, so nobody is logged out for it.
        if (action == VellumoRequest::Upload || action == VellumoRequest::UploadAdvanced) {
            // A missing header reads as an empty value, for which toInt gives 0 and clears ok, so
            // writeLocked stays false. The flag is tested after the conversion because &&
            // evaluates its left side first.
            bool ok = false;
            writeLocked = reply->rawHeader("X-Error-Code").trimmed().toInt(&ok) == 7101 && ok;
            qWarning().noquote() << "ContentAccessDenied::Upload refused->" + forLog(errorText);
            break;
        }
        Q_FALLTHROUGH();
    case QNetworkReply::ContentOperationNotPermittedError: {
        // For these actions a refusal can concern someone else's share or a single item, so it
        // must not send the user back to the login as authenticateError would.
        const bool favouriteKind = action == VellumoRequest::GetFavorites || action == VellumoRequest::GetFavItem
            || action == VellumoRequest::UpdateFavoritePassword || action == VellumoRequest::FollowWebshare
            || action == VellumoRequest::PopMessage;
        // Both the action and the marker stored by getUserAvatar must match; an avatar request
        // without the marker would be handled like any other refusal.
        const bool avatar = action == VellumoRequest::GetAvatar && userData == QLatin1String("avatar");
        if (!favouriteKind && !avatar) {
            bool ok = false;
            const bool hasHeader = reply->hasRawHeader("X-Error-Code");
            // A write-locked drive refuses changes although the credentials are good, so no new
            // login is asked for. authFailure is still set further down, which means receivers
            // should look at writeLocked first.
            if (hasHeader && reply->rawHeader("X-Error-Code").trimmed().toInt(&ok) == 7101 && ok) {
                qDebug() << "The drive is write-locked!";
                writeLocked = true;
            } else {
                if (!request->isFavorite())
                    emit authenticateError();
                qDebug() << "Can't authenticate user, need a relogin";
                if (!hasHeader)
                    qDebug() << "Has user changed password perhaps?";
            }
            qWarning().noquote() << "ContentOperationNotPermittedError::Access denied->" + forLog(errorText);
            authFailure = true;
        } else {
            authFailure = true;
            // Changing a favourite's password and following a share report their refusal through
            // their own failure signals below. The remaining favourite actions also send
            // favoriteAuthenticationFailure, with the first field of the user data, provided the
            // request is marked as a favourite.
            if (action != VellumoRequest::UpdateFavoritePassword && action != VellumoRequest::FollowWebshare
                && !avatar) {
                if (request->isFavorite())
                    emit favoriteAuthenticationFailure(field(fields, 0), errorText);
                qWarning().noquote() << "ContentOperationNotPermittedError(Favorite)::Access denied->"
                        + forLog(errorText);
            }
            contentRules();
        }
        break;
    }
    // A cancelled reply without that property reads as false, so an ordinary cancel is not
    // reported as a lost connection.
    case QNetworkReply::OperationCanceledError:
        // Cut for moving no byte for too long: the connection is as good as lost.
        lost = reply->property(stalledProperty).toBool();
        break;
    case QNetworkReply::ContentNotFoundError:
        qDebug().noquote() << "ContentNotFoundError->" + forLog(errorText);
        notFound = true;
        break;
    case QNetworkReply::UnknownContentError:
        contentRules();
        break;
    // An internal error usually means the service is unavailable, but if its body names 403 the
    // request was refused, and lost stays false.
    case QNetworkReply::InternalServerError:
        lost = errorText != QLatin1String("403");
        break;
    default:
        // Conflicts, for example, end up here with all flags false; the new-folder branch below
        // recognises them by the error text "409".
        qDebug().noquote() << "default fail" << forLog(errorText);
        break;
    }

    switch (action) {
    case VellumoRequest::Login:
        qDebug().noquote() << "VellumoUnthreaded: it was a login error->" + forLog(errorText);
        if (!request->isAbort()) {
            // The user data "true" marks the silent login that merely keeps the session alive. It
            // must not disturb requests in progress, so only an ordinary login resets the network
            // manager, and it does so before the failure is announced.
            if (userData == QLatin1String("true")) {
                // A touch login re-arms its timer either way, but a failure is no proof that the credentials work.
                qWarning() << "VellumoUnthreaded: silent login failed, the credentials are not confirmed";
                emit touchedLoginSuccess();
            } else {
                resetNetworkAccessManager();
                emit loginFailed(lost, errorText, tls);
            }
        }
        break;
    case VellumoRequest::PopMessage:
        qDebug() << "VellumoUnthreaded: it was a POPMESSAGE error";
        break;
    case VellumoRequest::GetFolderXml:
        qDebug() << "VellumoUnthreaded: it was a folderXML error";
        emit folderXMLFailed(lost);
        break;
    case VellumoRequest::QueryFolder:
    case VellumoRequest::GetFolderListing:
        qDebug() << "VellumoUnthreaded: it was a folderList error";
        // A listing's user data is "drive|cloud path|special"; the path may itself hold "|true".
        if (action == VellumoRequest::GetFolderListing && splitUserData(userData, 1, 1).at(2) == QLatin1String("true"))
            emit tavinFolderNotFound();
        else
            emit folderListFailed(lost, false, authFailure, notFound);
        break;
    case VellumoRequest::NewFolder: {
        qDebug() << "VellumoUnthreaded: it was a newfolder error";
        // The request's own listener is told before the general signal goes out; several branches
        // below keep this order.
        request->sendFailed(lost, writeLocked, authFailure, errorText);
        // An existing folder is recognised either by the text "409" or by the error number 7030.
        // The second test is needed because the text holds only the code when the body has an
        // error element. After a lost connection the number is not looked up.
        const bool exists = errorText == QLatin1String("409") || (!lost && getSOAPErrorCode(reply) == 7030);
        emit folderCreateFailed(lost, exists);
        break;
    }
    case VellumoRequest::MoveFolder:
        qDebug() << "VellumoUnthreaded: it was a move folder error";
        request->sendFailed(lost, writeLocked, authFailure, errorText);
        break;
    case VellumoRequest::MoveFile:
        qDebug() << "VellumoUnthreaded: it was a move file error";
        request->sendFailed(lost, writeLocked, authFailure, errorText);
        break;
    case VellumoRequest::Upload:
    case VellumoRequest::UploadAdvanced:
    case VellumoRequest::UploadToFavorite: {
        ThrottledDevice* device = request->getThrottledDevice();
        // Opening the device again is only a test whether the local file can still be read. If it
        // can, the failure came from the transfer and the flags are passed on. If not, the network
        // result says nothing useful, so all flags are sent as false with a text about the file.
        if (device && device->open(QIODevice::ReadOnly)) {
            device->close();
            qDebug().noquote() << "VellumoUnthreaded: upload error->" + forLog(errorText);
            // The device belongs to the upload data released here, so it must not be used after
            // this call.
            request->deleteData();
            request->sendFailed(lost, writeLocked, authFailure, errorText);
            emit uploadFailed(lost, writeLocked, authFailure, errorText);
        } else {
            errorText = QStringLiteral("Could not open file");
            request->sendFailed(false, false, false, errorText);
            request->deleteData();
            emit uploadFailed(false, false, false, errorText);
        }
        break;
    }
    case VellumoRequest::CreateDocument:
        qDebug() << "VellumoUnthreaded: it was a createDocument error";
        emit fileCreateFailed(lost, writeLocked);
        break;
    case VellumoRequest::GetDriveInfo:
        qDebug() << "VellumoUnthreaded: it was a driveInfo error";
        emit driveInfoFailed(lost, splitUserData(userData, 1, 0).at(0), splitUserData(userData, 1, 0).at(1));
        break;
    case VellumoRequest::Get:
        qDebug() << "VellumoUnthreaded: it was a GET error";
        emit getFailed(lost, tls);
        break;
    case VellumoRequest::ModifyFolder:
    case VellumoRequest::RenameDocument:
        qDebug() << "VellumoUnthreaded: it was an rename error!";
        request->sendFailed(lost, writeLocked, authFailure, errorText);
        emit renameFailed(lost);
        break;
    case VellumoRequest::Download:
        qDebug().noquote() << "VellumoUnthreaded: it was an download error: " + forLog(errorText);
        // An empty name means that no download file is in use. Otherwise the partial file is
        // removed, and the name is cleared so that a later failure cannot delete a file that is no
        // longer this download's.
        if (!m_downloadFile.fileName().isEmpty()) {
            m_downloadFile.close();
            m_downloadFile.remove();
            m_downloadFile.setFileName(QString());
        }
        request->sendDownloadFailed(lost, writeLocked, authFailure, errorText);
        emit downloadFailed(lost, false);
        break;
    case VellumoRequest::DeleteFolder:
    case VellumoRequest::DeleteDocument:
        qDebug() << "VellumoUnthreaded: it was a remove error";
        // After a lost connection the body is not the service's verdict, so it is not searched.
        // Otherwise a missing item is recognised by plain text or by number 7020, even where the
        // network error was not a 404, and pathRemoveFailed can tell its listeners that the item
        // is already gone.
        if (!lost) {
            const int number = getSOAPErrorCode(reply);
            qDebug() << "VellumoUnthreaded: SOAPErrorCode: " << number;
            if (errorText == QLatin1String("Not Found") || errorText == QLatin1String("Document not found")
                || number == 7020)
                notFound = true;
        }
        request->sendFailed(lost, writeLocked, authFailure, errorText);
        emit pathRemoveFailed(lost, writeLocked, notFound);
        break;
    case VellumoRequest::DownloadUpdate:
        qDebug().noquote() << "VellumoUnthreaded: download error->" + forLog(errorText);
        // Only the current download owns the file; one that was taken over or thrown away says nothing.
        if (reply != m_updateReply || m_updateFile.fileName().isEmpty())
            break;
        // Reply and file are cleared before the signal is sent. A listener may call downloadUpdate
        // again at once, and clearing afterwards would wipe out the new download's state.
        m_updateReply = nullptr;
        m_updateFile.close();
        m_updateFile.remove();
        m_updateFile.setFileName(QString());
        emit downloadUpdateFailed(lost, false);
        break;
    case VellumoRequest::GetFavorites:
        qDebug() << "VellumoUnthreaded: GETFAVORITES error";
        emit favoriteListFailed(lost, false, authFailure);
        break;
    case VellumoRequest::GetFavItem:
        qDebug() << "VellumoUnthreaded: it was a getfavoriteitems error";
        // The plain text "Not Found" counts as well, because a service can send it along with a
        // network error other than ContentNotFoundError.
        emit favoriteItemsFailed(lost, false, authFailure, notFound || errorText == QLatin1String("Not Found"));
        break;
    case VellumoRequest::UpdateFavoritePassword:
        qDebug().noquote() << "VellumoUnthreaded: UPDATEFAVORITEPASSWORD error: " + userData;
        emit favoritePasswordChangedFailed(userData, lost, errorText);
        break;
    case VellumoRequest::GetConfigXml:
        qDebug() << "VellumoUnthreaded: it was a GETCONFIGXML error";
        emit getConfigXmlFailed();
        break;
    case VellumoRequest::SaveDocument:
        qDebug() << "VellumoUnthreaded: it was a saveDocument error";
        emit fileSaveFailed(errorText, lost, writeLocked);
        break;
    case VellumoRequest::FetchLifeStream:
        qDebug() << "VellumoUnthreaded: it was a GETLIFESTREAM error";
        break;
    case VellumoRequest::CreateAccount:
        qDebug() << "VellumoUnthreaded: it was a CREATEACCOUNT error";
        // The two reasons are matched against the complete body text. Any other answer leaves both
        // false, and the listener sees a general failure.
        emit createAccountFailed(
            lost, errorText == QLatin1String("USERNAME_OCCUPIED"), errorText == QLatin1String("EMAIL_NOT_UNIQUE"));
        break;
    case VellumoRequest::VerifyUsername:
        qDebug() << "VellumoUnthreaded: it was a VERIFYUSERNAME error";
        emit veriFyUsernameFailed(lost, errorText == QLatin1String("occupied"));
        break;
    case VellumoRequest::FollowWebshare: {
        qDebug() << "VellumoUnthreaded: it was a FOLLOWWEBSHARE error";
        bool alreadyAdded = false;
        // The service explains this failure in words, so the exact texts are compared. The second
        // text is tried only if the first does not match, which keeps one answer from setting both
        // flags.
        if (errorText == QLatin1String("ZozEdeda not found!"))
            notFound = true;
        else
            alreadyAdded = errorText == QLatin1String("The ZozEdeda is already added as a favorite");
        emit followWebshareFailed(lost, notFound, authFailure, alreadyAdded);
        break;
    }
    case VellumoRequest::UnFollowWebshare:
        qDebug() << "VellumoUnthreaded: it was a UNFOLLOWWEBSHARE error";
        emit unFollowWebshareFailed(lost);
        break;
    case VellumoRequest::CreateWebshare:
        qDebug() << "VellumoUnthreaded: it was a CREATEWEBSHARE error";
        emit createWebshareFailed(lost, errorText);
        break;
    case VellumoRequest::WebshareList:
        qDebug() << "VellumoUnthreaded: it was a WEBSHARELIST error";
        emit loadWebsharesFailed(lost, errorText);
        break;
    case VellumoRequest::CheckDeviceName:
        qDebug() << "VU: it was a checkdevicename error";
        emit checkDeviceNameFailed();
        break;
    case VellumoRequest::FindDocument:
        // Only the upload that asked waits for it: never the listings' failure signal.
        request->sendFailed(lost, writeLocked, authFailure, errorText);
        break;
    case VellumoRequest::WebshareInvite:
        qDebug() << "VellumoUnthreaded: it was a WEBSHAREINVITE error";
        emit webshareInviteFailed(lost, errorText);
        break;
    case VellumoRequest::QueryUserDb:
        qDebug().noquote() << "VellumoUnthreaded: it was a QUERYUSERDB error: " + userData;
        emit queryUserDBFailed(lost, userData, errorText);
        break;
    case VellumoRequest::GetAvatar:
        emit getAvatarFailed();
        break;
    case VellumoRequest::DeleteLifeStream:
        qDebug() << "VellumoUnthreaded: it was a DELETELIFESTREAM error";
        break;
    case VellumoRequest::CreatePorts:
    case VellumoRequest::SendPortUri:
        // The port's self-repair decides here whether to retry or give up. It schedules its
        // request for deletion, which leaves it valid for the nullReply() call below.
        handlePortFailure(request, lost);
        break;
    default:
        qDebug() << "Unknown request action: " << action;
        // Only actions without a case of their own come here. They have no failure signal, so a
        // dropped connection is the one thing worth reporting for them.
        if (lost) {
            qDebug() << "VellumoUnthreaded: Having problem connecting, check internetconnection!";
            emit internetConnectionDown();
        }
        break;
    }

    // Mirrors the end of finished(), which returns straight after this method, so each reply is
    // detached and released exactly once on either path.
    request->nullReply();
    reply->deleteLater();
}
