// Prepared statements over the SQLCipher C API.
#include "db/Statement.h"

#include "db/DbDates.h"
#include "db/EngineError.h"
#include "db/ServerSession.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <sqlcipher/sqlite3.h>
#include <utility>

namespace {

// Falls back to a fixed text when there is no connection, since a Statement made by the default
// constructor has a null m_db. The message is the connection's latest, so it has to be read before
// another call on the same connection replaces it.
QString lastErrorOf(sqlite3* db) {
    return db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("statement not prepared");
}

// Rounds halves away from zero, as llround does: 2.5 gives 3 and -2.5 gives -3. NaN, the
// infinities and values outside the 64-bit range give nullopt.
std::optional<qint64> roundedToInt64(double value) {
    // 2^63 as a double is the first value outside the range.
    constexpr double kLimit = 9223372036854775808.0;
    // The two bounds differ because -2^63 is itself a valid qint64 while 2^63 is not. The check
    // must come before llround, whose result is unspecified for a value that does not fit.
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::llround(value));
}

// The server's type numbers (pg_type.oid) that read as the file engine's integers, reals and blobs.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

} // namespace

// The server side of a Statement. Its presence in m_server is what makes each method take the
// server's path instead of the file engine's. The session is borrowed and has to outlive this
// object, because the destructor still talks to its connection.
struct ServerStatement {
    ServerSession* session = nullptr;
    QByteArray name;
    ServerSql sql;
    // One entry for each parameter, with "$1" at position 0; nullopt is NULL. The constructor
    // sizes this and formats together, and both keep that size, so an index checked against
    // parameterCount fits either.
    std::vector<std::optional<QByteArray>> values;
    // libpq's format codes: 0 for text, 1 for binary. bindBlob is the one that asks for binary.
    std::vector<int> formats;
    // The rows of the last run, or the description of the statement before it ran.
    PGresult* result = nullptr;
    // Tells the two uses of result apart. While true, result has column names but no rows, so
    // serverKind answers NULL and serverStep drops it before running.
    bool described = false;
    // The current row of result, -1 before the first. serverStep moves it forward before comparing
    // it with the row count.
    int row = -1;
    bool done = false;
    // Kept prepared by the connection (ServerSession::kept): the server's statement outlives this one.
    bool kept = false;

    // PQclear accepts null, so a statement that never ran needs no check. DEALLOCATE is held back
    // in a failed transaction, where the server refuses commands until the rollback. The name goes
    // into the command without quotes, so it must be a plain lower-case identifier: the server
    // would fold capitals and look for another name.
    ~ServerStatement() {
        PQclear(result);
        if (!kept && session != nullptr && session->connection != nullptr &&
            PQtransactionStatus(session->connection) != PQTRANS_INERROR) {
            PQclear(PQexec(session->connection, ("DEALLOCATE " + name).constData()));
        }
    }
};

Statement::Statement() = default;

Statement::Statement(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}

// The parameters start as NULL in text format, so one left unbound is sent as NULL, as the file
// engine treats it. The sql must be moved in before the resizes, which read its parameterCount.
Statement::Statement(ServerSession* session, const QByteArray& name, ServerSql&& sql, bool kept)
    : m_server(std::make_unique<ServerStatement>()) {
    m_server->session = session;
    m_server->name = name;
    m_server->kept = kept;
    m_server->sql = std::move(sql);
    m_server->values.resize(static_cast<size_t>(m_server->sql.parameterCount));
    m_server->formats.resize(static_cast<size_t>(m_server->sql.parameterCount), 0);
}

Statement::~Statement() {
    finalize();
}

// Ownership moves with the handles: std::exchange leaves null behind, so the destructor of the
// moved-from object finalizes nothing and each handle is released once.
Statement::Statement(Statement&& other) noexcept
    : m_server(std::move(other.m_server)), m_db(std::exchange(other.m_db, nullptr)),
      m_statement(std::exchange(other.m_statement, nullptr)), m_readBack(std::exchange(other.m_readBack, nullptr)),
      m_readingBack(std::exchange(other.m_readingBack, false)), m_error(std::move(other.m_error)) {}

