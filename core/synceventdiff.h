#ifndef VELLUMO_CORE_SYNCEVENTDIFF_H
#define VELLUMO_CORE_SYNCEVENTDIFF_H

#include "core/syncevent.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <deque>

// The events of one run on one side (local or remote) of a sync folder.
//
// Owns the events it holds; a taken event belongs to the caller. Every event held counts once on its entry's
// events count, and every way out of the list (taking, removing, clearing) gives that count back, so an entry
// is free exactly when no list holds an event for it. The entries must therefore outlive the events held here:
// clear the lists before the snapshot they point into is deleted. The destructor deletes the remaining events
// without touching their entries, which may already be gone when the owning folder is torn down.
//
// getConflict is asked once per event of the other side, so the held events are also indexed by the keys it
// compares, in list order. An event is keyed by its parent id, name, new name, id and action when it is added:
// change those only before adding it.
class SyncEventDiff {
public:
    explicit SyncEventDiff(bool local);
    ~SyncEventDiff();

    SyncEventDiff(const SyncEventDiff&) = delete;
    SyncEventDiff& operator=(const SyncEventDiff&) = delete;

    bool isLocal();
    int getEventCount() const;
    int addEvent(SyncEvent* event);
    int removeEvent(SyncEvent* event);
    SyncEvent* getEvent(int index);
    SyncEvent* takeEvent(int index);
    SyncEvent* takeFirstEvent();
    QList<SyncEvent*> findEvents(SyncEvent::Action action, bool take);
    QList<SyncEvent*> findEvents(const QString& parentId, bool take);
    // The second argument is neither read nor written; callers classify the pair with getConflictType.
    SyncEvent* getConflict(SyncEvent* event, int* conflictType);
    int getConflictType(SyncEvent::Action local, SyncEvent::Action remote, bool flag);
    void clearEvents();

private:
    using Key = QPair<QString, QString>; // parent id and one of name, new name or id
    struct Slot {
        quint64 order;
        SyncEvent* event;
    };
    using Index = QHash<Key, QList<Slot>>; // each list in list order
    struct Keys {
        quint64 order;
        QString parentId;
        QString name;
        QString newName;
        QString id;
        bool rename;
    };

    SyncEvent* takeAt(int index);
    SyncEvent* release(SyncEvent* event);
    void unindex(SyncEvent* event);
    void compact();
    template <typename Predicate> QList<SyncEvent*> select(Predicate matches, bool take);

    bool m_local;
    // In list order. getConflict leaves a null event where it took one, so that taking from the middle costs no
    // shift; anything that counts positions first drops those holes.
    std::deque<Slot> m_events;
    int m_holes = 0;
    quint64 m_nextOrder = 0;
    QHash<SyncEvent*, Keys> m_keys;
    Index m_byName;
    Index m_byId;
    Index m_renameByName; // rename events only
    Index m_renameByNewName; // rename events only
};

#endif // VELLUMO_CORE_SYNCEVENTDIFF_H
