// The database wrapper over the SQLCipher C API.
#include "registry/db/Database.h"

#include "core/platform/FileLock.h"
#include "registry/db/ConnectionString.h"
#include "registry/db/EngineError.h"
#include "registry/db/Transaction.h"
#include "registry/db/WriterLock.h"

#include <QDir>
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>
#include <utility>

namespace {

// Wraps one SQLCipher connection: it opens and keys the file, runs SQL, changes the password and
// looks up names in the schema. A connection is kept only after a first read of the file has
// succeeded, so a failed open leaves the object closed. Work that needs a connection tests m_db
// itself or goes through prepare(), which does; failures are recorded as text with setError(). The
// busy timeout and the progress handler are to be set after open(), which resets the first, while
// close() drops the second.
bool applyKey(sqlite3* db, const QByteArray& key, bool rekey) {
    const int size = static_cast<int>(key.size());
    return (rekey ? sqlite3_rekey(db, key.constData(), size) : sqlite3_key(db, key.constData(), size)) == SQLITE_OK;
}

} // namespace

Database::~Database() {
    close();
}

// The engine holds the raw address of the progress function. Moving the unique pointer leaves that
// heap object where it is, so the handler stays valid under the new owner. Exchanging m_db for
// null keeps the source's destructor from closing the handle taken over.
Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_progress(std::move(other.m_progress)),
      m_path(std::move(other.m_path)), m_error(std::move(other.m_error)), m_busyTimeoutMs(other.m_busyTimeoutMs) {}

Database& Database::operator=(Database&& other) noexcept {
    // Without this test a self-assignment would close the very connection it is about to take
    // over.
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_progress = std::move(other.m_progress);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_busyTimeoutMs = other.m_busyTimeoutMs;
    }
    return *this;
}

bool Database::open(const QString& path, const QString& password, OpenMode mode) {
    // Whatever was open before is gone from here on, even when this open fails.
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
    if (!info.exists() && password.isEmpty()) {
        setError(QStringLiteral("a new database needs a password: %1").arg(path));
        return false;
    }

    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails: it carries the message and must
    // still be closed. Without one, the text comes from the bare result code.
    if (rc != SQLITE_OK) {
        setError(QStringLiteral("cannot open database file %1: %2")
                     .arg(path, QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc))));
        sqlite3_close_v2(db);
        return false;
    }
    // From here result codes carry detail above the low byte, so comparing with a primary code
    // needs a mask: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff gives 5, SQLITE_BUSY.
    sqlite3_extended_result_codes(db, 1);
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
        // A wrong key and a file that is no database look the same to the engine, since both give
        // an unreadable header; hence one text for both.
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
    // The members take the connection only now, after the key has proved right, so the failure
    // paths above close the local handle themselves.
    m_db = db;
    m_path = path;
    return true;
}

bool Database::openConnectionString(const QString& connectionString) {
    const auto info = parseConnectionString(connectionString);
    if (!info) {
        // open() is not reached on this path, so the earlier connection is closed here; close()
        // leaves m_error alone.
        close();
        setError(QStringLiteral("malformed connection string"));
        return false;
    }
    return open(info->dataSource, info->password, OpenMode::ExistingOnly);
}

