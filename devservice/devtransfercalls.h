#ifndef VELLUMO_DEVSERVICE_DEVTRANSFERCALLS_H
#define VELLUMO_DEVSERVICE_DEVTRANSFERCALLS_H

#include <memory>
#include <QByteArray>
#include <QString>

class DevRouter;

// File transfers: the upload token ("users/ID/session"), segmented uploads ("upload/FOLDER/" for a new or
// replaced document, "upload/FOLDER/DOC/MD5" to append), whole-file multipart uploads ("documents/FOLDER/")
// and the avatar picture. Segments are checked (token, session, range, length) and assembled per session; a
// repeated segment is accepted again without being stored twice.
class DevTransferCalls {
public:
    // Tokens and upload sessions, kept in memory only.
    class Sessions;
    // The service forgets the table's contents each time it starts: a restarted service no longer knows the
    // tokens and sessions it gave out, as the real one does not, and clients must cope with that.
    static std::shared_ptr<Sessions> install(DevRouter& router);
    static void forget(Sessions& sessions);
    // The name of the first header line (of a part's headers, or one header's value) with a "filename" parameter:
    // the bytes from its opening quote to the line's last quote, as they are (no escapes), so a name holding '"'
    // comes whole. Empty when there is no such line.
    static QString fileNameParameter(const QByteArray& headers);
};

#endif // VELLUMO_DEVSERVICE_DEVTRANSFERCALLS_H
