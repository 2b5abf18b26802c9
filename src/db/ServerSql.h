// The program writes one SQL text for both engines, in the file engine's dialect. This turns it into the server's
// (PostgreSQL 15) at the moment it is prepared or run, so that no service holds two versions of a statement:
//   - parameters "?N", "?", ":name", "@name" and "$name" become "$N" (one number per name, as the file engine does);
//   - names of tables, columns and indexes the schema knows are written in double quotes as the schema spells
//     them (the server would fold bare names to lower case; the file engine compares them without regard to case);
//   - "INTEGER PRIMARY KEY [AUTOINCREMENT]" becomes an identity column, INTEGER a 64-bit integer, REAL a double and
//     BLOB bytea, as the file engine stores them;
//   - NULL sorts before every value, as in the file engine: NULLS FIRST/LAST on each item of an ORDER BY and of
//     an index's columns (so that the indexes serve the same orders);
//   - "INDEXED BY <index>" goes (the server's planner chooses);
//   - "rowid" is the ID column, which every table of the schemas has and the file engine makes its row id;
//   - LIKE ignores case as the file engine's does (ILIKE), "COLLATE NOCASE" names the server's case-insensitive
//     collation made with the schema, IFNULL is COALESCE, "BEGIN IMMEDIATE" is BEGIN;
//   - an INSERT into a table with an ID column returns the new ID, which gives lastInsertRowId (one that returns
//     rows of its own gives it when they begin with the ID).
// Strings in single quotes pass untouched; values are never written into the text.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What the server knows of the schema: every table, column and index name, keyed by its lower-case form.
struct ServerNames {
    QHash<QString, QString> spelling;
    // Lower-case names of the tables that have an ID column.
    QHash<QString, bool> tablesWithId;
};

struct ServerSql {
    QString text;
    // The name of each parameter $1..$n as written (":nome"), empty for a numbered one.
    QStringList parameterNames;
    int parameterCount = 0;
    // True when " RETURNING ID" was added to an INSERT.
    bool returnsId = false;
    // True for an INSERT whose own RETURNING clause begins with ID: its rows are read as any query's, and the first
    // gives lastInsertRowId.
    bool returnsIdFirst = false;
    // More than one statement (only exec runs such text).
    bool severalStatements = false;
};

// Names the text defines (CREATE TABLE and its columns, CREATE INDEX, ALTER TABLE ... ADD COLUMN), added to names so
// that the text itself and later statements spell them the same.
void collectDefinedNames(const QString& sql, ServerNames& names);

[[nodiscard]] ServerSql translateForServer(const QString& sql, const ServerNames& names);

// What a new server schema needs beside the tables: the case-insensitive collation and the catalogue view the
// file engine's catalogue queries read ("sqlite_master": type, name, tbl_name).
[[nodiscard]] QString serverSchemaPrelude();