// Releases its own handles before taking the other's. Without the self-check, finalize() would
// destroy the very statement about to be kept.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        finalize();
        m_server = std::move(other.m_server);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_readBack = std::exchange(other.m_readBack, nullptr);
        m_readingBack = std::exchange(other.m_readingBack, false);
        m_error = std::move(other.m_error);
    }
    return *this;
}

// Can be called repeatedly, since every pointer is cleared once released. It need not undo a swap
// made for a read-back: whichever of the two handles holds the insert, both are finalized.
void Statement::finalize() {
    m_server.reset();
    if (m_statement != nullptr) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    if (m_readBack != nullptr) {
        sqlite3_finalize(m_readBack);
        m_readBack = nullptr;
    }
    m_readingBack = false;
}

// Attaches a query that step() runs once this statement has finished, so that its rows appear as
// this statement's own. Taking the handle out of readBack keeps that object's destructor from
// finalizing it. On the early return nothing is taken, and readBack still owns its handle.
void Statement::readBackAfterRun(Statement&& readBack) {
    if (m_server != nullptr || m_statement == nullptr || readBack.m_statement == nullptr) {
        return;
    }
    if (m_readBack != nullptr) {
        // Must come first: during a read-back m_readBack holds the insert, and finalizing it
        // without swapping back would destroy the main statement.
        endReadBack();
        sqlite3_finalize(m_readBack);
    }
    m_readBack = std::exchange(readBack.m_statement, nullptr);
}

// Undoes the swap made in step(), so that m_statement is the main statement again and m_readBack
// the query. Does nothing when no read-back is under way.
void Statement::endReadBack() {
    if (m_readingBack) {
        sqlite3_reset(m_statement);
        std::swap(m_statement, m_readBack);
        m_readingBack = false;
    }
}

// Turns a number or a name into a 1-based position, checked for the engine in use. On failure it
// sets m_error and gives nullopt, which the bind methods pass on as false. A name without a prefix
// is looked up with a colon: "id" finds ":id" but not "@id".
std::optional<int> Statement::parameterIndex(const SqlParam& param) {
    if (m_server != nullptr) {
        const QStringList& names = m_server->sql.parameterNames;
        if (!param.byName()) {
            if (param.index() >= 1 && param.index() <= m_server->sql.parameterCount) {
                return param.index();
            }
            m_error = QStringLiteral("no parameter number %1 in the statement").arg(param.index());
            return std::nullopt;
        }
        const QString& name = param.name();
        const bool hasPrefix = name.startsWith(u':') || name.startsWith(u'@') || name.startsWith(u'$');
        const qsizetype at = names.indexOf(hasPrefix ? name : QLatin1Char(':') + name);
        if (at < 0) {
            m_error = QStringLiteral("no parameter named %1 in the statement").arg(name);
            return std::nullopt;
        }
        // The list starts at 0 and the parameters at 1: a name found at position 2 is "$3".
        return static_cast<int>(at) + 1;
    }
    if (m_statement == nullptr) {
        m_error = QStringLiteral("statement not prepared");
        return std::nullopt;
    }
    if (!param.byName()) {
        if (param.index() >= 1 && param.index() <= sqlite3_bind_parameter_count(m_statement)) {
            return param.index();
        }
        m_error = QStringLiteral("no parameter number %1 in the statement").arg(param.index());
        return std::nullopt;
    }
    const QString& name = param.name();
    const bool hasPrefix = name.startsWith(u':') || name.startsWith(u'@') || name.startsWith(u'$');
    const int index =
        sqlite3_bind_parameter_index(m_statement, (hasPrefix ? name : QLatin1Char(':') + name).toUtf8().constData());
    // SQLite numbers parameters from 1 and returns 0 for a name it does not find.
    if (index == 0) {
        m_error = QStringLiteral("no parameter named %1 in the statement").arg(name);
        return std::nullopt;
    }
    return index;
}

// Turns a SQLite result code into a bool, keeping the connection's message on failure. reset()
// uses it as well as the bind methods.
bool Statement::checkBind(int rc) {
    if (rc != SQLITE_OK) {
        m_error = lastErrorOf(m_db);
        return false;
    }
    return true;
}

