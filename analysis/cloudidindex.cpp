/*
 * Answers lookups by folder id and document id: the folder's own search serves small folders, and
 * two hashes filled in a single pass over the children serve the rest. A null folder or entry
 * gives null.
 */
#include "analysis/cloudidindex.h"

#include "store/snapshotentry.h"

namespace {
// Below this many children a scan is cheaper than building the hashes.
constexpr int kIndexThreshold = 16;
}

CloudIdIndex::CloudIdIndex(SnapshotEntry* folder)
    : m_folder(folder)
{
}

void CloudIdIndex::build()
{
    m_built = true;
    const int count = m_folder->getChildCount();
    m_byIds.reserve(count);
    m_folders.reserve(count);
    for (int i = 0; i < count; ++i) {
        SnapshotEntry* child = m_folder->getChild(i);
        const QPair<QString, QString> key(child->getVellumoFolderId(), child->getVellumoDocumentId());
        // The first child with a key must win, as in a scan, so a later duplicate is not inserted
        // over it.
        if (!m_byIds.contains(key))
            m_byIds.insert(key, child);
        if (!child->isFile() && !m_folders.contains(key.first))
            m_folders.insert(key.first, child);
    }
}

SnapshotEntry* CloudIdIndex::find(const QString& documentId, const QString& folderId)
{
    if (!m_folder)
        return nullptr;
    // Once built, the hashes keep answering, even if the folder has since shrunk below the
    // threshold.
    if (!m_built && m_folder->getChildCount() < kIndexThreshold)
        return m_folder->findChildEntry(documentId, folderId, true, false);
    if (!m_built)
        build();
    if (documentId.isEmpty())
        return m_folders.value(folderId, nullptr);
    return m_byIds.value(qMakePair(folderId, documentId), nullptr);
}

SnapshotEntry* CloudIdIndex::find(const SnapshotEntry* entry)
{
    return entry ? find(entry->getVellumoDocumentId(), entry->getVellumoFolderId()) : nullptr;
}
