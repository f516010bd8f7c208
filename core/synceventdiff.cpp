/*
 * Keeps events in the order they were added, owns them while they are held, and finds the one that
 * conflicts with a given event through indexes instead of walking the list. Taking a conflict out
 * of the middle leaves a hole, a slot with a null event, so that the later slots need not move;
 * calls that look events up by position close the holes first. An event taken out passes through
 * release, which keeps indexes and entry counts in step with the list, and from then on belongs to
 * the caller.
 */
#include "core/synceventdiff.h"

#include "store/snapshotentry.h"

#include <algorithm>

namespace {

template <typename Index, typename Slot> void insertSlot(Index& index, const typename Index::key_type& key, Slot slot)
{
    // A new key gets an empty bucket first. Appending keeps a bucket in rising order, which is why
    // its first slot is its earliest event.
    index[key].append(slot);
}

// Events usually leave in the order they came, so the slot sought is nearly always the first.
template <typename Index> void eraseSlot(Index& index, const typename Index::key_type& key, quint64 order)
{
    auto bucket = index.find(key);
    if (bucket == index.end())
        return;
    auto& held = bucket.value();
    for (int i = 0; i < held.size(); ++i) {
        if (held.at(i).order == order) {
            held.removeAt(i);
            break;
        }
    }
    // Empty buckets are dropped, so the keys of events long gone do not pile up.
    if (held.isEmpty())
        index.erase(bucket);
}

template <typename Index>
const typename Index::mapped_type::value_type* firstSlot(const Index& index, const typename Index::key_type& key)
{
    const auto bucket = index.constFind(key);
    return bucket == index.constEnd() || bucket->isEmpty() ? nullptr : &bucket->first();
}

}

SyncEventDiff::SyncEventDiff(bool local)
    : m_local(local)
{
}

SyncEventDiff::~SyncEventDiff()
{
    // A hole holds a null pointer, which delete accepts.
    for (const Slot& slot : m_events)
        delete slot.event;
}

bool SyncEventDiff::isLocal() { return m_local; }

// Holes still take up slots: 10 slots with 3 holes count as 7 events.
int SyncEventDiff::getEventCount() const { return int(m_events.size()) - m_holes; }

int SyncEventDiff::addEvent(SyncEvent* event)
{
    if (!event)
        return getEventCount();
    // The keys are copied as they are now, because setters can change the event's name or action
    // while it is held. unindex uses this copy to find the buckets the event was put in.
    const Keys keys { m_nextOrder++, event->getParentId(), event->getName(), event->getNewName(), event->getId(),
        event->getAction() == SyncEvent::Rename };
    const Slot slot { keys.order, event };
    m_events.push_back(slot);
    if (SnapshotEntry* entry = event->getEntry())
        entry->incrementEventsCount();
    m_keys.insert(event, keys);
    insertSlot(m_byName, Key(keys.parentId, keys.name), slot);
    insertSlot(m_byId, Key(keys.parentId, keys.id), slot);
    if (keys.rename) {
        insertSlot(m_renameByName, Key(keys.parentId, keys.name), slot);
        insertSlot(m_renameByNewName, Key(keys.parentId, keys.newName), slot);
    }
    return getEventCount();
}

int SyncEventDiff::removeEvent(SyncEvent* event)
{
    if (!event)
        return getEventCount();
    compact();
    const auto it = std::find_if(m_events.begin(), m_events.end(), [event](const Slot& s) { return s.event == event; });
    // An event that is not held changes nothing; one that is held leaves the list but is not
    // deleted.
    if (it != m_events.end())
        takeAt(int(it - m_events.begin()));
    return getEventCount();
}

SyncEvent* SyncEventDiff::getEvent(int index)
{
    compact();
    if (index < 0 || index >= int(m_events.size()))
        return nullptr;
    return m_events[index].event;
}

SyncEvent* SyncEventDiff::takeAt(int index)
{
    SyncEvent* event = m_events[index].event;
    m_events.erase(m_events.begin() + index);
    return release(event);
}

// Every way out of the list ends here: the event leaves the indexes and gives its entry's count back.
SyncEvent* SyncEventDiff::release(SyncEvent* event)
{
    unindex(event);
    // Undoes the increment made in addEvent, so the event must still point to the entry it was
    // added with.
    if (SnapshotEntry* entry = event->getEntry())
        entry->decrementEventsCount();
    return event;
}

void SyncEventDiff::unindex(SyncEvent* event)
{
    const auto found = m_keys.find(event);
    if (found == m_keys.end())
        return;
    // Copied before the erase, which invalidates what the iterator refers to.
    const Keys keys = found.value();
    m_keys.erase(found);
    eraseSlot(m_byName, Key(keys.parentId, keys.name), keys.order);
    eraseSlot(m_byId, Key(keys.parentId, keys.id), keys.order);
    if (keys.rename) {
        eraseSlot(m_renameByName, Key(keys.parentId, keys.name), keys.order);
        eraseSlot(m_renameByNewName, Key(keys.parentId, keys.newName), keys.order);
    }
}

