/*
 * Reads a whole file, cuts it at the first NUL and parses the rest, so that callers can tell a
 * file that did not open (false) from one without usable XML (true, empty document).
 */
#include "store/legacyxmlfile.h"

#include "core/safexml.h"

#include <QFile>

bool LegacyXmlFile::readBytes(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    *bytes = file.readAll();
    file.close();
    const int nul = bytes->indexOf('\0');
    if (nul >= 0)
        bytes->truncate(nul);
    return true;
}

bool LegacyXmlFile::read(const QString& path, QDomDocument* document)
{
    QByteArray bytes;
    if (!readBytes(path, &bytes))
        return false;
    QDomDocument parsed;
    if (!SafeXml::setContent(parsed, bytes, path))
        parsed = QDomDocument();
    *document = parsed;
    return true;
}
