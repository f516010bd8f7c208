#ifndef VELLUMO_DEVSERVICE_DEVDOCUMENTCALLS_H
#define VELLUMO_DEVSERVICE_DEVDOCUMENTCALLS_H

class DevRouter;

// Changes to folders and documents: SOAP "newFolder", "modifyFolder", "renameDocument", "deleteFolder",
// "deleteDocument", "createDocument" and "saveDocument".
class DevDocumentCalls {
public:
    static void install(DevRouter& router);
};

#endif // VELLUMO_DEVSERVICE_DEVDOCUMENTCALLS_H
