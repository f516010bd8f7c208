#ifndef VELLUMO_CONFIG_CONFIGURATIONMANAGER_P_H
#define VELLUMO_CONFIG_CONFIGURATIONMANAGER_P_H

#include "store/snapshot.h"
#include "sync/syncfolder.h"

#include <QDebug>
#include <QString>

// What the configuration manager's source files share; nothing outside them includes this.
namespace ConfigurationHelpers {

// The document the web pages write for a device being installed: applied once, never a device of its own.
inline const QString preinstallName = QStringLiteral("preinstall_sync.xml");
// The account's home folder: an entry of a document that names it is passed over.
inline const QString rootFolderPath = QStringLiteral("quilm://Documents/Vellumo");

inline void log(const QString& line) { qDebug().noquote() << line; }

// Attributes of device documents are "true" or anything else.
inline bool isTrue(const QString& value) { return value == QLatin1String("true"); }

// Only the scheme, in any case: "http://" inside a value of the link stays as it is.
inline QString secureLink(QString link)
{
    if (link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        link.replace(0, 7, QStringLiteral("https://"));
    return link;
}

// The id a document names a folder by: that of its snapshot, empty before the folder has one.
inline QString snapshotIdOf(const SyncFolder* folder)
{
    return folder->getSnapshot() ? folder->getSnapshot()->getFolderId() : QString();
}

}

#endif // VELLUMO_CONFIG_CONFIGURATIONMANAGER_P_H