// Stores the value until the next run; nothing is sent here, so it cannot fail at this point and a
// wrong type shows up when the statement runs. The index must come from parameterIndex, which has
// checked its range. The format is written each time, so a text bound after a blob is not sent as
// binary.
bool Statement::serverBind(int index, std::optional<QByteArray> value, bool binary) {
    m_server->values[static_cast<size_t>(index - 1)] = std::move(value);
    m_server->formats[static_cast<size_t>(index - 1)] = binary ? 1 : 0;
    return true;
}

bool Statement::bindNull(const SqlParam& param) {
    const auto index = parameterIndex(param);
    if (index && m_server != nullptr) {
        return serverBind(*index, std::nullopt);
    }
    return index && checkBind(sqlite3_bind_null(m_statement, *index));
}

bool Statement::bindInt(const SqlParam& param, qint64 value) {
    const auto index = parameterIndex(param);
    if (index && m_server != nullptr) {
        return serverBind(*index, QByteArray::number(value));
    }
    return index && checkBind(sqlite3_bind_int64(m_statement, *index, value));
}

bool Statement::bindDouble(const SqlParam& param, double value) {
    const auto index = parameterIndex(param);
    if (index && m_server != nullptr) {
        if (std::isnan(value)) {
            return serverBind(*index, std::nullopt); // the file engine stores NaN as NULL too
        }
        // Seventeen significant digits are enough for any double to be read back as the same
        // value; 0.1 is sent as 0.10000000000000001. Infinities are spelled out in the server's
        // own words.
        return serverBind(*index, std::isinf(value) ? QByteArray(value > 0 ? "Infinity" : "-Infinity")
                                                    : QByteArray::number(value, 'g', 17));
    }
    return index && checkBind(sqlite3_bind_double(m_statement, *index, value));
}

// Stored as the integer 1 or 0 on both engines, so a parameter compared with a boolean column on
// the server gets a number, not "t" or "f".
bool Statement::bindBool(const SqlParam& param, bool value) {
    return bindInt(param, value ? 1 : 0);
}

bool Statement::bindText(const SqlParam& param, const QString& value) {
    const auto index = parameterIndex(param);
    const QByteArray utf8 = value.toUtf8();
    if (index && m_server != nullptr) {
        if (utf8.contains('\0')) {
            // The server's texts cannot hold it: sent, the text would end there and the rest be lost without a word.
            m_error = QStringLiteral("a text holds a NUL character, which the registry server cannot store");
            return false;
        }
        // A null QString is bound as the empty text, not as NULL. Callers that want NULL use
        // bindNull.
        return serverBind(*index, utf8.isNull() ? QByteArray("") : utf8);
    }
    // constData() is never null, so an empty value binds the empty text rather than NULL.
    return index && checkBind(sqlite3_bind_text(m_statement, *index, utf8.constData(), static_cast<int>(utf8.size()),
                                                SQLITE_TRANSIENT));
}

