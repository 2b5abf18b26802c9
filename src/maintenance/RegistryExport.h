// The database engine's own export of an open registry into a new enciphered file, and the proof that a file is a
// sound, complete registry: it opens with its password, passes the engine's integrity check and holds the rows
// expected. The reserve copy and the restore are both made of these two steps.
#pragma once

#include "base/Result.h"

#include <QMap>
#include <QString>
#include <functional>

class Database;

// Rows of every table of a database, by table name (the engine's own tables included, so that the counters of the
// automatic keys travel too).
using TableCounts = QMap<QString, qint64>;

// Counts the rows of every table.
[[nodiscard]] Result<TableCounts> countTableRows(Database& db);

// Receives the share of the export written so far, 0 to 100, whenever it changes.
using ExportProgress = std::function<void(int percent)>;

// Writes the whole database (schema, rows, the automatic keys' counters) into target, a file that must not exist
// yet, enciphered with password: SQLCipher's sqlcipher_export, inside one read transaction of the source, so that
// the copy is one consistent moment of the registry even while its program writes to it. Returns the source's row
// counts read in that same transaction. The source must be open and not in a transaction; on failure the target
// is removed.
[[nodiscard]] Result<TableCounts> exportDatabase(Database& source, const QString& target, const QString& password,
                                                 const ExportProgress& progress = {});

// Proves a file: it opens with the password, the integrity check answers "ok", and its row counts are exactly
// the expected ones. The failure says which of these does not hold.
[[nodiscard]] Status verifyDatabaseFile(const QString& path, const QString& password, const TableCounts& expected);

// The registry's own tables (Pazienti, Tracciati, ...) that a file must hold to be a registry.
[[nodiscard]] Status checkRegistryTables(const TableCounts& counts, const QString& path);
