// The export and the proof of a registry file.
#include "maintenance/RegistryExport.h"

#include "db/Database.h"
#include "registry/store/RegistrySchema.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// The engine's own temporary files beside a database.
void removeWithJournal(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

Result<TableCounts> countTableRows(Database& db) {
    // Without a schema name this reads the main database only, so the count in exportDatabase
    // leaves out the attached target.
    Statement tables = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    if (!tables.isValid()) {
        return Result<TableCounts>::failure(db.lastError());
    }
    QStringList names;
    for (;;) {
        const Statement::Step step = tables.step();
        if (step == Statement::Step::Done) {
            break;
        }
        if (step == Statement::Step::Error) {
            return Result<TableCounts>::failure(tables.errorText());
        }
        names << tables.columnText(0).value_or(QString());
    }
    TableCounts counts;
    for (const QString& name : names) {
        // A table name cannot be a bound value, so it is quoted as an identifier instead.
        Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(Database::quoteIdentifier(name)));
        if (!count.isValid()) {
            return Result<TableCounts>::failure(db.lastError());
        }
        // count(*) without grouping yields one row even for an empty table, so any other step is
        // an error.
        if (count.step() != Statement::Step::Row) {
            return Result<TableCounts>::failure(count.errorText());
        }
        counts.insert(name, count.columnInt64(0).value_or(0));
    }
    return counts;
}

Result<TableCounts> exportDatabase(Database& source, const QString& target, const QString& password,
                                   const ExportProgress& progress) {
    const auto fail = [&target](const QString& why) {
        return Result<TableCounts>::failure(QStringLiteral("cannot export the registry into %1: %2").arg(target, why));
    };
    // The connection may not create files: the target is made here, empty (an empty file is an empty database),
    // and never over an existing one.
    QFile reserved(target);
    // NewOnly makes the test for an existing file and the creation one step. On failure nothing is
    // removed, since the file there is not this export's.
    if (!reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return fail(reserved.exists() ? QStringLiteral("the file exists already") : reserved.errorString());
    }
    reserved.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    reserved.close();
    // Path and password reach the engine as bound values, never spelled into the SQL text.
    Statement attach = source.prepare(QStringLiteral("ATTACH DATABASE ?1 AS copia KEY ?2"));
    if (!attach.isValid() || !attach.bindText(1, target) || !attach.bindText(2, password) || !attach.run()) {
        // The scope guard does not exist yet, so the file made above is removed by hand.
        removeWithJournal(target);
        return fail(statementError(attach, source));
    }
    attach = Statement();
    // Undoes the export on every failure from here on. The order matters: SQLite refuses to detach
    // inside a transaction, so the rollback comes first, and the file is removed once it is
    // detached. The results are ignored because there may be no transaction left to roll back, as
    // when BEGIN failed or COMMIT has already run.
    auto cleanUp = qScopeGuard([&source, &target] {
        static_cast<void>(source.exec(QStringLiteral("ROLLBACK")));
        static_cast<void>(source.exec(QStringLiteral("DETACH DATABASE copia")));
        source.setProgressHandler({});
        removeWithJournal(target);
    });

    // One read transaction around counting and copying: the copy and its counts are the same moment.
    if (!source.exec(QStringLiteral("BEGIN"))) {
        return fail(source.lastError());
    }
    Result<TableCounts> counts = countTableRows(source);
    if (!counts) {
        return fail(counts.error());
    }
    if (progress) {
        // At least 1, as it is the divisor below.
        const qint64 sourceBytes = qMax<qint64>(1, QFileInfo(source.path()).size());
        int reported = -1;
        source.setProgressHandler([&progress, &target, sourceBytes, &reported] {
            // The target's growth stands for the progress: 30 MB written of a 40 MB source gives
            // 75. The cap of 99 keeps 100 for the end, even when the target grows larger than the
            // source.
            const int percent = static_cast<int>(qMin<qint64>(99, QFileInfo(target).size() * 100 / sourceBytes));
            if (percent != reported) {
                reported = percent;
                progress(percent);
            }
        });
    }
    // SQLCipher's own function copies the schema and the rows of the main database into the
    // attached one, which is enciphered under the key given at ATTACH.
    if (!source.exec(QStringLiteral("SELECT sqlcipher_export('copia')"))) {
        return fail(source.lastError());
    }
    source.setProgressHandler({});
    if (!source.exec(QStringLiteral("COMMIT"))) {
        return fail(source.lastError());
    }
    // Still under the guard: if the target cannot be detached, the export counts as failed and the
    // file is removed although the commit went through.
    if (!source.exec(QStringLiteral("DETACH DATABASE copia"))) {
        return fail(source.lastError());
    }
    // From here the target is complete and detached, and it stays.
    cleanUp.dismiss();
    if (progress) {
        progress(100);
    }
    return counts;
}

// Opens the file anew with the password, so the proof covers the key as well as the content: first
// the engine's integrity check, then the row counts.
Status verifyDatabaseFile(const QString& path, const QString& password, const TableCounts& expected) {
    Database db;
    if (!db.open(path, password)) {
        return Status::failure(db.lastError());
    }
    const auto integrity = db.integrityCheck();
    if (!integrity) {
        return Status::failure(QStringLiteral("the integrity check of %1 cannot run: %2").arg(path, db.lastError()));
    }
    // SQLite answers a sound database with the single row "ok"; otherwise the rows describe the
    // damage, and the first one goes into the message.
    if (*integrity != QStringList{QStringLiteral("ok")}) {
        return Status::failure(QStringLiteral("%1 is damaged: %2").arg(path, integrity->value(0).simplified()));
    }
    const Result<TableCounts> counts = countTableRows(db);
    if (!counts) {
        return Status::failure(QStringLiteral("cannot count the rows of %1: %2").arg(path, counts.error()));
    }
    // Compares table names as well as numbers, so a missing table or an extra one fails like a
    // wrong count.
    if (*counts != expected) {
        return Status::failure(QStringLiteral("%1 does not hold the rows expected").arg(path));
    }
    return Status::success();
}

// Looks at the names alone: a required table without rows is present. All missing tables are
// gathered, so one message names them together.
Status checkRegistryTables(const TableCounts& counts, const QString& path) {
    QStringList missing;
    for (const QString& table : requiredRegistryTableNames()) {
        // SQLite ignores the case of table names but the counts keep the file's spelling, so a
        // plain key lookup could miss a table that is there.
        const bool present = std::any_of(counts.keyBegin(), counts.keyEnd(), [&table](const QString& name) {
            return name.compare(table, Qt::CaseInsensitive) == 0;
        });
        if (!present) {
            missing << table;
        }
    }
    if (!missing.isEmpty()) {
        return Status::failure(QStringLiteral("%1 is not a registry: it lacks the tables %2")
                                   .arg(path, missing.join(QStringLiteral(", "))));
    }
    return Status::success();
}
