#ifndef VELLUMO_STORE_DBTRANSACTION_H
#define VELLUMO_STORE_DBTRANSACTION_H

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
};

#endif // VELLUMO_STORE_DBTRANSACTION_H
