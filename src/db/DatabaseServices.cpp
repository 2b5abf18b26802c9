// The shared database services.
#include "db/DatabaseServices.h"

#include "db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Both names are held already quoted, ready to be put into SQL text but not to be looked up again.
struct ColumnRef {
    QString table;
    QString column;
};

// Table and column as the schema spells them, so that no text given by a caller can change what the SQL does.
Result<ColumnRef> schemaColumn(Database& db, const QString& table, const QString& column) {
    // Surrounding spaces and case do not matter: " visits " finds a table spelled Visits. The
    // column is then looked up under the spelling found here.
    const auto canonicalTable = db.tableName(table.trimmed());
    if (!canonicalTable) {
        return Result<ColumnRef>::failure(QStringLiteral("no table %1 in %2").arg(table.trimmed(), db.path()));
    }
    const auto canonicalColumn = db.columnName(*canonicalTable, column.trimmed());
    if (!canonicalColumn) {
        return Result<ColumnRef>::failure(
            QStringLiteral("no column %1 in table %2").arg(column.trimmed(), *canonicalTable));
    }
    // Quoting is still needed after the lookup, since a real name may hold a space or be an SQL
    // keyword.
    return ColumnRef{Database::quoteIdentifier(*canonicalTable), Database::quoteIdentifier(*canonicalColumn)};
}

Result<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        return Result<QByteArray>::failure(QStringLiteral("cannot read the file %1").arg(path));
    }
    QByteArray bytes = file.readAll();
    // readAll gives back what it had read when an error struck, so the error is checked apart;
    // otherwise a truncated file could be stored as if whole. An empty file is no error and gives
    // empty bytes.
    if (file.error() != QFileDevice::NoError) {
        return Result<QByteArray>::failure(QStringLiteral("cannot read the file %1: %2").arg(path, file.errorString()));
    }
    return bytes;
}

// Runs a service on a connection of its own.
template <typename Service>
Status onOwnConnection(const QString& connectionString, Service service) {
    // The connection lasts for this one call, so a service must return nothing that still depends
    // on it, such as a prepared statement.
    Database db;
    if (!db.openConnectionString(connectionString)) {
        return Status::failure(db.lastError());
    }
    return service(db);
}

} // namespace

// Opening a file also reads it with its password, so a wrong password gives false. The error text
// goes with the connection.
bool ConnectTest(const QString& connectionString) {
    Database db;
    return db.openConnectionString(connectionString);
}

// Without values the text goes to exec and may hold several statements; with values it is
// prepared, and so must be a single one.
Status EseguiComandoSQL(Database& db, const QString& sql, const QVariantList& values) {
    if (values.isEmpty()) {
        return db.exec(sql) ? Status::success() : Status::failure(db.lastError());
    }
    Statement command = db.prepare(sql);
    if (!command.isValid()) {
        return Status::failure(db.lastError());
    }
    if (!command.bindAll(values) || !command.run()) {
        return Status::failure(command.errorText());
    }
    return Status::success();
}

// The file is read whole into memory before the names are looked up, so an unreadable file leaves
// the database untouched.
Status SalvaFileInCampo(Database& db, const QString& table, const QString& column, qint64 rowId,
                        const QString& filePath) {
    const Result<QByteArray> bytes = readWholeFile(filePath.trimmed());
    if (!bytes) {
        return bytes.status();
    }
    const Result<ColumnRef> target = schemaColumn(db, table, column);
    if (!target) {
        return target.status();
    }
    Statement update =
        db.prepare(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE ID = ?2").arg(target->table, target->column));
    if (!update.bindBlob(1, *bytes) || !update.bindInt(2, rowId) || !update.run()) {
        return Status::failure(statementError(update, db));
    }
    // An UPDATE that matches no row still succeeds in SQL. With no ID 42 it runs, changes 0 rows,
    // and is reported here as a missing row.
    if (db.changes() != 1) {
        return Status::failure(QStringLiteral("no row %1 in table %2").arg(rowId).arg(table.trimmed()));
    }
    return Status::success();
}

// The output file is opened only once the value is in hand, so a wrong name, a missing row or a
// NULL leaves the file at the path as it was.
Status EstraiCampoSuFile(Database& db, const QString& table, const QString& column, qint64 rowId,
                         const QString& filePath) {
    const Result<ColumnRef> target = schemaColumn(db, table, column);
    if (!target) {
        return target.status();
    }
    Statement query = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?1").arg(target->column, target->table));
    if (!query.bindInt(1, rowId)) {
        return Status::failure(statementError(query, db));
    }
    switch (query.step()) {
    case Statement::Step::Row:
        break;
    case Statement::Step::Done:
        return Status::failure(QStringLiteral("no row %1 in table %2").arg(rowId).arg(table.trimmed()));
    case Statement::Step::Error:
        return Status::failure(query.errorText());
    }
    // The row exists at this point; no value means that its field is NULL, which gets an error
    // text of its own.
    const auto bytes = query.columnBlob(0);
    if (!bytes) {
        return Status::failure(QStringLiteral("no value in column %1 of row %2").arg(column.trimmed()).arg(rowId));
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a short write or a
    // full disk leaves the earlier file whole.
    QSaveFile out(filePath.trimmed());
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size() || !out.commit()) {
        return Status::failure(
            QStringLiteral("cannot write the file %1: %2").arg(filePath.trimmed(), out.errorString()));
    }
    return Status::success();
}

void EseguiComandoSQL(const QString& connectionString, const QString& sql) {
    EseguiComandoSQL(connectionString, sql, {});
}

// The status is dropped, so the caller learns nothing of a failure; the overload that takes an
// open database returns it.
void EseguiComandoSQL(const QString& connectionString, const QString& sql, const QVariantList& values) {
    (void)onOwnConnection(connectionString, [&](Database& db) { return EseguiComandoSQL(db, sql, values); });
}

bool SalvaFileInCampo(const QString& connectionString, const QString& table, const QString& column, qint64 rowId,
                      const QString& filePath) {
    // The file is read before the connection opens, as a missing file needs no key derivation.
    if (!QFileInfo(filePath.trimmed()).isFile()) {
        return false;
    }
    // A failed connection, an unknown column and a missing row all come out as the same false.
    return onOwnConnection(connectionString,
                           [&](Database& db) { return SalvaFileInCampo(db, table, column, rowId, filePath); })
        .ok();
}

// Nothing tells the caller of a failure, and a file already at the path then keeps its old
// content, so its presence does not prove success.
void EstraiCampoSuFile(const QString& connectionString, const QString& table, const QString& column, qint64 rowId,
                       const QString& filePath) {
    (void)onOwnConnection(connectionString,
                          [&](Database& db) { return EstraiCampoSuFile(db, table, column, rowId, filePath); });
}
