#ifndef VELLUMO_STORE_SNAPSHOTENTRY_H
#define VELLUMO_STORE_SNAPSHOTENTRY_H

#include "core/utility.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class QDomElement;
class QXmlStreamWriter;

// One file or folder of a sync folder's snapshot tree, with what was last known of it on disk and in the cloud.
//
// Ownership: an entry owns its children (deleting it deletes the subtree). Events, plan items and requests hold
// raw pointers without owning them; the events count says how many pending sync events still refer to the entry.
//
// Paths are relative to the tree's root, "/"-separated, never begin with "/" and compare exactly. Lookups keep
// first-match-in-list-order semantics; large folders keep a name index beside the child list so that a walk
// over a folder of many thousands of entries stays linear.
//
// removeEntriesNotUploaded() never deletes: the files it takes out of the tree are kept by their former folder
// (pointers held by events, plan items or jobs stay valid, and so do their parent links) until
// releaseDetachedEntries() is called at a point where nothing refers to them any more, or the folder itself is
// deleted.
//
// Not thread-safe: callers serialise all access to one tree.
class SnapshotEntry {
public:
    enum State : qint32 { Idle = 0, Queued = 1, Running = 2, Finished = 3 };

    // Folder entry.
    SnapshotEntry(SnapshotEntry* parent, const QString& path, const QString& name);
    // File entry.
    SnapshotEntry(SnapshotEntry* parent, const QString& name, long long size, const QDateTime& modified);
    ~SnapshotEntry();

    SnapshotEntry(const SnapshotEntry&) = delete;
    SnapshotEntry& operator=(const SnapshotEntry&) = delete;

    // Tree structure. The constructors do not link the new entry into its parent: callers append it.
    void addChild(SnapshotEntry* child);
    SnapshotEntry* removeChild(SnapshotEntry* child);
    // Takes a listed child out of this folder's list without deleting it (its subtree and parent link stay);
    // the caller owns it. Null when the child is not listed here.
    SnapshotEntry* takeChild(SnapshotEntry* child);
    void removeAllChilds(SnapshotEntry* entry);
    SnapshotEntry* removeEntry(const QString& path);
    SnapshotEntry* getFirstChild();
    SnapshotEntry* getChild(int index) const;
    int getChildCount() const;
    SnapshotEntry* getParent() const;
    void setParent(SnapshotEntry* parent);
    QString getPath(bool ownName) const;
    QString getRootFolderId() const;
    SnapshotEntry* getEntryByFilePath(QString path);
    void removeEntriesNotUploaded();
    // Deletes the free entries that removeEntriesNotUploaded() took out of this subtree; returns how many.
    int releaseDetachedEntries();
    int getDetachedCount() const;

    // Lookups among the children, first match in list order.
    SnapshotEntry* findChildEntry(SnapshotEntry* other, bool useNewName, bool recursive, bool useCloudName);
    SnapshotEntry* findChildEntry(const QString& name, bool useCloudName);
    SnapshotEntry* findChildEntry(const QString& checksum, QString rootPath);
    SnapshotEntry* findChildEntry(const QString& documentId, const QString& folderId, bool flag, bool recursive);
    // A string literal as second argument would silently pick the bool overload above.
    SnapshotEntry* findChildEntry(const QString&, const char*) = delete;

    // Counting, checksums and output.
    int getFileCount(bool uploadedOnly) const;
    long long getFileSize(bool uploadedOnly) const;
    void countFileTypes(long long* files, long long* documents, long long* pictures, long long* music, long long* video,
        long long* other);
    QString calculateNewChecksum(QString rootPath);
    // The old XML user file's forms of the children (SnapshotEntryXml); toXML may fix a cloud name in place.
    QString toXML(QXmlStreamWriter* writer);
    QString toXMLString(int level) const;
    void fromXML(const QDomElement& element, const QString& text);
    static SnapshotEntry* fromFileXml(QDomElement element, SnapshotEntry* parent);
    static SnapshotEntry* fromFolderXml(QDomElement element, SnapshotEntry* parent);
    void dump(int level);

