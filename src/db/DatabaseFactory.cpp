// Making new database files from schema scripts.
#include "db/DatabaseFactory.h"

#include "db/Database.h"
#include "db/ServerSql.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

Status failure(const QString& text) {
    return Status::failure(text);
}

} // namespace

// Builds the database in four stages: check the arguments, reserve a staging file, run the script
// in it, rename it onto the target. The checks come first so that a refusal touches nothing on
// disk. Each return after the staging file is reserved also removes it, because the QTemporaryFile
// goes out of scope.
Status createDatabaseFromScript(const QString& path, const QString& password, const QString& script,
                                ExistingFile existing) {
    if (password.isEmpty()) {
        return failure(QStringLiteral("a new database needs a password: %1").arg(path));
    }
    const QFileInfo target(path);
    // With Keep, whatever stands at the path stops the call, a folder included. With Replace, only
    // the next test turns a folder away.
    if (target.exists() && existing == ExistingFile::Keep) {
        return failure(QStringLiteral("database file already exists: %1").arg(path));
    }
    if (target.exists() && !target.isFile()) {
        return failure(QStringLiteral("not a file: %1").arg(path));
    }
    const QDir folder = target.absoluteDir();
    if (!folder.exists()) {
        return failure(QStringLiteral("folder not found: %1").arg(folder.path()));
    }

    // Reserves a fresh name beside the target; it is removed again unless renamed into place.
    QTemporaryFile staging(folder.filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!staging.open()) {
        return failure(QStringLiteral("cannot write in folder %1").arg(folder.path()));
    }
    const QString stagingPath = staging.fileName();
    // Closes the handle so that the engine can open the same path; the empty file stays on disk,
    // holding the name, until the object is destroyed.
    staging.close();

    {
        // The block ends the connection before the rename, since an open file may refuse to move.
        // The transaction is declared after the database and so is destroyed first.
        Database db;
        // ExistingOnly is enough, as the reserved file already exists; the engine takes an empty
        // file as a new, empty database.
        if (!db.open(stagingPath, password, Database::OpenMode::ExistingOnly)) {
            return failure(db.lastError());
        }
        Transaction transaction(db);
        if (!transaction.isActive() || !db.exec(script) || !transaction.commit()) {
            return failure(QStringLiteral("cannot make database file %1: %2").arg(path, db.lastError()));
        }
    }

    if (existing == ExistingFile::Keep) {
        // Refuses to replace a file that appeared meanwhile.
        if (!QFile::rename(stagingPath, path)) {
            return failure(QStringLiteral("cannot put database file in place: %1").arg(path));
        }
    } else {
        // QFile::rename never overwrites, so replacing goes through the standard library, whose
        // rename does. Both names lie in one folder, so no copy between volumes is needed. The
        // error_code form reports a failure instead of throwing, and UTF-16 text keeps names
        // outside ASCII intact.
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(stagingPath.toStdU16String()),
                                std::filesystem::path(path.toStdU16String()), error);
        if (error) {
            return failure(QStringLiteral("cannot put database file in place: %1").arg(path));
        }
    }
    return Status::success();
}

// The script is opened before the target is looked at, so an unreadable script is reported first,
// even when the target would be refused too.
Status createDatabaseFromScriptFile(const QString& path, const QString& password, const QString& scriptPath,
                                    ExistingFile existing) {
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        return failure(QStringLiteral("cannot read schema script %1").arg(scriptPath));
    }
    return createDatabaseFromScript(path, password, QString::fromUtf8(scriptFile.readAll()), existing);
}

Status createServerSchemaFromScript(Database& db, const QString& script) {
    if (db.engine() != Database::Engine::Server) {
        return failure(QStringLiteral("not a server database"));
    }
    // Counts the tables of the schema in which unqualified names would be created; tables in other
    // schemas of the same server database do not matter.
    Statement tables = db.prepare(QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                                 "WHERE table_schema = current_schema()"));
    if (tables.step() != Statement::Step::Row) {
        return failure(QStringLiteral("cannot read the server database: %1").arg(tables.errorText()));
    }
    if (tables.columnInt64(0).value_or(0) != 0) {
        return failure(QStringLiteral("the server database is not empty: %1").arg(db.path()));
    }
    Transaction transaction(db);
    // The prelude goes in before the script, so that the script's statements can rely on it. The
    // chain stops at the first failure, while lastError still tells of that step.
    if (!transaction.isActive() || !db.exec(serverSchemaPrelude()) || !db.exec(script) || !transaction.commit()) {
        return failure(QStringLiteral("cannot make the schema on %1: %2").arg(db.path(), db.lastError()));
    }
    return Status::success();
}

namespace {

// The CREATE TABLE statements of a script: the table's name (1) and its definition (2). Comments may hold
// semicolons; the statements never hold them inside.
QRegularExpressionMatchIterator createTableStatements(const QString& script) {
    // Comments go first, because a semicolon inside one would end the definition part of the
    // pattern too early.
    QString tableScript = script;
    tableScript.remove(QRegularExpression(QStringLiteral("--[^\\n]*")));
    // For CREATE TABLE IF NOT EXISTS "Visits" (ID INTEGER, Size INTEGER DEFAULT (0)); group 1 is
    // Visits, without quotes, and group 2 runs from ID to DEFAULT (0). Group 2 may hold
    // parentheses, as it extends to the last one before the semicolon.
    static const QRegularExpression createTable(QStringLiteral("CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?"
                                                               "\"?([^\\s\"(]+)\"?\\s*\\(([^;]*)\\)\\s*;"),
                                                QRegularExpression::CaseInsensitiveOption);
    return createTable.globalMatch(tableScript);
}

} // namespace

QStringList scriptTableNames(const QString& script) {
    QStringList tables;
    auto match = createTableStatements(script);
    while (match.hasNext()) {
        tables << match.next().captured(1);
    }
    return tables;
}

// Goes through the script one table at a time and stops at the first gap. Only names are compared,
// not types or constraints; extra tables and columns in the database pass, and so does a script
// without CREATE TABLE statements.
Status checkSchemaAgainstScript(Database& db, const QString& script) {
    auto match = createTableStatements(script);
    while (match.hasNext()) {
        const auto found = match.next();
        const QString table = found.captured(1);
        const std::optional<QStringList> columns = db.columnNames(table);
        if (!columns) {
            return failure(QStringLiteral("table %1 is missing from %2").arg(table, db.path()));
        }
        // A fresh collection for each table keeps the columns of one from being looked for in
        // another.
        ServerNames own;
        collectDefinedNames(found.captured(0), own);
        for (auto it = own.spelling.cbegin(); it != own.spelling.cend(); ++it) {
            // The names are collected from the whole statement, so the table's own is among them
            // and must not be looked up as a column. Keys are in lower case: for a table Visits
            // the key visits is passed over.
            if (it.key() == table.toLower()) {
                continue;
            }
            const bool present = std::any_of(columns->cbegin(), columns->cend(), [&it](const QString& column) {
                return column.compare(it.value(), Qt::CaseInsensitive) == 0;
            });
            if (!present) {
                return failure(QStringLiteral("column %1 of table %2 is missing from %3").arg(*it, table, db.path()));
            }
        }
    }
    return Status::success();
}
