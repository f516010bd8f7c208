/*
 * Answers SOAP operations that create, rename, fill and delete folders and documents. A handler
 * reads ids and names from the operation element, finds the folder with ownFolder(), asks
 * writeRefused() before it changes the model, and answers with a success envelope or an error.
 * Documents are reached through their folder, so ownership of the folder covers them too. Content
 * is the exception to the parsed input: rawContent() cuts it out of the request body to keep its
 * bytes.
 */
#include "devservice/devdocumentcalls.h"

#include "devservice/devrouter.h"
#include "devservice/devxml.h"

namespace {

// Reads the first child of that name; a missing element or attribute gives an empty string, not an
// error.
QString attributeOf(const DevCall& call, const char* element)
{
    return call.operation.firstChildElement(QLatin1String(element)).attribute(QStringLiteral("id"));
}

QString textOf(const DevCall& call, const char* element)
{
    return call.operation.firstChildElement(QLatin1String(element)).text();
}

// Gives no value for another user's folder just as for an unknown id, so both lead to the same 404
// and the answer does not tell which ids exist.
std::optional<DevModel::Folder> ownFolder(const DevCall& call, const QString& id)
{
    std::optional<DevModel::Folder> f = call.model.folder(id);
    if (!f || f->ownerId != call.account.userId)
        return std::nullopt;
    return f;
}

DevReply notFound() { return DevXml::error(404, QStringLiteral("Not Found"), 7020); }

// A write to a write-locked drive is refused the way the service marks it.
std::optional<DevReply> writeRefused(const DevCall& call, const DevModel::Folder& folder)
{
    std::optional<DevModel::Drive> d = call.model.drive(call.account.userId, folder.drive);
    if (!d || !d->writeLocked)
        return std::nullopt;
    return DevXml::error(403, QStringLiteral("Drive is write-locked")).withHeader("X-Error-Code", "7101");
}

// The response element is the operation's name plus "Response", so "modifyFolder" is answered with
// modifyFolderResponse.
DevReply done(const char* operation)
{
    return DevReply::soap(DevXml::envelope(QLatin1Char('<') + QLatin1String(operation) + QStringLiteral("Response/>")));
}

// The raw text between the first opening tag that starts with `open` and the last `close`: a document's content
// travels as markup inside the request and is kept byte for byte.
QByteArray rawContent(const QByteArray& body, const QByteArray& open, const QByteArray& close)
{
    // open may lack its ">" so that attributes can follow. For a nine-character opening tag at 0,
    // two bytes of content and the closing tag at 11, startEnd is 8 and mid(9, 2) returns both
    // bytes.
    const int start = body.indexOf(open);
    const int startEnd = start < 0 ? -1 : body.indexOf('>', start);
    const int end = body.lastIndexOf(close);
    // A missing closing tag makes end -1, below startEnd, so it too gives empty content.
    if (startEnd < 0 || end < startEnd)
        return QByteArray();
    return body.mid(startEnd + 1, end - startEnd - 1);
}

DevReply newFolder(const DevCall& call)
{
    std::optional<DevModel::Folder> parent = ownFolder(call, attributeOf(call, "folder"));
    if (!parent)
        return notFound();
    if (auto refused = writeRefused(call, *parent))
        return *refused;
    const QString name = textOf(call, "childFolder");
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return DevXml::error(400, QStringLiteral("Invalid folder name"));
    bool exists = false;
    // A name clash is reported through exists and other failures by an empty id; exists is tested
    // first, so a clash gives 409 rather than 404.
    const QString id = call.model.createFolder(parent->id, name, &exists);
    if (exists)
        return DevXml::error(409, QStringLiteral("Folder already exists"), 7030);
    if (id.isEmpty())
        return notFound();
    return DevReply::soap(DevXml::envelope(QStringLiteral("<newFolderResponse><newFolderId>") + id
        + QStringLiteral("</newFolderId></newFolderResponse>")));
}

DevReply modifyFolder(const DevCall& call)
{
    std::optional<DevModel::Folder> child = ownFolder(call, attributeOf(call, "childFolder"));
    if (!child || child->parentId != attributeOf(call, "folder"))
        return notFound();
    if (auto refused = writeRefused(call, *child))
        return *refused;
    const QString name = textOf(call, "name");
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return DevXml::error(400, QStringLiteral("Invalid folder name"));
    for (const DevModel::Folder& sibling : call.model.childFolders(child->parentId)) {
        // The folder itself is left out, so renaming it to its present name is no conflict.
        if (sibling.id != child->id && sibling.name == name)
            return DevXml::error(409, QStringLiteral("Folder already exists"), 7030);
    }
    if (!call.model.renameFolder(child->id, name))
        return notFound();
    return done("modifyFolder");
}

DevReply renameDocument(const DevCall& call)
{
    const QString folderId = attributeOf(call, "folder");
    std::optional<DevModel::Folder> folder = ownFolder(call, folderId);
    std::optional<DevModel::Document> d = call.model.document(attributeOf(call, "document"));
    // The folder proves ownership, and the folderId comparison stops a document id that belongs to
    // another folder from being renamed through this one.
    if (!folder || !d || d->folderId != folderId)
        return DevXml::error(404, QStringLiteral("Document not found"), 7020);
    if (auto refused = writeRefused(call, *folder))
        return *refused;
    const QString name = textOf(call, "newName");
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return DevXml::error(400, QStringLiteral("Invalid document name"));
    if (!call.model.renameDocument(d->id, name))
        return DevXml::error(404, QStringLiteral("Document not found"), 7020);
    return done("renameDocument");
}

// Without a "childFolder" the call names only "folder", and the service removes that folder itself.
DevReply deleteFolder(const DevCall& call)
{
    const QString parentId = attributeOf(call, "folder");
    const QDomElement childElement = call.operation.firstChildElement(QStringLiteral("childFolder"));
    // With folder 5 and childFolder 9 the target is 9, whose parent must be 5; with folder 5 alone
    // it is 5 and no parent is compared. A childFolder without an id gives an empty target rather
    // than falling back to folder 5.
    const QString targetId = childElement.isNull() ? parentId : childElement.attribute(QStringLiteral("id"));
    std::optional<DevModel::Folder> target = ownFolder(call, targetId);
    if (!target || (!childElement.isNull() && target->parentId != parentId))
        return notFound();
    if (auto refused = writeRefused(call, *target))
        return *refused;
    if (!call.model.removeFolder(target->id))
        return DevXml::error(403, QStringLiteral("A drive's root folder cannot be removed"));
    return done("deleteFolder");
}

DevReply deleteDocument(const DevCall& call)
{
    const QString folderId = attributeOf(call, "folder");
    std::optional<DevModel::Folder> folder = ownFolder(call, folderId);
    if (!folder)
        return DevXml::error(404, QStringLiteral("Document not found"), 7020);
    const QDomElement document = call.operation.firstChildElement(QStringLiteral("document"));
    // An id attribute takes precedence over the name in the element's text. The name is looked up
    // inside folderId, while an id may belong to another folder, hence the comparison below.
    std::optional<DevModel::Document> d = document.hasAttribute(QStringLiteral("id"))
        ? call.model.document(document.attribute(QStringLiteral("id")))
        : call.model.documentByName(folderId, document.text());
    if (!d || d->folderId != folderId)
        return DevXml::error(404, QStringLiteral("Document not found"), 7020);
    if (auto refused = writeRefused(call, *folder))
        return *refused;
    call.model.removeDocument(d->id);
    return done("deleteDocument");
}

DevReply createDocument(const DevCall& call)
{
    const QString folderId = attributeOf(call, "folder");
    std::optional<DevModel::Folder> folder = ownFolder(call, folderId);
    if (!folder)
        return notFound();
    if (auto refused = writeRefused(call, *folder))
        return *refused;
    const QDomElement entry = call.operation.firstChildElement(QStringLiteral("atom:entry"));
    const QDomElement contentElement = entry.firstChildElement(QStringLiteral("atom:content"));
    const QString title = entry.firstChildElement(QStringLiteral("atom:title")).text();
    if (title.isEmpty() || title.contains(QLatin1Char('/')))
        return DevXml::error(400, QStringLiteral("Invalid document name"));
    QByteArray content = rawContent(call.request.body, "<atom:content", "</atom:content>");
    // Markup is kept as it was sent, while plain text is read from the parsed element so that its
    // escapes are resolved: an escaped ampersand is stored as a plain "&". Trimming serves the
    // test only; markup keeps its surrounding spaces.
    if (!content.trimmed().startsWith('<'))
        content = contentElement.text().toUtf8(); // text content arrives escaped
    // Only the exact text "true" overwrites; a missing element or "1" leads to 409 for an existing
    // title.
    const bool overwrite
        = call.operation.firstChildElement(QStringLiteral("overwrite")).text() == QLatin1String("true");
    if (std::optional<DevModel::Document> existing = call.model.documentByName(folderId, title)) {
        if (!overwrite)
            return DevXml::error(409, QStringLiteral("Document already exists"));
        call.model.replaceDocument(existing->id, content);
        return done("createDocument");
    }
    const QString id = call.model.addDocument(
        folderId, title, content, QDateTime(), QDateTime(), contentElement.attribute(QStringLiteral("type")));
    if (id.isEmpty())
        return notFound();
    return done("createDocument");
}

// Replaces the content of the document of that name; a missing one is 404, which the client answers by
// creating it.
DevReply saveDocument(const DevCall& call)
{
    const QString folderId = attributeOf(call, "folder");
    std::optional<DevModel::Folder> folder = ownFolder(call, folderId);
    if (!folder)
        return notFound();
    // Looked up before the lock is tested: on a locked drive a missing document gives 404, and a
    // createDocument that follows then gets the 403.
    std::optional<DevModel::Document> d = call.model.documentByName(folderId, textOf(call, "document"));
    if (!d)
        return DevXml::error(404, QStringLiteral("Document not found"));
    if (auto refused = writeRefused(call, *folder))
        return *refused;
    call.model.replaceDocument(d->id, rawContent(call.request.body, "<content>", "</content>"));
    return done("saveDocument");
}

} // namespace

// The operation names are repeated in the handlers' response elements, so renaming one means
// changing both places.
void DevDocumentCalls::install(DevRouter& router)
{
    router.soap(QStringLiteral("newFolder"), newFolder);
    router.soap(QStringLiteral("modifyFolder"), modifyFolder);
    router.soap(QStringLiteral("renameDocument"), renameDocument);
    router.soap(QStringLiteral("deleteFolder"), deleteFolder);
    router.soap(QStringLiteral("deleteDocument"), deleteDocument);
    router.soap(QStringLiteral("createDocument"), createDocument);
    router.soap(QStringLiteral("saveDocument"), saveDocument);
}
