#ifndef VELLUMO_CORE_SYNCEVENTDIFF_H
#define VELLUMO_CORE_SYNCEVENTDIFF_H

#include "core/syncevent.h"

#include <QList>

// The events of one run on one side (local or remote) of a sync folder.
//
// Owns the events it holds; a taken event belongs to the caller. Every event held counts once on its entry's
// events count, and every way out of the list (taking, removing, clearing) gives that count back, so an entry
// is free exactly when no list holds an event for it. The entries must therefore outlive the events held here:
// clear the lists before the snapshot they point into is deleted. The destructor deletes the remaining events
// without touching their entries, which may already be gone when the owning folder is torn down.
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
    SyncEvent* takeAt(int index);
    template <typename Predicate> QList<SyncEvent*> select(Predicate matches, bool take);

    bool m_local;
    QList<SyncEvent*> m_events;
};

#endif // VELLUMO_CORE_SYNCEVENTDIFF_H
