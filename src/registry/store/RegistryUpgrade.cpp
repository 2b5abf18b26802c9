// Upgrades of an existing registry.
#include "registry/store/RegistryUpgrade.h"

#include "db/Database.h"
#include "db/Transaction.h"
#include "registry/tables/AuditTrail.h"
#include "registry/tables/PainQuestionnaireTable.h"
#include "registry/tables/PatientTable.h"

#include <QStringList>

namespace {

// The trail's table as the schema script makes it (factory/schema/registry.sql), for registries made before it.
const char* const kAuditTrailSchema[] = {
    "CREATE TABLE IF NOT EXISTS RegistroModifiche ("
    " ID INTEGER PRIMARY KEY AUTOINCREMENT, Momento TEXT, Postazione TEXT, UtenteSistema TEXT, RuoloDatabase TEXT,"
    " Tabella TEXT, IDRiga INTEGER, Operazione TEXT, NumeroPaziente INTEGER, Campi TEXT)",
    "CREATE INDEX IF NOT EXISTS IX_RegistroModifiche_Paziente ON RegistroModifiche (NumeroPaziente)",
    "CREATE INDEX IF NOT EXISTS IX_RegistroModifiche_Momento ON RegistroModifiche (Momento)",
};

// Looks the name up through sqlite_master, the catalogue in which SQLite lists its tables and
// indexes. A failure means the question could not be answered and is kept apart from false, so
// that a caller does not try to make an index merely because the lookup broke.
Result<bool> indexExists(Database& db, const QString& index) {
    Statement query =
        db.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?1"));
    if (!query.isValid()) {
        return Result<bool>::failure(db.lastError());
    }
    // count(*) without GROUP BY gives exactly one row even when nothing matches (the row then
    // holds 0), so any step result but Row is an error here and not an absent index.
    if (!query.bindText(1, index) || query.step() != Statement::Step::Row) {
        return Result<bool>::failure(query.errorText());
    }
    return query.columnInt(0).value_or(0) > 0;
}

// Workstations of a server that start at the same moment upgrade its registry one at a time (the file's writer lock
// does the same there): each upgrade's transaction takes this lock first, learns the names other workstations may
// have made meanwhile, and only then looks whether its change is still to be made, so that no table, column or index
// is made twice.
constexpr qint64 kUpgradeKey = 0x514F2D5550475244; // "QO-UPGRD"

// Called right after the Transaction is constructed and before the schema is looked at again. On
// failure the caller returns at once without making its change. With the file engine an active
// transaction is enough; on a server the key lock and the fresh names are needed too.
Status beginUpgrade(const Transaction& transaction, Database& db) {
    if (!transaction.isActive()) {
        return Status::failure(db.lastError());
    }
    if (db.engine() != Database::Engine::Server) {
        return Status::success();
    }
    // The lock comes before the reload: names read first could miss a table that another
    // workstation commits while this one waits for the lock, and the caller would then try to make
    // it a second time.
    if (Status locked = db.lockKey(kUpgradeKey); !locked) {
        return locked;
    }
    return db.reloadSchemaNames();
}

} // namespace

QStringList tablesAddedByUpgrades() {
    return {QString::fromLatin1(kAuditTable), QString::fromLatin1(kPainQuestionnaireTable)};
}

// Finds the numbers that would make a unique index impossible. Pazienti numbered 7, 7, 9, NULL and
// NULL give the list [7]: a unique index admits several NULLs, so cases without a number are no
// obstacle and are left out by the WHERE. An empty list means that no number is shared.
Result<QList<qint64>> sharedPatientNumbers(Database& db, int limit) {
    Statement query = db.prepare(QStringLiteral("SELECT NumeroPaziente FROM Pazienti WHERE NumeroPaziente IS NOT NULL "
                                                "GROUP BY NumeroPaziente HAVING count(*) > 1 "
                                                "ORDER BY NumeroPaziente LIMIT ?1"));
    if (!query.isValid()) {
        return Result<QList<qint64>>::failure(db.lastError());
    }
    if (!query.bindInt(1, limit)) {
        return Result<QList<qint64>>::failure(query.errorText());
    }
    QList<qint64> numbers;
    // The continue inside the switch goes on with the for loop, so rows are gathered until Done
    // returns the list or Error drops it; a partly read list is never returned.
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row:
            numbers << query.columnInt64(0).value_or(0);
            continue;
        case Statement::Step::Done:
            return numbers;
        case Statement::Step::Error:
            return Result<QList<qint64>>::failure(query.errorText());
        }
    }
}

// Looks for the index twice: first without a transaction, so that a registry that already has it
// costs one query and no lock, then again under the upgrade lock, where the answer can no longer
// be changed by another workstation's upgrade.
Status ensureUniquePatientNumbers(Database& db) {
    const Result<bool> present = indexExists(db, QString::fromLatin1(kPatientNumberIndex));
    if (!present) {
        return present.status();
    }
    if (*present) {
        return Status::success();
    }
    const Result<QList<qint64>> shared = sharedPatientNumbers(db);
    if (!shared) {
        return shared.status();
    }
    // Checked before the transaction starts, so that a registry with shared numbers is refused
    // without any write. The message joins the numbers, as in "7, 12"; sharedPatientNumbers is
    // called with its default limit, so at most ten are named.
    if (!shared->isEmpty()) {
        QStringList numbers;
        for (const qint64 number : *shared) {
            numbers << QString::number(number);
        }
        return Status::failure(QStringLiteral("the patient numbers %1 are each held by more than one case, so the "
                                              "registry cannot be given its unique index on NumeroPaziente; its rows "
                                              "were left as they are")
                                   .arg(numbers.join(QStringLiteral(", "))));
    }
    Transaction transaction(db);
    if (Status begun = beginUpgrade(transaction, db); !begun) {
        return begun;
    }
    // Another workstation may have made the index between the first look and the lock. The
    // transaction is then left without a commit, since it has written nothing.
    const Result<bool> madeMeanwhile = indexExists(db, QString::fromLatin1(kPatientNumberIndex));
    if (!madeMeanwhile) {
        return madeMeanwhile.status();
    }
    if (*madeMeanwhile) {
        return Status::success();
    }
    // A number that came to be shared after the check above makes CREATE UNIQUE INDEX fail, and
    // the function returns before the commit. The plain index is dropped only after the unique one
    // exists, and IF EXISTS lets a registry without the plain one pass.
    if (!db.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON Pazienti (NumeroPaziente); "
                                "DROP INDEX IF EXISTS IX_Pazienti_NumeroPaziente")
                     .arg(QString::fromLatin1(kPatientNumberIndex)))) {
        return Status::failure(db.lastError());
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}