bool Statement::bindBlob(const SqlParam& param, const QByteArray& value) {
    const auto index = parameterIndex(param);
    if (!index) {
        return false;
    }
    if (m_server != nullptr) {
        // Sent in binary format, so the bytes need no escaping and may contain zeros.
        return serverBind(*index, value.isNull() ? QByteArray("") : value, true);
    }
    if (value.isEmpty()) {
        // A zero-length blob keeps an empty value distinct from NULL, which is what
        // sqlite3_bind_blob stores when given a null pointer.
        return checkBind(sqlite3_bind_zeroblob(m_statement, *index, 0));
    }
    return checkBind(
        sqlite3_bind_blob(m_statement, *index, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
}

// An invalid date becomes NULL. A valid one is stored as text, which is why columnDate reads text
// columns and no others.
bool Statement::bindDate(const SqlParam& param, const QDate& value) {
    return value.isValid() ? bindText(param, dbDateText(value)) : bindNull(param);
}

bool Statement::bindDateTime(const SqlParam& param, const QDateTime& value) {
    return value.isValid() ? bindText(param, dbDateTimeText(value)) : bindNull(param);
}

// Chooses the bind method by the type the variant holds, without converting between kinds: a
// string of digits stays text. A type not listed is refused with an error instead of being stored
// in some converted form.
bool Statement::bind(const SqlParam& param, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return bindNull(param);
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return bindBool(param, value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return bindInt(param, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong unsignedValue = value.toULongLong();
        // The engines' integers are signed. 9223372036854775808, one above the largest, would turn
        // negative in the cast, so it is refused.
        if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            m_error = QStringLiteral("integer value out of range");
            return false;
        }
        return bindInt(param, static_cast<qint64>(unsignedValue));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return bindDouble(param, value.toDouble());
    case QMetaType::QString:
        return bindText(param, value.toString());
    case QMetaType::QByteArray:
        return bindBlob(param, value.toByteArray());
    case QMetaType::QDate:
        return bindDate(param, value.toDate());
    case QMetaType::QDateTime:
        return bindDateTime(param, value.toDateTime());
    default:
        m_error = QStringLiteral("values of type %1 cannot be stored").arg(QString::fromLatin1(value.typeName()));
        return false;
    }
}

// The first value goes to parameter 1. Binding stops at the first failure, and the values before
// it stay bound. When the list is shorter than the parameters, the remaining ones keep what they
// had.
bool Statement::bindAll(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        if (!bind(i + 1, values.at(i))) {
            return false;
        }
    }
    return true;
}

namespace {

// The values bound to a server statement as libpq takes them.
struct BoundValues {
    explicit BoundValues(const ServerStatement& server) : values(server.values.size()), lengths(server.values.size()) {
        for (size_t i = 0; i < values.size(); ++i) {
            // A null pointer is how libpq is told of NULL; an empty value has a non-null pointer
            // and length 0.
            values[i] = server.values[i] ? server.values[i]->constData() : nullptr;
            lengths[i] = server.values[i] ? static_cast<int>(server.values[i]->size()) : 0;
        }
    }
    [[nodiscard]] int count() const { return static_cast<int>(values.size()); }

    // These point into the ServerStatement's values, so nothing may be bound or cleared there
    // while this object is in use.
    std::vector<const char*> values;
    std::vector<int> lengths;
};

} // namespace

// Runs the statement and then a command, such as the one that ends the transaction. The command is
// not run when the statement fails. On the server both normally travel together, which saves
// waiting for the first answer before sending the second.
bool Statement::runThen(const QString& command) {
    if (m_server != nullptr) {
        return serverRunThen(command);
    }
    if (!run()) {
        return false;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, command.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // SQLite's own message is used unless hasOwnText claims the code, in which case
        // engineErrorText supplies the wording.
        m_error = message != nullptr && !hasOwnText(rc) ? QString::fromUtf8(message) : engineErrorText(m_db, rc);
    }
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// Sends the statement, the command and a sync without waiting in between, then reads all the
// answers. If the statement fails, the server skips the command up to the sync. The command must
// be a single statement that returns no rows: PQsendQueryParams refuses several, and the fallback
// accepts nothing but PGRES_COMMAND_OK.
bool Statement::serverRunThen(const QString& command) {
    ServerStatement& server = *m_server;
    ServerSession& session = *server.session;
    PGconn* connection = session.connection;
    // Drops the rows and the cursor of an earlier run, so that reading after this call cannot show
    // old data. The bindings stay.
    static_cast<void>(reset());
    if (PQenterPipelineMode(connection) != 1) {
        // Not to be had (the connection is busy or broken): one after the other.
        if (!run()) {
            return false;
        }
        PGresult* result = PQexec(connection, command.toUtf8().constData());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok) {
            m_error = serverResultError(session, result);
            session.retryable = session.retryable || isServerRetryable(result);
        }
        PQclear(result);
        return ok;
    }
    const BoundValues bound(server);
    const QByteArray text = command.toUtf8();
    const bool sent = PQsendQueryPrepared(connection, server.name.constData(), bound.count(), bound.values.data(),
                                          bound.lengths.data(), server.formats.data(), 0) == 1 &&
                      PQsendQueryParams(connection, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
                      PQpipelineSync(connection) == 1;
    // From here to the end an empty m_error means success, so a message left by an earlier failure
    // has to go.
    m_error.clear();
    if (!sent) {
        m_error = session.errorText();
    }
    // Each command's results end with a null; the sync ends the exchange (two nulls in a row: nothing more comes).
    bool first = true;
    // For an INSERT of one row and a COMMIT the answers are: result, null, result, null, sync.
    // Each result sets the count back to 0, so the single nulls between them do not end the loop.
    // Two in a row do, which covers a connection that broke before the sync arrived.
    for (int nulls = 0; nulls < 2;) {
        PGresult* result = PQgetResult(connection);
        if (result == nullptr) {
            ++nulls;
            first = false;
            continue;
        }
        nulls = 0;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(result);
            break;
        }
        // PGRES_PIPELINE_ABORTED marks a command skipped because an earlier one failed. It is not
        // reported, and the first real error is kept, since that is the cause.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_ABORTED &&
            m_error.isEmpty()) {
            m_error = serverResultError(session, result);
            session.retryable = session.retryable || isServerRetryable(result);
        } else if (first && status == PGRES_COMMAND_OK) {
            // Counts the statement's rows and not the command's: first turns false at the first
            // null, so the COMMIT after an INSERT of one row leaves changes at 1.
            session.changes = QByteArray(PQcmdTuples(result)).toInt();
        }
        PQclear(result);
    }
    // Needed before the connection can be used again by serverStep, since libpq refuses
    // PQexecPrepared in pipeline mode. Leaving fails while results are still unread, hence the
    // loop above.
    if (PQexitPipelineMode(connection) != 1 && m_error.isEmpty()) {
        m_error = session.errorText();
    }
    return m_error.isEmpty();
}

