/*
 * Keeps an ordered list of fault rules and a table of held requests behind one mutex and one
 * condition variable. A worker takes the first matching rule's fault, then may pause in sleep or
 * block in hold until another thread releases the request or shuts the service down. Waiters share
 * the condition variable, so a wake-up means only "check your own condition again".
 */
#include "devservice/devfaults.h"

#include <chrono>

int DevFaults::add(const DevMatch& match, const DevFault& fault, int count)
{
    // Ids start at 1, so 0 can stand for "no rule added".
    if (count == 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    Rule r;
    r.id = m_nextRuleId++;
    r.match = match;
    r.fault = fault;
    r.remaining = count;
    m_rules.append(r);
    return r.id;
}

void DevFaults::remove(int ruleId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_rules.size(); ++i) {
        if (m_rules[i].id == ruleId) {
            m_rules.removeAt(i);
            return;
        }
    }
}

void DevFaults::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules.clear();
}

int DevFaults::remainingUses(int ruleId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Rule& r : m_rules) {
        if (r.id == ruleId)
            return r.remaining;
    }
    return 0;
}

std::optional<DevFault> DevFaults::take(const DevRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_rules.size(); ++i) {
        Rule& r = m_rules[i];
        if (!r.match.matches(request))
            continue;
        // Copied before the rule may be removed, because r refers into m_rules.
        DevFault fault = r.fault;
        // A count of 2 goes to 1 on the first match and is removed on the second; a negative count
        // is never decremented.
        if (r.remaining > 0 && --r.remaining == 0)
            m_rules.removeAt(i);
        return fault;
    }
    return std::nullopt;
}

std::optional<DevReply> DevFaults::hold(int requestId, const std::function<void()>& onHeld)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_shuttingDown)
        return std::nullopt;
    m_holds.insert(requestId, Hold());
    // onHeld runs unlocked so that it may call release itself. A release that comes before the
    // wait is not lost: the flag is already set when the wait first checks it.
    lock.unlock();
    if (onHeld)
        onHeld();
    lock.lock();
    m_changed.wait(lock, [&] { return m_shuttingDown || m_holds.value(requestId).released; });
    std::optional<DevReply> reply = m_holds.value(requestId).reply;
    m_holds.remove(requestId);
    return reply;
}

bool DevFaults::release(int requestId, const std::optional<DevReply>& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_holds.find(requestId);
    // A second release is refused, so the first reply stands.
    if (it == m_holds.end() || it->released)
        return false;
    it->released = true;
    it->reply = reply;
    m_changed.notify_all();
    return true;
}

int DevFaults::releaseAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (auto it = m_holds.begin(); it != m_holds.end(); ++it) {
        if (!it->released) {
            it->released = true;
            ++n;
        }
    }
    m_changed.notify_all();
    return n;
}

QList<int> DevFaults::heldRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<int> ids;
    for (auto it = m_holds.cbegin(); it != m_holds.cend(); ++it) {
        if (!it->released)
            ids.append(it.key());
    }
    // QHash has no defined order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool DevFaults::sleep(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for returns the predicate's value, true when stopping, hence the negation. A release
    // also wakes this wait, which then goes on for the time left.
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_shuttingDown; });
}

void DevFaults::shutdown()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shuttingDown = true;
    m_changed.notify_all();
}

void DevFaults::restart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shuttingDown = false;
}

bool DevFaults::isShuttingDown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shuttingDown;
}
