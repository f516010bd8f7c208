/*
 * Lets one user publish a folder or a document as a share and lets others follow it as a
 * favourite, browse it, change it or be invited to it. install() binds each handler to a path
 * pattern, and the pattern's groups arrive as call.captures, so the indexes a handler reads depend
 * on its pattern. The API routes keep the router's default HttpAuth, which means call.account is
 * filled before their handlers run. Calls that work through a favourite pass followed() first, and
 * those that write then pass insideShare() and mayWrite(). Everything lasting is kept in
 * call.model. The web page is the exception: it has no account and checks the share's password
 * itself.
 */
#include "devservice/devsharecalls.h"

#include "devservice/devportmessages.h"
#include "devservice/devrouter.h"
#include "devservice/devtransfercalls.h"
#include "devservice/devxml.h"

#include <QDomDocument>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

namespace {

// One attribute with its leading space, so that calls can be chained after an element name.
QString attr(const char* name, const QString& value)
{
    // Both arguments go into a single arg() call, which replaces the markers in one pass: a value
    // that itself contains "%1" or "%2" comes through unchanged. Chained arg() calls would
    // substitute inside it.
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), DevXml::escape(value));
}

DevReply plain(int status, const char* text) { return DevReply(status, QByteArray(text)); }
DevReply forbidden() { return DevXml::error(403, QStringLiteral("Forbidden")); }
DevReply notFound() { return DevXml::error(404, QStringLiteral("Not Found")); }
DevReply done() { return DevReply::xml("<response><status>ok</status></response>"); }

// The single element of an XML request body; null when the body is not XML.
QDomElement bodyElement(const DevCall& call, QDomDocument& doc)
{
    // The nesting check has to come first, because the DOM parser recurses once per level. On a
    // refusal the element is null, and a null QDomElement answers every attribute with an empty
    // string, so callers see bad XML as missing attributes. The caller owns doc, which keeps the
    // parsed tree alive while it reads the element.
    if (!DevXml::nestedWithin(call.request.body, 64) || !doc.setContent(call.request.body, false))
        return QDomElement();
    return doc.documentElement();
}

// The decoded value of a query key; empty when the key is absent, and the first one when it is
// repeated. A "+" stays a plus sign, as QUrlQuery does not turn it into a space.
QString queryValue(const DevCall& call, const QString& key)
{
    return QUrlQuery(QString::fromLatin1(call.request.query)).queryItemValue(key, QUrl::FullyDecoded);
}

// A share as another user sees it: no password.
QString shareElement(const DevCall& call, const DevModel::WebShare& w, bool withPassword)
{
    // An owner that no longer exists leaves the name attributes empty instead of failing the whole
    // list.
    const std::optional<DevModel::Account> owner = call.model.accountById(w.ownerId);
    QString e = QStringLiteral("<webshare") + attr("sharingUsername", owner ? owner->userName : QString())
        + attr("sharingUserFirstName", owner ? owner->firstName : QString())
        + attr("sharingUserLastName", owner ? owner->lastName : QString()) + attr("userId", w.ownerId)
        + attr("name", w.name) + attr("id", w.id) + attr("description", w.description)
        + attr("url", call.baseUrl + QStringLiteral("webshares/") + w.id) + attr("created", DevXml::time(w.created))
        + attr("access", w.access) + attr("visibility", w.visibility);
    // Only the owner's own calls, listShares() and createShare(), ask for the password.
    // Favourites, invitations and the life stream pass false, since their readers are other users.
    if (withPassword)
        e += attr("password", w.password);
    e += QLatin1Char('>');
    // A non-empty documentId marks a share of one document; its folderId is then the folder
    // holding that document. With an empty documentId the folder itself is shared.
    if (!w.documentId.isEmpty()) {
        const std::optional<DevModel::Document> d = call.model.document(w.documentId);
        e += QStringLiteral("<document") + attr("name", d ? d->name : QString()) + attr("folder", w.folderId)
            + attr("id", w.documentId) + QStringLiteral("/>");
    } else {
        const std::optional<DevModel::Folder> f = call.model.folder(w.folderId);
        e += QStringLiteral("<folder") + attr("name", f ? f->name : QString()) + attr("id", w.folderId)
            + QStringLiteral("/>");
    }
    return e + QStringLiteral("</webshare>");
}

// The password attribute is the one the follower stored, not the share's current one; the nested
// share element is therefore built without a password.
QString favoriteElement(const DevCall& call, const DevModel::Favorite& f)
{
    QString e = QStringLiteral("<favorite") + attr("id", f.id) + attr("name", f.name) + attr("access", f.access)
        + attr("folder_id", f.folderId) + attr("created", DevXml::time(f.created))
        + attr("sharingUserName", f.sharingUserName) + attr("webShareId", f.webShareId)
        + attr("webShareName", f.webShareName) + attr("document_id", f.documentId) + attr("password", f.password)
        + QLatin1Char('>');
    // A favourite can outlive its share. It is then listed without the nested element, so the
    // client can still see and remove it.
    if (const std::optional<DevModel::WebShare> w = call.model.webShare(f.webShareId))
        e += shareElement(call, *w, false);
    return e + QStringLiteral("</favorite>");
}