// The first step runs the statement and receives all its rows at once; later steps only move the
// cursor. With two rows, row goes from -1 to 0 and 1, giving Row twice, then to 2, giving Done.
// The step after that runs the statement again with the values bound at that time.
Statement::Step Statement::serverStep() {
    ServerStatement& server = *m_server;
    ServerSession& session = *server.session;
    if (server.described || server.done) {
        // Like the file engine, a statement that ran to its end runs again when stepped.
        PQclear(server.result);
        server.result = nullptr;
        server.described = false;
        server.done = false;
        server.row = -1;
    }
    if (server.result == nullptr) {
        const BoundValues bound(server);
        // The final 0 asks for results as text, the form serverInt64, serverDouble and serverBlob
        // parse.
        server.result = PQexecPrepared(session.connection, server.name.constData(), bound.count(), bound.values.data(),
                                       bound.lengths.data(), server.formats.data(), 0);
        const ExecStatusType status = PQresultStatus(server.result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            m_error = serverResultError(session, server.result);
            // Once set, the flag is not cleared by a later success here; this code only ever adds
            // to it.
            session.retryable = session.retryable || isServerRetryable(server.result);
            PQclear(server.result);
            server.result = nullptr;
            return Step::Error;
        }
        // PQcmdTuples gives an empty string for commands without a row count, such as CREATE
        // TABLE, and toInt reads that as 0.
        session.changes = QByteArray(PQcmdTuples(server.result)).toInt();
        // The ID is the first column of the first row. An INSERT that added no row returns none,
        // and lastInsertId keeps its earlier value.
        if ((server.sql.returnsId || server.sql.returnsIdFirst) && PQntuples(server.result) > 0) {
            session.lastInsertId = QByteArray(PQgetvalue(server.result, 0, 0)).toLongLong();
        }
        // The caller did not write this RETURNING clause, so its row is hidden and the INSERT ends
        // at once, as it does on the file engine.
        if (server.sql.returnsId) {
            server.done = true;
            return Step::Done;
        }
        server.row = -1;
    }
    if (++server.row < PQntuples(server.result)) {
        return Step::Row;
    }
    server.done = true;
    return Step::Done;
}

