// The shared database services.
#include "registry/db/DatabaseServices.h"

#include "registry/db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace {

// Offers database work as free functions that each open their own connection from a connection
// string and close it on return. They cover a connection test, running SQL with or without bound
// values, and copying a file into or out of one column of the row with a given ID. Table and
// column names cannot be bound as values, so the copying functions look them up in the schema
// first and build their SQL from the names found there.
struct ColumnRef {
    // Both names are held already quoted, ready to be placed in SQL text.
    QString table;
    QString column;
};

// Table and column as the schema spells them, so that no text given by a caller can change what the SQL does.
std::optional<ColumnRef> schemaColumn(Database& db, const QString& table, const QString& column) {
    const auto canonicalTable = db.tableName(table.trimmed());
    if (!canonicalTable) {
        return std::nullopt;
    }
    const auto canonicalColumn = db.columnName(*canonicalTable, column.trimmed());
    if (!canonicalColumn) {
        return std::nullopt;
    }
    return ColumnRef{Database::quoteIdentifier(*canonicalTable), Database::quoteIdentifier(*canonicalColumn)};
}

} // namespace

// True means more than a well-formed string: the file exists and its first read succeeded with the
// given password.
bool ConnectTest(const QString& connectionString) {
    Database db;
    return db.openConnectionString(connectionString);
}

// The text may hold several statements; those before a failing one stay done unless the text opens
// a transaction itself.
void EseguiComandoSQL(const QString& connectionString, const QString& sql) {
    Database db;
    if (db.openConnectionString(connectionString)) {
        (void)db.exec(sql);
    }
}

// Takes exactly one statement, because prepare() refuses a second.
void EseguiComandoSQL(const QString& connectionString, const QString& sql, const QVariantList& values) {
    Database db;
    if (!db.openConnectionString(connectionString)) {
        return;
    }
    Statement command = db.prepare(sql);
    if (command.bindAll(values)) {
        (void)command.run();
    }
}

bool SalvaFileInCampo(const QString& connectionString, const QString& table, const QString& column, qint64 rowId,
                      const QString& filePath) {
    QFile file(filePath.trimmed());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error, so without this test a partly read file could
    // be stored.
    if (file.error() != QFileDevice::NoError) {
        return false;
    }
    file.close();

    Database db;
    if (!db.openConnectionString(connectionString)) {
        return false;
    }
    const auto target = schemaColumn(db, table, column);
    if (!target) {
        return false;
    }
    Statement update =
        db.prepare(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE ID = ?2").arg(target->table, target->column));
    if (!update.bindBlob(1, bytes) || !update.bindInt(2, rowId) || !update.run()) {
        return false;
    }
    // An UPDATE that matches no row still succeeds; the count tells a missing ID from a stored
    // file.
    return db.changes() == 1;
}

void EstraiCampoSuFile(const QString& connectionString, const QString& table, const QString& column, qint64 rowId,
                       const QString& filePath) {
    Database db;
    if (!db.openConnectionString(connectionString)) {
        return;
    }
    const auto target = schemaColumn(db, table, column);
    if (!target) {
        return;
    }
    Statement query = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?1").arg(target->column, target->table));
    if (!query.bindInt(1, rowId) || query.step() != Statement::Step::Row) {
        return;
    }
    const auto bytes = query.columnBlob(0);
    if (!bytes) {
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target at commit(), so after a short
    // write the earlier file stays as it was.
    QSaveFile out(filePath.trimmed());
    if (out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size()) {
        (void)out.commit();
    }
}
