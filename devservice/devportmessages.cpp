/*
 * Builds the XML text of change messages and wraps waiting ones into the script a poll answer
 * carries. Attribute values are escaped as each message is built. The final wrapping joins
 * messages as they are, so a raw apostrophe in one would end the script string early.
 */
#include "devservice/devportmessages.h"

#include "devservice/devxml.h"

namespace {

QString attribute(const char* name, const QString& value)
{
    // Both places are filled in one pass, so a "%1" inside the value stays as it is; chained arg()
    // calls would replace it.
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), DevXml::escape(value));
}

} // namespace

QString DevPortMessages::folderTree(const QString& action, const DevModel::Folder& folder, const QString& clientId)
{
    return QStringLiteral("<updateFolderTree") + attribute("action", action) + attribute("childFolderId", folder.id)
        + attribute("folderId", folder.parentId) + attribute("client", clientId) + attribute("moving", "0")
        + QStringLiteral("><fs:folder") + DevXml::folderAttributes(folder) + QStringLiteral("/></updateFolderTree>");
}

QString DevPortMessages::folderEntry(const QString& action, const DevModel::Document& document, const QString& clientId,
    const QString& baseUrl, bool replacing)
{
    QString m = QStringLiteral("<updateFolderEntry") + attribute("action", action)
        + attribute("documentId", document.id) + attribute("folderId", document.folderId)
        + attribute("client", clientId);
    if (replacing)
        m += attribute("replacing", QStringLiteral("true"));
    return m + QLatin1Char('>') + DevXml::entry(document, baseUrl) + QStringLiteral("</updateFolderEntry>");
}

QByteArray DevPortMessages::answer(const QStringList& messages)
{
    static const QByteArray idle = "COM_XMLFS.handleServerMessage('', 204, '');";
    if (messages.isEmpty())
        return idle;
    // Messages "<a/>" and "<b/>" travel as "<a/><b/>" in a single 200 call, with no element around
    // them.
    return "COM_XMLFS.handleServerMessage('" + messages.join(QString()).toUtf8()
        + "', 200, 'application/xml; charset=UTF-8');" + idle;
}