void Database::close() {
    if (m_db != nullptr) {
        // With statements still unfinalized, sqlite3_close_v2 defers the real close until the last
        // of them is finalized, instead of failing as sqlite3_close would.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_progress.reset();
    m_path.clear();
}

QString Database::engineError() const {
    return m_db != nullptr ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database not open");
}

// Runs all statements of the text in order and stops at the first that fails. Those before it stay
// done unless the caller has a transaction open and rolls it back.
bool Database::exec(const QString& sql) {
    if (m_db == nullptr) {
        setError(QStringLiteral("database not open"));
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        setError(message != nullptr && !isBusyCode(rc) ? QString::fromUtf8(message) : engineErrorText(m_db, rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

Statement Database::prepare(const QString& sql) {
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
    // Empty text or a lone comment compiles without error but yields no statement.
    if (statement == nullptr) {
        setError(QStringLiteral("no statement in the SQL text"));
        return {};
    }
    // A second statement would be silently skipped: refuse it.
    const QByteArray rest =
        QByteArray(tail, static_cast<qsizetype>(utf8.constData() + utf8.size() - tail)).replace(';', ' ').trimmed();
    // Semicolons and blanks may follow the statement: "SELECT 1; ;" leaves nothing here, while
    // "SELECT 1; SELECT 2" leaves "SELECT 2" and is refused. A comment after the semicolon counts
    // as a rest too.
    if (!rest.isEmpty()) {
        sqlite3_finalize(statement);
        setError(QStringLiteral("only one statement can be prepared at a time"));
        return {};
    }
    return Statement(m_db, statement);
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
    // The lock lives as long as this local, so it covers the whole rekey, which rewrites the
    // file's pages. holdWriterLock() has already set the error when it fails.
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

// Success does not mean that lock was filled: it stays as given when nothing is open or this
// process already holds the file's lock. Otherwise the caller owns the lock and holds it for as
// long as it keeps the pointer.
Status Database::holdWriterLock(std::unique_ptr<FileLock>& lock) {
    // Work of this process that holds the file's lock as a whole (WriterLock) writes under it.
    if (m_db == nullptr || m_path.isEmpty() || WriterLock::heldHere(m_path)) {
        return Status::success();
    }
    auto writer = std::make_unique<FileLock>(writerLockFile(m_path));
    if (Status held = writer->lockExclusive(m_busyTimeoutMs); !held) {
        const QString error = held.error();
        // The prefix "busy: " is six characters long, so mid(6) passes on just what follows it;
        // other errors are kept as they are.
        setError(error.startsWith(QLatin1String("busy: ")) ? WriterLock::busyText(m_path, error.mid(6)) : error);
        return Status::failure(m_error);
    }
    lock = std::move(writer);
    return Status::success();
}

qint64 Database::lastInsertRowId() const {
    return m_db != nullptr ? sqlite3_last_insert_rowid(m_db) : 0;
}

// Counts the rows of the latest completed INSERT, UPDATE or DELETE on this connection, so it must
// be read before another one runs.
int Database::changes() const {
    return m_db != nullptr ? sqlite3_changes(m_db) : 0;
}

// The value governs both the engine's own waiting and the wait for the writer lock in
// holdWriterLock().
void Database::setBusyTimeout(int ms) {
    m_busyTimeoutMs = ms;
    if (m_db != nullptr) {
        sqlite3_busy_timeout(m_db, ms);
    }
}

void Database::setProgressHandler(std::function<void()> handler, int instructions) {
    if (m_db == nullptr) {
        return;
    }
    // The engine is told to forget the callback before the function it points to is freed.
    if (!handler) {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        m_progress.reset();
        return;
    }
    // Kept on the heap because the engine stores only the address passed below, which must outlive
    // this call and a move of the Database.
    m_progress = std::make_unique<std::function<void()>>(std::move(handler));
    sqlite3_progress_handler(
        m_db, instructions,
        [](void* handler) {
            (*static_cast<std::function<void()>*>(handler))();
            return 0; // never interrupts the statement
        },
        m_progress.get());
}

// SQLite switches autocommit off at BEGIN and on again at COMMIT or ROLLBACK.
bool Database::inTransaction() const {
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

// Gives the table's name as the schema spells it, whatever case was asked for. Views and SQLite's
// internal tables are not found; substr compares the prefix literally, whereas "_" in a LIKE
// pattern would match any character.
std::optional<QString> Database::tableName(const QString& name) {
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
            return std::nullopt;
        }
    }
}

// A sound database gives the single line "ok"; otherwise the lines describe the problems. No value
// means that the check itself could not be run, so callers must look at the lines and not just at
// whether there are any.
std::optional<QStringList> Database::integrityCheck() {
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

// Doubling inner quotes keeps the name one identifier: a"b becomes "a""b".
QString Database::quoteIdentifier(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + escaped + u'"';
}
