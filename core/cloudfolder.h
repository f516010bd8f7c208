#ifndef VELLUMO_CORE_CLOUDFOLDER_H
#define VELLUMO_CORE_CLOUDFOLDER_H

#include "core/cloudfileobject.h"

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

class CloudFileInfo;

// A node of a remote folder tree. Tree links own nothing: the destructor deletes neither children nor file
// records; clearAll is the one operation that disposes of a subtree. Not thread-safe: whoever shares a tree
// between threads serialises changes against readers.
//
// Lookups by name keep their first-match result but use a name index once a list grows large, so filling a
// folder with many records stays linear. The index is built lazily by lookups and has its own mutex, so that
// several threads may read one folder at once as before.
class CloudFolder : public CloudFileObject {
public:
    CloudFolder(const QString& drive, const QString& name, bool favorite);
    CloudFolder(const QString& drive, const QString& name, const QString& id, bool favorite);
    ~CloudFolder() override;

    void setLink(bool value);
    bool isLink() const;
    void setLoaded(bool value);
    bool isLoaded() const;
    void setDeleted(bool value);
    bool isDeleted() const;
    void setMovedFolder(bool value);
    bool isMoved() const;
    bool isFavorite() const;

    void setParentId(const QString& value);
    QString getParentId() const;
    void setChecksum(const QString& value);
    QString getChecksum() const;
    void setType(const QString& value);
    QString getType() const;
    void setSystem(const QString& value);
    QString getSystem() const;
    void setContent(const QString& value);
    QString getContent() const;
    void setCustom(const QString& value);
    QString getCustom() const;
    void setListview(const QString& value);
    QString getListview() const;
    void setAction(const QString& value);
    QString getAction() const;
    void setClientId(const QString& value);
    QString getClientId() const;
    QString getDrive() const;

    void setParent(CloudFolder* folder);
    CloudFolder* getParent() const;

    void appendChild(CloudFolder* child);
    void removeChild(CloudFolder* child);
    int getChildCount() const;
    CloudFolder* getChild(int index) const;
    CloudFolder* getChildByName(const QString& name) const;
    CloudFolder* getChildById(const QString& id) const;
    CloudFolder* takeFirstChild();
    CloudFolder* getFirstParent();

    void addFile(CloudFileInfo* file);
    bool removeFile(const QString& name);
    bool removeFileById(const QString& id);
    int getFileCount() const;
    CloudFileInfo* getFile(int index) const;
    CloudFileInfo* getFileByName(const QString& name) const;
    CloudFileInfo* getFileById(const QString& id) const;
    CloudFileInfo* takeFirstFile();
    // Deletes the file records and empties the list; the folder and its children stay.
    void clearFiles();

    bool clearAll();
    QString getPath() const;

    // Readers: the caller owns the result.
    static CloudFolder* fromXML(const QString& drive, const QDomElement& element, CloudFolder* parent);
    static CloudFolder* fromPortsXML(const QString& drive, const QDomElement& element);
    static QDomElement findFolderElement(const QString& id, const QDomElement& element);

private:
    // Name → first object of that name in list order, with the number of objects bearing the name so that
    // removing a unique name needs no scan.
    class NameIndex {
    public:
        template <class T> T* find(const QList<T*>& list, const QString& name);
        template <class T> void appended(T* object);
        template <class T> void removed(const QList<T*>& listAfter, T* object);
        void invalidate();

    private:
        void invalidateLocked();
        struct Slot {
            CloudFileObject* first;
            int count;
        };
        bool usable() const;
        template <class T> void rebuild(const QList<T*>& list);

        QMutex m_mutex; // guards m_entries, m_generation and m_valid
        const CloudFileObject::RenameCounter m_renames = std::make_shared<std::atomic<quint64>>(0);
        QHash<QString, Slot> m_entries;
        quint64 m_generation = 0;
        bool m_valid = false;
    };

    bool m_link = false;
    bool m_loaded = false;
    QString m_parentId;
    QString m_checksum;
    CloudFolder* m_parent = nullptr;
    QList<CloudFolder*> m_children;
    QList<CloudFileInfo*> m_files;
    QString m_type;
    QString m_system;
    QString m_content;
    QString m_custom;
    QString m_listview;
    QString m_drive;
    QString m_action;
    QString m_clientId;
    bool m_favorite = false;
    bool m_deleted = false;
    bool m_moved = false;

    mutable NameIndex m_childIndex;
    mutable NameIndex m_fileIndex;
};

#endif // VELLUMO_CORE_CLOUDFOLDER_H
