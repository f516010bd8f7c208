// Folder and document operations of the web-service client and their reply handlers, which also serve the
// favourite variants of the same actions.
#include "service/vellumounthreaded.h"

#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudfolderfavcache.h"
#include "core/cloudselectfoldercache.h"
#include "core/safexml.h"
#include "service/vellumorequest.h"

#include <QDebug>
#include <QDomDocument>
#include <QMetaObject>
#include <QPointer>

namespace {

// Builds the SOAP bodies that create, rename, delete and save folders and documents, and turns the
// replies into cache updates and signals. What a reply handler needs later travels with the
// request as one user data string, its fields joined by bars, so the field order at both ends must
// change together. A first field of "favorite" leads to the favourite cache and its own field
// layout. The handlers report success on the request first and emit the client's own signal last,
// after any cache change.
const QString favoriteMark = QStringLiteral("favorite");

QString idElement(const char* name, const QString& id)
{
    return QLatin1Char('<') + QLatin1String(name) + QStringLiteral(" id=\"") + id + QStringLiteral("\"/>");
}

QString textElement(const char* name, const QString& text)
{
    return QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>') + text + QStringLiteral("</") + QLatin1String(name)
        + QLatin1Char('>');
}

bool isFavoriteReply(const QString& userData) { return userData.section(QLatin1Char('|'), 0, 0) == favoriteMark; }

} // namespace

// Takes "before" fields from the left and "after" fields from the right as fixed, and gives
// whatever lies between to the one middle field, which may therefore hold bars itself; the fixed
// ones must not. The result has exactly before + 1 + after entries, so handlers can index it
// without checking its size.
QStringList VellumoUnthreaded::splitUserData(const QString& userData, int before, int after)
{
    QStringList fields = userData.split(QLatin1Char('|'));
    const int wanted = before + 1 + after;
    // Short data is filled up on the right with null strings: "a" split with 0 and 2 becomes "a"
    // and two empty fields.
    while (fields.size() < wanted)
        fields.append(QString());
    if (fields.size() == wanted)
        return fields;
    const int extra = fields.size() - wanted;
    QStringList out = fields.mid(0, before);
    // The surplus goes back into the middle field: "f1|A|B|true" with before 1 and after 1 has
    // four fields where three are wanted, so extra is 1 and fields 1 and 2 are joined again to
    // "A|B".
    out.append(fields.mid(before, extra + 1).join(QLatin1Char('|')));
    out.append(fields.mid(before + extra + 1));
    return out;
}

VellumoRequest* VellumoUnthreaded::createFolder(const QString& parentId, const QString& parentPath, const QString& name,
    const QString& noCache, const QString& selectFolder, const QString& announce)
{
    const QString body = QStringLiteral("<newFolder>") + idElement("folder", parentId)
        + textElement("childFolder", Utility::entityify(name)) + QStringLiteral("</newFolder>");
    VellumoRequest* request = soapRequest(QStringLiteral("newFolder"), body);
    // A drive root ("quilm://") already ends with its separator.
    const QString fullPath
        = parentPath + (parentPath.endsWith(QLatin1String("//")) ? QString() : QStringLiteral("/")) + name;
    // The full path leads because the handler splits with 0 and 4, so a bar in the name stays part
    // of the path. With both selectFolder and announce empty, the reply adds nothing to a cache
    // and no folderCreated follows.
    request->setUserDataString(
        QStringList { fullPath, parentId, noCache, selectFolder, announce }.join(QLatin1Char('|')));
    return request;
}

VellumoRequest* VellumoUnthreaded::renameFolder(
    const QString& parentId, const QString& folderId, const QString& name, const QString& cache)
{
    const QString body = QStringLiteral("<modifyFolder>") + idElement("folder", parentId)
        + idElement("childFolder", folderId) + textElement("name", Utility::entityify(name))
        + QStringLiteral("</modifyFolder>");
    VellumoRequest* request = soapRequest(QStringLiteral("modifyFolder"), body);
    // The name sits in the middle, where a bar in it survives the split with 1 and 1. Any text in
    // cache, even "false", makes the reply handler rename the cached folder too.
    request->setUserDataString(QStringList { folderId, name, cache }.join(QLatin1Char('|')));
    return request;
}

VellumoRequest* VellumoUnthreaded::renameDocument(
    const QString& folderId, const QString& documentId, const QString& name, const QString& cache)
{
    const QString body = QStringLiteral("<renameDocument>") + idElement("folder", folderId)
        + idElement("document", documentId) + textElement("newName", Utility::entityify(name))
        + QStringLiteral("</renameDocument>");
    VellumoRequest* request = soapRequest(QStringLiteral("renameDocument"), body);
    request->setUserDataString(QStringList { folderId, documentId, name, cache }.join(QLatin1Char('|')));
    return request;
}

