#ifndef VELLUMO_STORE_SNAPSHOTENTRYXML_H
#define VELLUMO_STORE_SNAPSHOTENTRYXML_H

#include <QString>

class QDomElement;
class QStringRef;
class QXmlStreamAttributes;
class QXmlStreamWriter;
class SnapshotEntry;
class SnapshotEntryBatch;

// The folder and file elements inside a snapshot element of the old XML user file: a stream form with short
// attribute names, an older text form with long ones, and a reader that takes both. Every entry read is stored
// through SnapshotEntryManager as it is added.
class SnapshotEntryXml {
public:
    SnapshotEntryXml() = delete;

    // Writes the written children of entry in the stream form. Replaces, in the entry itself, a cloud name left
    // by an unfinished download with the entry's name. Returns an empty text.
    static QString toXML(SnapshotEntry* entry, QXmlStreamWriter* writer);
    // The written children of entry in the legacy text form; level only travels to nested calls.
    static QString toXMLString(const SnapshotEntry* entry, int level);
    // Reads one folder or file element of either form as a new child of entry; other elements are ignored.
    static void fromXML(SnapshotEntry* entry, const QDomElement& element, const QString& text);
    // The same, with the rows stored through batch, which may hold them beyond the call.
    static void readTree(SnapshotEntry* entry, const QDomElement& element, SnapshotEntryBatch* batch);

    // Reads one element as a new child of entry; the new folder when the elements inside it are to be read too.
    // Without a batch, the row is stored before the call returns.
    static SnapshotEntry* readEntry(
        SnapshotEntry* entry, const QDomElement& element, SnapshotEntryBatch* batch = nullptr);

    // The entry a stream reader's file or folder element makes, as readEntry makes it but not yet added to entry
    // (its parent); null for any other element. descend: whether the elements inside it are to be read too. A folder
    // that is not to be descended into is a skipped one: the caller marks it skipped after adding it.
    static SnapshotEntry* newEntry(
        SnapshotEntry* entry, const QStringRef& tag, const QXmlStreamAttributes& attributes, bool* descend);

    // Whether the writers write this child (and, for a folder, its subtree).
    static bool isWritten(const SnapshotEntry* child);
};

#endif // VELLUMO_STORE_SNAPSHOTENTRYXML_H
