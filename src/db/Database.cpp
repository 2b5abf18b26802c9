// The database wrapper over the SQLCipher C API.
#include "db/Database.h"

#include "core/platform/FileLock.h"
#include "db/ConnectionString.h"
#include "db/EngineError.h"
#include "db/ServerSession.h"
#include "db/Transaction.h"
#include "db/WriterLock.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlcipher/sqlite3.h>
#include <utility>

namespace {

// Gives one database interface over two engines: an SQLCipher file in m_db or a PostgreSQL server,
// reached through libpq, in m_server. Opening closes what was open before, and later calls branch
// on which of the two is set. SQL for the server passes through ServerSession::translate, which
// relies on the names loadNames reads at opening. Rows from insertAtCommit wait in m_atCommit
// until exec sees a COMMIT, so transactions have to be ended through exec. Failure texts are left
// with setError.
bool applyKey(sqlite3* db, const QByteArray& key, bool rekey) {
    const int size = static_cast<int>(key.size());
    return (rekey ? sqlite3_rekey(db, key.constData(), size) : sqlite3_key(db, key.constData(), size)) == SQLITE_OK;
}

} // namespace

Database::Database() = default;

Database::~Database() {
    close();
}

// The file handle is a bare pointer, so it is exchanged for null: otherwise the destructor of the
// moved-from object would close the connection this one now uses.
Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_server(std::move(other.m_server)),
      m_progress(std::move(other.m_progress)), m_path(std::move(other.m_path)), m_error(std::move(other.m_error)),
      m_busyTimeoutMs(other.m_busyTimeoutMs), m_atCommit(std::move(other.m_atCommit)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_server = std::move(other.m_server);
        m_progress = std::move(other.m_progress);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_busyTimeoutMs = other.m_busyTimeoutMs;
        m_atCommit = std::move(other.m_atCommit);
    }
    return *this;
}

