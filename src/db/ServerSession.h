// The state a server connection shares with its statements (not part of the library's interface).
#pragma once

#include "db/ServerSql.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <libpq-fe.h>

struct ServerSession {
    PGconn* connection = nullptr;
    ServerNames names;
    qint64 lastInsertId = 0;
    int changes = 0;
    quint64 statementCounter = 0;
    // The last failure may pass when the whole transaction is tried again.
    bool retryable = false;
    // Statements kept prepared on the server for the connection's life, by their text, so that a statement the
    // program runs again and again is parsed and planned once (at most kKeptStatements of them).
    QHash<QString, QByteArray> kept;
    static constexpr qsizetype kKeptStatements = 256;

    // The server's forms of the program's SQL texts (ServerSql.h), each translated once while the schema's names stay
    // as they are (at most kTranslations of them): the program runs the same texts again and again.
    QHash<QString, ServerSql> translations;
    static constexpr qsizetype kTranslations = 1024;

    // Reads the names of the schema's tables, columns and indexes; false when the catalogue cannot be read.
    bool loadNames();
    // The server's form of a text of the program, after taking in the names it defines (collectDefinedNames).
    [[nodiscard]] ServerSql translate(const QString& sql);
    // The server's message of the connection, on one line.
    [[nodiscard]] QString errorText() const;
};

// The server's message of a result, on one line; the connection's when the result has none.
[[nodiscard]] QString serverResultError(const ServerSession& session, const PGresult* result);
// True for a failure that a retry of the whole transaction may mend (serialization failure, deadlock).
[[nodiscard]] bool isServerRetryable(const PGresult* result);
