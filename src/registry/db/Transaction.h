// A transaction of the database wrapper: it commits only when asked and rolls back when it leaves its scope
// uncommitted, so a write that spans several rows either lands whole or not at all.
#pragma once

class Database;

class Transaction {
public:
    // Begins the transaction (taking the write lock at once); isActive() tells whether it began.
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    [[nodiscard]] bool isActive() const { return m_active; }
    // True when the changes were committed; on failure the transaction is rolled back.
    [[nodiscard]] bool commit();
    void rollback();

private:
    Database& m_db;
    bool m_active = false;
};
