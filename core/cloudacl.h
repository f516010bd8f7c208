#ifndef VELLUMO_CORE_CLOUDACL_H
#define VELLUMO_CORE_CLOUDACL_H

#include "core/cloudaclentry.h"

#include <QList>
#include <QString>

// An ordered access-control list; entries are held by value.
class CloudACL {
public:
    CloudACL() = default;

    void setTag(const QString& tag) { m_tag = tag; }
    QString getTag() const { return m_tag; }

    void addEntry(const CloudACLEntry& entry) { m_entries.append(entry); }
    CloudACL& operator+=(const CloudACLEntry& entry);
    CloudACL& operator<<(const CloudACLEntry& entry);
    void removeEntry(const CloudACLEntry& entry);

    int getEntryCount() const { return m_entries.size(); }
    // Out of range gives a default entry rather than undefined behaviour.
    CloudACLEntry getEntry(int index) const;
    // The first entry whose id equals the given one exactly; valid until the list changes.
    const CloudACLEntry* getEntryById(const QString& id) const;

private:
    QString m_tag;
    QList<CloudACLEntry> m_entries;
};

#endif // VELLUMO_CORE_CLOUDACL_H
