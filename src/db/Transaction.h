// A transaction of the database wrapper: it commits only when asked and rolls back when it leaves its scope
// uncommitted, so a write that spans several rows either lands whole or not at all.
//
// One writer at a time per database file, whoever writes: before it begins, a transaction takes the file's writer
// lock (writerLockFile, an operating-system lock that a killed holder never leaves behind), waiting for a writer of
// another program or command as long as the engine waits for a busy file; it holds it until it ends. Work that
// replaces the file (a restore) holds the same lock, so it never runs while anybody writes, and nobody writes while
// it runs.
#pragma once

#include "db/Database.h"

#include <QString>
#include <memory>
#include <optional>

class Database;
class FileLock;

// The lock every write of a database file holds: "<file>.scrittura.lock" beside it.
[[nodiscard]] QString writerLockFile(const QString& databaseFile);

class Transaction {
public:
    // Takes the writer lock, then begins the transaction (taking the engine's write lock at once); isActive() tells
    // whether it began. When the writer lock is held by another, the database's error says who holds it.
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
    std::unique_ptr<FileLock> m_writerLock;
    bool m_active = false;
};

// The transaction of a write that may run alone or as a step of a caller's larger write: it begins a Transaction of
// its own (with the writer lock) when the connection has none open, and otherwise joins the caller's, which then
// commits or rolls back this write with the rest. Joined, a failure is returned and the caller's transaction rolls
// the whole back when it leaves its scope uncommitted.
class JoiningTransaction {
public:
    explicit JoiningTransaction(Database& db);
    JoiningTransaction(const JoiningTransaction&) = delete;
    JoiningTransaction& operator=(const JoiningTransaction&) = delete;

    [[nodiscard]] bool isActive() const;
    // Commits a transaction of its own; joined, true at once (the caller commits).
    [[nodiscard]] bool commit();

private:
    Database& m_db;
    std::optional<Transaction> m_own;
};

// How many times in all retryingWrite tries a write.
inline constexpr int kWriteAttempts = 5;

// Runs `write` - a whole write that begins its own transaction and commits it, returning a Status or a Result - once
// more while it fails on a server with a failure that may pass when the whole transaction is tried again (a
// serialization failure, a deadlock between workstations: the server rolled the transaction back), up to
// kWriteAttempts times in all; each attempt reads the registry anew. A write joined to a transaction the caller has
// open is never repeated here: the caller's whole transaction is what would have to be tried again.
template <typename Write>
[[nodiscard]] auto retryingWrite(Database& db, Write write) -> decltype(write()) {
    const bool joined = db.inTransaction();
    for (int attempt = 1;; ++attempt) {
        auto outcome = write();
        if (outcome.ok() || joined || attempt >= kWriteAttempts || !db.lastFailureRetryable()) {
            return outcome;
        }
    }
}
