/*
 * Answers the read-only calls on folders and documents from call.model and turns the results into
 * SOAP or REST XML, or into raw stream bytes. install binds each handler to an action or a URL
 * pattern, whose capture groups reach the handler as call.captures. The handlers first check that
 * the folder belongs to the calling account, and only then read the tree, page or stream and write
 * it out.
 */
#include "devservice/devfoldercalls.h"

#include "devservice/devquery.h"
#include "devservice/devrouter.h"
#include "devservice/devxml.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Another account's folder gives the same empty result as a missing one, so callers answer 404 for
// both and do not reveal that the id exists.
std::optional<DevModel::Folder> ownFolder(const DevCall& call, const QString& id)
{
    std::optional<DevModel::Folder> f = call.model.folder(id);
    if (!f || f->ownerId != call.account.userId)
        return std::nullopt;
    return f;
}

DevReply folderNotFound() { return DevXml::error(404, QStringLiteral("Not Found")); }

// Linked folders are listed without their sub-tree: the client fetches each link's tree by itself.
void writeTree(const QHash<QString, DevModel::Folder>& tree, const QString& id, bool isRoot, QString* out)
{
    // The const QHash returns a copy here; binding it to a const reference keeps it alive to the
    // end of the call, through the recursion below.
    const DevModel::Folder& f = tree[id];
    *out += QStringLiteral("<fs:folder") + DevXml::folderAttributes(f);
    // The root is written out even when it is a link itself, since that is the request by which a
    // client fetches a link's tree.
    if ((f.link && !isRoot) || f.childIds.isEmpty()) {
        *out += QStringLiteral("/>");
        return;
    }
    *out += QLatin1Char('>');
    for (const QString& c : f.childIds)
        writeTree(tree, c, false, out);
    *out += QStringLiteral("</fs:folder>");
}

DevReply folderXml(const DevCall& call)
{
    const QString id = call.operation.firstChildElement(QStringLiteral("folder")).attribute(QStringLiteral("id"));
    if (!ownFolder(call, id))
        return folderNotFound();
    QString tree;
    // subtree returns a snapshot taken under one lock, so the recursive walk sees a consistent
    // tree and needs no lock of its own.
    writeTree(call.model.subtree(id), id, true, &tree);
    return DevReply::soap(
        DevXml::envelope(QStringLiteral("<getFolderXMLResponse>") + tree + QStringLiteral("</getFolderXMLResponse>")));
}

// One page of a folder's documents. A query "title:'NAME'" (the device-name check) keeps the documents so named;
// an apostrophe or backslash in NAME comes escaped by a backslash.
DevReply queryFolder(const DevCall& call)
{
    const QDomElement op = call.operation;
    const QString id = op.firstChildElement(QStringLiteral("folder")).attribute(QStringLiteral("id"));
    if (!ownFolder(call, id))
        return folderNotFound();
    const QString query = op.firstChildElement(QStringLiteral("query")).text();
    const QString order = op.firstChildElement(QStringLiteral("order")).text();
    // Only the exact text "false" gives descending order; a missing element means ascending.
    const bool ascending = op.firstChildElement(QStringLiteral("ascending")).text() != QLatin1String("false");
    bool ok = false;
    int count = op.firstChildElement(QStringLiteral("count")).text().toInt(&ok);
    // A missing, non-numeric, zero or negative count becomes 1000, and a bad offset below becomes
    // 0, so the model gets a positive count and a non-negative offset.
    if (!ok || count <= 0)
        count = 1000;
    int offset = op.firstChildElement(QStringLiteral("offset")).text().toInt(&ok);
    if (!ok || offset < 0)
        offset = 0;

    DevQuery title;
    // Only the field "title" can be queried; a query that does not parse or names another field is
    // answered with 400 instead of an unfiltered list.
    if (!query.isEmpty() && (!DevQuery::parse(query, &title) || title.field != QLatin1String("title")))
        return DevXml::error(400, QStringLiteral("Malformed query"));
    // The entries are written from the model as it holds them: a listing copies no document.
    int total = 0;
    QByteArray entries;
    // The callback runs while the model's mutex is held, so it must not call the model. A null
    // title lists the whole folder, while a non-null one, even if empty, is matched as a name. The
    // call also sets total, which is why the feed header is built after it.
    call.model.visitDocumentPage(id, title.value, order == QLatin1String("title"), ascending, offset, count, &total,
        [&](const DevModel::Document& d) { entries += DevXml::entry(d, call.baseUrl).toUtf8(); });
    const QString open = QStringLiteral("<queryFolderResponse><atom:feed><os:totalResults>%1</os:totalResults>"
                                        "<os:itemsPerPage>%2</os:itemsPerPage><os:startIndex>%3</os:startIndex>")
                             .arg(total)
                             .arg(count)
                             .arg(offset);
    return DevReply::soap(DevXml::envelope(open, entries, QStringLiteral("</atom:feed></queryFolderResponse>")));
}

// Writes the direct sub-folders as closed elements, without their own children, for the two REST
// listings.
QString childElements(const DevCall& call, const QString& id)
{
    QString out;
    for (const DevModel::Folder& c : call.model.childFolders(id))
        out += QStringLiteral("<fs:folder") + DevXml::folderAttributes(c) + QStringLiteral("/>");
    return out;
}

