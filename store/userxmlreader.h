#ifndef VELLUMO_STORE_USERXMLREADER_H
#define VELLUMO_STORE_USERXMLREADER_H

#include <QDomDocument>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QXmlStreamReader;
class Snapshot;
class SnapshotXmlReader;

// The old user settings file for the import, read with a stream reader behind SafeXml's guard. The settings and
// sync folder elements are few and small, so they are kept as a DOM of elements and attributes; the snapshots
// inside the sync folders, nearly all of a large file, are read without one (SnapshotXmlReader) and stored only
// when their sync folder asks for them. A file the stream reader cannot read as the DOM parser would goes to the
// DOM parser, so what is imported, refused and logged stays what LegacyXmlFile::read gives.
class UserXmlReader {
public:
    UserXmlReader();
    ~UserXmlReader();
    UserXmlReader(const UserXmlReader&) = delete;
    UserXmlReader& operator=(const UserXmlReader&) = delete;

    // False only when the file does not open for reading. A refused or malformed file reads as an empty document.
    bool read(const QString& path);
    // The file's elements and attributes, without the inside of the snapshots read apart.
    const QDomDocument& document() const;
    // The snapshot of one of document()'s snapshot elements, as Snapshot::fromXML reads it from the whole DOM, its
    // rows stored now.
    Snapshot* snapshot(const QDomElement& element, bool full);

private:
    struct Read {
        QDomElement element;
        std::unique_ptr<SnapshotXmlReader> reader;
    };

    enum Outcome { Complete, CutShort, Unsure };
    Outcome stream(const QString& text, QXmlStreamReader* reader);

    QDomDocument m_document;
    std::vector<Read> m_snapshots;
};

#endif // VELLUMO_STORE_USERXMLREADER_H