bool Database::open(const QString& path, const QString& password, OpenMode mode) {
    close();
    m_error.clear();
    if (path.isEmpty()) {
        setError(QStringLiteral("no database file was given"));
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists() && mode == OpenMode::ExistingOnly) {
        setError(QStringLiteral("database file not found: %1").arg(path));
        return false;
    }
    if (info.exists() && !info.isFile()) {
        setError(QStringLiteral("not a database file: %1").arg(path));
        return false;
    }
    // An empty password skips applyKey below, so without this test a new file would be created
    // unenciphered.
    if (!info.exists() && password.isEmpty()) {
        setError(QStringLiteral("a new database needs a password: %1").arg(path));
        return false;
    }

    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    // Everything up to the test read works on the local handle; m_db is set only at the end, so a
    // failed opening leaves the object closed. SQLite usually hands back a handle even when
    // opening fails, to carry the message, and it has to be closed as well.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        setError(QStringLiteral("cannot open database file %1: %2")
                     .arg(path, QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc))));
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    // Set before the first read, so that the test read below also waits for a lock another program
    // holds.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    m_busyTimeoutMs = kBusyTimeoutMs;
    // An empty password opens only a file that is not enciphered.
    if (!password.isEmpty() && !applyKey(db, password.toUtf8(), false)) {
        setError(QStringLiteral("cannot set the password of database file %1").arg(path));
        sqlite3_close_v2(db);
        return false;
    }
    // The key is checked only when the file is first read.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Extended result codes are switched on above, so the primary code is taken from the low
        // byte before the comparison.
        if ((rc & 0xff) == SQLITE_NOTADB) {
            setError(QStringLiteral("database file %1 cannot be read: wrong password or not a database").arg(path));
        } else if (isBusyCode(rc)) {
            setError(engineErrorText(db, rc));
        } else {
            setError(
                QStringLiteral("cannot read database file %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
        }
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    m_path = path;
    return true;
}

bool Database::isServerUrl(const QString& connectionString) {
    const QString trimmed = connectionString.trimmed();
    return trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           trimmed.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool Database::openConnectionString(const QString& connectionString) {
    if (isServerUrl(connectionString)) {
        return openServer(connectionString.trimmed());
    }
    const auto info = parseConnectionString(connectionString);
    if (!info) {
        // open and openServer close the former database before they can fail; closing here keeps
        // the same rule for a malformed string.
        close();
        setError(QStringLiteral("malformed connection string"));
        return false;
    }
    return open(info->dataSource, info->password, OpenMode::ExistingOnly);
}

// Can be called twice or with nothing open. m_error is left alone, which openServer relies on when
// it sets its message and then closes.
void Database::close() {
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (m_server != nullptr) {
        PQfinish(m_server->connection);
        m_server.reset();
    }
    m_progress.reset();
    m_path.clear();
    m_atCommit.clear();
}

QString Database::engineError() const {
    if (m_server != nullptr) {
        return m_server->errorText();
    }
    return m_db != nullptr ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database not open");
}

bool Database::exec(const QString& sql) {
    // The rows kept for the commit (insertAtCommit) go in with a COMMIT and are dropped by BEGIN and ROLLBACK.
    const QString command = sql.trimmed();
    // Only the start of the trimmed text is compared, so "begin immediate" and "COMMIT
    // TRANSACTION" are recognised too.
    const auto is = [&command](const char* word) {
        return command.startsWith(QLatin1String(word), Qt::CaseInsensitive);
    };
    if (is("BEGIN") || is("ROLLBACK")) {
        m_atCommit.clear();
        // A transaction begins with a clean slate; a failure inside it stays known after its ROLLBACK.
        if (m_server != nullptr && is("BEGIN")) {
            m_server->retryable = false;
        }
    } else if ((is("COMMIT") || is("END")) && !m_atCommit.isEmpty()) {
        return commitWithRowsKept(sql);
    }
    if (m_server != nullptr) {
        return serverExec(sql);
    }
    if (m_db == nullptr) {
        setError(QStringLiteral("database not open"));
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        setError(message != nullptr && !hasOwnText(rc) ? QString::fromUtf8(message) : engineErrorText(m_db, rc));
        // sqlite3_exec allocates the message, so it is freed here whether or not it was the text
        // used; a null pointer is accepted.
        sqlite3_free(message);
        return false;
    }
    return true;
}

Statement Database::prepare(const QString& sql) {
    if (m_server != nullptr) {
        return serverPrepare(sql);
    }
    if (m_db == nullptr) {
        setError(QStringLiteral("database not open"));
        return {};
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &statement, &tail);
    if (rc != SQLITE_OK) {
        setError(engineErrorText(m_db, rc));
        sqlite3_finalize(statement);
        return {};
    }
    if (statement == nullptr) {
        // Blank text or a lone comment compiles without an error but gives no statement.
        setError(QStringLiteral("no statement in the SQL text"));
        return {};
    }
    // A second statement would be silently skipped: refuse it.
    const QByteArray rest =
        QByteArray(tail, static_cast<qsizetype>(utf8.constData() + utf8.size() - tail)).replace(';', ' ').trimmed();
    // Semicolons and blanks after the statement are accepted: "SELECT 1; " leaves nothing, while
    // "SELECT 1; SELECT 2" leaves "SELECT 2" and is refused. A trailing comment counts as a
    // remainder too.
    if (!rest.isEmpty()) {
        sqlite3_finalize(statement);
        setError(QStringLiteral("only one statement can be prepared at a time"));
        return {};
    }
    return Statement(m_db, statement);
}

Statement Database::prepareInsertReturning(const QString& insertSql, const QString& table, const QStringList& columns) {
    // ID is put first, so it is column 0 with both engines. Columns Name and Ward give the list
    // ID, "Name", "Ward"; no columns at all give ID, *.
    QStringList returned{QStringLiteral("ID")};
    for (const QString& column : columns) {
        returned << quoteIdentifier(column);
    }
    if (columns.isEmpty()) {
        returned << QStringLiteral("*");
    }
    const QString list = returned.join(QStringLiteral(", "));
    if (m_server != nullptr) {
        return serverPrepare(insertSql.trimmed() + QStringLiteral(" RETURNING ") + list);
    }
    // The file engine has no RETURNING: the statement reads the row back once the insert has run.
    Statement insert = prepare(insertSql);
    // Prepared before the insert runs, so a wrong table name is reported before a row is written.
    // last_insert_rowid() is worked out when the statement runs, not here.
    Statement readBack =
        prepare(QStringLiteral("SELECT %1 FROM %2 WHERE ID = last_insert_rowid()").arg(list, quoteIdentifier(table)));
    if (!insert.isValid() || !readBack.isValid()) {
        return {};
    }
    insert.readBackAfterRun(std::move(readBack));
    return insert;
}

bool Database::insertAtCommit(const QString& table, const QStringList& columns, const QVariantList& values) {
    if (!inTransaction()) {
        return insertRows({table, columns, {values}});
    }
    // Only the last group can take the row. Rows for tables A, A, B, A make three groups of two,
    // one and one, which keeps the waiting rows in the order they came.
    if (m_atCommit.isEmpty() || m_atCommit.last().table != table || m_atCommit.last().columns != columns) {
        m_atCommit.append({table, columns, {}});
    }
    m_atCommit.last().rows.append(values);
    if (m_atCommit.last().rows.size() < kRowsPerInsert) {
        // The row is only stored so far: true says nothing about constraints, whose failure shows
        // up when the rows are written.
        return true;
    }
    // Many rows (a bulk write): those go in now, in the transaction.
    return insertRows(m_atCommit.takeLast());
}

bool Database::commitWithRowsKept(const QString& commit) {
    // Emptied before the inserts run: exec(commit) below then finds no rows and sends the COMMIT
    // instead of coming back here. After a failure the rows are not kept for another try.
    const QList<RowsAtCommit> kept = std::exchange(m_atCommit, {});
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // A server takes the last command together with the COMMIT, in one exchange.
        const bool last = i + 1 == kept.size();
        if (!insertRows(kept.at(i), last && m_server != nullptr ? commit : QString())) {
            return false;
        }
    }
    // A server has had the COMMIT with its last group. That holds only while kept is not empty,
    // which exec checks before calling.
    return m_server != nullptr || exec(commit);
}

bool Database::insertRows(const RowsAtCommit& rows, const QString& commitAfter) {
    QStringList names;
    for (const QString& column : rows.columns) {
        names << quoteIdentifier(column);
    }
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                             .arg(quoteIdentifier(rows.table), names.join(QStringLiteral(", ")));
    const qsizetype width = rows.columns.size();
    for (qsizetype first = 0; first < rows.rows.size(); first += kRowsPerInsert) {
        const qsizetype count = std::min<qsizetype>(kRowsPerInsert, rows.rows.size() - first);
        QStringList tuples;
        for (qsizetype row = 0; row < count; ++row) {
            QStringList places;
            for (qsizetype column = 0; column < width; ++column) {
                // Numbers run through the whole command and start at 1 again for the next batch.
                // With three columns, the third value of the second row is 1 * 3 + 2 + 1, so ?6.
                places << QStringLiteral("?%1").arg(row * width + column + 1);
            }
            tuples << QLatin1Char('(') + places.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        Statement insert = prepare(head + tuples.join(QStringLiteral(", ")));
        if (!insert.isValid()) {
            return false;
        }
        QVariantList values;
        values.reserve(count * width);
        for (qsizetype row = first; row < first + count; ++row) {
            // Flattened row after row, the order the numbers above expect. Each row has to hold
            // exactly one value per column, or the values after it slide into the wrong places.
            values += rows.rows.at(row);
        }
        // The command that follows is joined to the last batch only, since after a COMMIT the
        // remaining batches would run outside the transaction. With no rows the loop is not
        // entered and commitAfter is not sent.
        const bool lastCommand = first + count >= rows.rows.size();
        const bool ran = insert.bindAll(values) &&
                         (lastCommand && !commitAfter.isEmpty() ? insert.runThen(commitAfter) : insert.run());
        if (!ran) {
            setError(insert.errorText());
            return false;
        }
    }
    return true;
}

bool Database::rekey(const QString& newPassword) {
    if (m_db == nullptr) {
        setError(QStringLiteral("database not open"));
        return false;
    }
    if (newPassword.isEmpty()) {
        setError(QStringLiteral("the database password cannot be empty"));
        return false;
    }
    if (m_server != nullptr) {
        setError(QStringLiteral("a server database has no file password: its access is the server's"));
        return false;
    }
    // Holds the lock until the function returns, since a rekey rewrites the whole file. It stays
    // null when this process already holds the lock.
    std::unique_ptr<FileLock> writer;
    if (Status held = holdWriterLock(writer); !held) {
        return false;
    }
    if (!applyKey(m_db, newPassword.toUtf8(), true)) {
        setError(QStringLiteral("cannot change the password of database file %1: %2").arg(m_path, engineError()));
        return false;
    }
    return true;
}

Status Database::holdWriterLock(std::unique_ptr<FileLock>& lock) {
    // Work of this process that holds the file's lock as a whole (WriterLock) writes under it.
    // A server orders its writers itself, row by row.
    if (m_db == nullptr || m_path.isEmpty() || WriterLock::heldHere(m_path)) {
        // lock stays null here, which is no failure: callers have to go by the returned status.
        return Status::success();
    }
    auto writer = std::make_unique<FileLock>(writerLockFile(m_path));
    if (Status held = writer->lockExclusive(m_busyTimeoutMs); !held) {
        const QString error = held.error();
        // "busy: " is six characters long, so mid(6) passes on what follows it: "busy: ward PC"
        // gives "ward PC". Other failures keep their text as it is.
        setError(error.startsWith(QLatin1String("busy: ")) ? WriterLock::busyText(m_path, error.mid(6)) : error);
        return Status::failure(m_error);
    }
    lock = std::move(writer);
    return Status::success();
}

Status Database::lockKey(qint64 key) {
    if (m_server == nullptr) {
        // SQLite lets one connection write to a file at a time, so a lock per key is taken on the
        // server only.
        return Status::success();
    }
    if (!inTransaction()) {
        // An advisory transaction lock ends with its transaction. Without an open one it would be
        // released as soon as the SELECT finished, and the work meant to follow it would run
        // without it.
        return Status::failure(QStringLiteral("a key lock needs an open transaction"));
    }
    Statement lock = prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?1)"));
    if (!lock.isValid() || !lock.bindInt(1, key) || !lock.run()) {
        // If prepare failed, it has already put its text into m_error; a failed bind or run leaves
        // it in the statement.
        setError(lock.isValid() ? lock.errorText() : m_error);
        return Status::failure(m_error);
    }
    return Status::success();
}

qint64 Database::lastInsertRowId() const {
    if (m_server != nullptr) {
        return m_server->lastInsertId;
    }
    return m_db != nullptr ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const {
    if (m_server != nullptr) {
        return m_server->changes;
    }
    return m_db != nullptr ? sqlite3_changes(m_db) : 0;
}

void Database::setBusyTimeout(int ms) {
    m_busyTimeoutMs = ms;
    // PostgreSQL undoes a SET made in a transaction when that is rolled back, so the command is
    // sent only outside one; inside, only m_busyTimeoutMs changes.
    if (m_server != nullptr && !inTransaction()) {
        (void)exec(QStringLiteral("SET lock_timeout = %1").arg(ms));
    }
    if (m_db != nullptr) {
        sqlite3_busy_timeout(m_db, ms);
    }
}

void Database::setProgressHandler(std::function<void()> handler, int instructions) {
    if (m_db == nullptr) {
        return;
    }
    if (!handler) {
        // Unregistered first, because the engine holds a bare pointer to the function that reset()
        // destroys.
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        m_progress.reset();
        return;
    }
    // Kept on the heap so that the address given to the engine stays the same when the Database
    // object is moved.
    m_progress = std::make_unique<std::function<void()>>(std::move(handler));
    sqlite3_progress_handler(
        m_db, instructions,
        [](void* handler) {
            (*static_cast<std::function<void()>*>(handler))();
            return 0; // never interrupts the statement
        },
        m_progress.get());
}

bool Database::inTransaction() const {
    if (m_server != nullptr) {
        // Whatever is not idle counts: a failed transaction still waiting for its ROLLBACK, and
        // also a lost connection, whose status is unknown.
        return PQtransactionStatus(m_server->connection) != PQTRANS_IDLE;
    }
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

std::optional<QString> Database::tableName(const QString& name) {
    if (m_server != nullptr) {
        // Returns the name as it is stored, whatever case was asked for: "VISITS" finds a table
        // created as visits. Views and tables of other schemas are not found.
        Statement query = prepare(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                 "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE' "
                                                 "AND lower(table_name) = lower(?1)"));
        if (!query.bindText(1, name) || query.step() != Statement::Step::Row) {
            return std::nullopt;
        }
        return query.columnText(0);
    }
    // NOCASE folds the ASCII letters only. The seven characters of "sqlite_" mark the engine's own
    // tables, which read as missing here.
    Statement query = prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name = ?1 COLLATE NOCASE AND substr(name, 1, 7) <> 'sqlite_'"));
    if (!query.bindText(1, name) || query.step() != Statement::Step::Row) {
        return std::nullopt;
    }
    return query.columnText(0);
}

std::optional<QString> Database::columnName(const QString& table, const QString& column) {
    const std::optional<QStringList> columns = columnNames(table);
    if (!columns) {
        return std::nullopt;
    }
    for (const QString& name : *columns) {
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> Database::columnNames(const QString& table) {
    const auto canonicalTable = tableName(table);
    if (!canonicalTable) {
        return std::nullopt;
    }
    if (m_server != nullptr) {
        return serverColumnNames(*canonicalTable);
    }
    Statement query = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(*canonicalTable)));
    const auto nameColumn = query.columnIndex(QStringLiteral("name"));
    if (!nameColumn) {
        return std::nullopt;
    }
    QStringList names;
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row:
            names << query.columnText(*nameColumn).value_or(QString());
            continue;
        case Statement::Step::Done:
            return names;
        case Statement::Step::Error:
            // The names read so far are dropped: a partial list would look like a table with fewer
            // columns.
            return std::nullopt;
        }
    }
}