VellumoRequest* VellumoUnthreaded::removeFolder(
    const QString& parentId, const QString& folderId, const QString& passThrough)
{
    const QString userData = QStringList { parentId, folderId, passThrough }.join(QLatin1Char('|'));
    if (folderId.isEmpty()) {
        // A delete naming only the parent would remove the parent itself: refused before anything is sent, and
        // reported like a failed reply, after the caller has had the chance to connect to the request.
        qWarning().noquote() << "VellumoUnthreaded::removeFolder: refused, no folder id below parent" << parentId;
        auto* request = new VellumoRequest(QStringLiteral("deleteFolder"), nullptr, nullptr);
        request->setReqHost(m_host);
        request->setUserDataString(userData);
        // The caller may delete or abort the request before the queued call runs; sendFailed is
        // then skipped, but pathRemoveFailed still goes out.
        QPointer<VellumoRequest> guard(request);
        QMetaObject::invokeMethod(
            this,
            [this, guard] {
                if (guard && !guard->isAbort())
                    guard->sendFailed(false, false, false, QStringLiteral("No folder id"));
                emit pathRemoveFailed(false, false, false);
            },
            Qt::QueuedConnection);
        return request;
    }
    const QString body = QStringLiteral("<deleteFolder>") + idElement("folder", parentId)
        + idElement("childFolder", folderId) + QStringLiteral("</deleteFolder>");
    VellumoRequest* request = soapRequest(QStringLiteral("deleteFolder"), body);
    request->setUserDataString(userData);
    return request;
}

VellumoRequest* VellumoUnthreaded::removeDocument(
    const QString& folderId, const QString& name, const QString& documentId)
{
    // A known id wins and the name is then not sent at all; only with an empty id is the document
    // addressed by its name in the folder.
    const QString document = documentId.isEmpty()
        ? textElement("document", Utility::entityify(name))
        : QStringLiteral("<document id=\"") + documentId + QStringLiteral("\" />");
    const QString body = QStringLiteral("<deleteDocument>") + idElement("folder", folderId) + document
        + QStringLiteral("</deleteDocument>");
    return soapRequest(QStringLiteral("deleteDocument"), body);
}