// The path names the caller: nobody reads or changes another user's favourites.
bool ownPath(const DevCall& call) { return call.captures.value(0) == call.account.userId; }

// Copies of both records, taken when followed() accepted the request; later changes in the model
// do not show in them.
struct Followed {
    DevModel::Favorite favorite;
    DevModel::WebShare share;
};

// The caller's favourite and its share; refused when the share's password is not the one the favourite holds.
std::optional<Followed> followed(const DevCall& call, DevReply* refusal)
{
    *refusal = notFound();
    // A path with another user's id gets 403. An unknown favourite, one that belongs to someone
    // else and one whose share is gone all get the 404 set above.
    if (!ownPath(call)) {
        *refusal = forbidden();
        return std::nullopt;
    }
    const std::optional<DevModel::Favorite> f = call.model.favorite(call.captures.value(1));
    if (!f || f->userId != call.account.userId)
        return std::nullopt;
    const std::optional<DevModel::WebShare> w = call.model.webShare(f->webShareId);
    if (!w)
        return std::nullopt;
    // Compared on each request, so a changed share password takes effect at once: a favourite
    // stored with "a" is refused with 403 as soon as the share's password is "b", until
    // setPassword() stores "b". A share without a password accepts whatever the favourite holds.
    if (!w->password.isEmpty() && w->password != f->password) {
        *refusal = forbidden();
        return std::nullopt;
    }
    return Followed { *f, *w };
}

// Whether a folder id taken from the request belongs to the shared tree. Without this check a
// follower could name any folder of the model. A share of a single document contains no folders,
// so every write through it ends in 404.
bool insideShare(const DevCall& call, const DevModel::WebShare& w, const QString& folderId)
{
    return w.documentId.isEmpty() && call.model.subtree(w.folderId).contains(folderId);
}

// "update" allows everything, "create" only additions, and "read" neither. So for a "create" share
// mayWrite(w, false) is true and mayWrite(w, true) is false. Callers pass the share's access, not
// the copy kept in the favourite, so a change by the owner applies to existing followers.
bool mayWrite(const DevModel::WebShare& w, bool changesExisting)
{
    return w.access == QLatin1String("update") || (!changesExisting && w.access == QLatin1String("create"));
}

// Answers the favourites together with their shares, so a client needs no further call to show
// them.
DevReply listFavorites(const DevCall& call)
{
    if (!ownPath(call))
        return forbidden();
    QString out = QStringLiteral("<favorites") + attr("id", call.account.userId) + QLatin1Char('>');
    for (const DevModel::Favorite& f : call.model.favorites(call.account.userId))
        out += favoriteElement(call, f);
    return DevReply::xml((out + QStringLiteral("</favorites>")).toUtf8());
}

// Names the share by id, or by its owner's user name and its name.
DevReply follow(const DevCall& call)
{
    if (!ownPath(call))
        return forbidden();
    QDomDocument doc;
    const QDomElement e = bodyElement(call, doc);
    std::optional<DevModel::WebShare> share;
    // The id wins when both forms are given; the user name and share name are then ignored.
    if (e.hasAttribute(QStringLiteral("webShareId"))) {
        share = call.model.webShare(e.attribute(QStringLiteral("webShareId")));
    } else if (const std::optional<DevModel::Account> owner
        = call.model.accountByName(e.attribute(QStringLiteral("sharingUsername")))) {
        // The loop does not stop at a match: if the owner has two shares of the same name, the
        // later one in the model's order is taken. sharePage() resolves names the same way, so
        // both lead to the same share.
        for (const DevModel::WebShare& w : call.model.webShares(owner->userId)) {
            if (w.name == e.attribute(QStringLiteral("webShareName")))
                share = w;
        }
    }
    if (!share)
        return plain(404, "ZozEdeda not found!");
    // One favourite per share and user. This comes before the password check, so following a share
    // again answers 409 even with a wrong password; a new password goes through setPassword().
    for (const DevModel::Favorite& f : call.model.favorites(call.account.userId)) {
        if (f.webShareId == share->id)
            return plain(409, "The ZozEdeda is already added as a favorite");
    }
    const QString password = e.attribute(QStringLiteral("password"));
    if (!share->password.isEmpty() && password != share->password)
        return forbidden();
    const std::optional<DevModel::Account> owner = call.model.accountById(share->ownerId);
    // Name, access and folder are copied as they are now; the share's own record is looked up
    // again through webShareId whenever the favourite is used.
    DevModel::Favorite f;
    f.userId = call.account.userId;
    f.name = share->name;
    f.access = share->access;
    f.folderId = share->folderId;
    // A favourite writes "0" where a share has an empty documentId, so code that tests for a whole
    // folder must use the right form for each type.
    f.documentId = share->documentId.isEmpty() ? QStringLiteral("0") : share->documentId;
    f.sharingUserName = owner ? owner->userName : QString();
    f.webShareId = share->id;
    f.webShareName = share->name;
    // Kept even when the share has no password: followed() compares it if the share is given one
    // later.
    f.password = password;
    f.id = call.model.addFavorite(f);
    // Read back so that the reply shows the record as the model stored it, including the creation
    // time, which is not set here.
    f = *call.model.favorite(f.id);
    return DevReply::xml(favoriteElement(call, f).toUtf8());
}

