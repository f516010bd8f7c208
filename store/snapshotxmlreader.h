#ifndef VELLUMO_STORE_SNAPSHOTXMLREADER_H
#define VELLUMO_STORE_SNAPSHOTXMLREADER_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

class QXmlStreamReader;
class Snapshot;
class SnapshotEntry;

// Reads a snapshot element of an old user file from a stream reader, as Snapshot::fromXML reads it from a DOM:
// the same snapshot, the same entries, the same rows. Building the DOM of a large file cost as much as the rest of
// the import, and its parser recurses once per level. Nesting is followed with a stack of our own. Nothing is
// stored while the element is read: the caller learns only at the document's end whether the file is well formed,
// and a malformed file stores nothing.
class SnapshotXmlReader {
public:
    SnapshotXmlReader();
    ~SnapshotXmlReader(); // deletes what was read and not stored
    SnapshotXmlReader(const SnapshotXmlReader&) = delete;
    SnapshotXmlReader& operator=(const SnapshotXmlReader&) = delete;

    // The reader stands on the snapshot's start element; reads up to and with its end element. False when the
    // stream reader met an error or the document ended first.
    bool read(QXmlStreamReader* reader, bool full);
    // After a failed read: whether the reader met text that the DOM parser may read otherwise than the stream
    // reader, so that only the DOM parser can tell whether the document is well formed.
    bool isUnsure() const;
    // Whether a "syncfolder" element was met inside the snapshot (the user file's import would read it).
    bool hasSyncFolder() const;
    // Stores the snapshot's rows in the order fromXML stores them and hands the snapshot over; null when nothing
    // was read.
    Snapshot* store();

    // A whole document read as one snapshot element (its root element, whatever its name), behind SafeXml's guard:
    // a refused document logs one line naming origin and reads as null. A document the stream reader finds
    // malformed goes to the DOM reader, which refuses it, and logs it, as it always did; one merely cut short is
    // refused at once.
    static Snapshot* fromDocument(const QByteArray& data, const QString& origin, bool full);

private:
    struct Pending {
        SnapshotEntry* entry;
        bool skipAfterAdding;
    };

    std::unique_ptr<Snapshot> m_snapshot;
    bool m_full = false;
    bool m_unsure = false;
    bool m_syncFolder = false;
    // In document order, which is the order the DOM reader adds them in; each names its parent.
    QVector<Pending> m_pending;
};

#endif // VELLUMO_STORE_SNAPSHOTXMLREADER_H
