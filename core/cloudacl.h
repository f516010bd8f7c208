#pragma once

#include "core/cloudaclentry.h"

#include <QList>
#include <QString>

// An ordered access-control list; entries are held by value.
class CloudACL {
public:
    CloudACL() = default;

    void setTag(QString const& tag) { m_tag = tag; }
    QString getTag() const { return m_tag; }

    void addEntry(CloudACLEntry const& entry) { m_entries.append(entry); }
    CloudACL& operator+=(CloudACLEntry const& entry);
    CloudACL& operator<<(CloudACLEntry const& entry);
    void removeEntry(CloudACLEntry const& entry);

    int getEntryCount() const { return m_entries.size(); }
    // Out of range gives a default entry rather than undefined behaviour.
    CloudACLEntry getEntry(int index) const;
    // The first entry whose id equals the given one exactly; valid until the list changes.
    CloudACLEntry const* getEntryById(QString const& id) const;

private:
    QString m_tag;
    QList<CloudACLEntry> m_entries;
};
