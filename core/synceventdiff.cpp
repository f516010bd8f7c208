#include "core/synceventdiff.h"

#include "store/snapshotentry.h"

SyncEventDiff::SyncEventDiff(bool local)
    : m_local(local)
{
}

SyncEventDiff::~SyncEventDiff() { qDeleteAll(m_events); }

bool SyncEventDiff::isLocal() { return m_local; }

int SyncEventDiff::getEventCount() const { return m_events.size(); }

int SyncEventDiff::addEvent(SyncEvent* event)
{
    if (!event)
        return m_events.size();
    m_events.append(event);
    if (SnapshotEntry* entry = event->getEntry())
        entry->incrementEventsCount();
    return m_events.size();
}

int SyncEventDiff::removeEvent(SyncEvent* event)
{
    if (!event)
        return m_events.size();
    int index = m_events.indexOf(event);
    if (index >= 0)
        takeAt(index);
    return m_events.size();
}

SyncEvent* SyncEventDiff::getEvent(int index)
{
    if (index < 0 || index >= m_events.size())
        return nullptr;
    return m_events.at(index);
}

SyncEvent* SyncEventDiff::takeAt(int index)
{
    SyncEvent* event = m_events.takeAt(index);
    if (SnapshotEntry* entry = event->getEntry())
        entry->decrementEventsCount();
    return event;
}

SyncEvent* SyncEventDiff::takeEvent(int index)
{
    if (index < 0 || index >= m_events.size())
        return nullptr;
    return takeAt(index);
}

SyncEvent* SyncEventDiff::takeFirstEvent()
{
    if (m_events.isEmpty())
        return nullptr;
    return takeAt(0);
}

template <typename Predicate> QList<SyncEvent*> SyncEventDiff::select(Predicate matches, bool take)
{
    QList<SyncEvent*> found;
    QList<SyncEvent*> kept;
    for (SyncEvent* event : qAsConst(m_events)) {
        if (matches(event)) {
            found.append(event);
            if (take) {
                if (SnapshotEntry* entry = event->getEntry())
                    entry->decrementEventsCount();
                continue;
            }
        }
        kept.append(event);
    }
    if (take)
        m_events = kept;
    return found;
}

QList<SyncEvent*> SyncEventDiff::findEvents(SyncEvent::Action action, bool take)
{
    return select([action](SyncEvent* event) { return event->getAction() == action; }, take);
}

QList<SyncEvent*> SyncEventDiff::findEvents(const QString& parentId, bool take)
{
    return select([&parentId](SyncEvent* event) { return event->getParentId() == parentId; }, take);
}

SyncEvent* SyncEventDiff::getConflict(SyncEvent* event, int* conflictType)
{
    Q_UNUSED(conflictType)
    if (!event)
        return nullptr;
    const QString parentId = event->getParentId();
    for (int i = 0; i < m_events.size(); ++i) {
        SyncEvent* candidate = m_events.at(i);
        if (candidate->getParentId() != parentId)
            continue;
        bool matches;
        switch (event->getAction()) {
        case SyncEvent::Add:
            matches = candidate->getName() == event->getName();
            break;
        case SyncEvent::Rename:
            if (candidate->getName() == event->getNewName())
                matches = true;
            else if (candidate->getAction() == SyncEvent::Rename)
                matches = candidate->getNewName() == event->getNewName() || candidate->getName() == event->getName();
            else
                matches = false;
            break;
        default:
            matches = candidate->getId() == event->getId();
            break;
        }
        if (matches)
            return takeAt(i);
    }
    return nullptr;
}

int SyncEventDiff::getConflictType(SyncEvent::Action local, SyncEvent::Action remote, bool flag)
{
    static const int table[4][4] = {
        { 1, 2, 3, 11 },
        { 10, 9, 8, 12 },
        { 7, 4, 5, 13 },
        { 14, 15, 16, 17 },
    };
    if (local < 0 || local > 3 || remote < 0 || remote > 3)
        return 0;
    if (local == SyncEvent::Rename && remote == SyncEvent::Rename && !flag)
        return 6;
    return table[local][remote];
}

void SyncEventDiff::clearEvents()
{
    // Counts go down here as on every other way out, or entries would stay pinned after a run's events are gone.
    for (SyncEvent* event : qAsConst(m_events)) {
        if (SnapshotEntry* entry = event->getEntry())
            entry->decrementEventsCount();
        delete event;
    }
    m_events.clear();
}
