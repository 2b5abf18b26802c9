// The database wrapper: one open, password-protected SQLCipher file (the default engine), or one database of a
// PostgreSQL server reached through libpq. Both take the same SQL text, written in the file engine's dialect
// (ServerSql.h turns it into the server's). Values reach SQL only as bound parameters of prepared statements; error
// texts name the file or the server, never the password.
#pragma once

#include "base/Result.h"
#include "db/EngineError.h"
#include "db/Statement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class FileLock;
struct ServerSession;
struct sqlite3;

class Database {
public:
    enum class OpenMode {
        // The file must exist; it is never created.
        ExistingOnly,
        // A missing file is created, enciphered with the password.
        CreateIfMissing,
    };

    enum class Engine { File, Server };

    Database();
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file with its password and reads it once, so that a wrong password or a file that is not a
    // database fails here with a clear error. Any database already open is closed first.
    [[nodiscard]] bool open(const QString& path, const QString& password, OpenMode mode = OpenMode::ExistingOnly);
    // Opens a database of a server: `server` is a libpq URL ("postgresql://user@host:port/db?sslmode=verify-full") or
    // key=value text. A password, when the server asks for one, comes from the user's libpq password file or from
    // `password` (never from the text, which is logged nowhere either way). Any database already open is closed.
    [[nodiscard]] bool openServer(const QString& server, const QString& password = QString());
    // Opens the file named by a connection string ("Data Source=...;Password=..."), never creating it; a
    // "postgresql://" URL opens that server database instead.
    [[nodiscard]] bool openConnectionString(const QString& connectionString);
    // True for a "postgresql://" (or "postgres://") URL: a server's database, not a file.
    [[nodiscard]] static bool isServerUrl(const QString& connectionString);
    void close();
    [[nodiscard]] bool isOpen() const { return m_db != nullptr || m_server != nullptr; }
    [[nodiscard]] Engine engine() const { return m_server != nullptr ? Engine::Server : Engine::File; }
    // True when the transaction last begun on this connection met a failure that may pass if the whole transaction is
    // tried again (the server's serialization failures and deadlocks, after which the server rolled it back); known
    // until the next transaction begins. Always false on the file.
    [[nodiscard]] bool lastFailureRetryable() const;
    [[nodiscard]] const QString& path() const { return m_path; }
    // The database role the connection logged in as on a server; empty on the file, which has no roles.
    [[nodiscard]] QString role() const;

    // Runs SQL text made by the program (one or more statements, no parameters).
    [[nodiscard]] bool exec(const QString& sql);
    // Prepares one statement; an invalid Statement (and lastError) when it fails. The statement must not outlive
    // this object.
    [[nodiscard]] Statement prepare(const QString& sql);
    // Prepares an INSERT of one row (SQL made by the program) into `table`, which has an ID column, that when stepped
    // gives the new row as stored: its ID first, then the columns named (the table's own names; every column when
    // none are). A server gives the row back with the insert, in the same round trip; the file reads it back by
    // its new row ID once the insert has run. Values are bound after reset(), as for any statement.
    [[nodiscard]] Statement prepareInsertReturning(const QString& insertSql, const QString& table,
                                                   const QStringList& columns = {});
    // Adds a row to `table` (the program's own names) when the open transaction commits: the rows kept go in together
    // just before COMMIT, a few at a time in one command each (sooner once many are kept), and none of them when the
    // transaction rolls back. With no transaction open the row goes in at once. False (and lastError) when a row
    // that had to go in now could not.
    [[nodiscard]] bool insertAtCommit(const QString& table, const QStringList& columns, const QVariantList& values);
    // Changes the password the file is enciphered with (holding the file's writer lock, Transaction.h).
    [[nodiscard]] bool rekey(const QString& newPassword);
    // Takes the writer lock of this file (Transaction.h) into `lock`, waiting as long as the engine waits for a busy
    // file; on failure lastError says who holds it. Nothing to take for a database that is not open.
    [[nodiscard]] Status holdWriterLock(std::unique_ptr<FileLock>& lock);

    // Holds, until the open transaction ends, a lock that every other connection asking for the same key waits on
    // (as long as a statement waits for a lock): what several workstations of a server must do one at a time, such as
    // numbering a case's follow-ups. Nothing to do on the file, whose writer lock each transaction already holds.
    [[nodiscard]] Status lockKey(qint64 key);