VellumoRequest* VellumoUnthreaded::createDocument(
    const QString& title, const QString& folderId, const QString& content, const QString& contentType, bool overwrite)
{
    const QString body = QStringLiteral("<createDocument>") + idElement("folder", folderId)
        + Utility::generateAtomEntry(title, content, contentType)
        + textElement("overwrite", overwrite ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral("</createDocument>");
    VellumoRequest* request = soapRequest(QStringLiteral("createDocument"), body);
    request->setUserDataString(QStringLiteral("Title: ") + title + QStringLiteral("Folderid: ") + folderId);
    return request;
}

VellumoRequest* VellumoUnthreaded::saveDocument(
    const QString& folderId, const QString&, const QString& name, const QString& content)
{
    // The document is addressed by its name within the folder, and that name is escaped here. The
    // content is not, so it must already be valid inside an XML element.
    const QString body = QStringLiteral("<saveDocument>") + idElement("folder", folderId)
        + textElement("document", Utility::entityify(name))
        + QStringLiteral("<stream id=\"1\" type=\"application/xml\"/>") + textElement("content", content)
        + QStringLiteral("</saveDocument>");
    return soapRequest(QStringLiteral("saveDocument"), body);
}

void VellumoUnthreaded::handleNewFolderResponse(QNetworkReply* reply, VellumoRequest* request)
{
    QDomDocument doc;
    SafeXml::setContent(doc, reply->readAll(), QStringLiteral("newFolder"));
    const QDomNodeList ids = doc.elementsByTagName(QStringLiteral("newFolderId"));
    // A reply that has no such element yields a null id, and the success is still reported with
    // it; the steps below have to cope with that.
    const QString newId = ids.isEmpty() ? QString() : SafeXml::text(ids.item(0).toElement());
    // Only the id: the reply's document is the service's to show, not the log's.
    qDebug().noquote() << "newFolder answered, id" << newId.left(64);
    const QString userData = request->getUserDataString();
    request->sendFolderSuccess(newId);

    if (isFavoriteReply(userData)) {
        const QStringList f = splitUserData(userData, 3, 1); // "favorite", favourite id, parent id, name, ""
        const QString& favoriteId = f.at(1);
        const QString& name = f.at(3);
        CloudFolderFavCache* cache = CloudFolderFavCache::getInstance();
        CloudFavoriteFolder* result = nullptr;
        CloudFavoriteFolder* made = nullptr;
        cache->withTrees([&] {
            // A folder already cached under this id only takes the new name, so that no second
            // object is made for the same id.
            result = cache->lookUpLocked(newId);
            if (result) {
                result->setName(name);
                return;
            }
            CloudFavoriteFolder* parent = cache->lookUpLocked(f.at(2));
            // The new folder inherits the inbound access of its parent, or gets InboundRead when
            // the parent is not cached.
            made = new CloudFavoriteFolder(
                parent ? parent->getInboundAccess() : CloudFavoriteFolder::InboundRead, name, favoriteId);
            made->setId(newId);
        });
        // Kept by id only, so that clear() frees it with the tree it hangs in; no path key is made for it.
        if (made && !cache->addChildFolder(made, newId, f.at(2))) {
            // The cache did not take the new object, so it is freed here and the one the cache
            // holds under that id is announced instead.
            delete made;
            made = cache->getFolderById(newId);
        }
        emit folderCreated(result ? result : made);
        return;
    }

    const QStringList f = splitUserData(userData, 0, 4); // full path, parent id, no-cache, chooser, announce
    const QString& fullPath = f.at(0);
    const bool noCache = f.at(2) == QLatin1String("true");
    const bool chooser = f.at(3) == QLatin1String("true");
    if (f.at(3).isEmpty() && f.at(4).isEmpty())
        return;

    int cut = fullPath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = fullPath.lastIndexOf(QLatin1Char('\\'));
    const QString name = cut < 0 ? fullPath : fullPath.mid(cut + 1);
    QString parentPath = cut < 0 ? QString() : fullPath.left(cut);
    if (parentPath.endsWith(QLatin1String(":/")))
        parentPath += QLatin1Char('/');
    const int driveEnd = parentPath.indexOf(QLatin1String("://"));
    const QString drive = driveEnd < 0 ? QStringLiteral("quilm") : parentPath.left(driveEnd);

    auto* folder = new CloudFolder(drive, name, newId, false);
    // Without an id the folder could only be keyed by the empty id, where the next one would find it.
    if (!noCache && !newId.isEmpty()) {
        CloudFolderIndex<CloudFolder>* cache = chooser
            ? static_cast<CloudFolderIndex<CloudFolder>*>(CloudSelectFolderCache::getInstance())
            : static_cast<CloudFolderIndex<CloudFolder>*>(CloudFolderCache::getInstance());
        if (!cache->addChildFolder(folder, fullPath, parentPath))
            cache->renameFolder(newId, name);
    }
    emit folderCreated(folder);
}

void VellumoUnthreaded::handleRenameFolderResponse(VellumoRequest* request)
{
    // Receivers of this success may still see the old name in the cache; those of folderRenamed
    // come after the change.
    request->sendSuccess();
    const QString userData = request->getUserDataString();
    QString folderId;
    if (isFavoriteReply(userData)) {
        const QStringList f = splitUserData(userData, 2, 1); // "favorite", folder id, name, favourite id
        folderId = f.at(1);
        CloudFolderFavCache::getInstance()->renameFolder(folderId, f.at(2));
    } else {
        const QStringList f = splitUserData(userData, 1, 1); // folder id, name, cache option
        folderId = f.at(0);
        if (!f.at(2).isEmpty())
            CloudFolderCache::getInstance()->renameFolder(folderId, f.at(1));
    }
    emit folderRenamed(folderId);
}

void VellumoUnthreaded::handleRenameDocumentResponse(VellumoRequest* request)
{
    request->sendSuccess();
    const QString userData = request->getUserDataString();
    const bool favorite = isFavoriteReply(userData);
    // "favorite", folder id, document id, name, favourite id; or folder id, document id, name, cache option
    const QStringList f = favorite ? splitUserData(userData, 3, 1).mid(1) : splitUserData(userData, 2, 1);
    // Dropping the mark from the favourite layout makes both start with the folder id, so the
    // indexes 0 to 3 fit either; only the meaning of the last field differs.
    const QString& folderId = f.at(0);
    const QString& documentId = f.at(1);
    const QString& name = f.at(2);
    // Must run inside withTrees, since it changes records of the cached tree. A folder that is not
    // cached is left alone, and documentRenamed is emitted all the same.
    const auto rename = [&](CloudFolder* folder) {
        if (!folder)
            return;
        CloudFileInfo* file = folder->getFileById(documentId);
        if (!file) {
            file = new CloudFileInfo();
            file->setName(name);
            // The count tells whether addFile kept the object: three files before and four after
            // means the folder now holds it, three and three means it was merged and this copy is
            // still to be deleted here.
            const int before = folder->getFileCount();
            folder->addFile(file);
            if (folder->getFileCount() == before) {
                // Merged into the record of that name, which now takes the document's identity.
                delete file;
                file = folder->getFileByName(name);
            }
        }
        if (favorite)
            file->setFavoriteId(f.at(3));
        // Set on all paths, because a record found by id has the old name and one found by name
        // may have another id.
        file->setFolderId(folderId);
        file->setId(documentId);
        file->setName(name);
    };
    // The cached folder's records are shared with the other threads' clients.
    if (favorite) {
        CloudFolderFavCache* cache = CloudFolderFavCache::getInstance();
        cache->withTrees([&] { rename(cache->lookUpLocked(folderId)); });
    } else if (!f.at(3).isEmpty()) {
        CloudFolderCache* cache = CloudFolderCache::getInstance();
        cache->withTrees([&] { rename(cache->lookUpLocked(folderId)); });
    }
    emit documentRenamed(folderId, documentId);
}

void VellumoUnthreaded::handleDeleteResponse(VellumoRequest* request)
{
    request->sendSuccess();
    // For removeFolder this is the whole joined string of parent id, folder id and pass-through
    // text. No cache is changed here.
    emit pathRemoveSuccess(request->getUserDataString());
}
