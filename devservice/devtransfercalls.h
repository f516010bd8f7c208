#ifndef VELLUMO_DEVSERVICE_DEVTRANSFERCALLS_H
#define VELLUMO_DEVSERVICE_DEVTRANSFERCALLS_H

class DevRouter;

// File transfers: the upload token ("users/ID/session"), segmented uploads ("upload/FOLDER/" for a new or
// replaced document, "upload/FOLDER/DOC/MD5" to append), whole-file multipart uploads ("documents/FOLDER/")
// and the avatar picture. Segments are checked (token, session, range, length) and assembled per session; a
// repeated segment is accepted again without being stored twice.
class DevTransferCalls {
public:
    static void install(DevRouter& router);
};

#endif // VELLUMO_DEVSERVICE_DEVTRANSFERCALLS_H
