// The notification ports of the web-service client: creating a port, the long poll on it, the change messages
// of each answer and the port's self-repair.
#include "service/vellumounthreaded.h"

#include "core/clouddrive.h"
#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/safexml.h"
#include "service/vellumorequest.h"

#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QHash>
#include <QMetaMethod>
#include <QPair>
#include <QUrl>

namespace {

// Beyond this many failures in a row a port is given up and the connection reported down.
const int portRetryLimit = 16;

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz")); }

// The objects of one answer in arrival order. A later message with the same id and action replaces an earlier
// one; the index keeps that a lookup, so a large answer is not walked once per message.
template <class T> class ChangeBatch {
public:
    // Frees what was never handed over, for instance when an error element ends the handling of an
    // answer before take() is called. Slots emptied by add() are null, which qDeleteAll accepts.
    ~ChangeBatch() { qDeleteAll(m_items); }

    // Takes ownership of item, which must not be null. The replaced object leaves a null slot
    // instead of being removed, because removal would shift the positions the index holds for
    // later items. Adding A, B and then A again with the same id and action gives the slots null,
    // B, A, so take() returns B, A: the newer message also takes the later place.
    void add(T* item)
    {
        const QPair<QString, QString> key(item->getId(), item->getAction());
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            delete m_items.at(*it);
            m_items[*it] = nullptr;
        }
        // The insert overwrites the position stored for an equal key, so the index points at the
        // newest object and a third message replaces the second, not the slot already emptied.
        m_index.insert(key, m_items.size());
        m_items.append(item);
    }

    // Hands the objects over, in order; the batch keeps none.
    QList<T*> take()
    {
        QList<T*> out;
        out.reserve(m_items.size());
        for (T* item : qAsConst(m_items)) {
            if (item)
                out.append(item);
        }
        // Clearing both containers is what passes the ownership on: otherwise the destructor would
        // delete objects the receiver now holds.
        m_items.clear();
        m_index.clear();
        return out;
    }

private:
    QList<T*> m_items;
    // Maps id and action to a position in m_items, so the two must change together and positions
    // must stay stable until take().
    QHash<QPair<QString, QString>, int> m_index;
};

} // namespace

// Uses deleteLater and not delete because the callers go on using the request: the handlers read
// its user data after this call, and the dispatcher still calls nullReply() on it when they
// return.
void VellumoUnthreaded::releasePortRequest(VellumoRequest* request)
{
    // Nobody keeps the requests of the port operations, so the client releases them; a request made through
    // soapRequest directly belongs to its caller.
    if (request->parent() == this)
        request->deleteLater();
}

// Negative values become 0 and the maximum is raised to at least the first delay, so (500, 100)
// acts as (500, 500). The current delay starts again from the first one.
void VellumoUnthreaded::setPortRetryDelays(int firstMs, int maxMs)
{
    m_portRetryFirstMs = qMax(0, firstMs);
    m_portRetryMaxMs = qMax(m_portRetryFirstMs, maxMs);
    m_portRetryDelayMs = m_portRetryFirstMs;
}

// Schedules one createPorts call after the current delay. The old timeout connection is cut first;
// otherwise each retry would leave its lambda behind and one timeout would create ports several
// times, some of them for outdated drives.
void VellumoUnthreaded::recreatePortsLater(const QString& driveId, const QString& libDriveId)
{
    // A service that fails every port at once would otherwise be asked for new ones as fast as it answers.
    m_portRetryTimer.disconnect(this);
    m_portRetryTimer.setSingleShot(true);
    // The stop flag is tested when the timer fires, not when it is started, so ports stopped
    // during the wait are not created again. The user id is also read at that moment, while the
    // drive ids are those of the failed request.
    connect(&m_portRetryTimer, &QTimer::timeout, this, [this, driveId, libDriveId] {
        if (!m_portsStopped)
            createPorts(driveId, libDriveId, m_userId);
    });
    m_portRetryTimer.start(m_portRetryDelayMs);
    // The delay doubles up to the maximum: with 1000 and 60000 the waits are 1000, 2000, 4000 and
    // so on to 32000, then 60000. The inner qMax lets a first delay of 0 grow too, to 1, 2, 4, as
    // far as the maximum allows.
    m_portRetryDelayMs = qMin(m_portRetryMaxMs, qMax(1, m_portRetryDelayMs * 2));
}