// The document element is the folder itself (its "id" is read); its direct children are the sub-folders.
DevReply folderListing(const DevCall& call)
{
    const QString id = call.captures.value(0);
    std::optional<DevModel::Folder> f = ownFolder(call, id);
    if (!f)
        return folderNotFound();
    // The namespaces are declared once, on the outermost element, and hold for the elements inside
    // it.
    return DevReply::xml((QStringLiteral("<fs:folder") + DevXml::namespaces() + DevXml::folderAttributes(*f)
        + QLatin1Char('>') + childElements(call, id) + QStringLiteral("</fs:folder>"))
                             .toUtf8());
}

// A chain from the start folder down the path, each step the first child of the one before; the last one holds
// the target's sub-folders. A missing step is 404, which the client takes as "root missing".
DevReply folderByPath(const DevCall& call)
{
    const QString startId = call.captures.value(0);
    std::optional<DevModel::Folder> start = ownFolder(call, startId);
    if (!start)
        return folderNotFound();
    // Empty parts are dropped, so "A//B/" walks A then B, and an empty path leaves the start
    // folder as the target.
    const QStringList parts = call.captures.value(1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QList<DevModel::Folder> chain { *start };
    for (const QString& part : parts) {
        // The path is resolved one step at a time because each folder on the way is written to the
        // answer, not just the last one.
        const QString next = call.model.folderIdByPath(chain.last().id, { part });
        std::optional<DevModel::Folder> f = next.isEmpty() ? std::nullopt : call.model.folder(next);
        if (!f)
            return folderNotFound();
        chain.append(*f);
    }
    QString out;
    // The elements are opened one inside the other and closed together below. Path "A/B" opens
    // three (start, A, B), puts B's sub-folders inside the third, then closes three.
    for (int i = 0; i < chain.size(); ++i) {
        out += QStringLiteral("<fs:folder") + (i == 0 ? DevXml::namespaces() : QString())
            + DevXml::folderAttributes(chain[i]) + QLatin1Char('>');
    }
    out += childElements(call, chain.last().id);
    for (int i = 0; i < chain.size(); ++i)
        out += QStringLiteral("</fs:folder>");
    return DevReply::xml(out.toUtf8());
}

DevReply streamDownload(const DevCall& call)
{
    const QString folderId = call.captures.value(0);
    const QString documentId = call.captures.value(1);
    const QString streamId = call.captures.value(2);
    std::optional<DevModel::Document> d = call.model.document(documentId);
    // The folder in the URL must be the one that holds the document; a mismatch gets the same
    // error as an unknown document.
    if (!d || d->folderId != folderId || !ownFolder(call, folderId))
        return DevXml::error(404, QStringLiteral("Document not found"), 7020);
    // The stream id is checked first because streamData returns an empty array for an unknown one,
    // which would go out as a 200 with an empty body.
    bool known = false;
    for (const DevModel::Stream& s : d->streams)
        known = known || s.id == streamId;
    if (!known)
        return DevXml::error(404, QStringLiteral("Document not found"), 7020);
    // A file from openStream is passed on as it is; without one the bytes come from streamData in
    // memory.
    if (std::shared_ptr<QFile> file = call.model.openStream(documentId, streamId))
        return DevReply::file(file, d->mime.toUtf8());
    return DevReply(200, call.model.streamData(documentId, streamId), d->mime.toUtf8());
}

// The streams appended to a document, one "atom:entry" each; the first stream is not listed, the client always
// fetches it and would otherwise fetch it twice.
DevReply appendStreams(const DevCall& call)
{
    const QString folderId = call.operation.firstChildElement(QStringLiteral("folder")).attribute(QStringLiteral("id"));
    const QString documentId
        = call.operation.firstChildElement(QStringLiteral("document")).attribute(QStringLiteral("id"));
    std::optional<DevModel::Document> d = call.model.document(documentId);
    if (!d || d->folderId != folderId || !ownFolder(call, folderId))
        return DevXml::error(404, QStringLiteral("Document not found"), 7020);
    QString inner = QStringLiteral("<getAppendStreamsResponse><atom:feed>");
    for (const DevModel::Stream& s : d->streams) {
        if (s.id == QLatin1String("1"))
            continue;
        // The four values go in with a single arg call, so a "%1" inside one of them is not taken
        // for a placeholder.
        inner += QStringLiteral("<atom:entry><dc:stream>%1</dc:stream><dc:md5>%2</dc:md5>"
                                "<atom:link rel=\"alternate\" length=\"%3\" href=\"%4\"/></atom:entry>")
                     .arg(DevXml::escape(s.id), s.md5, QString::number(s.size),
                         DevXml::escape(
                             call.baseUrl + QStringLiteral("documents/%1/%2/%3").arg(folderId, documentId, s.id)));
    }
    inner += QStringLiteral("</atom:feed></getAppendStreamsResponse>");
    return DevReply::soap(DevXml::envelope(inner));
}

} // namespace

// The order of the groups in each pattern fixes the indexes the handlers read from call.captures,
// so the two must change together. The path group of "folderpath" is optional: "/v1/folderpath/12"
// leaves it empty and lists folder 12 itself.
void DevFolderCalls::install(DevRouter& router)
{
    router.soap(QStringLiteral("getFolderXML"), folderXml);
    router.soap(QStringLiteral("queryFolder"), queryFolder);
    router.soap(QStringLiteral("getAppendStreams"), appendStreams);
    router.rest(DevRequest::Api, "GET", QStringLiteral("/v1/folders/(\\d+)/?"), folderListing);
    router.rest(DevRequest::Api, "GET", QStringLiteral("/v1/folderpath/(\\d+)(?:/(.*))?"), folderByPath);
    router.rest(DevRequest::Api, "GET", QStringLiteral("/v1/documents/(\\d+)/(\\d+)/(\\d+)"), streamDownload);
}
