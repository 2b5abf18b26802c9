// Transactions of the database wrapper.
#include "registry/db/Transaction.h"

#include "registry/db/Database.h"

Transaction::Transaction(Database& db) : m_db(db) {
    m_active = m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction() {
    rollback();
}

bool Transaction::commit() {
    if (!m_active) {
        return false;
    }
    if (!m_db.exec(QStringLiteral("COMMIT"))) {
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void Transaction::rollback() {
    if (m_active) {
        m_active = false;
        // A failed COMMIT may already have ended the transaction.
        if (m_db.inTransaction()) {
            (void)m_db.exec(QStringLiteral("ROLLBACK"));
        }
    }
}