// An empty argument keeps the value stored by an earlier call, so a retry or a reset need not know
// the ids. The answer goes to handleCreatePortsResponse, which starts the poll, and a failure to
// handlePortFailure.
VellumoRequest* VellumoUnthreaded::createPorts(const QString& driveId, const QString& libDriveId, const QString& userId)
{
    if (!driveId.isEmpty())
        m_driveId = driveId;
    if (!libDriveId.isEmpty())
        m_driveLibId = libDriveId;
    if (!userId.isEmpty())
        m_userId = userId;
    clearPortsQueue();
    // This call takes the place of a retry still waiting; if the timer kept running, it would
    // create a second set of ports beside this one.
    m_portRetryTimer.stop();
    qDebug().noquote() << "createPorts request: " + m_userId;
    const QString body = QStringLiteral("<createPorts><driveListener><drive id=\"") + m_driveId
        + QStringLiteral("\"/></driveListener><driveListener><drive id=\"") + m_driveLibId
        + QStringLiteral("\"/></driveListener><favoriteListener><user id=\"") + m_userId
        + QStringLiteral("\" /></favoriteListener><userListener><user id=\"") + m_userId
        + QStringLiteral("\" /></userListener></createPorts>");
    VellumoRequest* request = soapRequest(QStringLiteral("createPorts"), body);
    // The parent marks the request as the client's own: releasePortRequest frees only requests
    // whose parent is this object.
    request->setParent(this);
    // The drive ids stand in fields 1 and 2, as they do in the user data of sendPortURI, so
    // handlePortFailure can read both kinds of request alike.
    request->setUserDataString(QStringLiteral("addDriveListener|") + m_driveId + QLatin1Char('|') + m_driveLibId);
    return request;
}

VellumoRequest* VellumoUnthreaded::sendPortURI(const QString& uri, QString driveId, QString libDriveId)
{
    clearPortsQueue();
    // Started for each poll, so that the response handler can tell a port that was held for long
    // from one that failed quickly.
    m_portPollClock.start();
    qDebug().noquote() << "sendPortURI reguest: " + uri + " Time: " + now();
    VellumoRequest* request = getRequest(QStringLiteral("sendPortURI"), uri, QString());
    request->setParent(this);
    request->setUserDataString(uri + QLatin1Char('|') + driveId + QLatin1Char('|') + libDriveId);
    return request;
}

void VellumoUnthreaded::clearPortsQueue()
{
    for (VellumoRequest* request : qAsConst(m_portRequests))
        releasePortRequest(request);
    m_portRequests.clear();
}

void VellumoUnthreaded::handleCreatePortsResponse(QNetworkReply* reply, VellumoRequest* request)
{
    releasePortRequest(request);
    if (m_portsStopped) {
        qWarning() << "handleCreatePortsResponse: ports is stopped!";
        return;
    }
    QDomDocument doc;
    if (!SafeXml::setContent(doc, reply->readAll(), QStringLiteral("createPorts")))
        doc = QDomDocument();
    // An unreadable answer was replaced by an empty document, so the address is then empty; having
    // no https scheme, it is refused below like a foreign one.
    const QString uri = SafeXml::text(doc.elementsByTagName(QStringLiteral("portURI")).item(0).toElement());
    qDebug().noquote() << "createPorts handler: " + uri;
    // A port the service made is a good answer: a later run of failures gets the whole allowance again.
    m_createPortsErrorCounter = 0;
    // The address comes from the answer: only the service itself, over TLS, is polled.
    const QUrl address(uri);
    if (address.scheme() != QLatin1String("https")
        || address.host().compare(QUrl(m_host).host(), Qt::CaseInsensitive) != 0) {
        qWarning().noquote() << "createPorts: refused a port address outside the service:"
                             << address.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).left(200);
        return;
    }
    sendPortURI(uri, m_driveId, m_driveLibId);
}