// Does not use followed(), which would refuse a favourite whose share is gone or whose password is
// out of date; those must stay removable. Another user's path gets 404 here, not 403.
DevReply unfollow(const DevCall& call)
{
    const std::optional<DevModel::Favorite> f = call.model.favorite(call.captures.value(1));
    if (!ownPath(call) || !f || f->userId != call.account.userId)
        return notFound();
    call.model.removeFavorite(f->id);
    return done();
}

// Also goes round followed(), since that refuses the very favourite whose password needs
// replacing. The new password is not compared with the share's: a wrong one is stored, answered
// with "ok", and refused with 403 on the next use. A body without the attribute stores an empty
// password.
DevReply setPassword(const DevCall& call)
{
    const std::optional<DevModel::Favorite> f = call.model.favorite(call.captures.value(1));
    if (!ownPath(call) || !f || f->userId != call.account.userId)
        return notFound();
    QDomDocument doc;
    call.model.setFavoritePassword(f->id, bodyElement(call, doc).attribute(QStringLiteral("password")));
    return done();
}

// A sub-folder as a feed entry. dc:folder holds its parent and dc:childFolder its own id, which is
// the id that later calls send back as the folder.
QString folderEntry(const DevCall& call, const DevModel::Folder& f, const QString& favoriteId)
{
    return QStringLiteral("<atom:entry><atom:title>") + DevXml::escape(f.name)
        + QStringLiteral("</atom:title><dc:folder>") + DevXml::escape(f.parentId)
        + QStringLiteral("</dc:folder><dc:childFolder>") + DevXml::escape(f.id)
        + QStringLiteral("</dc:childFolder><atom:link rel=\"enclosure\"")
        + attr("href", call.baseUrl + QStringLiteral("favorites/") + favoriteId + QStringLiteral("/folders/") + f.id)
        + QStringLiteral("/></atom:entry>");
}

// A path ending in "/" (or none) lists that folder of the share page by page; any other names a document, whose
// bytes are the answer.
DevReply webshareItem(const DevCall& call)
{
    DevReply refusal;
    const std::optional<Followed> fw = followed(call, &refusal);
    if (!fw)
        return refusal;
    const QString path = call.captures.value(2);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "a/b.txt" gives the parts "a" and "b.txt": the parent is looked up from "a" and the document
    // by the last part. "a/" skips this block and lists the folder. A path that is not empty and
    // does not end in "/" has at least one part, so last() is valid.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
        const QString folderId = call.model.folderIdByPath(fw->share.folderId, parts.mid(0, parts.size() - 1));
        const std::optional<DevModel::Document> d
            = folderId.isEmpty() ? std::nullopt : call.model.documentByName(folderId, parts.last());
        if (!d)
            return notFound();
        // Every stream of the document, joined in the order of the model's list. The whole
        // document is held in memory here, unlike in sharePage(), which can hand over an open
        // file.
        QByteArray bytes;
        for (const DevModel::Stream& s : d->streams)
            bytes += call.model.streamData(d->id, s.id);
        return DevReply(200, bytes, "application/octet-stream");
    }
    const QString folderId = call.model.folderIdByPath(fw->share.folderId, parts);
    if (folderId.isEmpty())
        return notFound();
    bool ok = false;
    // A missing count, text, zero or a negative number all fall back to 1000, and a bad offset
    // falls back to 0, so the paging values are never an error.
    int count = queryValue(call, QStringLiteral("count")).toInt(&ok);
    if (!ok || count <= 0)
        count = 1000;
    int offset = queryValue(call, QStringLiteral("offset")).toInt(&ok);
    if (!ok || offset < 0)
        offset = 0;
    // Folders come before documents, and one offset runs over both. With 3 folders and 4
    // documents, offset 2 and count 2 give the last folder and the first document.
    QStringList entries;
    for (const DevModel::Folder& f : call.model.childFolders(folderId))
        entries << folderEntry(call, f, fw->favorite.id);
    for (const DevModel::Document& d : call.model.documents(folderId))
        entries << DevXml::entry(d, call.baseUrl);
    // totalResults is the number of entries before paging, so the client can tell when it has
    // reached the end. An offset past the end gives a feed with no entries. The entries are
    // appended after the arg() calls, so a "%1" in a file name is left alone.
    QString out = QStringLiteral("<atom:feed") + DevXml::namespaces() + QLatin1Char('>')
        + QStringLiteral("<os:totalResults>%1</os:totalResults><os:itemsPerPage>%2</os:itemsPerPage>"
                         "<os:startIndex>%3</os:startIndex>")
              .arg(entries.size())
              .arg(count)
              .arg(offset)
        + entries.mid(offset, count).join(QString()) + QStringLiteral("</atom:feed>");
    return DevReply::xml(out.toUtf8());
}

