// The database services shared by the panels: the connection test, running one SQL command, and storing a file
// into or extracting it from a binary column of one row. Each opens its own connection from a connection string
// and closes it before returning; none creates a missing database file.
#pragma once

#include <QString>
#include <QVariantList>

// True when a connection to the database of the connection string opens (file present, password right).
[[nodiscard]] bool ConnectTest(const QString& connectionString);

// Runs one SQL command made by the program; every error (connection or command) is swallowed.
void EseguiComandoSQL(const QString& connectionString, const QString& sql);
// The same with values bound to the parameters ?1..?n of the command, for commands that carry values.
void EseguiComandoSQL(const QString& connectionString, const QString& sql, const QVariantList& values);

// Stores the bytes of a file into the binary column of the row with this ID. False when the file is missing or
// unreadable, when the table or column is not in the database, when no row has the ID, or when the update fails;
// the row is then unchanged.
[[nodiscard]] bool SalvaFileInCampo(const QString& connectionString, const QString& table, const QString& column,
                                    qint64 rowId, const QString& filePath);

// Writes the bytes of the binary column of the row with this ID into a file, replacing an existing file at once
// (never half-written). Nothing is reported; when the row, column or value is missing the file is left as it was.
void EstraiCampoSuFile(const QString& connectionString, const QString& table, const QString& column, qint64 rowId,
                       const QString& filePath);
