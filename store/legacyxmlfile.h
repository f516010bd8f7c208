#ifndef VELLUMO_STORE_LEGACYXMLFILE_H
#define VELLUMO_STORE_LEGACYXMLFILE_H

#include <QDomDocument>
#include <QString>

// The XML files that older versions kept in the data folder (user settings, declined favourites). They are read
// whole and only up to the first NUL byte, which some of them were padded with; a document that does not parse, or
// that SafeXml refuses, reads as an empty one.
class LegacyXmlFile {
public:
    // False only when the file does not open for reading.
    static bool read(const QString& path, QDomDocument* document);
    // The file's bytes up to the first NUL, for a reader that streams them; false when it does not open.
    static bool readBytes(const QString& path, QByteArray* bytes);
};

#endif // VELLUMO_STORE_LEGACYXMLFILE_H