void VellumoUnthreaded::handleSendPortURIResponse(QNetworkReply* reply, VellumoRequest* request)
{
    releasePortRequest(request);
    if (m_portsStopped) {
        qWarning() << "handleSendPortUri: Ports is stopped!";
        return;
    }
    const QStringList fields = splitUserData(request->getUserDataString(), 0, 2);
    const QString uri = fields.value(0);
    qDebug().noquote() << "sendPortURI response: " + uri + " time:  " + now();

    QByteArray body = reply->readAll();
    removeServerMessageFromByteArray(body);
    body.replace('\\', QByteArray());
    QDomDocument doc;
    if (!SafeXml::setContent(doc, body, QStringLiteral("sendPortURI")))
        doc = QDomDocument();

    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    if (!drive) {
        qWarning().noquote() << "sendPortURI response: drive failed " + uri + " time:  " + now();
        emit driveInfoFailed(false, QStringLiteral("quilm"), QString());
        return;
    }
    const QString sysname = drive->getSysname();

    ChangeBatch<CloudFileInfo> files;
    ChangeBatch<CloudFolder> folders;
    QList<Utility::WebShareInvite> invites;
    // Objects are gathered in the batches during this walk and sent only after it, so listeners
    // see the last state of each entry. The updateUserAccount signal is the exception and goes out
    // at once, ahead of changes listed before it.
    for (QDomNode node = doc.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString name = node.nodeName();
        const QDomElement element = node.toElement();
        if (name == QLatin1String("error")) {
            qDebug().noquote() << "handleSendPortUri->TimeOut from server: " + uri + " Time: " + now();
            // A poll the service held for long ended as ports normally end; only quick errors in a row back off.
            if (m_portPollClock.isValid() && m_portPollClock.elapsed() >= 30000)
                m_portRetryDelayMs = m_portRetryFirstMs;
            recreatePortsLater(fields.value(1), fields.value(2));
            return;
        }
        if (name == QLatin1String("updateFolderTree")) {
            qDebug() << "handleSendPortUri->updateFolderTree";
            folders.add(CloudFolder::fromPortsXML(sysname, element));
        } else if (name == QLatin1String("updateFolderEntry")) {
            qDebug() << "handleSendPortUri->updateFolderEntry";
            files.add(CloudFileInfo::fromPortsXML(element));
        } else if (name == QLatin1String("updateUserFavoriteEntry")) {
            qDebug() << "handleSendPortUri->updateUserFavoriteEntry";
            // A favourite entry with neither folder id is a file; one of the two ids is enough to
            // make it a folder.
            if (element.attribute(QStringLiteral("parentFolderId")).isEmpty()
                && element.attribute(QStringLiteral("childFolderId")).isEmpty())
                files.add(CloudFileInfo::fromFavoritePortsXML(element));
            else
                folders.add(CloudFavoriteFolder::fromFavoritePortsXml(element));
        } else if (name == QLatin1String("webshareInvite")) {
            // The invitation carries the share's password: the log names the share only.
            const Utility::WebShareInvite invite = Utility::parseWebShareInviteElement(element);
            qDebug().noquote() << "handleSendPortUri->webshareInvite: " + invite.webShare.id;
            invites.append(invite);
        } else if (name == QLatin1String("updateUserAccount")) {
            emit updateDriveInfo();
        } else {
            qDebug().noquote() << "handleSendPortUri->No Node name: " + name;
        }
    }

    // Whoever receives a change owns it; with nobody listening it would be lost, so it is released here.
    const bool fileHeard = isSignalConnected(QMetaMethod::fromSignal(&VellumoUnthreaded::remoteFileChanged));
    const bool folderHeard = isSignalConnected(QMetaMethod::fromSignal(&VellumoUnthreaded::remoteFolderChanged));
    for (CloudFileInfo* file : files.take()) {
        emit remoteFileChanged(file);
        if (!fileHeard)
            delete file;
    }
    for (CloudFolder* folder : folders.take()) {
        emit remoteFolderChanged(folder);
        if (!folderHeard)
            delete folder;
    }
    if (!invites.isEmpty())
        emit sendWebShareInvites(invites);
    // Only an answer handled to the end clears this counter; merely getting a new port does not.
    // Ports that can be created but fail each poll therefore still reach the limit.
    m_sendPortUriErrorCounter = 0;
    m_portRetryDelayMs = m_portRetryFirstMs;
    // The same port is polled again with the same drives; it is replaced only after an error
    // element or a failed request.
    sendPortURI(uri, fields.value(1), fields.value(2));
}

