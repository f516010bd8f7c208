// Operations on followed shares (favourites): listings, folder and document changes inside a share, uploads
// into it, downloads from it and the share password the user holds.
#include "service/vellumounthreaded.h"

#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "core/safexml.h"
#include "service/vellumorequest.h"
#include "transfer/throttleddevice.h"
#include "transfer/vellumodownloadrequest.h"

#include <QDebug>
#include <QDomDocument>
#include <QNetworkReply>
#include <QUrl>

namespace {

// Lists and changes the content of followed shares, and moves files into and out of them. Most
// methods build an address with favoritePath, send the call and pass the reply to favoriteRequest,
// which registers it and marks it as belonging to a favourite. The ids a handler needs later are
// packed into the request's user data, separated by "|". Downloads take their own route: the
// request object is created and opened first, then wired to its reply and added to m_requests by
// hand. The handlers parse the XML replies and pass the results on, mostly as signals.
QString attribute(const char* name, const QString& value)
{
    // The value is inserted as it stands, so callers must escape free text with entityifyAttribute
    // first. Both arguments are replaced in one pass, which keeps a "%1" inside a value intact.
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value);
}

QString profileUserId() { return CloudProfile::getInstance()->getProperty(CloudProfile::userid); }

// Empty fields keep their separator, so positions stay fixed: favorite, 7, 3, Docs and an empty
// string give "favorite|7|3|Docs|".
QString join(const QStringList& fields) { return fields.join(QLatin1Char('|')); }

// The caller supplies the document so that it outlives the returned element. After a failed parse
// the document is reset and the element is null.
QDomElement documentElement(QNetworkReply* reply, QDomDocument& doc, const QString& origin)
{
    if (!SafeXml::setContent(doc, reply->readAll(), origin))
        doc = QDomDocument();
    return doc.documentElement();
}

// The integer text of the first element of that name below root; `fallback` when there is none.
int firstNumber(const QDomElement& root, const QString& tag, int fallback)
{
    const QDomNodeList found = root.elementsByTagName(tag);
    if (found.isEmpty())
        return fallback;
    // The fallback covers only a missing element. Text that is present but not a number gives 0,
    // while " 25 " gives 25.
    return SafeXml::text(found.item(0).toElement()).trimmed().toInt();
}

} // namespace

// m_host is joined without a separator, so it has to end in a slash. An empty id yields the
// address of the whole favourites list, as getFavoriteRequest uses it.
QString VellumoUnthreaded::favoritePath(const QString& favoriteId) const
{
    return m_host + QStringLiteral("users/") + profileUserId() + QStringLiteral("/favorites/") + favoriteId;
}

VellumoRequest* VellumoUnthreaded::favoriteRequest(const QString& action, QNetworkReply* reply, const QString& userData)
{
    VellumoRequest* request = registerRequest(action, reply, userData);
    request->setIsFavorite(true);
    return request;
}

// Returns nullptr, with nothing sent, when the local file cannot be opened. Callers must check for
// that before using the request.
VellumoRequest* VellumoUnthreaded::uploadFileToFavorite(const QString& favoriteId, const QString& folderId,
    const QString& relativePath, const QString& localPath, const QString& uploadName)
{
    auto* device = new ThrottledDevice(localPath, uploadName);
    device->setMaxSpeed(m_uploadSpeedLimit, m_uploadsUnlimited);
    // This opening is only a test that the file can be read; the device is closed again before it
    // is handed to doPost.
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        return nullptr;
    }
    device->close();
    QString relative = relativePath;
    // Drops one leading slash, so "/a/b" becomes "a/b". A lone "/" is kept by the size test.
    if (relative.size() > 1 && relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    QMap<QByteArray, QByteArray> headers;
    headers.insert(QByteArrayLiteral("relative_path"), relative.toUtf8());
    QNetworkReply* reply = doPost(favoritePath(favoriteId) + QLatin1Char('/') + folderId, device, headers);
    // Until here the device has no owner. As a child of the reply it lives as long as the reply
    // may read from it and is deleted with it.
    device->setParent(reply);
    VellumoRequest* request
        = favoriteRequest(QStringLiteral("uploadToFavorite"), reply, join({ localPath, favoriteId, folderId }));
    connect(reply, &QNetworkReply::uploadProgress, this, &VellumoUnthreaded::uploadSlotProgress);
    connect(reply, &QNetworkReply::uploadProgress, request, &VellumoRequest::progress);
    request->registerUploadData(device);
    return request;
}

