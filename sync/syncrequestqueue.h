#ifndef VELLUMO_SYNC_SYNCREQUESTQUEUE_H
#define VELLUMO_SYNC_SYNCREQUESTQUEUE_H

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <map>

class SyncFolder;
class SyncRequest;

// One of the controller's request lists, in sending order, with the requests indexed by sync folder and path, so
// that the planners' duplicate test costs a look-up instead of a walk over a first sync's thousands of requests.
// Every change goes through here, so the index never parts from the list. A request is indexed under the folder
// and path it had when it was filed and leaves the index under that key. Its path may change while it is filed
// (an upload that moved this device's version aside goes on under the conflict name): from then on it is found
// under neither name, and its running entries keep the planners off both. Holds, never owns. Sync thread only.
class SyncRequestQueue {
public:
    SyncRequestQueue() = default;
    SyncRequestQueue(const SyncRequestQueue&) = delete;
    SyncRequestQueue& operator=(const SyncRequestQueue&) = delete;

    int size() const;
    bool isEmpty() const;
    SyncRequest* at(int index) const;
    SyncRequest* first() const;
    bool contains(SyncRequest* request) const;
    int indexOf(SyncRequest* request) const;
    // In sending order.
    QList<SyncRequest*> toList() const;

    void append(SyncRequest* request);
    void prepend(SyncRequest* request);
    SyncRequest* takeFirst();
    SyncRequest* takeAt(int index);
    // Its first occurrence; false when it is not held.
    bool removeOne(SyncRequest* request);
    void clear();

    // The first request in sending order of that folder on exactly that path, or null.
    SyncRequest* firstOn(SyncFolder* folder, const QString& path) const;

private:
    using Key = QPair<SyncFolder*, QString>;
    static Key keyOf(const SyncRequest* request);
    void index(SyncRequest* request, qint64 order);
    void unindex(const Key& key, qint64 order);

    // Orders grow at the back and fall at the front, so that both ends stay cheap and sorted.
    QList<SyncRequest*> m_requests;
    QList<qint64> m_orders;
    // Each request's key as it was filed, beside it.
    QList<Key> m_keys;
    qint64 m_nextBack = 0;
    qint64 m_nextFront = -1;
    QHash<Key, std::map<qint64, SyncRequest*>> m_byPath;
};

#endif // VELLUMO_SYNC_SYNCREQUESTQUEUE_H