// Moves to the next row. With a read-back attached, the first step runs the main statement to its
// end and then gives the query's first row; after its last row the main statement is back in
// place, so the next step runs it again.
Statement::Step Statement::step() {
    if (m_server != nullptr) {
        return serverStep();
    }
    if (m_statement == nullptr) {
        m_error = QStringLiteral("statement not prepared");
        return Step::Error;
    }
    if (m_readBack != nullptr && !m_readingBack) {
        // The insert runs to its end, then its row is read back.
        int rc = SQLITE_ROW;
        // Any rows of the insert itself are passed over, because a SQLite statement has finished
        // its work only once it returns SQLITE_DONE.
        while (rc == SQLITE_ROW) {
            rc = sqlite3_step(m_statement);
        }
        if (rc != SQLITE_DONE) {
            m_error = engineErrorText(m_db, rc);
            sqlite3_reset(m_statement);
            return Step::Error;
        }
        // The column readers look at m_statement, so the query takes that place while its rows are
        // read. The flag keeps the insert from running again on the next step.
        std::swap(m_statement, m_readBack);
        m_readingBack = true;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return Step::Row;
    }
    if (rc != SQLITE_DONE) {
        m_error = engineErrorText(m_db, rc);
    }
    // Leaves the statement ready to run again after the failure (and an insert's read-back after its rows).
    if (m_readingBack) {
        endReadBack();
    } else if (rc != SQLITE_DONE) {
        sqlite3_reset(m_statement);
    }
    return rc == SQLITE_DONE ? Step::Done : Step::Error;
}

// Steps to the end and drops the rows. Stopping at the first row would leave a statement that
// returns rows unfinished.
bool Statement::run() {
    for (;;) {
        switch (step()) {
        case Step::Row:
            continue;
        case Step::Done:
            return true;
        case Step::Error:
            return false;
        }
    }
}

// Makes the next step start a new run; bound values stay on both engines. For the server this is
// local work, as all the rows have already been received.
bool Statement::reset() {
    if (m_server != nullptr) {
        PQclear(m_server->result);
        m_server->result = nullptr;
        m_server->described = false;
        m_server->done = false;
        m_server->row = -1;
        return true;
    }
    if (m_statement == nullptr) {
        return false;
    }
    // Before the reset below, so that it acts on the main statement and not on the query being
    // read back.
    endReadBack();
    return checkBind(sqlite3_reset(m_statement));
}

// Sets every parameter to NULL. reset() does not do this, so a statement reused with fewer values
// needs both calls.
void Statement::clearBindings() {
    if (m_server != nullptr) {
        std::fill(m_server->values.begin(), m_server->values.end(), std::nullopt);
        std::fill(m_server->formats.begin(), m_server->formats.end(), 0);
        return;
    }
    if (m_statement != nullptr) {
        sqlite3_clear_bindings(m_statement);
    }
}

namespace {

// The file engine's storage classes, which the readers below work with for both engines.
int serverKind(const ServerStatement& server, int index) {
    // The order matters: the row is checked before PQgetisnull may look at it. A statement not yet
    // stepped, merely described or past its last row thus reads as NULL, and the readers do not
    // reach PQgetvalue.
    if (server.result == nullptr || server.described || server.row < 0 || server.row >= PQntuples(server.result) ||
        PQgetisnull(server.result, server.row, index)) {
        return SQLITE_NULL;
    }
    switch (PQftype(server.result, index)) {
    case kBoolOid:
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        return SQLITE_INTEGER;
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        // PostgreSQL gives the SUM of 64-bit integers as numeric, so such a total counts as a real
        // here; columnInt64 rounds it back to an integer.
        return SQLITE_FLOAT;
    case kByteaOid:
        return SQLITE_BLOB;
    // Every other type, dates and times included, is read in the server's text form.
    default:
        return SQLITE_TEXT;
    }
}

QByteArray serverRaw(const ServerStatement& server, int index) {
    // Copies the bytes, so the value stays valid after the result is cleared by the next run.
    return QByteArray(PQgetvalue(server.result, server.row, index), PQgetlength(server.result, server.row, index));
}

qint64 serverInt64(const ServerStatement& server, int index) {
    const QByteArray raw = serverRaw(server, index);
    // The server writes booleans as "t" and "f", which toLongLong would read as 0 in both cases.
    if (PQftype(server.result, index) == kBoolOid) {
        return raw == "t" ? 1 : 0;
    }
    return raw.toLongLong();
}

double serverDouble(const ServerStatement& server, int index) {
    const QByteArray raw = serverRaw(server, index);
    // Handled apart because these are the server's spellings, while Qt's number parser knows
    // "inf".
    if (raw == "Infinity" || raw == "-Infinity") {
        return raw.startsWith('-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (PQftype(server.result, index) == kBoolOid) {
        return raw == "t" ? 1.0 : 0.0;
    }
    return raw.toDouble();
}

QByteArray serverBlob(const ServerStatement& server, int index) {
    size_t length = 0;
    // The server sends bytea as escaped text: "\x4869" becomes the two bytes "Hi". The length
    // comes separately because the bytes may include zeros, and the buffer belongs to libpq, so it
    // goes back through PQfreemem.
    unsigned char* bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(server.result, server.row, index)), &length);
    QByteArray blob(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
    PQfreemem(bytes);
    return blob;
}

// The description of a server statement that has not run yet, for its column names.
void describe(ServerStatement& server) {
    // Asks the server just once, and not at all when a run has already left a result, which has
    // the column names too. The flag makes serverStep discard the description instead of taking it
    // for rows.
    if (server.result == nullptr) {
        server.result = PQdescribePrepared(server.session->connection, server.name.constData());
        server.described = true;
    }
}

} // namespace