// The target is opened before any network call, so a failure there returns nullptr without a reply
// to clean up.
VellumoDownloadRequest* VellumoUnthreaded::downloadFileFromFavorite(
    const QString& favoriteId, const QString& targetPath, const QString& itemPath)
{
    // Each name is escaped on its own, "%" included: a name holding "%41", "#" or "?" would otherwise reach the
    // service as another item's path.
    QStringList names = itemPath.split(QLatin1Char('/'));
    // Splitting first keeps the slashes as separators, since encoding the whole path would turn
    // them into %2F. "a/50% off#1" becomes "a/50%25%20off%231".
    for (QString& name : names)
        name = QString::fromLatin1(QUrl::toPercentEncoding(name));
    // All four values are replaced in one pass, so percent sequences inside them are not taken for
    // place markers.
    const QString url = QStringLiteral("%1users/%2/favorites/%3/webshare/%4")
                            .arg(m_host, m_userId, favoriteId, names.join(QLatin1Char('/')));
    auto* request = new VellumoDownloadRequest(QStringLiteral("download"), targetPath, favoriteId, itemPath, {});
    if (!request->open()) {
        delete request;
        return nullptr;
    }
    QNetworkReply* reply = doGet(url, QString());
    request->setReply(reply);
    request->setReqHost(m_host);
    // Dispatch releases the reply; the request must not reach it afterwards.
    connect(reply, &QObject::destroyed, request, [request] { request->nullReply(); });
    connect(reply, &QNetworkReply::downloadProgress, request, &VellumoRequest::progress);
    connect(reply, &QNetworkReply::downloadProgress, this, &VellumoUnthreaded::downloadSlotProgress);
    // qOverload<> selects the onReadyRead without parameters, which a plain member pointer could
    // not tell apart from its overloads.
    connect(reply, &QNetworkReply::readyRead, request, qOverload<>(&VellumoRequest::onReadyRead));
    connect(reply, &QNetworkReply::errorOccurred, this, &VellumoUnthreaded::slotError);
    // This request does not go through favoriteRequest, so its user data, favourite flag and entry
    // in m_requests are all set here.
    request->setUserDataString(targetPath);
    request->setIsFavorite(true);
    m_requests.append(request);
    return request;
}

// The parent folder is named in the body, not in the address. The name is escaped for the XML
// only; the user data keeps it as the caller gave it.
VellumoRequest* VellumoUnthreaded::createFolderInFavorite(
    const QString& favoriteId, const QString& parentId, const QString& name)
{
    const QString body = QStringLiteral("<newFolder") + attribute("folderId", parentId)
        + attribute("childName", Utility::entityifyAttribute(name)) + QStringLiteral(" />");
    QNetworkReply* reply = doPost(favoritePath(favoriteId) + QStringLiteral("/webshare/"), body.toUtf8(), XmlEncoding);
    return favoriteRequest(QStringLiteral("newFolder"), reply,
        join({ QStringLiteral("favorite"), favoriteId, parentId, name, QString() }));
}

// Parent and folder are addressed by id and the body holds just the new name. The user data is
// folder, name, favourite, without the parent.
VellumoRequest* VellumoUnthreaded::renameFolderInFavorite(
    const QString& favoriteId, const QString& parentId, const QString& folderId, const QString& name)
{
    const QString body = QStringLiteral("<renameFolder") + attribute("newName", Utility::entityifyAttribute(name))
        + QStringLiteral(" />");
    QNetworkReply* reply = doPut(
        favoritePath(favoriteId) + QLatin1Char('/') + parentId + QStringLiteral("/folders/") + folderId, body.toUtf8());
    return favoriteRequest(
        QStringLiteral("modifyFolder"), reply, join({ QStringLiteral("favorite"), folderId, name, favoriteId }));
}

VellumoRequest* VellumoUnthreaded::renameDocumentInFavorite(
    const QString& favoriteId, const QString& folderId, const QString& documentId, const QString& name)
{
    const QString body = QStringLiteral("<renameDocument") + attribute("newName", Utility::entityifyAttribute(name))
        + QStringLiteral(" />");
    QNetworkReply* reply
        = doPut(favoritePath(favoriteId) + QLatin1Char('/') + folderId + QStringLiteral("/documents/") + documentId,
            body.toUtf8());
    // The field order differs between actions: here it is folder, document, name, favourite. Code
    // reading the user data has to follow the order of its own action.
    return favoriteRequest(QStringLiteral("renameDocument"), reply,
        join({ QStringLiteral("favorite"), folderId, documentId, name, favoriteId }));
}

VellumoRequest* VellumoUnthreaded::removeDocumentInFavorite(
    const QString& favoriteId, const QString& folderId, const QString& documentId)
{
    QNetworkReply* reply
        = doDelete(favoritePath(favoriteId) + QLatin1Char('/') + folderId + QStringLiteral("/documents/") + documentId);
    // A delete sends no body, so these fields are the record of which document in which folder the
    // reply belongs to.
    return favoriteRequest(QStringLiteral("deleteDocument"), reply,
        join({ QStringLiteral("favorite"), folderId, documentId, favoriteId }));
}

