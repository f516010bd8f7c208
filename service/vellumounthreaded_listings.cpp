// Folder trees, document pages, sub-folder listings, the device-name search and drive information.
#include "service/vellumounthreaded.h"

#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "core/safexml.h"
#include "service/vellumorequest.h"

#include <QDebug>
#include <QDomDocument>

namespace {

// Asks for folder trees, document pages, sub-folder listings and drive information, and passes the
// replies on as signals. For a listing, the request's entry decides the path: with one, the parsed
// reply goes out beside it and the cache is left alone; without one, the reply goes through
// CloudFolderCache first. A sync walk can send a folder's two listings early with listAhead;
// claimListingAhead must then mark that folder before takeListingAhead will hand over a reply, and
// dropListingAhead gives up what is left.
const QString specialFolderPath = QStringLiteral("quilm://Documents/Tavin");

// The integer value of the first element of that name anywhere in the document; `missing` when there is none,
// 0 when its text is no number.
int pagingValue(const QDomDocument& doc, const QString& name, int missing)
{
    const QDomNodeList found = doc.elementsByTagName(name);
    if (found.isEmpty())
        return missing;
    bool ok = false;
    const int value = SafeXml::text(found.item(0).toElement()).toInt(&ok, 10);
    // Unreadable is not the same as absent: for a page size of "abc" the caller gets 0, not its
    // default of 1000.
    return ok ? value : 0;
}

QDomDocument parseReply(QNetworkReply* reply, const QString& action)
{
    QDomDocument doc;
    // A failed parse is swapped for an empty document, so callers get a null root element rather
    // than a half-read tree.
    if (!SafeXml::setContent(doc, reply->readAll(), action))
        doc = QDomDocument();
    return doc;
}

// The body is also part of the key in listAhead, so listFolderFiles and listAhead must both build
// it here: with a single differing character the early reply would not be found.
QString filePageQuery(const QString& folderId, int offset, int count)
{
    return QStringLiteral("<queryFolder><folder id=\"") + folderId
        + QStringLiteral("\"/><query/><filter/><order>published</order><count>") + QString::number(count)
        + QStringLiteral("</count><offset>") + QString::number(offset)
        + QStringLiteral("</offset><ascending>true</ascending></queryFolder>");
}

} // namespace

VellumoRequest* VellumoUnthreaded::getFoldersXML(const QString& drive, const QString& folderId, const QString& mode)
{
    VellumoRequest* request = soapRequest(QStringLiteral("getFolderXML"),
        QStringLiteral("<getFolderXML><folder id=\"") + folderId + QStringLiteral("\"/></getFolderXML>"));
    // A mode of "true" looks for the special folder, "selectFolder" fills the chooser's cache, and
    // anything else leads to foldersXML.
    request->setUserDataString(drive + QLatin1Char('|') + mode);
    return request;
}

VellumoRequest* VellumoUnthreaded::listFolderFiles(
    const QString& folderId, SnapshotEntry* entry, int offset, int count, const QString& action)
{
    VellumoRequest* request = soapRequest(action, filePageQuery(folderId, offset, count));
    request->setEntry(entry);
    request->setUserDataString(folderId);
    return request;
}

VellumoRequest* VellumoUnthreaded::checkDeviceName(
    const QString& folderId, const QString& deviceName, int, int count, const QString& action)
{
    const QString body = QStringLiteral("<queryFolder><folder id=\"") + folderId + QStringLiteral("\"/><query>")
        + Utility::entityify(queryExpression(QStringLiteral("title"), deviceName))
        + QStringLiteral("</query><filter/><order>title</order><count>") + QString::number(count)
        + QStringLiteral("</count><ascending>false</ascending></queryFolder>");
    VellumoRequest* request = soapRequest(action, body);
    request->setUserDataString(folderId);
    return request;
}

VellumoRequest* VellumoUnthreaded::listFolderFolders(
    const QString& path, SnapshotEntry* entry, const QString& drive, const QString& cloudPath, const QString& special)
{
    // The key leaves out the host and must equal the one listAhead stored, "GET folders/" plus the
    // id. An early reply was put under the stall watch when it was sent, so only a fresh one needs
    // that below.
    QNetworkReply* reply = takeListingAhead(QStringLiteral("GET ") + path);
    if (!reply) {
        reply = doGet(m_host + path, QString());
        watchForStall(reply);
    }
    VellumoRequest* request = registerRequest(
        QStringLiteral("getFolderListing"), reply, QStringList { drive, cloudPath, special }.join(QLatin1Char('|')));
    // Set before control returns to the event loop, because the reply handler chooses its signal
    // by this entry; an early reply that has already ended is dispatched only after that.
    request->setEntry(entry);
    return request;
}