// Decides between a new port and giving up. Starting from 0, failures 1 to 16 each schedule new
// ports and the 17th reports the connection down without a retry. The two actions have separate
// counters.
void VellumoUnthreaded::handlePortFailure(VellumoRequest* request, bool lost)
{
    releasePortRequest(request);
    if (m_portsStopped) {
        qWarning() << "handleErrorOnRequest: CREATEPORTS: ports is stopped!";
        return;
    }
    const QStringList fields = splitUserData(request->getUserDataString(), 0, 2);
    if (request->getAction() == VellumoRequest::CreatePorts) {
        qDebug().noquote() << "VellumoUnthreaded: it was a CREATEPORTS error: " + fields.value(1);
        // A lost connection is reported at once and does not use up the allowance for createPorts,
        // which counts failures with the connection still up.
        if (lost) {
            qWarning() << "VellumoUnthreaded: CreatePorts: Connection lost";
            emit internetConnectionDown();
        } else if (m_createPortsErrorCounter < portRetryLimit) {
            qWarning() << "VellumoUnthreaded: CreatePorts:Creating new port!";
            ++m_createPortsErrorCounter;
            recreatePortsLater(fields.value(1), fields.value(2));
        } else {
            qWarning() << "VellumoUnthreaded: CreatePorts: createPortsErrorCounter > 15";
            m_createPortsErrorCounter = portRetryLimit + 1;
            emit internetConnectionDown();
        }
        return;
    }
    qDebug() << "VellumoUnthreaded: it was a sendPortURI error";
    if (lost) {
        qWarning() << "VellumoUnthreaded: SendPortURI: Connection lost: Trying to connect again in 15 secs...";
        ++m_sendPortUriErrorCounter;
        emit internetConnectionDown();
    } else if (m_sendPortUriErrorCounter < portRetryLimit) {
        qWarning() << "VellumoUnthreaded: SendPortURI: Creating new port!";
        ++m_sendPortUriErrorCounter;
        recreatePortsLater(fields.value(1), fields.value(2));
    } else {
        qWarning() << "VellumoUnthreaded: SendPortURI: sendPortUriErrorCounter > 15";
        m_sendPortUriErrorCounter = portRetryLimit + 1;
        emit internetConnectionDown();
    }
}

void VellumoUnthreaded::onRemoteWatcherTimeout()
{
    qDebug() << "onRemoteWatcherTimeout: resetting createPorts!";
    QList<VellumoRequest*> stale;
    for (QList<VellumoRequest*>* list : { &m_requests, &m_portRequests }) {
        // Walked from the back, so takeAt does not shift the entries still to be visited.
        for (int i = list->size() - 1; i >= 0; --i) {
            const int action = list->at(i)->getAction();
            if (action == VellumoRequest::CreatePorts || action == VellumoRequest::SendPortUri)
                stale.append(list->takeAt(i));
        }
    }
    // Aborting starts only after both lists have been walked and the stale requests taken out, so
    // nothing an abort sets off can disturb those loops.
    for (VellumoRequest* request : qAsConst(stale)) {
        request->abortRequest();
        releasePortRequest(request);
    }
    createPorts();
}
