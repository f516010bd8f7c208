/*
 * Defines a small value type that pairs an id with four independent rights, which are replaced,
 * widened or narrowed together.
 */
#ifndef VELLUMO_CORE_CLOUDACLENTRY_H
#define VELLUMO_CORE_CLOUDACLENTRY_H

#include <QString>

// One access right of a cloud object: who (id) may read, write, delete and change it.
class CloudACLEntry {
public:
    CloudACLEntry() = default;

    void set(bool read, bool write, bool del, bool change);
    // On an entry with read only, setOr(false, true, false, false) leaves read and write, while
    // setAnd with the same arguments leaves nothing.
    void setOr(bool read, bool write, bool del, bool change);
    void setAnd(bool read, bool write, bool del, bool change);

    bool getRead() const { return m_read; }
    bool getWrite() const { return m_write; }
    bool getDelete() const { return m_delete; }
    bool getChange() const { return m_change; }

    void setId(const QString& id) { m_id = id; }
    QString getId() const { return m_id; }

    bool operator==(const CloudACLEntry& other) const;
    bool operator!=(const CloudACLEntry& other) const { return !(*this == other); }

private:
    QString m_id;
    // Rights start denied, so a default entry grants nothing.
    bool m_read = false;
    bool m_write = false;
    bool m_delete = false;
    bool m_change = false;
};

#endif // VELLUMO_CORE_CLOUDACLENTRY_H