std::optional<QStringList> Database::integrityCheck() {
    if (m_server != nullptr) {
        // The server keeps its own files sound; what can be checked from here is that it answers.
        if (!exec(QStringLiteral("SELECT 1"))) {
            return std::nullopt;
        }
        return QStringList{QStringLiteral("ok")};
    }
    // One "ok" line means a sound file; otherwise the rows describe the problems and the list is
    // still returned. Nullopt means only that the check could not be completed.
    Statement query = prepare(QStringLiteral("PRAGMA integrity_check"));
    if (!query.isValid()) {
        return std::nullopt;
    }
    QStringList lines;
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row:
            lines << query.columnText(0).value_or(QString());
            continue;
        case Statement::Step::Done:
            return lines;
        case Statement::Step::Error:
            setError(query.errorText());
            return std::nullopt;
        }
    }
}

QString Database::quoteIdentifier(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + escaped + u'"';
}

// ---- The server engine ----

namespace {

// The text with a password=... entry, whatever its form, never reaches an error message: messages name the server
// by host, port and database only.
QString serverName(PGconn* connection) {
    const char* host = PQhost(connection);
    const char* port = PQport(connection);
    const char* name = PQdb(connection);
    return QStringLiteral("%1:%2/%3")
        .arg(QString::fromUtf8(host != nullptr ? host : ""), QString::fromUtf8(port != nullptr ? port : ""),
             QString::fromUtf8(name != nullptr ? name : ""));
}

} // namespace