void VellumoUnthreaded::listAhead(const QString& folderId, int count)
{
    // The two listings are added as a pair, and one of them still waiting is enough to keep a
    // second pair from being sent.
    if (folderId.isEmpty() || hasListingAhead(folderId))
        return;
    // The same requests the walk step sends (listFolderFolders and listFolderFilePage), keyed by what they send.
    const QString path = QStringLiteral("folders/") + folderId;
    QNetworkReply* folders = doGet(m_host + path, QString());
    watchForStall(folders);
    m_listingsAhead.append({ folderId, QStringLiteral("GET ") + path, folders });
    const QString action = QStringLiteral("queryFolder");
    // Only the first page is fetched early. The count must be the one the walk step asks for
    // later, since 100 and 200 give different bodies and so different keys.
    const QString body = filePageQuery(folderId, 0, count);
    m_listingsAhead.append({ folderId, action + QLatin1Char(' ') + body, postSoap(action, body) });
}

bool VellumoUnthreaded::hasListingAhead(const QString& folderId) const
{
    for (const ListingAhead& ahead : m_listingsAhead) {
        if (ahead.folderId == folderId)
            return true;
    }
    return false;
}

// Counts an ended request whose error lies between NoError and ContentAccessDenied: a refused
// connection (1) or a timeout (4) is lost, a missing document (203) is an answer. A request still
// running, or an entry whose reply is gone, does not count.
bool VellumoUnthreaded::isListingAheadLost(const QString& folderId) const
{
    for (const ListingAhead& ahead : m_listingsAhead) {
        // Transport and proxy failures only: an answer the service gave may differ once asked again.
        if (ahead.folderId == folderId && ahead.done && ahead.reply && ahead.reply->error() > QNetworkReply::NoError
            && ahead.reply->error() < QNetworkReply::ContentAccessDenied)
            return true;
    }
    return false;
}

void VellumoUnthreaded::claimListingAhead(const QString& folderId)
{
    // Assigning the comparison also takes the claim away from other folders, so at most one folder
    // is claimed at a time.
    for (ListingAhead& ahead : m_listingsAhead)
        ahead.claimed = ahead.folderId == folderId;
}

void VellumoUnthreaded::dropListingAhead(const QString& folderId)
{
    // Entries leave the member list before a reply is aborted, so the list is already consistent
    // while the replies are torn down. Going backwards keeps takeAt from shifting indexes not yet
    // visited.
    QList<ListingAhead> dropped;
    for (int i = m_listingsAhead.size() - 1; i >= 0; --i) {
        if (folderId.isNull() || m_listingsAhead.at(i).folderId == folderId)
            dropped.append(m_listingsAhead.takeAt(i));
    }
    for (const ListingAhead& ahead : qAsConst(dropped)) {
        if (!ahead.reply)
            continue;
        // Silenced first: its end must reach nobody, the reply being gone by then.
        ahead.reply->blockSignals(true);
        ahead.reply->abort();
        ahead.reply->deleteLater();
    }
}

// The null string means all folders; an empty but non-null one would be compared as an id and
// match nothing, as listAhead keeps no empty id.
void VellumoUnthreaded::dropListingsAhead() { dropListingAhead(QString()); }

QNetworkReply* VellumoUnthreaded::takeListingAhead(const QString& key)
{
    for (int i = 0; i < m_listingsAhead.size(); ++i) {
        // Only the walk step that claimed them takes them: another caller's listing of the same folder asks anew.
        if (!m_listingsAhead.at(i).claimed || m_listingsAhead.at(i).key != key)
            continue;
        // The entry is used up even when its reply is gone, and the null then tells the caller to
        // send afresh. Once taken, a reply is out of dropListingAhead's reach.
        const ListingAhead ahead = m_listingsAhead.takeAt(i);
        QNetworkReply* reply = ahead.reply;
        if (!reply)
            return nullptr;
        if (ahead.done) {
            // Its end (a failure too, which the step reports as its own) was dispatched before anyone asked for
            // it: dispatched again once the caller has the request.
            QMetaObject::invokeMethod(
                this,
                [this, reply = QPointer<QNetworkReply>(reply)] {
                    if (reply)
                        finished(reply);
                },
                Qt::QueuedConnection);
        }
        return reply;
    }
    return nullptr;
}

VellumoRequest* VellumoUnthreaded::getDriveInfo(const QString& driveId, const QString& driveName, const QString& path)
{
    VellumoRequest* request = soapRequest(QStringLiteral("getDriveInfo"),
        QStringLiteral("<getDriveInfo><drive id=\"") + driveId + QStringLiteral("\"/></getDriveInfo>"));
    request->setUserDataString(driveName + QLatin1Char('|') + path);
    return request;
}

