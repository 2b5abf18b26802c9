// A prepared statement of the database wrapper: values are bound by index or by name, results are read column by
// column with typed, null-aware readers, and columns are found by name without regard to case.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

struct ServerSession;
struct ServerSql;
struct ServerStatement;
struct sqlite3;
struct sqlite3_stmt;

// A statement parameter: its 1-based index, or its name as written in the SQL (":nome", "@nome", "$nome");
// a name without a prefix means ":name".
class SqlParam {
public:
    SqlParam(int index) : m_index(index) {}
    SqlParam(const char* name) : m_name(QString::fromUtf8(name)), m_byName(true) {}
    SqlParam(const QString& name) : m_name(name), m_byName(true) {}

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] bool byName() const { return m_byName; }

private:
    int m_index = 0;
    QString m_name;
    bool m_byName = false;
};

// A result column: its 0-based index or its name, compared without regard to case.
class SqlColumn {
public:
    SqlColumn(int index) : m_index(index) {}
    SqlColumn(const char* name) : m_name(QString::fromUtf8(name)), m_byName(true) {}
    SqlColumn(const QString& name) : m_name(name), m_byName(true) {}

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] bool byName() const { return m_byName; }

private:
    int m_index = 0;
    QString m_name;
    bool m_byName = false;
};

class Statement {
public:
    enum class Step { Row, Done, Error };

    Statement();
    Statement(sqlite3* db, sqlite3_stmt* statement);
    // A statement prepared on a server under `name`.
    Statement(ServerSession* session, const QByteArray& name, ServerSql&& sql, bool kept);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // False for a statement that failed to prepare; every other call then fails or reads nothing.
    [[nodiscard]] bool isValid() const { return m_statement != nullptr || m_server != nullptr; }

    // Binding. Each returns false (and sets errorText) for an unknown parameter or a failed bind.
    [[nodiscard]] bool bindNull(const SqlParam& param);
    [[nodiscard]] bool bindInt(const SqlParam& param, qint64 value);
    [[nodiscard]] bool bindDouble(const SqlParam& param, double value);
    // Stored as 1 or 0.
    [[nodiscard]] bool bindBool(const SqlParam& param, bool value);
    // Always text (an empty or null QString gives the empty text); use bindNull for NULL.
    [[nodiscard]] bool bindText(const SqlParam& param, const QString& value);
    [[nodiscard]] bool bindBlob(const SqlParam& param, const QByteArray& value);
    // Stored as date texts (DbDates.h); an invalid date or moment binds NULL.
    [[nodiscard]] bool bindDate(const SqlParam& param, const QDate& value);
    [[nodiscard]] bool bindDateTime(const SqlParam& param, const QDateTime& value);
    // By the variant's type: invalid or null -> NULL, bool, integers, floating point, QString, QByteArray, QDate,
    // QDateTime; any other type fails.
    [[nodiscard]] bool bind(const SqlParam& param, const QVariant& value);
    // Binds the values to the parameters 1..n in order.
    [[nodiscard]] bool bindAll(const QVariantList& values);

    // Runs the statement to its next row.
    [[nodiscard]] Step step();
    // Runs the statement to its end, for commands; true when no error occurred.
    [[nodiscard]] bool run();
    // Runs the statement to its end and then `command` (SQL text without parameters, the same in both dialects:
    // "COMMIT"); a server takes both in one exchange (libpq's pipeline mode). False at the first failure, whose
    // text errorText gives; the command does not run after a failed statement.
    [[nodiscard]] bool runThen(const QString& command);
    // Makes the statement ready to run again; the bound values stay.
    [[nodiscard]] bool reset();
    void clearBindings();

    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QString columnName(int index) const;
    // Index of the result column with this name, compared without regard to case.
    [[nodiscard]] std::optional<int> columnIndex(const QString& name) const;

    // Typed reads of the current row. Each gives nullopt for NULL, for an unknown column and for a value that
    // cannot be read as the type asked for (text that is not a number, a blob read as a number).
    [[nodiscard]] bool isNull(const SqlColumn& column) const;
    [[nodiscard]] std::optional<qint64> columnInt64(const SqlColumn& column) const;
    [[nodiscard]] std::optional<int> columnInt(const SqlColumn& column) const;
    [[nodiscard]] std::optional<double> columnDouble(const SqlColumn& column) const;
    // A number is true when it is not zero; texts "true"/"false" (any case) and numeric texts are read too.
    [[nodiscard]] std::optional<bool> columnBool(const SqlColumn& column) const;
    // Numbers are given as their text.
    [[nodiscard]] std::optional<QString> columnText(const SqlColumn& column) const;
    [[nodiscard]] std::optional<QByteArray> columnBlob(const SqlColumn& column) const;
    [[nodiscard]] std::optional<QDate> columnDate(const SqlColumn& column) const;
    [[nodiscard]] std::optional<QDateTime> columnDateTime(const SqlColumn& column) const;
    // The stored value as it is: qlonglong, double, QString, QByteArray, or a null QVariant for NULL.
    [[nodiscard]] QVariant value(const SqlColumn& column) const;

    // Description of the last failure of this statement.
    [[nodiscard]] const QString& errorText() const { return m_error; }

    // The file engine's INSERT ... RETURNING (Database::prepareInsertReturning): once this statement has run to its
    // end, stepping goes on with `readBack` (a query of the new row, without parameters), whose rows it then gives.
    void readBackAfterRun(Statement&& readBack);

private:
    [[nodiscard]] std::optional<int> parameterIndex(const SqlParam& param);
    [[nodiscard]] std::optional<int> resolveColumn(const SqlColumn& column) const;
    [[nodiscard]] bool checkBind(int rc);
    void finalize();
    // The server engine's forms of the calls above.
    [[nodiscard]] bool serverBind(int index, std::optional<QByteArray> value, bool binary = false);
    [[nodiscard]] Step serverStep();
    [[nodiscard]] bool serverRunThen(const QString& command);
    // The stored value's class (the file engine's numbers: integer, float, text, blob, null) and its readings.
    [[nodiscard]] int kind(int index) const;
    [[nodiscard]] qint64 int64At(int index) const;
    [[nodiscard]] double doubleAt(int index) const;

    // The statement whose rows this one gives: the read-back of an insert that has one, before it runs too.
    [[nodiscard]] sqlite3_stmt* resultStatement() const {
        return m_readBack != nullptr && !m_readingBack ? m_readBack : m_statement;
    }
    // Back to the statement itself after its read-back (readBackAfterRun), the read-back ready to run again.
    void endReadBack();

    std::unique_ptr<ServerStatement> m_server;
    sqlite3* m_db = nullptr;
    // While the read-back runs, m_statement is the read-back and m_readBack the insert (the readers and step work
    // on m_statement).
    sqlite3_stmt* m_statement = nullptr;
    sqlite3_stmt* m_readBack = nullptr;
    bool m_readingBack = false;
    QString m_error;
};