QString Database::role() const {
    return m_server != nullptr ? QString::fromUtf8(PQuser(m_server->connection)) : QString();
}

bool Database::lastFailureRetryable() const {
    return m_server != nullptr && m_server->retryable;
}

bool ServerSession::loadNames() {
    // Filled apart and moved in only when the query succeeds, so a failed reload keeps the names
    // known before.
    ServerNames loaded;
    // Index names come with NULL for the column, so they get a spelling entry but no column
    // handling below.
    PGresult* result = PQexec(connection, "SELECT c.table_name, c.column_name FROM information_schema.columns c "
                                          "JOIN information_schema.tables t ON t.table_schema = c.table_schema "
                                          "AND t.table_name = c.table_name AND t.table_type = 'BASE TABLE' "
                                          "WHERE c.table_schema = current_schema() "
                                          "UNION ALL SELECT indexname, NULL FROM pg_indexes "
                                          "WHERE schemaname = current_schema()");
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    if (ok) {
        for (int row = 0; row < PQntuples(result); ++row) {
            const QString table = QString::fromUtf8(PQgetvalue(result, row, 0));
            // Table and index names replace an entry that is already there, while a column is
            // added only when its key is free. With a table "Visits" and a column "VISITS", the
            // key "visits" gives "Visits" whichever row comes first.
            loaded.spelling.insert(table.toLower(), table);
            if (!PQgetisnull(result, row, 1)) {
                const QString column = QString::fromUtf8(PQgetvalue(result, row, 1));
                if (!loaded.spelling.contains(column.toLower())) {
                    loaded.spelling.insert(column.toLower(), column);
                }
                if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
                    loaded.tablesWithId.insert(table.toLower(), true);
                }
            }
        }
        names = std::move(loaded);
        // The kept translations were made with the old spellings.
        translations.clear();
    }
    PQclear(result);
    return ok;
}

