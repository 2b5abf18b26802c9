// Transactions of the database wrapper.
#include "db/Transaction.h"

#include "core/platform/FileLock.h"
#include "db/Database.h"
#include "db/EngineError.h"

#include <QDir>

// A write is guarded twice: first by the file's writer lock, then by the engine's own transaction,
// and the lock goes only after the engine has finished. A caller that returns early needs no
// cleanup, because the destructor undoes whatever was not committed. A joining write opens a
// transaction only when the connection has none.
QString writerLockFile(const QString& databaseFile) {
    return databaseFile + QStringLiteral(".scrittura.lock");
}

Transaction::Transaction(Database& db) : m_db(db) {
    if (Status held = m_db.holdWriterLock(m_writerLock); !held) {
        return;
    }
    m_active = m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_active) {
        m_writerLock.reset();
    }
}

Transaction::~Transaction() {
    rollback();
}

bool Transaction::commit() {
    if (!m_active) {
        return false;
    }
    if (!m_db.exec(QStringLiteral("COMMIT"))) {
        // A failed COMMIT can leave the transaction open, so it is ended here, which also frees
        // the writer lock.
        rollback();
        return false;
    }
    m_active = false;
    m_writerLock.reset();
    return true;
}

void Transaction::rollback() {
    if (m_active) {
        // Cleared before ROLLBACK is sent, so a later call, such as the destructor's after an
        // explicit rollback, sends nothing.
        m_active = false;
        // A failed COMMIT may already have ended the transaction.
        if (m_db.inTransaction()) {
            (void)m_db.exec(QStringLiteral("ROLLBACK"));
        }
    }
    m_writerLock.reset();
}

JoiningTransaction::JoiningTransaction(Database& db) : m_db(db) {
    if (!m_db.inTransaction()) {
        m_own.emplace(m_db);
    }
}

bool JoiningTransaction::isActive() const {
    return m_own ? m_own->isActive() : m_db.inTransaction();
}

bool JoiningTransaction::commit() {
    return m_own ? m_own->commit() : m_db.inTransaction();
}
