// Document pages for a sync walk, read in one streaming pass instead of through a DOM.
#include "service/vellumounthreaded.h"

#include "core/cloudfileinfo.h"
#include "core/cloudfilepage.h"
#include "core/utility.h"
#include "service/vellumorequest.h"

#include <QNetworkReply>

namespace {
// The user data of a page request: the folder id, then this mark. A failure reads its third field, which a page
// request has not, so it fails as any folder query does.
const QLatin1String pageMark("page");
}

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
