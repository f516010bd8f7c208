// Document pages for a sync walk, read in one streaming pass instead of through a DOM.
#include "service/vellumounthreaded.h"

#include "core/cloudfileinfo.h"
#include "core/cloudfilepage.h"
#include "core/utility.h"
#include "service/vellumorequest.h"

#include <QNetworkReply>

#include <algorithm>

namespace {
// The user data of a page request: the folder id, then this mark. A failure reads its third field, which a page
// request has not, so it fails as any folder query does.
const QLatin1String pageMark("page");

// Pages come one after another on the sync thread. One buffer kept for them spares each reply the growing
// copies of readAll() and a fresh allocation the size of a page, which mostly means fresh memory from the system.
constexpr qint64 keptBufferLimit = 4 << 20;

const QByteArray& readKept(QNetworkReply* reply, qint64 available)
{
    thread_local QByteArray buffer;
    // A reserved capacity survives shrinking, so the buffer is allocated once.
    if (available > buffer.capacity())
        buffer.reserve(int(available));
    buffer.resize(int(available));
    buffer.resize(int(std::max<qint64>(reply->read(buffer.data(), available), 0)));
    if (!reply->atEnd())
        buffer += reply->readAll();
    return buffer;
}
} // namespace

VellumoRequest* VellumoUnthreaded::listFolderFilePage(
    const QString& folderId, SnapshotEntry* entry, int offset, int count)
{
    VellumoRequest* request = listFolderFiles(folderId, entry, offset, count, QStringLiteral("queryFolder"));
    request->setUserDataString(folderId + QLatin1Char('|') + pageMark);
    return request;
}

bool VellumoUnthreaded::isFilePageRequest(VellumoRequest* request)
{
    return request->getUserDataString().section(QLatin1Char('|'), 1, 1) == pageMark;
}

void VellumoUnthreaded::handleFilePageResponse(QNetworkReply* reply, VellumoRequest* request)
{
    CloudFilePage page;
    const qint64 available = reply->bytesAvailable();
    if (available > 0 && available <= keptBufferLimit)
        page.read(readKept(reply, available), request->getActionName());
    else
        page.read(reply->readAll(), request->getActionName());
    emit folderFilePage(&page, request->getEntry(), request->getUserDataString().section(QLatin1Char('|'), 0, 0));
}

VellumoRequest* VellumoUnthreaded::findDocument(const QString& folderId, const QString& name)
{
    // A handful is plenty: a folder holds one document of a name, and a service that matched more loosely
    // still lists the exact one among the first.
    const QString body = QStringLiteral("<queryFolder><folder id=\"") + folderId + QStringLiteral("\"/><query>")
        + Utility::entityify(queryExpression(QStringLiteral("title"), name))
        + QStringLiteral("</query><filter/><order>title</order><count>50</count><offset>0</offset>"
                         "<ascending>true</ascending></queryFolder>");
    VellumoRequest* request = soapRequest(QStringLiteral("findDocument"), body);
    request->setUserDataString(folderId + QLatin1Char('|') + name);
    return request;
}

void VellumoUnthreaded::handleFindDocumentResponse(QNetworkReply* reply, VellumoRequest* request)
{
    const QStringList fields = splitUserData(request->getUserDataString(), 1, 0); // folder id, name
    const QString folderId = fields.value(0);
    const QString name = fields.value(1);
    CloudFilePage page;
    page.read(reply->readAll(), request->getActionName());
    // Only what the upload could replace: that exact name, in that folder.
    QVector<CloudFileInfo*> others;
    for (int i = 0; i < page.records().size(); ++i) {
        CloudFileInfo* record = page.records().at(i);
        if (record && (record->getName() != name || record->getFolderId() != folderId))
            others << page.release(i);
    }
    qDeleteAll(others);
    emit documentsFound(request, &page);
}
