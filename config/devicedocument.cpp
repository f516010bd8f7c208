#include "config/devicedocument.h"

#include "core/pathnesting.h"
#include "core/utility.h"

#include <QDir>
#include <QDomNodeList>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Where a path leads on this disk: its deepest existing ancestor resolved through every link, followed by the
// names that do not exist yet. Empty when a link on the way leads nowhere, since whatever made the missing target
// would then decide where the folder lands.
QString resolvedPath(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QStringList missing;
    for (;;) {
        const QFileInfo info(existing);
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty())
                return QString();
            return missing.isEmpty() ? canonical
                                     : QDir::cleanPath(canonical + QLatin1Char('/') + missing.join(QLatin1Char('/')));
        }
        if (info.isSymLink())
            return QString();
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        missing.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

// Inside the folder but not the folder itself, and without a hidden segment below it.
bool isVisiblyInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty() || !PathNesting::isInside(path, folder))
        return false;
    const QString below = path.mid(folder.size() + (folder.endsWith(QLatin1Char('/')) ? 0 : 1));
    for (const QString& segment : below.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment.startsWith(QLatin1Char('.')))
            return false;
    }
    return true;
}

} // namespace

namespace DeviceDocument {

bool parse(const QByteArray& body, QDomDocument* document, QString* why)
{
    if (body.trimmed().isEmpty()) {
        *why = QStringLiteral("empty body");
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!document->setContent(body, &message, &line, &column)) {
        *why = QStringLiteral("not well-formed (%1 at %2:%3)").arg(message).arg(line).arg(column);
        return false;
    }
    const QString root = document->documentElement().tagName();
    if (root != QLatin1String("sync")) {
        *why = QStringLiteral("root element is \"%1\", not \"sync\"").arg(root);
        return false;
    }
    return true;
}

QList<QDomElement> folderElements(const QDomDocument& document)
{
    QList<QDomElement> elements;
    const QDomNodeList nodes = document.documentElement().elementsByTagName(QStringLiteral("syncfolder"));
    for (int i = 0; i < nodes.count(); ++i)
        elements << nodes.at(i).toElement();
    return elements;
}

QString lastSegment(const QString& cloudPath) { return cloudPath.section(QLatin1Char('/'), -1); }

QString picturesPath(const QString& name)
{
    if (!Utility::isSafeRemoteName(name))
        return QString();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        return QString();
    const QString path = pictures + QLatin1Char('/') + name;
    // The pictures location is the user's choice, wherever it lies; a link inside it is no way out of it.
    const QString resolvedPictures = resolvedPath(pictures);
    if (resolvedPictures.isEmpty() || !PathNesting::isInside(resolvedPath(path), resolvedPictures))
        return QString();
    return path;
}

bool isAcceptableLocalPath(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    const QString home = QDir::cleanPath(QDir::homePath());
    if (!isVisiblyInside(path, home))
        return false;
    // The text may pass while a link on the way leads out of the home folder or into a hidden folder: the path
    // is judged again where it leads.
    return isVisiblyInside(resolvedPath(path), resolvedPath(home));
}

}
