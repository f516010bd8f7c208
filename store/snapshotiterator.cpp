/*
 * Walks a snapshot with its own stack instead of recursion: hasMoreEntries takes an entry and
 * pushes its children, and nextEntry only returns the entry taken.
 */
#include "store/snapshotiterator.h"

#include "store/snapshot.h"
#include "store/snapshotentry.h"

SnapshotIterator::SnapshotIterator(Snapshot* snapshot)
    : m_snapshot(snapshot)
    , m_root(snapshot ? snapshot->getRoot() : nullptr)
{
    if (m_root)
        m_stack.append(m_root);
}

// Moves the walk on each call, so calling it twice before nextEntry passes over an entry.
bool SnapshotIterator::hasMoreEntries()
{
    if (m_stack.isEmpty()) {
        m_current = nullptr;
        return false;
    }
    m_current = m_stack.takeLast();
    for (int i = 0; i < m_current->getChildCount(); ++i)
        m_stack.append(m_current->getChild(i));
    return true;
}

SnapshotEntry* SnapshotIterator::nextEntry() { return m_current; }
