#ifndef VELLUMO_CONFIG_DEVICEDOCUMENT_H
#define VELLUMO_CONFIG_DEVICEDOCUMENT_H

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

// Reading device documents that arrive from the service, and the local places they may name. Documents are
// written by other devices and by the web pages, so nothing in them is trusted: a body that is not a device
// document is refused as a whole, and a path is taken only when it stays inside the user's own folders.
namespace DeviceDocument {

// The parsed document, or false (with the reason in `why`) when the body is empty, not well-formed or not
// rooted in "sync". A body that is no document must never read as one without folders, which would remove them.
bool parse(const QByteArray& body, QDomDocument* document, QString* why);

// The "syncfolder" elements below the root, in document order.
QList<QDomElement> folderElements(const QDomDocument& document);

// The text after the last "/" of a cloud path.
QString lastSegment(const QString& cloudPath);

// The user's pictures location followed by "/" and name; empty when name is not one safe path element.
QString picturesPath(const QString& name);

// Whether a local path a document asks for may become a sync folder: absolute, already normalised, inside the
// home folder but not the home folder itself, and without a hidden segment (nothing like ~/.ssh or
// ~/.config/autostart).
bool isAcceptableLocalPath(const QString& path);

}

#endif // VELLUMO_CONFIG_DEVICEDOCUMENT_H
