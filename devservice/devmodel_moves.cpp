#include "devservice/devmodel.h"

#include "devservice/devstore.h"

#include <QDateTime>

#include <algorithm>

namespace {

QDateTime wholeSecondsNow()
{
    // The wire form carries no fractions.
    QDateTime t = QDateTime::currentDateTimeUtc();
    return t.addMSecs(-t.time().msec());
}

} // namespace

// A move is announced to the ports as the item leaving its old folder and arriving in the new one, so a client
// that follows the ports alone ends with the item in its new place.

bool DevModel::moveDocument(const QString& id, const QString& folderId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.find(id);
    auto target = m_folders.find(folderId);
    if (it == m_documents.end() || target == m_folders.end())
        return false;
    if (it->folderId == folderId)
        return true;
    const bool taken = std::any_of(target->documentIds.cbegin(), target->documentIds.cend(),
        [&](const QString& other) { return m_documents.value(other).name == it->name; });
    if (taken)
        return false;
    announceLocked(QStringLiteral("removeEntry"), *it);
    if (m_folders.contains(it->folderId))
        m_folders[it->folderId].documentIds.removeAll(id);
    m_publishedOrder.remove(it->folderId);
    m_publishedOrder.remove(folderId);
    unindexDocumentLocked(*it);
    it->folderId = folderId;
    indexDocumentLocked(*it);
    target->documentIds.append(id);
    storeDocument(*it);
    announceLocked(QStringLiteral("addEntry"), *it);
    return true;
}

bool DevModel::moveFolder(const QString& id, const QString& parentId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_folders.find(id);
    if (it == m_folders.end() || it->parentId.isEmpty() || !m_folders.contains(parentId))
        return false;
    if (it->parentId == parentId)
        return true;
    // Not into itself or below it.
    for (QString up = parentId; !up.isEmpty(); up = m_folders.value(up).parentId) {
        if (up == id)
            return false;
    }
    const Folder& target = m_folders[parentId];
    const bool taken = std::any_of(target.childIds.cbegin(), target.childIds.cend(),
        [&](const QString& other) { return m_folders.value(other).name == it->name; });
    if (taken)
        return false;
    announceLocked(QStringLiteral("removeFolder"), *it);
    if (m_folders.contains(it->parentId))
        m_folders[it->parentId].childIds.removeAll(id);
    it->parentId = parentId;
    it->modified = wholeSecondsNow();
    m_folders[parentId].childIds.append(id);
    if (m_store)
        m_store->saveFolder(*it);
    announceLocked(QStringLiteral("addFolder"), *it);
    return true;
}
