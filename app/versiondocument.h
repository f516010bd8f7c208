#ifndef VELLUMO_APP_VERSIONDOCUMENT_H
#define VELLUMO_APP_VERSIONDOCUMENT_H

#include <QByteArray>
#include <QString>

// The published-versions document: "revision" elements (attribute "version", text: the installer's address,
// optional attribute "sha256") and "description" elements matched to them by position. Only the last revision
// counts.
struct VersionOffer {
    QString version;
    QString installerAddress;
    QString description;
    QString sha256;
};

namespace VersionDocument {
// True when both are three dot-separated numbers and the offered one is the higher; a part that is not a number
// counts as 0.
bool isNewer(const QString& offered, const QString& running);
// True, with the offer filled in, when the document's last revision is newer than the running version.
bool newerOffer(const QByteArray& document, const QString& runningVersion, VersionOffer* offer);
} // namespace VersionDocument

#endif // VELLUMO_APP_VERSIONDOCUMENT_H
