#ifndef VELLUMO_STORE_DBTRANSACTION_H
#define VELLUMO_STORE_DBTRANSACTION_H

#include <QString>

// Runs the statements of a scope as one transaction on the calling thread's connection: bulk writes of
// thousands of rows commit once instead of once per row. Nested scopes join the outermost one.
class DBTransaction {
public:
    DBTransaction();
    ~DBTransaction(); // commits unless rollback() was called
    DBTransaction(const DBTransaction&) = delete;
    DBTransaction& operator=(const DBTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

private:
    bool m_active = false;
    // Set for a scope begun inside a burst (see DBBurst).
    QString m_savepoint;
};

// Lets the small writes that follow one another on a thread with an event loop (one finished upload after the
// next, each a few rows) share one transaction instead of committing each on its own. The first join opens it;
// it is committed by end(), after maxWrites joins, or maxMilliseconds after it was opened, whichever comes first.
// A scope begun inside it is a savepoint, so that a scope which rolls back takes only its own rows.
// Until then the rows are seen by this thread only, and another thread's writer waits for them (at most that
// long). Without an event loop a join does nothing and each write commits as before.
class DBBurst {
public:
    static constexpr int maxWrites = 256;
    static constexpr int maxMilliseconds = 200;

    // Before the writes of one item of the burst.
    static void join();
    // Commits the calling thread's burst, if one is open.
    static void end();
    static bool isOpen();
};

#endif // VELLUMO_STORE_DBTRANSACTION_H
