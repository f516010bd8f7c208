/*
 * Keeps three lists in step, of requests, order numbers and filed keys, beside a hash from key to
 * an order-sorted map. Filing at either end writes all four; each single removal goes through
 * takeAt, which uses one position to clear all four.
 */
#include "sync/syncrequestqueue.h"

#include "transfer/syncrequest.h"

int SyncRequestQueue::size() const { return m_requests.size(); }

bool SyncRequestQueue::isEmpty() const { return m_requests.isEmpty(); }

SyncRequest* SyncRequestQueue::at(int index) const
{
    return index >= 0 && index < m_requests.size() ? m_requests.at(index) : nullptr;
}

SyncRequest* SyncRequestQueue::first() const { return m_requests.isEmpty() ? nullptr : m_requests.first(); }

bool SyncRequestQueue::contains(SyncRequest* request) const { return m_requests.contains(request); }

int SyncRequestQueue::indexOf(SyncRequest* request) const { return m_requests.indexOf(request); }

QList<SyncRequest*> SyncRequestQueue::toList() const { return m_requests; }

void SyncRequestQueue::append(SyncRequest* request)
{
    if (!request)
        return;
    // Append, append, prepend hands out 0, 1 and -1, so the list reads -1, 0, 1 and ascending
    // order numbers match sending order.
    const qint64 order = m_nextBack++;
    m_requests.append(request);
    m_orders.append(order);
    m_keys.append(keyOf(request));
    index(request, order);
}

void SyncRequestQueue::prepend(SyncRequest* request)
{
    if (!request)
        return;
    const qint64 order = m_nextFront--;
    m_requests.prepend(request);
    m_orders.prepend(order);
    m_keys.prepend(keyOf(request));
    index(request, order);
}

SyncRequest* SyncRequestQueue::takeFirst() { return takeAt(0); }

SyncRequest* SyncRequestQueue::takeAt(int index)
{
    if (index < 0 || index >= m_requests.size())
        return nullptr;
    SyncRequest* request = m_requests.takeAt(index);
    const qint64 order = m_orders.takeAt(index);
    // Uses the key stored at filing: a key built now from a changed path would miss the entry and
    // leave its pointer in the index.
    unindex(m_keys.takeAt(index), order);
    return request;
}

bool SyncRequestQueue::removeOne(SyncRequest* request)
{
    const int index = m_requests.indexOf(request);
    if (index < 0)
        return false;
    takeAt(index);
    return true;
}

void SyncRequestQueue::clear()
{
    m_requests.clear();
    m_orders.clear();
    m_keys.clear();
    m_byPath.clear();
}

SyncRequest* SyncRequestQueue::firstOn(SyncFolder* folder, const QString& path) const
{
    const Key key(folder, path);
    const auto found = m_byPath.constFind(key);
    if (found == m_byPath.constEnd())
        return nullptr;
    // The map ascends by order, so the first match is the earliest sent. Entries whose path has
    // changed since filing are passed over: with orders 3 and 5 here and 3 renamed, 5 is returned.
    for (const auto& filed : *found) {
        if (keyOf(filed.second) == key)
            return filed.second;
    }
    return nullptr;
}

SyncRequestQueue::Key SyncRequestQueue::keyOf(const SyncRequest* request)
{
    return Key(request->getSyncFolder(), request->getPath());
}

void SyncRequestQueue::index(SyncRequest* request, qint64 order) { m_byPath[keyOf(request)].emplace(order, request); }

void SyncRequestQueue::unindex(const Key& key, qint64 order)
{
    const auto found = m_byPath.find(key);
    if (found == m_byPath.end())
        return;
    found->erase(order);
    // Drops the emptied map, or the hash would keep a key for each path ever queued.
    if (found->empty())
        m_byPath.erase(found);
}
