// Prepared statements over the SQLCipher C API.
#include "registry/db/Statement.h"

#include "registry/db/DbDates.h"
#include "registry/db/EngineError.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <sqlcipher/sqlite3.h>
#include <utility>

namespace {

// Carries one prepared statement from binding through stepping to typed reading of the current
// row. The bind methods first resolve the parameter and leave the text of a failure in m_error;
// step() moves to the next row, and the column readers look at that row, giving no value for a
// missing column or NULL. They all work on the same m_statement, so values are bound before the
// first step() and reset() comes before binding again. The object owns the statement and finalizes
// it; the connection is borrowed and has to stay open meanwhile.
QString lastErrorOf(sqlite3* db) {
    return db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("statement not prepared");
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The range is tested first because
// the result of llround is unspecified outside it; -2^63 still fits and passes, 2^63 does not.
std::optional<qint64> roundedToInt64(double value) {
    // 2^63 as a double is the first value outside the range.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::llround(value));
}

} // namespace

// Takes over the statement. A null one is accepted: binding and stepping then fail with "statement
// not prepared", and there are no columns.
Statement::Statement(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}

Statement::~Statement() {
    finalize();
}

// The source is left with null pointers, so its destructor finalizes nothing and the statement is
// finalized once.
Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_statement(std::exchange(other.m_statement, nullptr)),
      m_error(std::move(other.m_error)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is released before its pointer is overwritten, or it would
        // leak. The self-assignment test keeps this from destroying the statement that is about to
        // be kept.
        finalize();
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

void Statement::finalize() {
    if (m_statement != nullptr) {
        // The result is ignored: it repeats the failure of the last step, which step() has already
        // put in m_error.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

// Gives the engine's parameter number, counted from 1, for a parameter named or numbered by the
// caller. With two parameters 1 and 2 pass, while 0 and 3 set m_error.
std::optional<int> Statement::parameterIndex(const SqlParam& param) {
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
    // SQLite keeps the prefix as part of the parameter name, so a bare id is looked up as :id,
    // while @id is passed as it stands. The answer 0 means that there is no such parameter.
    const int index =
        sqlite3_bind_parameter_index(m_statement, (hasPrefix ? name : QLatin1Char(':') + name).toUtf8().constData());
    if (index == 0) {
        m_error = QStringLiteral("no parameter named %1 in the statement").arg(name);
        return std::nullopt;
    }
    return index;
}

// The message belongs to the connection and later calls on it replace it, so this has to run
// straight after the call that gave rc.
bool Statement::checkBind(int rc) {
    if (rc != SQLITE_OK) {
        m_error = lastErrorOf(m_db);
        return false;
    }
    return true;
}

bool Statement::bindNull(const SqlParam& param) {
    const auto index = parameterIndex(param);
    return index && checkBind(sqlite3_bind_null(m_statement, *index));
}

bool Statement::bindInt(const SqlParam& param, qint64 value) {
    const auto index = parameterIndex(param);
    return index && checkBind(sqlite3_bind_int64(m_statement, *index, value));
}

bool Statement::bindDouble(const SqlParam& param, double value) {
    const auto index = parameterIndex(param);
    return index && checkBind(sqlite3_bind_double(m_statement, *index, value));
}

// SQLite has no boolean storage class; true is stored as the integer 1 and false as 0.
bool Statement::bindBool(const SqlParam& param, bool value) {
    return bindInt(param, value ? 1 : 0);
}

bool Statement::bindText(const SqlParam& param, const QString& value) {
    const auto index = parameterIndex(param);
    // This copy is gone when the method returns, so SQLITE_TRANSIENT makes the engine take its
    // own. The length passed is in bytes, not characters.
    const QByteArray utf8 = value.toUtf8();
    // constData() is never null, so an empty value binds the empty text rather than NULL.
    return index && checkBind(sqlite3_bind_text(m_statement, *index, utf8.constData(), static_cast<int>(utf8.size()),
                                                SQLITE_TRANSIENT));
}

bool Statement::bindBlob(const SqlParam& param, const QByteArray& value) {
    const auto index = parameterIndex(param);
    if (!index) {
        return false;
    }
    // A zero-length blob is bound explicitly, so that an empty value stays distinct from NULL.
    if (value.isEmpty()) {
        return checkBind(sqlite3_bind_zeroblob(m_statement, *index, 0));
    }
    return checkBind(
        sqlite3_bind_blob(m_statement, *index, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
}

// An invalid date is stored as NULL, not as empty text.
bool Statement::bindDate(const SqlParam& param, const QDate& value) {
    return value.isValid() ? bindText(param, dbDateText(value)) : bindNull(param);
}

bool Statement::bindDateTime(const SqlParam& param, const QDateTime& value) {
    return value.isValid() ? bindText(param, dbDateTimeText(value)) : bindNull(param);
}

// Chooses the binder by the type held in the variant. A type outside the list is refused with an
// error instead of being turned into text, so nothing is stored in a form the caller did not
// choose.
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
        // SQLite integers are signed: 9223372036854775807 is accepted, while one more would turn
        // negative in the cast below and is refused.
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

// The list counts from 0 and parameters from 1, so values.at(0) goes to parameter 1. The first
// failure stops the loop, with the values before it already bound.
bool Statement::bindAll(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        if (!bind(i + 1, values.at(i))) {
            return false;
        }
    }
    return true;
}

Statement::Step Statement::step() {
    if (m_statement == nullptr) {
        m_error = QStringLiteral("statement not prepared");
        return Step::Error;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return Step::Row;
    }
    if (rc == SQLITE_DONE) {
        return Step::Done;
    }
    // The text is taken before the reset below, while the connection still holds the message of
    // this failure.
    m_error = engineErrorText(m_db, rc);
    // Leaves the statement ready to run again after the failure.
    sqlite3_reset(m_statement);
    return Step::Error;
}

// Runs the command to its end and discards any rows, so a command that happens to return rows
// still completes.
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

// Makes the statement ready to run from the start; the bound values stay.
bool Statement::reset() {
    if (m_statement == nullptr) {
        return false;
    }
    return checkBind(sqlite3_reset(m_statement));
}

// Sets every parameter back to NULL, which reset() does not do, so that a value from an earlier
// run cannot slip into the next one.
void Statement::clearBindings() {
    if (m_statement != nullptr) {
        sqlite3_clear_bindings(m_statement);
    }
}

int Statement::columnCount() const {
    return m_statement != nullptr ? sqlite3_column_count(m_statement) : 0;
}

QString Statement::columnName(int index) const {
    if (index < 0 || index >= columnCount()) {
        return {};
    }
    return QString::fromUtf8(sqlite3_column_name(m_statement, index));
}

// Compares names without regard to case. When a join returns two columns with the same name, the
// leftmost is found.
std::optional<int> Statement::columnIndex(const QString& name) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        if (QString::compare(QString::fromUtf8(sqlite3_column_name(m_statement, i)), name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return std::nullopt;
}

// Columns count from 0, unlike parameters: with three columns the valid numbers are 0 to 2.
std::optional<int> Statement::resolveColumn(const SqlColumn& column) const {
    if (column.byName()) {
        return columnIndex(column.name());
    }
    if (column.index() < 0 || column.index() >= columnCount()) {
        return std::nullopt;
    }
    return column.index();
}

// A missing column also counts as null; columnIndex() tells the two apart.
bool Statement::isNull(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    return !index || sqlite3_column_type(m_statement, *index) == SQLITE_NULL;
}

// Converts by the storage class of the value in this row, since SQLite lets the rows of one column
// differ in type. Blobs and NULL give no value.
std::optional<qint64> Statement::columnInt64(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index) {
        return std::nullopt;
    }
    switch (sqlite3_column_type(m_statement, *index)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_statement, *index);
    case SQLITE_FLOAT:
        return roundedToInt64(sqlite3_column_double(m_statement, *index));
    case SQLITE_TEXT: {
        const QString text = columnText(*index).value_or(QString()).trimmed();
        bool ok = false;
        // The whole-number reading comes first because it is exact: 9007199254740993 would lose
        // its last digit as a double. The text 2.6 fails here and becomes 3 through the reading
        // below.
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
    // A value that does not fit gives no value instead of a truncated one: 2147483647 passes,
    // 2147483648 does not.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// Text is read in the C locale, so the decimal sign is a point whatever the user's locale.
std::optional<double> Statement::columnDouble(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index) {
        return std::nullopt;
    }
    switch (sqlite3_column_type(m_statement, *index)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, *index);
    case SQLITE_TEXT: {
        bool ok = false;
        const double value = QLocale::c().toDouble(columnText(*index).value_or(QString()).trimmed(), &ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> Statement::columnBool(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index) {
        return std::nullopt;
    }
    const int type = sqlite3_column_type(m_statement, *index);
    // Text other than true and false falls through to the numeric reading: "0" gives false, "2"
    // gives true, and "yes" gives no value.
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
    switch (sqlite3_column_type(m_statement, *index)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(m_statement, *index));
    case SQLITE_FLOAT:
        // Seventeen significant digits are enough to read the same double back; the price is that
        // 0.1 appears as 0.10000000000000001.
        return QString::number(sqlite3_column_double(m_statement, *index), 'g', 17);
    default: {
        // The text is fetched before its size: this call may convert the value, and the byte count
        // then refers to the UTF-8 form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, *index));
        const int size = sqlite3_column_bytes(m_statement, *index);
        return text != nullptr ? QString::fromUtf8(text, size) : QStringLiteral("");
    }
    }
}

std::optional<QByteArray> Statement::columnBlob(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index || sqlite3_column_type(m_statement, *index) == SQLITE_NULL) {
        return std::nullopt;
    }
    const void* data = sqlite3_column_blob(m_statement, *index);
    const int size = sqlite3_column_bytes(m_statement, *index);
    // SQLite returns a null pointer for a zero-length blob. The caller gets an empty array here,
    // while NULL has already given no value above.
    if (data == nullptr || size == 0) {
        return QByteArray();
    }
    return QByteArray(static_cast<const char*>(data), size);
}

// Accepts just values stored as text; a date kept as a number gives no value. For text
// columnText() always has a result, so it can be dereferenced.
std::optional<QDate> Statement::columnDate(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index || sqlite3_column_type(m_statement, *index) != SQLITE_TEXT) {
        return std::nullopt;
    }
    return parseDbDate(*columnText(*index));
}

std::optional<QDateTime> Statement::columnDateTime(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index || sqlite3_column_type(m_statement, *index) != SQLITE_TEXT) {
        return std::nullopt;
    }
    return parseDbDateTime(*columnText(*index));
}

// Keeps the storage class: integers come back as 64-bit, real numbers as double, text as QString
// and blobs as QByteArray. NULL and a missing column both give an invalid variant, which bind()
// stores as NULL.
QVariant Statement::value(const SqlColumn& column) const {
    const auto index = resolveColumn(column);
    if (!index) {
        return {};
    }
    switch (sqlite3_column_type(m_statement, *index)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_statement, *index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, *index));
    case SQLITE_TEXT:
        return QVariant(*columnText(*index));
    case SQLITE_BLOB:
        return QVariant(*columnBlob(*index));
    default:
        return {};
    }
}