// The parent folder comes from the body, not from the path, so it has to be tested against the
// share like any other id from the client.
DevReply newFolder(const DevCall& call)
{
    DevReply refusal;
    const std::optional<Followed> fw = followed(call, &refusal);
    if (!fw)
        return refusal;
    QDomDocument doc;
    const QDomElement e = bodyElement(call, doc);
    const QString parent = e.attribute(QStringLiteral("folderId"));
    if (!insideShare(call, fw->share, parent))
        return notFound();
    if (!mayWrite(fw->share, false))
        return forbidden();
    // exists separates a name already taken, answered with 409, from a name the model refused,
    // which leaves the id empty and gives 400.
    bool exists = false;
    const QString id = call.model.createFolder(parent, e.attribute(QStringLiteral("childName")), &exists);
    if (exists)
        return DevXml::error(409, QStringLiteral("Folder exists"), 7030);
    if (id.isEmpty())
        return DevXml::error(400, QStringLiteral("Invalid folder name"));
    return DevReply::xml(("<response><newFolderId>" + DevXml::escape(id) + "</newFolderId></response>").toUtf8());
}

// captures: user, favourite, folder, item (a sub-folder or a document of that folder)
DevReply changeItem(const DevCall& call, bool isFolder, bool remove)
{
    DevReply refusal;
    const std::optional<Followed> fw = followed(call, &refusal);
    if (!fw)
        return refusal;
    const QString folderId = call.captures.value(2);
    const QString itemId = call.captures.value(3);
    if (!insideShare(call, fw->share, folderId))
        return notFound();
    // Renaming and removing both touch something that exists, so they need "update"; "create" is
    // not enough.
    if (!mayWrite(fw->share, true))
        return forbidden();
    QDomDocument doc;
    const QString name = bodyElement(call, doc).attribute(QStringLiteral("newName"));
    if (isFolder) {
        const std::optional<DevModel::Folder> f = call.model.folder(itemId);
        // The item must lie directly in the folder from the path. That folder was found inside the
        // share, so the item is inside it too. It also keeps the share's top folder from being
        // renamed or removed, as its parent is outside the share.
        if (!f || f->parentId != folderId)
            return notFound();
        // name is read for a removal as well, but used only by the rename.
        const bool ok = remove ? call.model.removeFolder(itemId) : call.model.renameFolder(itemId, name);
        return ok ? done() : DevXml::error(400, QStringLiteral("Invalid name"));
    }
    const std::optional<DevModel::Document> d = call.model.document(itemId);
    if (!d || d->folderId != folderId)
        return DevXml::error(404, QStringLiteral("Document not found"), 7020);
    const bool ok = remove ? call.model.removeDocument(itemId) : call.model.renameDocument(itemId, name);
    return ok ? done() : DevXml::error(400, QStringLiteral("Invalid name"));
}

// The first part of a multipart body and its file name.
bool firstPart(const DevCall& call, QByteArray* data, QString* fileName)
{
    const QByteArray type = call.request.header("Content-Type");
    // 9 is the length of "boundary=". The rest of the header is taken as the boundary, and a
    // surrounding pair of quotes is dropped. Content-Type is available here because the service
    // puts the stashed header back under its own name.
    const int at = type.indexOf("boundary=");
    if (at < 0)
        return false;
    QByteArray boundary = type.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() > 1)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray& body = call.request.body;
    // In "--B\r\nh\r\n\r\nDATA\r\n--B--" start is 0 and headersEnd is 6, so the data begins at 10.
    // The next "\r\n--B" is at 14, which leaves 14 - 6 - 4 = 4 bytes. The line break before the
    // boundary belongs to the boundary, not to the file.
    const int start = body.indexOf("--" + boundary);
    const int headersEnd = start < 0 ? -1 : body.indexOf("\r\n\r\n", start);
    if (headersEnd < 0)
        return false;
    // The closing boundary is required: a body cut short is refused rather than stored as a
    // shorter file. An empty file is fine, as the search starts right at the first data byte.
    const int end = body.indexOf("\r\n--" + boundary, headersEnd + 4);
    if (end < 0)
        return false;
    const QByteArray headers = body.mid(start, headersEnd - start);
    *fileName = DevTransferCalls::fileNameParameter(headers);
    *data = body.mid(headersEnd + 4, end - headersEnd - 4);
    return true;
}

