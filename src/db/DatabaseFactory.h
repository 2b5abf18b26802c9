// Making new database files from schema scripts. A new file is built beside its target under another name and
// renamed into place only when complete, so a target is never half-made.
#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

enum class ExistingFile {
    // An existing target is left untouched and the call fails.
    Keep,
    // An existing target is replaced in one step.
    Replace,
};

// Creates the database file at path, enciphered with the password (which must not be empty), and runs the script
// in it in one transaction. The target's folder must exist.
[[nodiscard]] Status createDatabaseFromScript(const QString& path, const QString& password, const QString& script,
                                              ExistingFile existing = ExistingFile::Keep);
// The same with the script read from a UTF-8 file.
[[nodiscard]] Status createDatabaseFromScriptFile(const QString& path, const QString& password,
                                                  const QString& scriptPath,
                                                  ExistingFile existing = ExistingFile::Keep);

class Database;

// Runs the schema script in an open server database whose schema holds no table yet, in one transaction, with what
// the server needs beside the tables (ServerSql.h); the same script text makes a file.
[[nodiscard]] Status createServerSchemaFromScript(Database& db, const QString& script);
// The tables a schema script makes, in the script's order, as it spells them.
[[nodiscard]] QStringList scriptTableNames(const QString& script);
// Checks that an open database holds every table and column the script defines (names compared without regard
// to case); the failure names the first one missing.
[[nodiscard]] Status checkSchemaAgainstScript(Database& db, const QString& script);