    bool isFile() const;
    bool isDbLoaded() const;
    void setDbLoaded(bool loaded);
    QString getName() const;
    void setName(const QString& name);
    QString getNewName() const;
    void setNewName(const QString& newName);
    QString getFavoriteHref();
    void setPath(const QString& path);
    long long getSize() const;
    void setSize(long long size);
    QDateTime getModified() const;
    void setModified(const QDateTime& modified);
    QDateTime getCreated() const;
    void setCreated(const QDateTime& created);
    QString getVellumoName() const;
    void setVellumoName(const QString& name);
    long long getVellumoSize() const;
    bool isUploaded() const;
    void setVellumoSize(long long size);
    QDateTime getVellumoModified() const;
    void setVellumoModified(const QDateTime& modified);
    QString getChecksum() const;
    void setChecksum(QString checksum);
    // The checksum the service lists for the whole document ("dc:md5") as this computer last left it: what tells
    // a change there. Stored with the document; empty falls back to the local checksum.
    QString getFirstStreamChecksum() const;
    void setFirstStreamChecksum(QString checksum);
    // The checksum the service keeps for the document's first stream, which an append names; it differs from the
    // whole document's once the document has several streams. Empty when not known (not stored: a lookup before
    // an upload learns it again from a document of one stream).
    QString getAppendChecksum() const;
    void setAppendChecksum(QString checksum);
    QString getVellumoDocumentId() const;
    void setVellumoDocumentId(const QString& id);
    QString getVellumoFolderId() const;
    void setVellumoFolderId(const QString& id);
    QString getLocalId() const;
    void setLocalId(const QString& id);
    QString getLocalPFolderId() const;
    void setLocalPFolderId(const QString& id);
    bool isSkipped() const;
    void setSkip(bool skip);
    bool isHandled() const;
    void setHandled(bool handled);
    bool isEncrypt() const;
    void setEncrypt(bool encrypt);
    bool isCheckAgain();
    void setCheckAgain(bool checkAgain);
    bool isCheckedFailure();
    void setCheckedFailure(bool checkedFailure);
    bool isToLarge() const;
    void setToLarge(bool toLarge);
    State getState();
    void setState(State state);
    Utility::FileCategory getFileCategory() const;
    bool isFree();
    void incrementEventsCount();
    int decrementEventsCount();

private:
    // Which child key an index covers.
    enum IndexKey { ByName, ByCloudName };

    SnapshotEntry* firstChildNamed(const QString& name);
    SnapshotEntry* firstChildByNameOrNewName(const QString& key);
    SnapshotEntry* firstChildByCloudName(const QString& name);
    SnapshotEntry* takeChildAt(int index);
    int indexOfChild(const SnapshotEntry* child) const;
    void buildIndex(IndexKey key);
    void dropIndexes();
    void indexInsert(IndexKey key, const QString& value, SnapshotEntry* child);
    void indexRemove(IndexKey key, const QString& value, SnapshotEntry* child);
    void childKeyChanged(IndexKey key, SnapshotEntry* child, const QString& oldValue, const QString& newValue);
    void childNewNameChanged(bool hadNewName, bool hasNewName);
    void unlinkAll();
    bool collectNotUploaded();
    void countFileTypesInto(long long* counters[6]);

    SnapshotEntry* m_parent;
    QList<SnapshotEntry*> m_children;
    QString m_path;
    QString m_name;
    QString m_vellumoName;
    long long m_size;
    long long m_vellumoSize = -1;
    QString m_checksum;
    QString m_firstStreamChecksum;
    QString m_appendChecksum;
    QDateTime m_modified;
    QDateTime m_created;
    QDateTime m_vellumoModified;
    QString m_vellumoDocumentId;
    QString m_vellumoFolderId;
    QString m_localId;
    QString m_localPFolderId;
    QString m_newName;

    // The entry whose child list holds this one (not always m_parent: setParent leaves lists alone), and this
    // entry's position stamp in that list, which orders duplicates without a scan.
    SnapshotEntry* m_listOwner = nullptr;
    quint64 m_order = 0;
    quint64 m_nextOrder = 0;
    // First child per name and per cloud name; built once a folder grows past a few entries.
    std::unique_ptr<QHash<QString, SnapshotEntry*>> m_nameIndex;
    std::unique_ptr<QHash<QString, SnapshotEntry*>> m_cloudNameIndex;
    // Files taken out by removeEntriesNotUploaded(), kept until released.
    QList<SnapshotEntry*> m_detached;

    // The small fields together at the end: a tree holds an entry per file, and padding between them cost each
    // entry a larger block.
    qint32 m_eventsCount = 0;
    qint32 m_folder;
    State m_state = Idle;
    Utility::FileCategory m_fileCategory;
    // Folder children whose new name is set; while any exists, name lookups fall back to the list scan.
    int m_childrenWithNewName = 0;
    bool m_skip = false;
    bool m_handled = false;
    bool m_dbLoaded = false;
    bool m_encrypt = false;
    bool m_checkedFailure = false;
    bool m_checkAgain = false;
    bool m_toLarge = false;
    // Whether an index ever met a second child of one key: only then must a removal look for the next one.
    bool m_nameDuplicates = false;
    bool m_cloudNameDuplicates = false;
};

#endif // VELLUMO_STORE_SNAPSHOTENTRY_H