void VellumoUnthreaded::handleFolderXMLResponse(QNetworkReply* reply, VellumoRequest* request)
{
    const QStringList f = splitUserData(request->getUserDataString(), 1, 0); // drive, mode
    const bool special = f.at(1) == QLatin1String("true");
    const bool chooser = f.at(1) == QLatin1String("selectFolder");
    const QDomDocument doc = parseReply(reply, QStringLiteral("getFolderXML"));
    const QDomElement element = doc.documentElement();
    CloudFolder* folder = chooser ? CloudSelectFolderCache::getInstance()->cacheFolders(f.at(0), element)
                                  : CloudFolderCache::getInstance()->cacheFolders(f.at(0), element);
    handleThreadedFolderXMLResponse(folder, special, chooser);
}

void VellumoUnthreaded::handleThreadedFolderXMLResponse(CloudFolder* folder, bool tavinFolder, bool selectFolder)
{
    if (tavinFolder) {
        // Looked up after caching, since this very reply may have brought the folder in. If it is
        // missing or has another name, nothing is emitted at all.
        CloudFolder* special = CloudFolderCache::getInstance()->getFolder(specialFolderPath);
        if (special && special->getName() == QLatin1String("Tavin")) {
            qDebug() << "FOLDER IS HERE";
            emit folderTavinExists(special);
        }
        return;
    }
    if (selectFolder) {
        emit selectFolderXML(folder);
        return;
    }
    if (folder)
        qDebug().noquote() << "HandleFolderXml, folderId: " + folder->getId() + " Path: " + folder->getPath();
    emit foldersXML(folder);
}

void VellumoUnthreaded::handleFolderListResponse(QNetworkReply* reply, VellumoRequest* request)
{
    // Has to come first: the page handler reads the reply itself, and a body read here would leave
    // it nothing.
    if (isFilePageRequest(request)) {
        handleFilePageResponse(reply, request);
        return;
    }
    const QDomDocument doc = parseReply(reply, request->getActionName());
    const QDomElement element = doc.documentElement();
    const QString folderId = request->getUserDataString().section(QLatin1Char('|'), 0, 0);
    SnapshotEntry* entry = request->getEntry();
    CloudFolder* folder = nullptr;
    if (!entry) {
        folder = CloudFolderCache::getInstance()->cacheFolderFileListing(element);
        if (!folder)
            folder = CloudFolderCache::getInstance()->getFolderById(folderId);
    }
    // For a reply that could not be parsed these come out as total 0, page size 1000 and start 0,
    // and the signal is still sent.
    const int total = pagingValue(doc, QStringLiteral("os:totalResults"), 0);
    const int itemsPerPage = pagingValue(doc, QStringLiteral("os:itemsPerPage"), 1000);
    const int start = pagingValue(doc, QStringLiteral("os:startIndex"), 0);
    if (entry)
        emit folderList(element, entry, total, start, itemsPerPage, folderId);
    else
        emit folderList(folder, total, start, itemsPerPage, folderId);
}

void VellumoUnthreaded::handleCheckDeviceName(QNetworkReply* reply)
{
    const QDomDocument doc = parseReply(reply, QStringLiteral("checkDeviceName"));
    qDebug() << "checkDeviceName answered," << doc.elementsByTagName(QStringLiteral("atom:entry")).size() << "entries";
    emit deviceListToCheck(doc.documentElement());
}

void VellumoUnthreaded::handleFolderFolderListResponse(QNetworkReply* reply, VellumoRequest* request)
{
    const QDomDocument doc = parseReply(reply, QStringLiteral("getFolderListing"));
    const QDomElement element = doc.documentElement();
    const QString id = element.attribute(QStringLiteral("id"));
    if (SnapshotEntry* entry = request->getEntry()) {
        emit folderFolderList(element, entry, id);
        return;
    }
    // No caller lists without an entry; the reply is cached and announced as the cached folder.
    const QStringList f = splitUserData(request->getUserDataString(), 1, 1); // drive, cloud path, special flag
    CloudFolderCache* cache = CloudFolderCache::getInstance();
    CloudFolder* folder = cache->cacheFolders(f.at(0), element);
    // A given cloud path replaces the folder just cached by the one at that path. If that is null,
    // the signal falls back on the id from the reply's root element.
    if (!f.at(1).isEmpty())
        folder = cache->getFolder(f.at(1));
    if (f.at(2) == QLatin1String("true")) {
        CloudFolder* special = cache->getFolder(specialFolderPath);
        if (special && special->getName() == QLatin1String("Tavin")) {
            qWarning() << "handleFolderFolderListResponse: Tavin folder was found.";
            emit folderTavinExists(special);
        }
        return;
    }
    emit folderFolderList(folder, folder ? folder->getId() : id);
}

void VellumoUnthreaded::handleDriveInfoResponse(QNetworkReply* reply, VellumoRequest* request)
{
    const QStringList f = splitUserData(request->getUserDataString(), 1, 0); // drive name, path
    QByteArray body = reply->readAll();
    // The profile is updated before the signal, so that its receivers read the new values.
    CloudProfile::getInstance()->parseDriveInfoResponse(&body, f.at(0));
    emit driveInfoUpdated(f.at(0), f.at(1));
}
