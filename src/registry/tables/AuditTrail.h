// The audit trail of the registry: every insert, update and delete of a row of Pazienti, Tracciati, ImmaginiAllegate
// and PesiIndicatori adds one row to RegistroModifiche, in the transaction of the write, so that a write that rolls
// back leaves no trace and one that commits always leaves its own. Rows of the trail are only ever added: nothing
// updates or deletes them, and a case's history outlives the case.
//
// A row of the trail says when (Momento), where (Postazione: the host name), who (UtenteSistema: the operating
// system's user; RuoloDatabase: the database role of a server engine, empty on the file engine), what (Tabella,
// IDRiga, Operazione "insert", "update" or "delete", the case's NumeroPaziente where the row has one) and how
// (Campi: the fields that changed as a compact JSON object, each column with its old and new value as stored,
// {"Peso":[1,1.5]}; an insert gives null as every old value, a delete null as every new one; the enciphered surname
// is written as stored, enciphered; a binary value as {"bytes":N,"sha256":"..."}).
//
// The table homes (TableRowWriter, PatientTable, TracingTable, WeightStore) record their own writes. Code that writes
// one of these tables elsewhere records its write with the three calls below, inside its own transaction:
//
//     Transaction transaction(db);
//     const Result<QList<RowImage>> before = auditRowsBefore(db, "ImmaginiAllegate", "ID = ?1", {id});
//     if (!before) return before.status();
//     ... UPDATE or DELETE the rows ...
//     if (Status audited = auditRowsAfter(db, "ImmaginiAllegate", *before); !audited) return audited;
//     ... or INSERT a row and record it: insertAudited(db, "ImmaginiAllegate", "INSERT INTO ...", {values})
//     transaction.commit();
//
// The trail's rows of a transaction go in together when it commits (Database::insertAtCommit).
#pragma once

#include "base/Result.h"
#include "db/Statement.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Database;

// The trail's table; a registry made before it gets it at start-up (ensureAuditTrail, RegistryUpgrade.h).
inline constexpr char kAuditTable[] = "RegistroModifiche";

enum class AuditOperation { Insert, Update, Delete };
// "insert", "update", "delete": the stored form of Operazione.
[[nodiscard]] QString auditOperationText(AuditOperation operation);

// A row as stored: its ID and the values of the columns read (as the schema spells them).
struct RowImage {
    qint64 id = 0;
    QStringList columns;
    QVariantList values;

    // The stored value of a column (compared without regard to case); null when it was not read.
    [[nodiscard]] QVariant value(const QString& column) const;
};

// Before a write that updates or deletes stored rows of the table: the rows that the condition (SQL made by the
// program, its values bound to ?1, ?2, ...) selects, with every column.
[[nodiscard]] Result<QList<RowImage>> auditRowsBefore(Database& db, const QString& table, const QString& condition,
                                                      const QVariantList& values);
// After that write, in the same transaction: one trail row per row of before that changed (its changed fields) or
// is gone (its fields); a row that did not change records nothing.
[[nodiscard]] Status auditRowsAfter(Database& db, const QString& table, const QList<RowImage>& before);
// After an insert, in the same transaction: the trail row of the new row (its fields that are not null; of the
// columns the insert gave, when they are named).
[[nodiscard]] Status auditInsertedRow(Database& db, const QString& table, qint64 id, const QStringList& columns = {});
// Runs an INSERT of one row of the table (SQL made by the program, its values bound to ?1, ?2, ...) and records the
// new row as the insert stored it (its fields that are not null; of the columns named, when they are), without a
// second read on a server. The new row's ID.
[[nodiscard]] Result<qint64> insertAudited(Database& db, const QString& table, const QString& insertSql,
                                           const QVariantList& values, const QStringList& columns = {});

// The recorder the table homes keep: the same as the calls above, with its commands prepared once for many rows.
// Must not outlive the connection.
class AuditRecorder {
public:
    AuditRecorder(Database& db, QString table);
    AuditRecorder(const AuditRecorder&) = delete;
    AuditRecorder& operator=(const AuditRecorder&) = delete;

    // The row with this ID: every column, or those given (the case's number is read with them where the table has
    // one). Nothing when no row has the ID.
    [[nodiscard]] Result<std::optional<RowImage>> row(qint64 id, const QStringList& columns = {});
    // The rows the condition selects, with every column.
    [[nodiscard]] Result<QList<RowImage>> rows(const QString& condition, const QVariantList& values);

    // The row just inserted: its columns that were given (those not given are null), or every column.
    [[nodiscard]] Status inserted(qint64 id, const QStringList& columns = {});
    // An INSERT of one row of the table that gives back the row as stored (Database::prepareInsertReturning) with the
    // columns the trail records: those named (with the case's number), or every column.
    [[nodiscard]] Statement prepareInsert(const QString& insertSql, const QStringList& columns = {});
    // Runs such an insert (its values bound) and records the new row; its ID.
    [[nodiscard]] Result<qint64> runInsert(Statement& insert);
    // Reads the row again (the columns of before) and records what changed; a row that is gone counts as deleted.
    [[nodiscard]] Status updated(const RowImage& before);
    [[nodiscard]] Status deleted(const RowImage& before);
    // updated() for each row of before.
    [[nodiscard]] Status changed(const QList<RowImage>& before);

private:
    [[nodiscard]] Status write(AuditOperation operation, qint64 id, const QVariant& patientNumber,
                               const QString& fields);
    [[nodiscard]] Status insertedRow(const RowImage& image);
    [[nodiscard]] Result<QList<RowImage>> readRows(Statement& query);
    // The columns read of a row: those given with the case's number (where the table has one), or every column.
    [[nodiscard]] QStringList recordedColumns(const QStringList& columns) const;

    Database& m_db;
    QString m_table;
    bool m_hasPatientNumber;
    QStringList m_selectColumns; // the columns m_select reads (empty: every column)
    Statement m_select;
};

// The trail's rows as listed, newest first.
struct AuditEntry {
    qint64 id = 0;
    QString momento; // as stored, yyyy-MM-ddTHH:mm:ss
    QString postazione;
    QString utenteSistema;
    QString ruoloDatabase;
    QString tabella;
    qint64 idRiga = 0;
    QString operazione;
    std::optional<qint64> numeroPaziente;
    QString campi;
};
struct AuditFilter {
    std::optional<qint64> patientNumber;
    std::optional<QDate> since; // from this day on
};
[[nodiscard]] Result<QList<AuditEntry>> readAuditTrail(Database& db, const AuditFilter& filter = {});

// The fields of a trail row for the eye, one "Colonna: old -> new" per field, in the order given (the table's
// columns; others after them): a value as stored, "(vuoto)" for null, "[N byte]" for a binary value. The stored
// text itself when it is no JSON object.
[[nodiscard]] QStringList auditFieldLines(const QString& campi, const QStringList& columnOrder = {});

// The listing as CSV (RFC 4180, UTF-8, CR LF), with a header line of the trail's column names.
[[nodiscard]] QByteArray auditTrailCsv(const QList<AuditEntry>& entries);

// Turns the trail off while it lives, so that a benchmark can weigh what the trail costs. Never used by the
// program, its tools or its panels.
class ScopedAuditTrailOffForBenchmark {
public:
    ScopedAuditTrailOffForBenchmark();
    ~ScopedAuditTrailOffForBenchmark();
    ScopedAuditTrailOffForBenchmark(const ScopedAuditTrailOffForBenchmark&) = delete;
    ScopedAuditTrailOffForBenchmark& operator=(const ScopedAuditTrailOffForBenchmark&) = delete;

private:
    bool m_previous;
};
