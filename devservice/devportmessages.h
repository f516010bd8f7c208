#ifndef VELLUMO_DEVSERVICE_DEVPORTMESSAGES_H
#define VELLUMO_DEVSERVICE_DEVPORTMESSAGES_H

#include "devservice/devmodel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The change messages a notification port delivers, and the script-call wrapping of a poll answer. Texts are
// escaped (apostrophes included), so no message can end the wrapping early.
class DevPortMessages {
public:
    // "addFolder", "replaceFolder", "removeFolder"; the folder's name rides on a nested folder element.
    static QString folderTree(const QString& action, const DevModel::Folder& folder, const QString& clientId);
    // "addEntry", "replaceEntry", "removeEntry"; the document's Atom entry is the first child.
    static QString folderEntry(const QString& action, const DevModel::Document& document, const QString& clientId,
        const QString& baseUrl, bool replacing = false);
    static QString error() { return QStringLiteral("<error/>"); }
    static QString userAccount() { return QStringLiteral("<updateUserAccount/>"); }

    // The body of a poll answer: the idle call alone, or the messages in the 200 call followed by the idle call.
    static QByteArray answer(const QStringList& messages);
};

#endif // VELLUMO_DEVSERVICE_DEVPORTMESSAGES_H