ServerSql ServerSession::translate(const QString& sql) {
    if (const auto found = translations.constFind(sql); found != translations.cend()) {
        return *found;
    }
    // Taken before collectDefinedNames can add names found in the statement itself; growth of
    // either table is how new names are noticed.
    const qsizetype spellings = names.spelling.size();
    const qsizetype tablesWithId = names.tablesWithId.size();
    collectDefinedNames(sql, names);
    if (names.spelling.size() != spellings || names.tablesWithId.size() != tablesWithId) {
        translations.clear(); // a name now known may be spelt otherwise than before
    }
    ServerSql translated = translateForServer(sql, names);
    // When the table is full nothing is thrown out: further texts are translated again each time
    // they are used.
    if (translations.size() < kTranslations) {
        translations.insert(sql, translated);
    }
    return translated;
}

Status Database::reloadSchemaNames() {
    if (m_server == nullptr) {
        return Status::success();
    }
    if (!m_server->loadNames()) {
        setError(QStringLiteral("cannot read the names of the server's schema: %1").arg(engineError()));
        return Status::failure(m_error);
    }
    return Status::success();
}

QString ServerSession::errorText() const {
    return QString::fromUtf8(PQerrorMessage(connection)).simplified();
}

QString serverResultError(const ServerSession& session, const PGresult* result) {
    // There is no result object when memory ran out or the command could not be sent, and there
    // may be no message field when the error arose in the client; the connection's text then
    // serves.
    const char* message = result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (message == nullptr) {
        return session.errorText();
    }
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    // A lock another workstation holds past the waiting time reads as the file engine's "busy".
    if (state != nullptr && (qstrcmp(state, "55P03") == 0 || qstrcmp(state, "57014") == 0)) {
        return QStringLiteral("the registry on %1 is busy: another workstation is using it; try again when it has "
                              "finished")
            .arg(serverName(session.connection));
    }
    return QString::fromUtf8(message).simplified();
}