// Into the folder named by the path, or the one "relative_path" names below it.
DevReply upload(const DevCall& call)
{
    DevReply refusal;
    const std::optional<Followed> fw = followed(call, &refusal);
    if (!fw)
        return refusal;
    // The order of the checks sets the answer: a folder outside the share is 404 whatever the
    // access, and a folder inside it without write access is 403. The body is not parsed until
    // both have passed.
    if (!insideShare(call, fw->share, call.captures.value(2)))
        return notFound();
    if (!mayWrite(fw->share, false))
        return forbidden();
    QByteArray data;
    QString name;
    // A "/" is refused because names are joined into paths elsewhere, where it would be read as a
    // separator and the document could not be reached by name.
    if (!firstPart(call, &data, &name) || name.isEmpty() || name.contains(QLatin1Char('/')))
        return DevXml::error(400, QStringLiteral("Malformed upload"));
    const std::optional<DevModel::Document> existing = call.model.documentByName(call.captures.value(2), name);
    QString id;
    if (existing) {
        // Adding was allowed above, but an upload under an existing name overwrites. A "create"
        // share therefore accepts "new.txt" once and refuses the second upload of it with 403.
        if (!mayWrite(fw->share, true))
            return DevXml::error(403, QStringLiteral("Document already exists, access denied."));
        // Replacing keeps the document's id, so favourites and shares that name it stay valid.
        call.model.replaceDocument(existing->id, data);
        id = existing->id;
    } else {
        id = call.model.addDocument(call.captures.value(2), name, data);
    }
    // Looked up again for the reply; this also catches an upload the model did not store, which
    // ends in 400.
    const std::optional<DevModel::Document> d = call.model.document(id);
    if (!d)
        return DevXml::error(400, QStringLiteral("Malformed upload"));
    QString entry = DevXml::entry(*d, call.baseUrl);
    // Inside a feed the root element declares the namespaces; an entry sent alone needs them
    // itself. They go in at index 11, right after "<atom:entry", which relies on the entry
    // beginning with that text.
    entry.insert(QStringLiteral("<atom:entry").size(), DevXml::namespaces());
    return DevReply::xml(entry.toUtf8());
}

DevReply listShares(const DevCall& call)
{
    if (!ownPath(call))
        return forbidden();
    QString out = QStringLiteral("<webshares>");
    for (const DevModel::WebShare& w : call.model.webShares(call.account.userId))
        out += shareElement(call, w, true);
    return DevReply::xml((out + QStringLiteral("</webshares>")).toUtf8());
}

DevReply createShare(const DevCall& call)
{
    if (!ownPath(call))
        return forbidden();
    QDomDocument doc;
    const QDomElement e = bodyElement(call, doc);
    DevModel::WebShare w;
    w.ownerId = call.account.userId;
    w.name = e.attribute(QStringLiteral("name"));
    w.visibility = e.attribute(QStringLiteral("visibility"));
    w.type = e.attribute(QStringLiteral("type"));
    w.password = e.attribute(QStringLiteral("password"));
    w.description = e.attribute(QStringLiteral("description"));
    w.access = e.attribute(QStringLiteral("access"));
    const QDomElement folder = e.firstChildElement(QStringLiteral("folder"));
    const QDomElement document = e.firstChildElement(QStringLiteral("document"));
    // A folder element wins when the body has both. Without one the document is looked up, and it
    // must really lie in the folder the body names: the ownership check below is made on that
    // folder and so covers the document.
    if (!folder.isNull()) {
        w.folderId = folder.attribute(QStringLiteral("id"));
    } else {
        w.folderId = document.attribute(QStringLiteral("folder"));
        w.documentId = document.attribute(QStringLiteral("id"));
        const std::optional<DevModel::Document> d = call.model.document(w.documentId);
        if (!d || d->folderId != w.folderId)
            return notFound();
    }
    const std::optional<DevModel::Folder> f = call.model.folder(w.folderId);
    if (w.name.isEmpty() || !f || f->ownerId != call.account.userId)
        return notFound();
    // These three words are what mayWrite() and kindText() compare against; a new kind of access
    // has to be added there as well. The static list is built once, and C++ makes that
    // initialisation thread-safe for the worker threads.
    static const QStringList accesses { QStringLiteral("read"), QStringLiteral("create"), QStringLiteral("update") };
    if (!accesses.contains(w.access)
        || (w.visibility != QLatin1String("public") && w.visibility != QLatin1String("private")))
        return DevXml::error(400, QStringLiteral("Invalid share"));
    // The share is read back for the reply, so fields filled in by the model, such as the creation
    // time, are included.
    w.id = call.model.addWebShare(w);
    return DevReply::xml(shareElement(call, *call.model.webShare(w.id), true).toUtf8());
}

