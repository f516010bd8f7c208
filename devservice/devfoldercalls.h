#ifndef VELLUMO_DEVSERVICE_DEVFOLDERCALLS_H
#define VELLUMO_DEVSERVICE_DEVFOLDERCALLS_H

class DevRouter;

// Folder trees and listings: SOAP "getFolderXML" and "queryFolder", REST "folders/ID", "folderpath/ID/PATH"
// and the stream download "documents/FOLDER/DOC/STREAM".
class DevFolderCalls {
public:
    static void install(DevRouter& router);
};

#endif // VELLUMO_DEVSERVICE_DEVFOLDERCALLS_H
