#ifndef VELLUMO_STORE_LOCKEDFILE_H
#define VELLUMO_STORE_LOCKEDFILE_H

#include <QFile>
#include <QString>

// An advisory whole-file lock on an open file. The lock belongs to this object's open file description, not to
// the process: a second LockedFile on the same path, in this process or another, is refused while this one holds
// it, and closing some other descriptor of the file never drops it. It ends with unlock, close, destruction or
// the end of the process (a crash included).
class LockedFile : public QFile {
public:
    enum LockMode { NoLock = 0, ReadLock, WriteLock };

    explicit LockedFile(const QString& fileName);
    ~LockedFile() override;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // False while already open, like QFile::open.
    bool open(QIODevice::OpenMode mode) override;
    // A read lock needs the file open for reading, a write lock for writing. Without block, a lock held elsewhere
    // answers false at once.
    bool lock(LockMode mode, bool block = true);
    bool unlock();
    bool isLocked() const;
    LockMode lockMode() const;
    void close() override;

private:
    LockMode m_lockMode = NoLock;
};

#endif // VELLUMO_STORE_LOCKEDFILE_H
