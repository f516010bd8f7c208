#ifndef VELLUMO_CORE_LOCALROOTCHECK_H
#define VELLUMO_CORE_LOCALROOTCHECK_H

#include <QString>
#include <QStringList>

// Decides whether a sync folder's local directory is the directory that was synchronised, before anything
// compares it with the stored tree: a missing directory, or an empty stand-in in its place (an unmounted disk,
// a folder re-created empty), would otherwise read as "everything was deleted locally".
//
// The directory proves itself with the folder's marker file (Utility::folderIdFileName, holding the root's
// cloud id) or with any of the stored root's children still being there. A folder the user emptied keeps its
// marker and is compared normally; a stored tree without children has nothing to lose and is never refused.
class LocalRootCheck {
public:
    // What is wrong with the directory, for the caller's warning; "" when it may be compared.
    static QString problem(const QString& rootPath, const QString& syncFolderName, const QString& rootId,
        const QStringList& storedChildNames);
    // The common case, asked before each folder of a walk is compared: the directory is there and its marker's
    // first line names rootId. False sends the caller to problem(), which decides as before. A marker already
    // read is not read again while a stat finds it unchanged since a read made well after its last change.
    static bool markerNames(const QString& rootPath, const QString& syncFolderName, const QString& rootId);
    // How long after its last change a marker must have been read to be trusted on its times (2 s; tests shorten
    // it to see the markers they have just written kept).
    static void setSettleTime(int msecs);
};

#endif
