#include "core/cloudpath.h"

CloudPath::CloudPath(const QString& text)
{
    const QStringList parts = text.split(QStringLiteral("://"), Qt::KeepEmptyParts, Qt::CaseSensitive);
    driveName = parts.at(0);
    if (parts.size() > 1)
        path = parts.at(1);
}

QString CloudPath::getDriveName() const { return driveName; }
QString CloudPath::getPath() const { return path; }

int CloudPath::splitPath()
{
    tokens = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    return tokens.size();
}

QStringList CloudPath::getTokens() const { return tokens; }

void CloudPath::setFolder(CloudFolder* value)
{
    folder = value;
    type = 1;
}

CloudFolder* CloudPath::getFolder() const { return folder; }
void CloudPath::setType(int value) { type = value; }
int CloudPath::getType() const { return type; }
QString CloudPath::getParams() const { return params; }
QString CloudPath::getFolderId() const { return folderId; }
QString CloudPath::getHome() const { return home; }

bool CloudPath::isSpecialDoc(const QString& name) { return name == QLatin1String(".acl"); }
