// Document pages for a sync walk, read in one streaming pass instead of through a DOM.
#include "service/vellumounthreaded.h"

#include "core/cloudfilepage.h"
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