bool isServerRetryable(const PGresult* result) {
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // PostgreSQL's codes for a serialization failure and a deadlock: the transaction lost out to
    // others running beside it, so the whole of it can be run again from its BEGIN.
    return state != nullptr && (qstrcmp(state, "40001") == 0 || qstrcmp(state, "40P01") == 0);
}

bool Database::openServer(const QString& server, const QString& password) {
    close();
    m_error.clear();
    // conninfo and secret are named variables because the arrays below hold bare pointers into
    // them until the connection call returns.
    const QByteArray conninfo = server.trimmed().toUtf8();
    const QByteArray secret = password.toUtf8();
    // The URL or key=value text is expanded by libpq; a password given apart is added as a separate entry, so that
    // it never has to be written into the text.
    const char* keys[] = {"dbname", "password", "application_name", "client_encoding", nullptr};
    // An entry with a null value is ignored, so a password inside the text still counts. libpq
    // lets later entries override what the expanded text sets, so a password given apart wins.
    const char* values[] = {conninfo.constData(), password.isEmpty() ? nullptr : secret.constData(), "qotarn", "UTF8",
                            nullptr};
    PGconn* connection = PQconnectdbParams(keys, values, 1);
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        const QString reason = connection != nullptr ? QString::fromUtf8(PQerrorMessage(connection)).simplified()
                                                     : QStringLiteral("out of memory");
        setError(QStringLiteral("cannot connect to the registry server: %1").arg(reason));
        PQfinish(connection);
        return false;
    }
    // The server's notices (a cascade of a DROP, say) are no failures and go nowhere.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    m_server = std::make_unique<ServerSession>();
    m_server->connection = connection;
    m_busyTimeoutMs = kBusyTimeoutMs;
    if (!serverExec(QStringLiteral("SET lock_timeout = %1").arg(kBusyTimeoutMs)) || !m_server->loadNames()) {
        // The text is put together before close(), because both errorText and serverName read the
        // live connection.
        setError(QStringLiteral("cannot read the registry server %1: %2")
                     .arg(serverName(connection), m_error.isEmpty() ? m_server->errorText() : m_error));
        close();
        return false;
    }
    m_path = QStringLiteral("server ") + serverName(connection);
    return true;
}

