// The database services shared by the panels: running one SQL command, and storing a file into or extracting it
// from a binary column of one row. They work on an open connection (the run's, from the application context), so
// a service called inside a Transaction on that connection joins it: it commits or rolls back with the rest.
//
// The forms that take a connection string open their own connection for the one call and close it before
// returning (the connection test, and the technician's tool); none creates a missing database file.
#pragma once

#include "base/Result.h"

#include <QString>
#include <QVariantList>

class Database;

// True when a connection to the database of the connection string opens (file present, password right).
[[nodiscard]] bool ConnectTest(const QString& connectionString);

// Runs SQL made by the program: without values, the text as it is (it may hold several statements); with values,
// one command whose parameters ?1..?n receive them.
Status EseguiComandoSQL(Database& db, const QString& sql, const QVariantList& values = {});
// Stores the bytes of a file into the binary column of the row with this ID. Fails when the file is missing or
// unreadable, when the table or column is not in the database, when no row has the ID, or when the update fails;
// the row is then unchanged.
Status SalvaFileInCampo(Database& db, const QString& table, const QString& column, qint64 rowId,
                        const QString& filePath);
// Writes the bytes of the binary column of the row with this ID into a file, replacing an existing file at once
// (never half-written). When the row, column or value is missing the file is left as it was.
Status EstraiCampoSuFile(Database& db, const QString& table, const QString& column, qint64 rowId,
                         const QString& filePath);

// The same on a connection of their own. EseguiComandoSQL swallows every error (connection or command);
// SalvaFileInCampo tells only success; EstraiCampoSuFile reports nothing.
void EseguiComandoSQL(const QString& connectionString, const QString& sql);
void EseguiComandoSQL(const QString& connectionString, const QString& sql, const QVariantList& values);
[[nodiscard]] bool SalvaFileInCampo(const QString& connectionString, const QString& table, const QString& column,
                                    qint64 rowId, const QString& filePath);
void EstraiCampoSuFile(const QString& connectionString, const QString& table, const QString& column, qint64 rowId,
                       const QString& filePath);