int Statement::kind(int index) const {
    // The readers ask for the kind before taking the value, because sqlite3_column_type is
    // undefined after SQLite has converted the column. The index must already be checked by
    // resolveColumn.
    return m_server != nullptr ? serverKind(*m_server, index) : sqlite3_column_type(m_statement, index);
}

qint64 Statement::int64At(int index) const {
    return m_server != nullptr ? serverInt64(*m_server, index) : sqlite3_column_int64(m_statement, index);
}

double Statement::doubleAt(int index) const {
    return m_server != nullptr ? serverDouble(*m_server, index) : sqlite3_column_double(m_statement, index);
}

// Works before the first step as well; on the server that may cost a round trip for the
// description.
int Statement::columnCount() const {
    if (m_server != nullptr) {
        describe(*m_server);
        return m_server->result != nullptr ? PQnfields(m_server->result) : 0;
    }
    return resultStatement() != nullptr ? sqlite3_column_count(resultStatement()) : 0;
}

QString Statement::columnName(int index) const {
    if (index < 0 || index >= columnCount()) {
        return {};
    }
    if (m_server != nullptr) {
        return QString::fromUtf8(PQfname(m_server->result, index));
    }
    return QString::fromUtf8(sqlite3_column_name(resultStatement(), index));
}

// Compares without regard to case, as SQL names are. When two columns share a name, the first is
// found.
std::optional<int> Statement::columnIndex(const QString& name) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        if (QString::compare(columnName(i), name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

// Gives nullopt for an unknown name or a number out of range. The readers turn that into "no
// value", so a misspelt column looks the same as NULL.
std::optional<int> Statement::resolveColumn(const SqlColumn& column) const {
    if (column.byName()) {
        return columnIndex(column.name());
    }
    if (column.index() < 0 || column.index() >= columnCount()) {
        return std::nullopt;
    }
    return column.index();
}

bool Statement::isNull(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    return !index || kind(*index) == SQLITE_NULL;
}

// Reads reals and numeric text too: 2.5 gives 3, " 42 " gives 42 and "1e3" gives 1000. Blobs, NULL
// and other texts give nullopt.
std::optional<qint64> Statement::columnInt64(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index) {
        return std::nullopt;
    }
    switch (kind(*index)) {
    case SQLITE_INTEGER:
        return int64At(*index);
    case SQLITE_FLOAT:
        return roundedToInt64(doubleAt(*index));
    case SQLITE_TEXT: {
        const QString text = columnText(*index).value_or(QString()).trimmed();
        bool ok = false;
        // Tried as an integer first, since a double holds whole numbers exactly only up to 2^53;
        // 9007199254740993 would come back as 9007199254740992.
        const qint64 value = text.toLongLong(&ok);
        if (ok) {
            return value;
        }
        const double real = QLocale::c().toDouble(text, &ok);
        return ok ? roundedToInt64(real) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<int> Statement::columnInt(const SqlColumn& column) const {
    const auto value = columnInt64(column);
    // Out of range gives nullopt instead of a cut-off number: 3000000000 would otherwise become
    // negative.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<double> Statement::columnDouble(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index) {
        return std::nullopt;
    }
    switch (kind(*index)) {
    case SQLITE_INTEGER:
        return m_server != nullptr ? static_cast<double>(int64At(*index)) : doubleAt(*index);
    case SQLITE_FLOAT:
        return doubleAt(*index);
    case SQLITE_TEXT: {
        bool ok = false;
        const double value = QLocale::c().toDouble(columnText(*index).value_or(QString()).trimmed(), &ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Accepts the words "true" and "false" in any case, then any number, where nonzero is true: "0" is
// false, "2" is true and "yes" gives nullopt.
std::optional<bool> Statement::columnBool(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index) {
        return std::nullopt;
    }
    const int type = kind(*index);
    if (type == SQLITE_TEXT) {
        const QString text = columnText(*index).value_or(QString()).trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    if (type == SQLITE_BLOB) {
        return std::nullopt;
    }
    const auto number = columnDouble(*index);
    return number ? std::optional<bool>(*number != 0.0) : std::nullopt;
}

std::optional<QString> Statement::columnText(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index) {
        return std::nullopt;
    }
    switch (kind(*index)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return QString::number(int64At(*index));
    case SQLITE_FLOAT:
        // Numbers are formatted here and not by the engine, so both engines give the same text for
        // the same value. Seventeen digits keep a double exact, at the price of 0.1 reading as
        // 0.10000000000000001.
        return QString::number(doubleAt(*index), 'g', 17);
    case SQLITE_BLOB:
        if (m_server != nullptr) {
            // The raw value would be the server's escaped form, so the bytes are decoded before
            // being read as UTF-8. The file engine hands out a blob's bytes directly and takes the
            // path below.
            return QString::fromUtf8(serverBlob(*m_server, *index));
        }
        [[fallthrough]];
    default: {
        if (m_server != nullptr) {
            return QString::fromUtf8(serverRaw(*m_server, *index));
        }
        // The text must be fetched before its size: sqlite3_column_text may convert the value, and
        // sqlite3_column_bytes then gives the length of the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, *index));
        const int size = sqlite3_column_bytes(m_statement, *index);
        return text != nullptr ? QString::fromUtf8(text, size) : QStringLiteral("");
    }
    }
}

std::optional<QByteArray> Statement::columnBlob(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index || kind(*index) == SQLITE_NULL) {
        return std::nullopt;
    }
    if (m_server != nullptr) {
        // A column that is not bytea gives the bytes of its text form, so the integer 12 reads as
        // the two characters "12".
        return kind(*index) == SQLITE_BLOB ? serverBlob(*m_server, *index) : serverRaw(*m_server, *index);
    }
    const void* data = sqlite3_column_blob(m_statement, *index);
    const int size = sqlite3_column_bytes(m_statement, *index);
    if (data == nullptr || size == 0) {
        // SQLite returns a null pointer for an empty blob. The optional still holds a value here,
        // which keeps empty apart from NULL.
        return QByteArray();
    }
    return QByteArray(static_cast<const char*>(data), size);
}

std::optional<QDate> Statement::columnDate(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index || kind(*index) != SQLITE_TEXT) {
        return std::nullopt;
    }
    // The kind is known to be text, for which columnText gives a value, so the optional can be
    // dereferenced without a check.
    return parseDbDate(*columnText(*index));
}

std::optional<QDateTime> Statement::columnDateTime(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index || kind(*index) != SQLITE_TEXT) {
        return std::nullopt;
    }
    return parseDbDateTime(*columnText(*index));
}

// Gives each storage class its own variant type, integers as qlonglong. NULL and an unknown column
// both give an invalid variant, which bind() stores as NULL, so a value read here can be bound
// again.
QVariant Statement::value(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index) {
        return {};
    }
    switch (kind(*index)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(int64At(*index)));
    case SQLITE_FLOAT:
        return QVariant(doubleAt(*index));
    case SQLITE_TEXT:
        return QVariant(*columnText(*index));
    case SQLITE_BLOB:
        return QVariant(*columnBlob(*index));
    default:
        return {};
    }
}