void SyncEventDiff::compact()
{
    if (m_holes == 0)
        return;
    m_events.erase(
        std::remove_if(m_events.begin(), m_events.end(), [](const Slot& s) { return !s.event; }), m_events.end());
    m_holes = 0;
}

SyncEvent* SyncEventDiff::takeEvent(int index)
{
    compact();
    if (index < 0 || index >= int(m_events.size()))
        return nullptr;
    return takeAt(index);
}

SyncEvent* SyncEventDiff::takeFirstEvent()
{
    // Holes at the front go one by one, so draining the list while pairing stays linear.
    while (!m_events.empty() && !m_events.front().event) {
        m_events.pop_front();
        --m_holes;
    }
    if (m_events.empty())
        return nullptr;
    // The front slot now holds an event, so it can be taken without closing holes further back.
    return takeAt(0);
}

template <typename Predicate> QList<SyncEvent*> SyncEventDiff::select(Predicate matches, bool take)
{
    compact();
    QList<SyncEvent*> found;
    std::deque<Slot> kept;
    for (const Slot& slot : m_events) {
        if (matches(slot.event)) {
            found.append(slot.event);
            if (take) {
                // release changes the indexes and the entry's count but not m_events, so the loop
                // can go on; the slots kept stay in their order.
                release(slot.event);
                continue;
            }
        }
        kept.push_back(slot);
    }
    if (take)
        m_events.swap(kept);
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
    // The first held event in list order with the same parent that matches: an add by name; a rename by its new
    // name against any name, or against another rename's new name or old name; anything else by id.
    const QString& parentId = event->getParentId();
    const Slot* first = nullptr;
    auto consider = [&first](const Slot* slot) {
        // Comparing the first slots of the buckets by order yields the earliest match over all the
        // indexes asked.
        if (slot && (!first || slot->order < first->order))
            first = slot;
    };
    switch (event->getAction()) {
    case SyncEvent::Add:
        consider(firstSlot(m_byName, Key(parentId, event->getName())));
        break;
    case SyncEvent::Rename:
        // A rename of a to b meets any held event named b, a held rename of c to b, or a held
        // rename of a to d. The lowest order wins, whichever lookup found it.
        consider(firstSlot(m_byName, Key(parentId, event->getNewName())));
        consider(firstSlot(m_renameByNewName, Key(parentId, event->getNewName())));
        consider(firstSlot(m_renameByName, Key(parentId, event->getName())));
        break;
    default:
        consider(firstSlot(m_byId, Key(parentId, event->getId())));
        break;
    }
    if (!first)
        return nullptr;
    // Copied out because first points into an index bucket, which release changes below.
    const quint64 order = first->order;
    // Slots are added with rising numbers and removals keep their sequence, so the list is sorted
    // by order. A hole keeps its number, which lets the binary search run across it.
    const auto at = std::lower_bound(
        m_events.begin(), m_events.end(), order, [](const Slot& s, quint64 wanted) { return s.order < wanted; });
    Q_ASSERT(at != m_events.end() && at->order == order);
    SyncEvent* match = at->event;
    if (at + 1 == m_events.end()) {
        m_events.pop_back();
    } else {
        at->event = nullptr;
        ++m_holes;
        // Closing holes costs a pass over the list, so it waits until they are more than half of
        // it: 65 holes in 129 slots are closed, 65 in 130 are not. The match was read beforehand,
        // as this invalidates the iterator.
        if (m_holes > 64 && m_holes * 2 > int(m_events.size()))
            compact();
    }
    return release(match);
}

int SyncEventDiff::getConflictType(SyncEvent::Action local, SyncEvent::Action remote, bool flag)
{
    static const int table[4][4] = {
        { 1, 2, 3, 11 },
        { 10, 9, 8, 12 },
        { 7, 4, 5, 13 },
        { 14, 15, 16, 17 },
    };
    // 0 does not occur in the table, so it marks an action out of range.
    if (local < 0 || local > 3 || remote < 0 || remote > 3)
        return 0;
    // Two renames give 6 without the flag, a value the table does not contain, and 5 with it.
    // Otherwise the local action picks the row and the remote one the column: a local Update
    // against a remote Remove is table[1][3], which is 12.
    if (local == SyncEvent::Rename && remote == SyncEvent::Rename && !flag)
        return 6;
    return table[local][remote];
}

void SyncEventDiff::clearEvents()
{
    // Counts go down here as on every other way out, or entries would stay pinned after a run's events are gone.
    for (const Slot& slot : m_events) {
        if (!slot.event)
            continue;
        if (SnapshotEntry* entry = slot.event->getEntry())
            entry->decrementEventsCount();
        delete slot.event;
    }
    m_events.clear();
    m_holes = 0;
    // The indexes must go along with the list, since their slots point to the events just deleted.
    m_keys.clear();
    m_byName.clear();
    m_byId.clear();
    m_renameByName.clear();
    m_renameByNewName.clear();
}
