// Reading rows of Tracciati.
#include "registry/tables/TracingReads.h"

#include "core/MessagePanels.h"
#include "db/Database.h"
#include "db/DbDates.h"

namespace {

// Columns read as dates or moments; the chart bytes are never needed by the panel.
bool isDateColumn(QStringView column) {
    // Whole names are compared, so DataUltimoAggiornamento, which also carries a time, is left to
    // its own branch in storedValue.
    return column.compare(u"DataTracciato", Qt::CaseInsensitive) == 0 ||
           column.compare(u"DataChirurgia", Qt::CaseInsensitive) == 0 ||
           column.compare(u"DataASRM", Qt::CaseInsensitive) == 0;
}
// The path columns fileGrafoBase and fileGrafoVenn do not match, so they stay in the row.
bool isChartBytes(QStringView column) {
    return column.compare(u"GrafoBase", Qt::CaseInsensitive) == 0 ||
           column.compare(u"GrafoVenn", Qt::CaseInsensitive) == 0;
}

// Nulls are passed on first, before any parsing. A date or moment whose text cannot be parsed also
// becomes null, so later code cannot tell it from one that was not stored.
QVariant storedValue(const Statement& rows, int index, QStringView column) {
    const QVariant value = rows.value(index);
    if (value.isNull()) {
        return value;
    }
    if (isDateColumn(column)) {
        const std::optional<QDate> date = parseDbDate(value.toString());
        return date ? QVariant(*date) : QVariant();
    }
    if (column.compare(u"DataUltimoAggiornamento", Qt::CaseInsensitive) == 0) {
        const std::optional<QDateTime> moment = parseDbDateTime(value.toString());
        return moment ? QVariant(*moment) : QVariant();
    }
    return value;
}

QString trimmedNumber(const QVariant& value) {
    return value.toString().trimmed();
}

} // namespace

// Every row a query of Tracciati gives (SELECT *), without the chart bytes.
Result<QList<TracingRow>> readTracingRows(Statement& rows) {
    QList<TracingRow> tracings;
    QStringList columns;
    for (;;) {
        const Statement::Step step = rows.step();
        if (step == Statement::Step::Done) {
            break;
        }
        if (step == Statement::Step::Error) {
            // The rows read so far are dropped: the caller gets the full list or a failure, not a
            // part of it.
            return Result<QList<TracingRow>>::failure(rows.errorText());
        }
        // Named once a row is there: before it, a server would be asked for the statement's description.
        if (columns.isEmpty()) {
            // Collected at the first row and kept for the rest; the position in this list is also
            // the index of the value in the result.
            for (int i = 0; i < rows.columnCount(); ++i) {
                columns << rows.columnName(i);
            }
        }
        TracingRow row;
        for (int i = 0; i < columns.size(); ++i) {
            // A column skipped here is absent from the row: contains() answers false for it and
            // value() gives null.
            if (!isChartBytes(columns[i])) {
                row.setValue(columns[i], storedValue(rows, i, columns[i]));
            }
        }
        tracings.append(row);
    }
    return tracings;
}

// An ordinal of 0 or less means the whole case. The second placeholder exists only when the
// ordinal is above 0, so the SQL text and the binding below must test the same condition.
Result<QList<TracingRow>> PuntaADOControlloTracciato(Database& db, qint64 patientNumber, int ordinal) {
    QString sql = QStringLiteral("SELECT * FROM Tracciati WHERE NumeroPaziente = ?1");
    if (ordinal > 0) {
        sql += QStringLiteral(" AND OrdinaleFollowup = ?2");
    }
    // Null dates sort first in ascending order.
    sql += QStringLiteral(" ORDER BY DataTracciato ASC, OrdinaleFollowup ASC");
    Statement rows = db.prepare(sql);
    if (!rows.isValid()) {
        return Result<QList<TracingRow>>::failure(db.lastError());
    }
    // The ordinal is bound only if the SQL has ?2; binding a parameter the statement lacks would
    // make the whole read fail.
    if (!rows.bindInt(1, patientNumber) || (ordinal > 0 && !rows.bindInt(2, ordinal))) {
        return Result<QList<TracingRow>>::failure(rows.errorText());
    }
    return readTracingRows(rows);
}

QString tracingAccessFailedText(qint64 patientNumber, const QString& error) {
    return QStringLiteral("ACCESSO DATI AL TRACCIATO [") + QString::number(patientNumber) +
           QStringLiteral("] NON RIUSCITO") + kLineBreak + error;
}

// Ordinal 2 dated 5 March 2024 gives "2 - 05/03/2024". A date that storedValue could not parse
// arrives as null and is shown as "n.r." too, and a null ordinal leaves the part before the dash
// empty.
QStringList followUpLines(const QList<TracingRow>& rows) {
    QStringList lines;
    for (const TracingRow& row : rows) {
        const QString ordinal = trimmedNumber(row.value(u"OrdinaleFollowup"));
        const QVariant date = row.value(u"DataTracciato");
        if (date.isNull()) {
            lines << ordinal + QStringLiteral(" - n.r.");
        } else {
            lines << ordinal + QStringLiteral(" - ") + date.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        }
    }
    return lines;
}

QString patientNumberTip(const TracingRow& row) {
    return QStringLiteral("N.Paz. : ") + row.value(u"NumeroPaziente").toString();
}

// Keeps three outcomes apart: a failure of the database, a success without a date, and a date. If
// several rows carry the patient number, the one with the lowest ID decides, even when its date is
// null and a later row has one.
Result<std::optional<QDate>> firstInterviewDate(Database& db, qint64 patientNumber) {
    Statement patient = db.prepare(
        QStringLiteral("SELECT DataPrimaIntervista FROM Pazienti WHERE NumeroPaziente = ?1 ORDER BY ID LIMIT 1"));
    if (!patient.isValid()) {
        return Result<std::optional<QDate>>::failure(db.lastError());
    }
    if (!patient.bindInt(1, patientNumber)) {
        return Result<std::optional<QDate>>::failure(patient.errorText());
    }
    switch (patient.step()) {
    case Statement::Step::Row:
        return patient.columnDate(0);
    case Statement::Step::Done:
        // No row for the patient is a success with an empty date, not a failure.
        return std::optional<QDate>();
    case Statement::Step::Error:
        // Leaves the switch for the failure below, which reports the statement's error text.
        break;
    }
    return Result<std::optional<QDate>>::failure(patient.errorText());
}
