#ifndef VELLUMO_DEVSERVICE_DEVFAULTS_H
#define VELLUMO_DEVSERVICE_DEVFAULTS_H

#include "devservice/devfault.h"
#include "devservice/devmatch.h"

#include <QHash>
#include <QList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// The fault rules tests set up, and the requests currently held open. Used from the server's worker threads
// (take, hold, sleep) and from the test's thread (add, release).
class DevFaults {
public:
    // Applies `fault` to the next `count` matching requests (count < 0: until removed). Returns the rule id
    // (0 for a count of 0, which adds nothing).
    int add(const DevMatch& match, const DevFault& fault, int count);
    void remove(int ruleId);
    void clear();
    int remainingUses(int ruleId) const;

    // The fault of the first rule that matches and still has uses left; consumes one use.
    std::optional<DevFault> take(const DevRequest& request);

    // Blocks until the request is released or the service stops. `onHeld` runs once the request is registered.
    // Returns the reply given at release, if any.
    std::optional<DevReply> hold(int requestId, const std::function<void()>& onHeld);
    bool release(int requestId, const std::optional<DevReply>& reply = std::nullopt);
    int releaseAll();
    QList<int> heldRequests() const;

    // Waits up to ms; returns false when the service is stopping (the caller should give up).
    bool sleep(int ms);

    void shutdown();
    void restart();
    bool isShuttingDown() const;

private:
    struct Rule {
        int id = 0;
        DevMatch match;
        DevFault fault;
        int remaining = 0;
    };
    struct Hold {
        bool released = false;
        std::optional<DevReply> reply;
    };

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_changed;
    QList<Rule> m_rules;
    QHash<int, Hold> m_holds;
    int m_nextRuleId = 1;
    bool m_shuttingDown = false;
};

#endif // VELLUMO_DEVSERVICE_DEVFAULTS_H
