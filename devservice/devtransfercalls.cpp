/*
 * Serves the calls that carry document bytes. For a segmented upload the client first gets a token
 * from session(), then posts segments in byte order under one Session-ID; segment() collects them
 * in the shared Sessions table until the announced total is reached. The result goes to the model
 * as a new document, as new content of one with the same name, or as an appended stream.
 * multipartUpload() takes a whole file in one request and needs no table. install() registers the
 * routes and returns the table, which forget() empties.
 */
#include "devservice/devtransfercalls.h"

#include "devservice/devrouter.h"
#include "devservice/devxml.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>
#include <mutex>

namespace {

// An upload being assembled. received is both the number of bytes kept and the offset at which the
// next segment must start, and md5 has been fed exactly those bytes. An empty userId marks an
// entry that the table lookup has just created.
struct Session {
    QString userId;
    QString folderId;
    QString appendTo; // document id for an append, else empty
    QString name;
    qint64 rangeLength = 0;
    qint64 received = 0;
    QByteArray data; // without a data folder
    QString incomingPath; // with one: the bytes so far, in a file
    // Held by pointer because the hash object cannot be copied, while QHash keeps and returns
    // Session by value.
    std::shared_ptr<QCryptographicHash> md5;
    QByteArray created;
    QByteArray modified;
};

} // namespace

// Uploads are keyed by the client's Session-ID, not by token, so one token can serve several
// uploads, and an upload can go on under another token of the same user.
class DevTransferCalls::Sessions {
public:
    std::mutex mutex; // guards the two tables below
    QHash<QString, QString> tokens; // token -> user id
    QHash<QString, Session> sessions; // session id -> upload in progress
};