    // Reads again how the server's schema spells its tables and columns (ServerSql.h), for those another connection
    // has made since this one opened; nothing to do on the file, which always knows its own.
    [[nodiscard]] Status reloadSchemaNames();

    [[nodiscard]] qint64 lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    [[nodiscard]] int changes() const;
    [[nodiscard]] bool inTransaction() const;
    // How long a statement waits for a lock another program holds before it fails with the "busy" text
    // (kBusyTimeoutMs unless changed).
    void setBusyTimeout(int ms);
    // Called now and then while a long statement runs (every `instructions` steps of the engine), so that a caller
    // can report progress; an empty handler removes it.
    void setProgressHandler(std::function<void()> handler, int instructions = 100000);
    [[nodiscard]] const QString& lastError() const { return m_error; }

    // The name of a table of this database as the schema spells it, found without regard to case; nullopt for a
    // name that is no table here. Table and column names that come from callers pass through these before they
    // are written into SQL.
    [[nodiscard]] std::optional<QString> tableName(const QString& name);
    [[nodiscard]] std::optional<QString> columnName(const QString& table, const QString& column);
    // Every column of a table of this database as the schema spells them, in the table's order; nullopt for a name
    // that is no table here or a schema that cannot be read.
    [[nodiscard]] std::optional<QStringList> columnNames(const QString& table);
    // The engine's integrity check: {"ok"} for a sound file, else the problems found; nullopt when it cannot run.
    [[nodiscard]] std::optional<QStringList> integrityCheck();

    // An identifier in double quotes, inner quotes doubled.
    [[nodiscard]] static QString quoteIdentifier(const QString& name);

private:
    void setError(const QString& text) { m_error = text; }
    [[nodiscard]] QString engineError() const;

    [[nodiscard]] bool serverExec(const QString& sql);
    [[nodiscard]] Statement serverPrepare(const QString& sql);
    [[nodiscard]] std::optional<QStringList> serverColumnNames(const QString& table);

    // Rows of one command of insertRows: 64 rows of the audit trail's 9 columns stay well within the file engine's 999
    // parameters.
    static constexpr qsizetype kRowsPerInsert = 64;
    // Rows waiting for the commit (insertAtCommit), in the order given, those of one table and columns together.
    struct RowsAtCommit {
        QString table;
        QStringList columns;
        QList<QVariantList> rows;
    };
    // Inserts rows of one table in commands of up to kRowsPerInsert rows each; a server runs the command
    // `commitAfter` (when given) together with the last of them, in one exchange.
    [[nodiscard]] bool insertRows(const RowsAtCommit& rows, const QString& commitAfter = QString());
    // The COMMIT of a transaction that keeps rows for it: they go in first (a failure leaves the transaction open,
    // for the caller to roll back).
    [[nodiscard]] bool commitWithRowsKept(const QString& commit);

    sqlite3* m_db = nullptr;
    std::unique_ptr<ServerSession> m_server;
    // Held apart so that its address stays fixed while the connection moves.
    std::unique_ptr<std::function<void()>> m_progress;
    QString m_path;
    QString m_error;
    int m_busyTimeoutMs = kBusyTimeoutMs;
    QList<RowsAtCommit> m_atCommit;
};

// The error of a statement that failed: its own text, or the connection's when it could not even be prepared.
[[nodiscard]] inline QString statementError(const Statement& statement, const Database& db) {
    return statement.isValid() ? statement.errorText() : db.lastError();
}

template <typename T>
[[nodiscard]] Result<T> failedStatement(const Statement& statement, const Database& db) {
    return Result<T>::failure(statementError(statement, db));
}

// What `read` gives (a Result of an optional row), read again under the lock of the key that `keyOf` takes from the row
// when the connection is a server's, where another workstation may change the row until the lock is held; the file,
// whose writer lock the transaction already holds, is read once. Inside a transaction.
template <typename Read, typename KeyOf>
[[nodiscard]] auto readUnderKeyLock(Database& db, Read read, KeyOf keyOf) -> decltype(read()) {
    auto row = read();
    if (!row || !row->has_value() || db.engine() != Database::Engine::Server) {
        return row;
    }
    if (Status locked = db.lockKey(keyOf(**row)); !locked) {
        return decltype(read())::failure(locked.error());
    }
    return read();
}
