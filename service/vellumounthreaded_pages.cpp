// Document pages for a sync walk, read in one streaming pass instead of through a DOM.
#include "service/vellumounthreaded.h"

#include "core/cloudfilepage.h"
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