namespace {

// Returns the folder, or nothing with *refusal filled in. Another user's folder gets the same 404
// as a missing one. A drive that is not found does not count as locked.
std::optional<DevModel::Folder> writableFolder(
    const DevCall& call, const QString& userId, const QString& folderId, DevReply* refusal)
{
    std::optional<DevModel::Folder> f = call.model.folder(folderId);
    if (!f || f->ownerId != userId) {
        *refusal = DevXml::error(404, QStringLiteral("Not Found"));
        return std::nullopt;
    }
    std::optional<DevModel::Drive> d = call.model.drive(userId, f->drive);
    if (d && d->writeLocked) {
        *refusal = DevXml::error(403, QStringLiteral("Drive is write-locked")).withHeader("X-Error-Code", "7101");
        return std::nullopt;
    }
    return f;
}

// The document a finished upload made, as the upload's answer reads it.
DevReply documentReply(const DevCall& call, const QString& documentId)
{
    std::optional<DevModel::Document> d = call.model.document(documentId);
    if (!d)
        return DevXml::error(500, QStringLiteral("Document lost"));
    return DevReply::xml(DevXml::entry(*d, call.baseUrl).toUtf8());
}

// Stores a whole upload: a new document, or the content of the one of that name in the folder.
QString storeUpload(const DevCall& call, const QString& folderId, const QString& name, const QByteArray& content,
    const QByteArray& created, const QByteArray& modified)
{
    QString id;
    if (std::optional<DevModel::Document> existing = call.model.documentByName(folderId, name)) {
        id = existing->id;
        call.model.replaceDocument(id, content);
    } else {
        id = call.model.addDocument(folderId, name, content);
    }
    if (!id.isEmpty() && (!created.isEmpty() || !modified.isEmpty()))
        call.model.setDocumentClientTimes(id, QString::fromUtf8(created), QString::fromUtf8(modified));
    return id;
}

DevReply session(DevTransferCalls::Sessions& table, const DevCall& call)
{
    if (call.captures.value(0) != call.account.userId)
        return DevXml::error(403, QStringLiteral("Not your session"));
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
    std::lock_guard<std::mutex> lock(table.mutex);
    // The token stands for the user in segment(). A further call adds another token and leaves the
    // earlier ones valid.
    table.tokens.insert(token, call.account.userId);
    return DevReply(200, "access_token='" + token.toUtf8() + "'");
}

// The bytes of an upload in progress from `first` on.
QByteArray received(const Session& s, qint64 first, qint64 length)
{
    if (s.incomingPath.isEmpty())
        return s.data.mid(int(first), int(length));
    QFile f(s.incomingPath);
    // An unreadable file gives an empty array. For a repeated segment that counts as a difference,
    // since a segment that passed the range check has at least one byte.
    if (!f.open(QIODevice::ReadOnly) || !f.seek(first))
        return QByteArray();
    return f.read(length);
}

// The bytes are stored first; md5 and received move on only after that worked. After a failure
// both still describe the earlier state, so the same range can be sent again.
bool keep(Session& s, const QByteArray& bytes)
{
    if (s.incomingPath.isEmpty()) {
        s.data += bytes;
    } else {
        QFile f(s.incomingPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        // flush() belongs to the test, because a buffered write can be accepted and fail only on
        // its way to the file.
        if (f.write(bytes) != bytes.size() || !f.flush()) {
            // What was written of it goes, so that the segment can be sent again.
            f.resize(s.received);
            return false;
        }
    }
    s.md5->addData(bytes);
    s.received += bytes.size();
    return true;
}

// A finished upload assembled in a file becomes a new document, or the content of the one of that name.
QString storeIncoming(const DevCall& call, const QString& folderId, const Session& done)
{
    // The digest has grown with the segments, so the file need not be read again.
    const QString md5 = QString::fromLatin1(done.md5->result().toHex());
    QString id;
    if (std::optional<DevModel::Document> existing = call.model.documentByName(folderId, done.name)) {
        id = existing->id;
        if (!call.model.replaceDocumentFromFile(id, done.incomingPath, done.received, md5))
            id.clear();
    } else {
        id = call.model.addDocumentFromFile(folderId, done.name, done.incomingPath, done.received, md5);
    }
    // Runs whether or not the model took the file, so that nothing stays behind at that path.
    QFile::remove(done.incomingPath);
    if (!id.isEmpty() && (!done.created.isEmpty() || !done.modified.isEmpty()))
        call.model.setDocumentClientTimes(id, QString::fromUtf8(done.created), QString::fromUtf8(done.modified));
    return id;
}

// Takes one segment of an upload. Headers are checked first, then the folder and, for an append,
// the document; only then is the table entry looked up or made. A segment that leaves the upload
// incomplete gets an empty 201, the last one gets the document's entry. The folder checks run for
// every segment, so a drive locked halfway stops the upload.
DevReply segment(DevTransferCalls::Sessions& table, const DevCall& call)
{
    const DevRequest& r = call.request;
    static const QRegularExpression wrap(QStringLiteral("^WRAP access_token=\"([^\"]+)\"$"));
    const QString token = wrap.match(QString::fromUtf8(r.header("Authorization"))).captured(1);
    // The client writes " bytes a-b/n"; the HTTP layer drops the blank before a header value.
    static const QRegularExpression range(QStringLiteral("^ ?bytes (\\d+)-(\\d+)/(\\d+)$"));
    const QRegularExpressionMatch m = range.match(QString::fromLatin1(r.header("X-Content-Range")));
    const QByteArray sessionHeader = r.header("Session-ID");
    const QString folderId = call.captures.value(0);
    const QString documentId = call.captures.value(1);
    const QString firstStreamMd5 = call.captures.value(2);
    const QString name = DevTransferCalls::fileNameParameter(r.header("Content-Disposition"));

    // Held to the end, model calls included, so segments are handled one at a time and the
    // reference into the table stays valid. Nothing called from here may lock the table again, as
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(table.mutex);
    const QString userId = table.tokens.value(token);
    if (token.isEmpty() || userId.isEmpty())
        return DevXml::error(403, QStringLiteral("Invalid upload token"));
    // The prefix has 14 characters, so at least one more must follow.
    if (!sessionHeader.startsWith("Quend-Session-") || sessionHeader.size() <= 14)
        return DevXml::error(400, QStringLiteral("Missing session"));
    if (!m.hasMatch() || name.isEmpty())
        return DevXml::error(400, QStringLiteral("Bad segment headers"));
    const qint64 first = m.captured(1).toLongLong();
    const qint64 last = m.captured(2).toLongLong();
    const qint64 total = m.captured(3).toLongLong();
    // Both ends are inclusive: "bytes 100-199/250" needs a body of 100 bytes, and the highest last
    // is 249. An empty segment cannot pass, nor can one that runs beyond the total.
    if (last < first || last >= total || last - first + 1 != r.body.size())
        return DevXml::error(400, QStringLiteral("Range does not match the body"));

    DevReply refusal;
    if (!writableFolder(call, userId, folderId, &refusal))
        return refusal;
    if (!documentId.isEmpty()) {
        std::optional<DevModel::Document> d = call.model.document(documentId);
        if (!d || d->folderId != folderId)
            return DevXml::error(404, QStringLiteral("Document not found"), 7020);
        // The checksum in the path names the first stream the client knows, so an append to a
        // document whose content has changed since is refused.
        if (d->streams.isEmpty() || d->streams.first().md5 != firstStreamMd5)
            return DevXml::error(409, QStringLiteral("Checksum mismatch"));
    }

    const QString key = QString::fromLatin1(sessionHeader);
    // operator[] inserts an empty entry for an unknown key, which is why a first segment that does
    // not start at 0 has to remove it again.
    Session& s = table.sessions[key];
    if (s.userId.isEmpty()) {
        if (first != 0) {
            table.sessions.remove(key);
            return DevXml::error(400, QStringLiteral("Upload does not start at 0"));
        }
        s.userId = userId;
        s.folderId = folderId;
        s.appendTo = documentId;
        s.name = name;
        s.rangeLength = total;
        s.incomingPath = call.model.newIncomingPath();
        s.md5 = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
    }
    if (s.userId != userId || s.folderId != folderId || s.appendTo != documentId || s.rangeLength != total)
        return DevXml::error(400, QStringLiteral("Segment of another upload"));
    // With 200 bytes received, a repeated 100-199 is compared with what was kept, while 100-249 is
    // refused because it reaches past them.
    if (first < s.received) {
        // Sent again after an interruption: accepted when it is the same range with the same bytes.
        if (last >= s.received || received(s, first, r.body.size()) != r.body)
            return DevXml::error(400, QStringLiteral("Repeated segment differs"));
        return DevReply(201, QByteArray());
    }
    if (first != s.received)
        return DevXml::error(400, QStringLiteral("Segment out of order"));
    if (!keep(s, r.body))
        return DevXml::error(500, QStringLiteral("Could not store the segment"));
    // Each new segment overwrites these, so the dates sent with the last one count.
    s.created = r.header("Created-Date");
    s.modified = r.header("Modified-Date");
    if (s.received < total)
        return DevReply(201, QByteArray());

    // Taken out of the table before storing, so the Session-ID is free again whatever the outcome.
    // s refers to the removed entry from here on and must not be used.
    Session done = table.sessions.take(key);
    QString id = done.appendTo;
    if (!done.incomingPath.isEmpty() && !id.isEmpty()) {
        // The model takes an appended stream as bytes.
        done.data = received(done, 0, done.received);
        QFile::remove(done.incomingPath);
        done.incomingPath.clear();
    }
    if (!done.incomingPath.isEmpty()) {
        id = storeIncoming(call, folderId, done);
    } else if (!id.isEmpty()) {
        call.model.appendStream(id, done.data);
        if (!done.created.isEmpty() || !done.modified.isEmpty())
            call.model.setDocumentClientTimes(id, QString::fromUtf8(done.created), QString::fromUtf8(done.modified));
    } else {
        id = storeUpload(call, folderId, done.name, done.data, done.created, done.modified);
    }
    if (id.isEmpty())
        return DevXml::error(500, QStringLiteral("Could not store"));
    return documentReply(call, id);
}

// The multipart body: one "Filedata" part between the boundary lines.
DevReply multipartUpload(const DevCall& call)
{
    const DevRequest& r = call.request;
    const QString folderId = call.captures.value(0);
    DevReply refusal;
    if (!writableFolder(call, call.account.userId, folderId, &refusal))
        return refusal;
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=([^;\\s]+)"));
    const QByteArray boundary = boundaryRe.match(QString::fromLatin1(r.header("Content-Type"))).captured(1).toLatin1();
    if (boundary.isEmpty())
        return DevXml::error(400, QStringLiteral("Not multipart"));
    const QByteArray opening = "--" + boundary + "\r\n";
    const QByteArray closing = "\r\n--" + boundary + "--\r\n";
    // The first blank line ends the part's headers; later ones belong to the file's content.
    const int headerEnd = r.body.indexOf("\r\n\r\n");
    if (!r.body.startsWith(opening) || headerEnd < 0 || !r.body.endsWith(closing))
        return DevXml::error(400, QStringLiteral("Malformed multipart body"));
    const QByteArray partHeader = r.body.mid(opening.size(), headerEnd - opening.size());
    const QString name = DevTransferCalls::fileNameParameter(partHeader);
    if (name.isEmpty())
        return DevXml::error(400, QStringLiteral("No file name"));
    const int start = headerEnd + 4;
    // With boundary XYZ, opening has 7 bytes and closing 11. If the part header has 60, headerEnd
    // is 67 and start 71, so a body of 182 bytes holds 182 - 11 - 71 = 100 bytes of content.
    const QByteArray content = r.body.mid(start, r.body.size() - closing.size() - start);
    const QString id = storeUpload(call, folderId, name, content, r.header("Created-Date"), r.header("Modified-Date"));
    if (id.isEmpty())
        return DevXml::error(500, QStringLiteral("Could not store"));
    return documentReply(call, id);
}

DevReply avatar(const DevCall& call)
{
    std::optional<DevModel::Document> d = call.model.document(call.captures.value(0));
    if (!d)
        return DevXml::error(404, QStringLiteral("Document not found"), 7020);
    return DevReply(200, call.model.streamData(d->id, QStringLiteral("1")), "image/png");
}

} // namespace

// Returns the text between filename=" and the last quote on the same line, so a quote inside the
// name is kept: filename="a"b.txt" gives a"b.txt. No parameter, no closing quote and an empty name
// all give an empty string, which the callers refuse.
QString DevTransferCalls::fileNameParameter(const QByteArray& headers)
{
    static const QByteArray opening = QByteArrayLiteral("filename=\"");
    const int start = headers.indexOf(opening);
    if (start < 0)
        return QString();
    const int first = start + opening.size();
    int lineEnd = headers.indexOf("\r\n", first);
    if (lineEnd < 0)
        lineEnd = headers.size();
    // Without a closing quote the search runs back to the opening one or further, which lies
    // before first and is caught by the next test.
    const int end = headers.lastIndexOf('"', lineEnd - 1);
    if (end < first)
        return QString();
    return QString::fromUtf8(headers.mid(first, end - first));
}

// The handlers capture the shared pointer, so the table lives as long as any of them or the caller
// holds it.
std::shared_ptr<DevTransferCalls::Sessions> DevTransferCalls::install(DevRouter& router)
{
    auto table = std::make_shared<Sessions>();
    router.rest(DevRequest::Api, "GET", QStringLiteral("/v1/users/([^/]+)/session"),
        [table](const DevCall& call) { return session(*table, call); });
    // Segments carry their own token instead of HTTP credentials.
    auto segments = [table](const DevCall& call) { return segment(*table, call); };
    // This route has one capture, so segment() sees an empty document id and stores by name. The
    // next one adds the document id and the MD5 of its first stream, which makes the upload an
    // append.
    router.rest(DevRequest::Api, "POST", QStringLiteral("/v1/upload/(\\d+)/"), segments, DevRouter::TokenAuth);
    router.rest(DevRequest::Api, "POST", QStringLiteral("/v1/upload/(\\d+)/(\\d+)/([0-9a-f]{32})"), segments,
        DevRouter::TokenAuth);
    router.rest(DevRequest::Api, "POST", QStringLiteral("/v1/documents/(\\d+)/"), multipartUpload);
    router.rest(DevRequest::Api, "GET", QStringLiteral("/v1/documents/(\\d+)/:avatar_x48\\.png/1"), avatar);
    return table;
}

// Drops unfinished uploads with their files, and all tokens. The mutex keeps a running segment()
// from writing to a file while it is removed; segments that arrive later are refused until the
// client gets a new token.
void DevTransferCalls::forget(Sessions& table)
{
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const Session& s : qAsConst(table.sessions)) {
        if (!s.incomingPath.isEmpty())
            QFile::remove(s.incomingPath);
    }
    table.sessions.clear();
    table.tokens.clear();
}