// Each recipient with an account gets one life-stream event per share, and a message on its ports.
DevReply invite(const DevCall& call)
{
    if (!ownPath(call))
        return forbidden();
    QDomDocument doc;
    const QDomElement e = bodyElement(call, doc);
    DevModel::Invitation inv;
    inv.fromUserId = call.account.userId;
    inv.message = e.firstChildElement(QStringLiteral("message")).text();
    QList<DevModel::WebShare> shares;
    const QDomElement sharesElement = e.firstChildElement(QStringLiteral("webshares"));
    for (QDomElement s = sharesElement.firstChildElement(QStringLiteral("webshare")); !s.isNull();
         s = s.nextSiblingElement(QStringLiteral("webshare"))) {
        // One share that is unknown or not the caller's ends the call with 404. Nothing has been
        // stored or sent by then, so an invitation is never half done.
        const std::optional<DevModel::WebShare> w = call.model.webShare(s.attribute(QStringLiteral("id")));
        if (!w || w->ownerId != call.account.userId)
            return notFound();
        shares << *w;
        inv.webShareIds << w->id;
    }
    QStringList recipients;
    const QDomElement list = e.firstChildElement(QStringLiteral("recipients"));
    for (QDomElement r = list.firstChildElement(QStringLiteral("recipient")); !r.isNull();
         r = r.nextSiblingElement(QStringLiteral("recipient"))) {
        if (r.hasAttribute(QStringLiteral("userId"))) {
            // The invitation records each user id as given, while recipients takes just those that
            // have an account and can receive an event.
            inv.recipientUserIds << r.attribute(QStringLiteral("userId"));
            if (call.model.accountById(inv.recipientUserIds.last()))
                recipients << inv.recipientUserIds.last();
        } else {
            inv.recipientEmails << r.attribute(QStringLiteral("email"));
            for (const DevModel::Account& a : call.model.accounts()) {
                // Accounts without an address are skipped; otherwise a recipient element without
                // an email attribute would match them all. Several accounts may have the same
                // address, and each of them is added.
                if (!a.email.isEmpty() && a.email.compare(inv.recipientEmails.last(), Qt::CaseInsensitive) == 0)
                    recipients << a.userId;
            }
        }
    }
    // The service refuses an invitation to nobody with this plain text, which the client shows.
    if (inv.recipientUserIds.isEmpty() && inv.recipientEmails.isEmpty())
        return DevReply(400, "Missing recipients for invite", "text/plain");
    inv.id = call.model.addInvitation(inv);
    for (const QString& userId : qAsConst(recipients)) {
        for (const DevModel::WebShare& w : qAsConst(shares)) {
            DevModel::LifeStreamEvent event;
            event.userId = userId;
            // The share's id serves as the thread, which is the value deleteLifeStream() takes
            // from its "thread" query key.
            event.thread = w.id;
            event.webShareId = w.id;
            event.message = inv.message;
            call.model.addLifeStreamEvent(event);
            // Sends the same webshareInvite element that lifeStream() builds later, so a client
            // that was not listening can still fetch it. A change to its form belongs in both
            // places.
            call.model.postToPorts(userId,
                QStringLiteral("<webshareInvite>") + shareElement(call, w, false) + QStringLiteral("<message>")
                    + DevXml::escape(inv.message) + QStringLiteral("</message></webshareInvite>"));
        }
    }
    return DevReply::xml((QStringLiteral("<webshareInvite") + attr("id", inv.id) + QStringLiteral("/>")).toUtf8());
}

DevReply lifeStream(const DevCall& call)
{
    if (!ownPath(call))
        return forbidden();
    QString out = QStringLiteral("<lifestream>");
    for (const DevModel::LifeStreamEvent& e :
        call.model.lifeStream(call.account.userId, queryValue(call, QStringLiteral("type")))) {
        out += QStringLiteral("<event") + attr("id", e.id) + attr("type", e.type) + QStringLiteral("><data>");
        // The share is described as it is now, not as it was when the invitation went out. If it
        // has been removed, the event is still listed, with an empty data element.
        if (const std::optional<DevModel::WebShare> w = call.model.webShare(e.webShareId))
            out += QStringLiteral("<webshareInvite>") + shareElement(call, *w, false) + QStringLiteral("<message>")
                + DevXml::escape(e.message) + QStringLiteral("</message></webshareInvite>");
        out += QStringLiteral("</data></event>");
    }
    return DevReply::xml((out + QStringLiteral("</lifestream>")).toUtf8());
}

DevReply deleteLifeStream(const DevCall& call)
{
    if (!ownPath(call))
        return forbidden();
    call.model.removeLifeStreamEvents(
        call.account.userId, queryValue(call, QStringLiteral("type")), queryValue(call, QStringLiteral("thread")));
    return done();
}