VellumoRequest* VellumoUnthreaded::removeFolderInFavorite(
    const QString& favoriteId, const QString& parentId, const QString& folderId)
{
    QNetworkReply* reply
        = doDelete(favoritePath(favoriteId) + QLatin1Char('/') + parentId + QStringLiteral("/folders/") + folderId);
    // Parent comes before folder here, whereas a folder rename stores the folder first and no
    // parent.
    return favoriteRequest(
        QStringLiteral("deleteFolder"), reply, join({ QStringLiteral("favorite"), parentId, folderId, favoriteId }));
}

// Addresses the favourite itself rather than something below it. The user data is the bare id,
// which handleFavoritePasswordChangedResponse emits unchanged.
VellumoRequest* VellumoUnthreaded::updateFavoritePassword(const QString& favoriteId, const QString& password)
{
    const QString body = QStringLiteral("<favorite") + attribute("password", Utility::entityifyAttribute(password))
        + QStringLiteral(" />");
    QNetworkReply* reply = doPut(favoritePath(favoriteId), body.toUtf8());
    return favoriteRequest(QStringLiteral("updateFavoritePassword"), reply, favoriteId);
}

// userData decides how the reply is delivered: "true" sends the list through the folder cache, any
// other text passes on the raw XML root.
VellumoRequest* VellumoUnthreaded::getFavoriteRequest(QString userData)
{
    QNetworkReply* reply = doGet(favoritePath(QString()), QStringLiteral("extended=true"));
    return favoriteRequest(QStringLiteral("getFavorites"), reply, userData);
}

// Fetches one page of a share's content. The folder is found by its path, not by folderId, which
// only travels in the user data.
VellumoRequest* VellumoUnthreaded::getFavoriteItemListRequest(
    const QString& favoriteId, const QString& folderId, const QString& favoritePathBelow, int offset, int count)
{
    QString url = favoritePath(favoriteId) + QStringLiteral("/webshare/");
    QString query = QStringLiteral("count=%1&offset=%2").arg(count).arg(offset);
    if (favoritePathBelow.isEmpty()) {
        // At the top of the share the extended listing is asked for: count 50 and offset 100 give
        // "extended=true&count=50&offset=100".
        query.prepend(QStringLiteral("extended=true&"));
    } else {
        // Name by name, "%" included, as the download does: a folder named "50%20off" is not "50 off".
        QStringList names = favoritePathBelow.split(QLatin1Char('/'));
        for (QString& name : names)
            name = QString::fromLatin1(QUrl::toPercentEncoding(name));
        // The closing slash is added here, so the path should come without one: "a b/c" ends the
        // address with "webshare/a%20b/c/".
        url += names.join(QLatin1Char('/')) + QLatin1Char('/');
    }
    QNetworkReply* reply = doGet(url, query);
    return favoriteRequest(QStringLiteral("getFavItem"), reply, join({ favoriteId, folderId }));
}

void VellumoUnthreaded::handleUploadToFavoriteResponse(QNetworkReply* reply, VellumoRequest* request)
{
    QDomDocument doc;
    const QDomElement root = documentElement(reply, doc, QStringLiteral("uploadToFavorite"));
    qDebug().noquote() << "handleUploadToFavoriteResponse: " + root.nodeName();
    // After a failed parse root is null, so fromXML decides what the receiver is told about an
    // upload whose reply could not be read.
    request->sendUploadSuccess(CloudFileInfo::fromXML(root));
    request->deleteData();
}

void VellumoUnthreaded::handleFavoriteXMLResponse(QNetworkReply* reply, VellumoRequest* request)
{
    QDomDocument doc;
    const QDomElement root = documentElement(reply, doc, QStringLiteral("getFavorites"));
    // The two branches emit different overloads of loadedFavorites. In the cached one the cast
    // gives a null pointer if the cache returns another folder type, so receivers must allow for
    // null.
    if (request->getUserDataString() == QLatin1String("true"))
        emit loadedFavorites(dynamic_cast<CloudFavoriteFolder*>(
            CloudSelectFolderCache::getInstance()->cacheFolders(QStringLiteral("Favorites"), root)));
    else
        emit loadedFavorites(root);
}

void VellumoUnthreaded::handleFavoriteItemsResponse(QNetworkReply* reply, VellumoRequest*)
{
    QDomDocument doc;
    const QDomElement root = documentElement(reply, doc, QStringLiteral("getFavItem"));
    // Without paging elements, or when the reply does not parse, the signal reports 0 results from
    // index 0 with a page size of 1000.
    emit getFavoritesRequestLoaded(root, firstNumber(root, QStringLiteral("os:totalResults"), 0),
        firstNumber(root, QStringLiteral("os:startIndex"), 0),
        firstNumber(root, QStringLiteral("os:itemsPerPage"), 1000));
}

// The reply body is not read; the signal carries the favourite id stored by
// updateFavoritePassword.
void VellumoUnthreaded::handleFavoritePasswordChangedResponse(QNetworkReply*, VellumoRequest* request)
{
    emit favoritePasswordChanged(request->getUserDataString());
}