bool Database::serverExec(const QString& sql) {
    const ServerSql translated = m_server->translate(sql);
    // PQexec returns the result of the last command when the text holds several, so the count and
    // ID below come from that one.
    PGresult* result = PQexec(m_server->connection, translated.text.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
    if (!ok) {
        setError(serverResultError(*m_server, result));
        // Once raised the flag stays up: the commands after a deadlock fail with another code,
        // which must not hide that a new try can succeed.
        m_server->retryable = m_server->retryable || isServerRetryable(result);
    } else {
        // Commands without a row count, such as BEGIN, give an empty text, which toInt() reads as
        // 0.
        m_server->changes = QByteArray(PQcmdTuples(result)).toInt();
        if (translated.returnsId && status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
            m_server->lastInsertId = QByteArray(PQgetvalue(result, 0, 0)).toLongLong();
        }
    }
    PQclear(result);
    return ok;
}

Statement Database::serverPrepare(const QString& sql) {
    ServerSql translated = m_server->translate(sql);
    if (translated.severalStatements) {
        setError(QStringLiteral("only one statement can be prepared at a time"));
        return {};
    }
    if (translated.text.trimmed().isEmpty()) {
        setError(QStringLiteral("no statement in the SQL text"));
        return {};
    }
    // A statement that reads every column of a table is prepared anew each time: kept, it would fail once another
    // workstation's upgrade added a column ("cached plan must not change result type").
    static const QRegularExpression everyColumn(
        QStringLiteral("\\bSELECT\\s+(DISTINCT\\s+)?\\*|\\.\\*|\\bRETURNING\\b.*\\*"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = translated.text;
    // The pattern finds "SELECT *", "t.*" and "RETURNING ID, *", but not "SELECT count(*)", which
    // keeps its shape when columns are added.
    const bool keepable = !text.contains(everyColumn);
    if (keepable) {
        // Looked up by the translated text, so two source texts that translate alike share one
        // prepared statement.
        if (const auto found = m_server->kept.constFind(text); found != m_server->kept.cend()) {
            return Statement(m_server.get(), *found, std::move(translated), true);
        }
    }
    // The counter only goes up, so the names qo1, qo2 and so on are not used twice in one session.
    const QByteArray name = "qo" + QByteArray::number(++m_server->statementCounter);
    PGresult* result = PQprepare(m_server->connection, name.constData(), text.toUtf8().constData(), 0, nullptr);
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        setError(serverResultError(*m_server, result));
        m_server->retryable = m_server->retryable || isServerRetryable(result);
        PQclear(result);
        return {};
    }
    PQclear(result);
    const bool keep = keepable && m_server->kept.size() < ServerSession::kKeptStatements;
    if (keep) {
        m_server->kept.insert(text, name);
    }
    return Statement(m_server.get(), name, std::move(translated), keep);
}

std::optional<QStringList> Database::serverColumnNames(const QString& table) {
    Statement query = prepare(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                             "WHERE table_schema = current_schema() AND table_name = ?1 "
                                             "ORDER BY ordinal_position"));
    if (!query.bindText(1, table)) {
        return std::nullopt;
    }
    QStringList names;
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row:
            names << query.columnText(0).value_or(QString());
            continue;
        case Statement::Step::Done:
            return names;
        case Statement::Step::Error:
            return std::nullopt;
        }
    }
}