// ---- the web page of a share's link ----

QByteArray page(const QString& title, const QString& body)
{
    return (QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title.toHtmlEscaped()
        + QStringLiteral("</title></head>\n<body>\n") + body + QStringLiteral("</body></html>\n"))
        .toUtf8();
}

DevReply pageReply(int status, const QString& title, const QString& body)
{
    return DevReply(status, page(title, body), "text/html; charset=utf-8");
}

// The share's password as a browser sends it after the 401 below (Basic, any user name). A password in the
// address would stay in every history and log.
bool passwordGiven(const DevCall& call, const QString& password)
{
    const QByteArray header = call.request.header("Authorization");
    if (!header.startsWith("Basic "))
        return false;
    // 6 is the length of "Basic ". The decoded pair is split at the first colon, so a password may
    // contain colons itself: "x:a:b" gives "a:b". The bytes are read as UTF-8, matching the
    // charset announced with the 401.
    const QByteArray pair = QByteArray::fromBase64(header.mid(6).trimmed());
    const int colon = pair.indexOf(':');
    return colon >= 0 && QString::fromUtf8(pair.mid(colon + 1)) == password;
}

QString kindText(const DevModel::WebShare& w)
{
    if (w.access == QLatin1String("update"))
        return QStringLiteral("Collaboration: its members may change and add files.");
    if (w.access == QLatin1String("create"))
        return QStringLiteral("Its members may add files.");
    return QStringLiteral("Read only.");
}

// The text is escaped here, the address is not; callers build it from encoded() parts, which
// contain no quotes or angle brackets.
QString linkItem(const QString& href, const QString& text)
{
    return QStringLiteral("<li><a href=\"") + href + QStringLiteral("\">") + text.toHtmlEscaped()
        + QStringLiteral("</a></li>\n");
}

// For one path segment at a time: a "/" becomes "%2F", so a whole path must not be passed. "a b"
// becomes "a%20b".
QString encoded(const QString& name) { return QString::fromUtf8(QUrl::toPercentEncoding(name)); }

// "/USER/SHARE[/path below]" on the web host: the share's name and what it holds, for reading only. The items
// below the share are reached by name; a document's address answers its content.
DevReply sharePage(const DevCall& call)
{
    // One page for every miss, so an unknown user and an unknown share look the same to the
    // visitor.
    const DevReply missing = pageReply(404, QStringLiteral("Not found"), QStringLiteral("<p>Nothing is here.</p>\n"));
    const std::optional<DevModel::Account> owner = call.model.accountByName(call.captures.value(0));
    std::optional<DevModel::WebShare> share;
    if (owner) {
        for (const DevModel::WebShare& w : call.model.webShares(owner->userId)) {
            if (w.name == call.captures.value(1))
                share = w;
        }
    }
    if (!share)
        return missing;
    // Comes before anything below the share is looked up, so without the password the answer does
    // not show whether a path exists. The share's name does appear in the page title.
    if (!share->password.isEmpty() && !passwordGiven(call, share->password)) {
        return pageReply(401, share->name, QStringLiteral("<p>This share is protected by a password.</p>\n"))
            .withHeader("WWW-Authenticate", "Basic realm=\"Vellumo share\", charset=\"UTF-8\"");
    }
    const QStringList below = call.captures.value(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString heading = QStringLiteral("<h1>") + share->name.toHtmlEscaped() + QStringLiteral("</h1>\n<p>")
        + kindText(*share) + QStringLiteral("</p>\n");

    if (!share->documentId.isEmpty()) {
        const std::optional<DevModel::Document> d = call.model.document(share->documentId);
        // For a shared "a.txt", "/USER/SHARE" shows a page with one link, "/USER/SHARE/a.txt" goes
        // on to the content below, and any other name or a deeper path is 404.
        if (!d || below.size() > 1 || (below.size() == 1 && below.first() != d->name))
            return missing;
        if (below.isEmpty()) {
            return pageReply(200, share->name,
                heading + QStringLiteral("<ul>\n")
                    + linkItem(QLatin1Char('/') + encoded(call.captures.value(0)) + QLatin1Char('/')
                            + encoded(share->name) + QLatin1Char('/') + encoded(d->name),
                        d->name)
                    + QStringLiteral("</ul>\n"));
        }
    }

    // A document below the share (or the shared document itself) answers its content.
    std::optional<DevModel::Document> d;
    // Reached for a shared document only when the path named it exactly. For a folder the last
    // part is tried as a document first, so a document hides a sub-folder of the same name.
    if (!share->documentId.isEmpty()) {
        d = call.model.document(share->documentId);
    } else if (!below.isEmpty()) {
        const QString parentId = call.model.folderIdByPath(share->folderId, below.mid(0, below.size() - 1));
        if (!parentId.isEmpty())
            d = call.model.documentByName(parentId, below.last());
    }
    if (d) {
        // An open file is sent piece by piece by the service, so a large stream need not fit in
        // memory. When the model gives no file, the bytes are taken whole.
        if (const std::shared_ptr<QFile> file = call.model.openStream(d->id, QStringLiteral("1")))
            return DevReply::file(file, "application/octet-stream");
        return DevReply(200, call.model.streamData(d->id, QStringLiteral("1")), "application/octet-stream");
    }

    // No document matched, so the path must name a folder. The second test covers a share whose
    // folder has since been removed.
    const QString folderId = below.isEmpty() ? share->folderId : call.model.folderIdByPath(share->folderId, below);
    if (folderId.isEmpty() || !call.model.folder(folderId))
        return missing;
    // The links are absolute and rebuilt from the names, so they work whether or not the visitor's
    // address ended in "/". Each part is encoded separately: the folder "a b" in share "s" of user
    // "u" gives "/u/s/a%20b/".
    QString here = QLatin1Char('/') + encoded(call.captures.value(0)) + QLatin1Char('/') + encoded(share->name);
    for (const QString& name : below)
        here += QLatin1Char('/') + encoded(name);
    here += QLatin1Char('/');
    QString body = heading;
    if (!below.isEmpty())
        body += QStringLiteral("<h2>") + below.join(QLatin1Char('/')).toHtmlEscaped() + QStringLiteral("</h2>\n");
    body += QStringLiteral("<ul>\n");
    for (const DevModel::Folder& child : call.model.childFolders(folderId))
        body += linkItem(here + encoded(child.name) + QLatin1Char('/'), child.name + QLatin1Char('/'));
    for (const DevModel::Document& doc : call.model.documents(folderId))
        body += linkItem(here + encoded(doc.name), doc.name);
    body += QStringLiteral("</ul>\n");
    return pageReply(200, share->name, body);
}

} // namespace

