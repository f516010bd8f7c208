#include "store/legacyxmlfile.h"

#include "core/safexml.h"

#include <QFile>

bool LegacyXmlFile::read(const QString& path, QDomDocument* document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QDomDocument parsed;
    if (!SafeXml::setContent(parsed, bytes, path))
        parsed = QDomDocument();
    *document = parsed;
    return true;
}
