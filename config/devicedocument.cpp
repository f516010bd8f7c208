#include "config/devicedocument.h"

#include "core/pathnesting.h"
#include "core/utility.h"

#include <QDir>
#include <QDomNodeList>
#include <QStandardPaths>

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
    return pictures + QLatin1Char('/') + name;
}

bool isAcceptableLocalPath(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home.isEmpty() || !PathNesting::isInside(path, home))
        return false;
    const QStringList below = path.mid(home.size() + 1).split(QLatin1Char('/'));
    for (const QString& segment : below) {
        if (segment.isEmpty() || segment.startsWith(QLatin1Char('.')))
            return false;
    }
    return true;
}

}