void DevShareCalls::install(DevRouter& router)
{
    const QString favorites = DevRouter::apiBasePath + QStringLiteral("users/([^/]+)/favorites/");
    // Three groups (user, favourite, folder); the item added by the routes below becomes capture
    // 3, as changeItem() expects.
    const QString item = favorites + QStringLiteral("([^/]+)/([^/]+)/");
    router.rest(DevRequest::Api, "GET", favorites, listFavorites);
    router.rest(DevRequest::Api, "POST", favorites, follow);
    router.rest(DevRequest::Api, "PUT", favorites + QStringLiteral("([^/]+)"), setPassword);
    router.rest(DevRequest::Api, "DELETE", favorites + QStringLiteral("([^/]+)"), unfollow);
    // The last group takes slashes too, so a path of any depth below the share arrives as one
    // capture.
    router.rest(DevRequest::Api, "GET", favorites + QStringLiteral("([^/]+)/webshare/(.*)"), webshareItem);
    router.rest(DevRequest::Api, "POST", favorites + QStringLiteral("([^/]+)/webshare/"), newFolder);
    // The four item routes share one handler; the lambdas fix whether the item is a folder and
    // whether it is removed.
    router.rest(DevRequest::Api, "PUT", item + QStringLiteral("folders/([^/]+)"),
        [](const DevCall& c) { return changeItem(c, true, false); });
    router.rest(DevRequest::Api, "PUT", item + QStringLiteral("documents/([^/]+)"),
        [](const DevCall& c) { return changeItem(c, false, false); });
    router.rest(DevRequest::Api, "DELETE", item + QStringLiteral("folders/([^/]+)"),
        [](const DevCall& c) { return changeItem(c, true, true); });
    router.rest(DevRequest::Api, "DELETE", item + QStringLiteral("documents/([^/]+)"),
        [](const DevCall& c) { return changeItem(c, false, true); });
    router.rest(DevRequest::Api, "POST", favorites + QStringLiteral("([^/]+)/([^/]+)"), upload);
    const QString shares = DevRouter::apiBasePath + QStringLiteral("users/([^/]+)/webshares/");
    router.rest(DevRequest::Api, "GET", shares, listShares);
    router.rest(DevRequest::Api, "POST", shares, createShare);
    router.rest(DevRequest::Api, "POST", DevRouter::apiBasePath + QStringLiteral("webshares/invite/([^/]+)"), invite);
    const QString stream = DevRouter::apiBasePath + QStringLiteral("users/([^/]+)/lifestream");
    router.rest(DevRequest::Api, "GET", stream, lifeStream);
    router.rest(DevRequest::Api, "DELETE", stream, deleteLifeStream);
    // NoAuth, because with HttpAuth the service would answer its own challenge and sharePage()
    // would never see the browser's Basic password. The third group is optional and is empty for
    // the share's top page.
    router.fallback(DevRequest::Web, "GET", QStringLiteral("/([^/]+)/([^/]+)(/.*)?"), sharePage, DevRouter::NoAuth);
}