// Unlike the other upgrades that can stop early, this one opens its transaction on every run,
// because the filling at the end must look for cases without a key even when column and index are
// long there.
Status ensureSurnameSearchKeys(Database& db) {
    const QString column = QString::fromLatin1(kSurnameKeyColumn);
    Transaction transaction(db);
    if (Status begun = beginUpgrade(transaction, db); !begun) {
        return begun;
    }
    // The column comes first because both the index and the filling name it. The lookup uses the
    // names beginUpgrade has just reloaded on a server, so a column added by another workstation
    // is seen and not added again.
    if (!db.columnName(QStringLiteral("Pazienti"), column) &&
        !db.exec(QStringLiteral("ALTER TABLE Pazienti ADD COLUMN %1 TEXT").arg(column))) {
        return Status::failure(db.lastError());
    }
    // Made only when missing: on a server only the tables' owner may make an index, and the workstations' programs
    // log in as a role that does not own them.
    const Result<bool> indexed = indexExists(db, QString::fromLatin1(kSurnameKeyIndex));
    if (!indexed) {
        return indexed.status();
    }
    // The folded surname leads and DataRegistrazione follows, so the index serves a search by
    // surname key and can give the cases of one surname in order of that date.
    if (!*indexed && !db.exec(QStringLiteral("CREATE INDEX %1 ON Pazienti (%2, DataRegistrazione)")
                                  .arg(QString::fromLatin1(kSurnameKeyIndex), column))) {
        return Status::failure(db.lastError());
    }
    // Runs inside the same transaction, so a failed filling returns before the commit and a newly
    // made column is not committed without its keys.
    if (Status filled = fillSurnameSearchKeys(db); !filled) {
        return filled;
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}

// The table is looked for before the transaction and again after beginUpgrade, so that the usual
// start takes no upgrade lock and two workstations starting together do not both make it.
Status ensurePainQuestionnaireTable(Database& db) {
    // As the schema script makes it for a new registry.
    static const QString kTable = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS QuestionariDolore (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
        "IDTracciato INTEGER NOT NULL UNIQUE, NumeroPaziente INTEGER, DataQuestionario TEXT, VAS INTEGER, "
        "IPE INTEGER, GrigliaPRI TEXT, Dismenorrea TEXT, DispareuniaProfonda TEXT, DoloreNonMestruale TEXT, "
        "Punteggio INTEGER)");
    if (db.tableName(QString::fromLatin1(kPainQuestionnaireTable))) {
        return db.reloadSchemaNames(); // perhaps made by another workstation since this connection opened
    }
    Transaction transaction(db);
    if (Status begun = beginUpgrade(transaction, db); !begun) {
        return begun;
    }
    if (db.tableName(QString::fromLatin1(kPainQuestionnaireTable))) {
        return Status::success();
    }
    if (!db.exec(kTable)) {
        return Status::failure(db.lastError());
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}

// Each column is checked on its own, so a registry that has ASRMcelle but lacks ASRMendometriosi
// gets only the second. Both are added without NOT NULL or a default, which is why rows already
// stored need no rewriting.
Status ensureStagingColumns(Database& db) {
    static const std::pair<const char*, const char*> kColumns[] = {{"ASRMcelle", "TEXT"}, {"ASRMendometriosi", "REAL"}};
    Transaction transaction(db);
    if (Status begun = beginUpgrade(transaction, db); !begun) {
        return begun;
    }
    for (const auto& [name, type] : kColumns) {
        const QString column = QString::fromLatin1(name);
        if (!db.columnName(QStringLiteral("Tracciati"), column) &&
            !db.exec(QStringLiteral("ALTER TABLE Tracciati ADD COLUMN %1 %2").arg(column, QString::fromLatin1(type)))) {
            return Status::failure(db.lastError());
        }
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}

// Follows the same two looks as ensurePainQuestionnaireTable, one before and one after the lock.
// Only the lack of the table leads to the statements of kAuditTrailSchema.
Status ensureAuditTrail(Database& db) {
    if (db.tableName(QString::fromLatin1(kAuditTable))) {
        return db.reloadSchemaNames(); // perhaps made by another workstation since this connection opened
    }
    Transaction transaction(db);
    if (Status begun = beginUpgrade(transaction, db); !begun) {
        return begun;
    }
    if (db.tableName(QString::fromLatin1(kAuditTable))) {
        return Status::success();
    }
    // The order of the array matters: the table must exist before its two indexes. A failure at
    // any of them returns before the commit, so the trail is not committed with only part of its
    // schema.
    for (const char* statement : kAuditTrailSchema) {
        if (!db.exec(QString::fromLatin1(statement))) {
            return Status::failure(db.lastError());
        }
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}
