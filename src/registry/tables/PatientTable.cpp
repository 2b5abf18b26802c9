// The one home of the Pazienti table.
#include "registry/tables/PatientTable.h"

#include "core/Clock.h"
#include "db/Database.h"
#include "db/DatabaseServices.h"
#include "db/Transaction.h"
#include "registry/tables/AuditTrail.h"

#include <QStringList>
#include <QUuid>

namespace {

// Builds and runs the SQL that registers, updates, dates and deletes patient rows. A registration
// and a chart update share one list of chart columns and a parallel list of values, so the two
// must stay in step. The audited changes follow one path: open or join a transaction, take the row
// images, run the statement, record the change, commit. An error returns before the commit, and
// the data and its audit are committed together. Rows given as columns pass through to the shared
// row writer instead.
const QString kPatients = QStringLiteral("Pazienti");

// The constant is a plain char array, so it is turned into a QString here for use in SQL text and
// column lists.
QString surnameKeyColumn() {
    return QString::fromLatin1(kSurnameKeyColumn);
}

// An invalid date becomes an empty QVariant, so a date the chart lacks is passed on as no value
// rather than as an invalid QDate.
QVariant dateValue(const QDate& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

// The columns of Pazienti a registration and an update write alike from the chart, and their values in that order.
const QStringList& chartColumns() {
    // Position is the only link to chartValues(): the 16 names here match its 16 values one for
    // one. A column added, dropped or moved in one list needs the same change in the other, or
    // values land under the wrong columns.
    static const QStringList columns{QStringLiteral("CognomeInChiaro"),
                                     surnameKeyColumn(),
                                     QStringLiteral("Nome"),
                                     QStringLiteral("MedicoIntervista"),
                                     QStringLiteral("DataPrimaIntervista"),
                                     QStringLiteral("DataPrimaDiagnosiEndometriosi"),
                                     QStringLiteral("DataDiNascita"),
                                     QStringLiteral("EtàPaziente"),
                                     QStringLiteral("CasoControllo"),
                                     QStringLiteral("Familiarità"),
                                     QStringLiteral("Infertilità"),
                                     QStringLiteral("p"),
                                     QStringLiteral("g"),
                                     QStringLiteral("a"),
                                     QStringLiteral("e"),
                                     QStringLiteral("Annotazioni")};
    return columns;
}

QVariantList chartValues(const CaseChart& chart) {
    // The order is that of chartColumns(). The search key is worked out from the same surname
    // written just before it, so the plain and folded columns cannot drift apart in a registration
    // or an update.
    return {chart.cognome,
            surnameSearchKey(chart.cognome),
            chart.nome,
            chart.medicoIntervista,
            dateValue(chart.dataPrimaIntervista),
            dateValue(chart.dataPrimaDiagnosiEndometriosi),
            dateValue(chart.dataDiNascita),
            chart.etaPaziente,
            chart.casoControllo,
            chart.familiarita,
            chart.infertilita,
            chart.p,
            chart.g,
            chart.a,
            chart.e,
            chart.annotazioni};
}

// "INSERT INTO Pazienti (<leading>, <chart columns>) VALUES (?1, ...)".
QString insertPatientSql(const QStringList& leading) {
    // The leading columns take the first places. With the six of a registration they are ?1 to ?6,
    // and the 16 chart columns follow as ?7 to ?22; the caller's value list must have the same
    // order.
    const QStringList columns = leading + chartColumns();
    QStringList places;
    for (qsizetype i = 1; i <= columns.size(); ++i) {
        places << QStringLiteral("?%1").arg(i);
    }
    return QStringLiteral("INSERT INTO Pazienti (%1) VALUES (%2)")
        .arg(columns.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")));
}

// "UPDATE Pazienti SET <leading assignments ?1..?n>, <chart column = ?n+1>, ... WHERE ID = ?last".
QString updatePatientSql(const QStringList& leadingAssignments) {
    QStringList assignments = leadingAssignments;
    // The leading assignments carry their own numbers, so they must use exactly ?1 to ?n, one
    // each, for the count to go on from n. With four of them the chart columns get ?5 to ?20 and
    // the row's ID ?21.
    qsizetype place = leadingAssignments.size();
    for (const QString& column : chartColumns()) {
        assignments << QStringLiteral("%1 = ?%2").arg(column).arg(++place);
    }
    return QStringLiteral("UPDATE Pazienti SET %1 WHERE ID = ?%2")
        .arg(assignments.join(QStringLiteral(", ")))
        .arg(place + 1);
}

} // namespace

// Trimming comes before the apostrophes are blanked, which is what keeps the final blank: " D'"
// gives "d ", while "D'Angelo" gives "d angelo". Composing makes an accented letter typed as
// letter plus mark equal to the single character. Stored keys come from this function too, so a
// change to it calls for refilling the keys already stored.
QString surnameSearchKey(const QString& text) {
    // Registration stores apostrophes as blanks, so a fragment typed with one finds the surname as stored; the
    // blank an apostrophe ends with stays part of the prefix.
    return blankApostrophes(text.trimmed()).normalized(QString::NormalizationForm_C).toCaseFolded();
}

// Only rows with a surname and no key are taken, so a second run finds nothing left to do for the
// rows already filled. Rows without a surname keep a NULL key.
Status fillSurnameSearchKeys(Database& db) {
    const QString column = surnameKeyColumn();
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Status::failure(db.lastError());
    }
    Statement missing = db.prepare(
        QStringLiteral("SELECT rowid, CognomeInChiaro FROM Pazienti WHERE %1 IS NULL AND CognomeInChiaro IS NOT NULL")
            .arg(column));
    if (!missing.isValid()) {
        return Status::failure(db.lastError());
    }
    // The rows are gathered first, so the updates do not change the table, or the column the query
    // filters on, while the query is still running over it.
    QList<std::pair<qint64, QString>> rows;
    for (Statement::Step step = missing.step(); step != Statement::Step::Done; step = missing.step()) {
        if (step == Statement::Step::Error) {
            return Status::failure(missing.errorText());
        }
        rows.append({missing.columnInt64(0).value_or(0), missing.columnText(1).value_or(QString())});
    }
    Statement fill = db.prepare(QStringLiteral("UPDATE Pazienti SET %1 = ?1 WHERE rowid = ?2").arg(column));
    if (!fill.isValid()) {
        return Status::failure(db.lastError());
    }
    AuditRecorder audit(db, kPatients);
    for (const auto& [id, surname] : rows) {
        // The image has to be taken before the update, while the old value can still be read; it
        // covers just the one column that changes.
        const Result<std::optional<RowImage>> before = audit.row(id, {column});
        if (!before) {
            return before.status();
        }
        // One prepared statement serves all the rows, so it is reset before new values are bound
        // to it.
        if (!fill.reset() || !fill.bindText(1, surnameSearchKey(surname)) || !fill.bindInt(2, id) || !fill.run()) {
            return Status::failure(fill.errorText());
        }
        if (before->has_value()) {
            if (Status audited = audit.updated(**before); !audited) {
                return audited;
            }
        }
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}

// Writes the row and returns the ID that the audited insert gives. The number, identifier and
// enciphered surname are used as handed in; nothing here creates them or checks that they are
// free.
Result<qint64> insertRegisteredPatient(Database& db, const PatientRegistration& patient) {
    static const QStringList leading{QStringLiteral("NumeroPaziente"),    QStringLiteral("CampoGUID"),
                                     QStringLiteral("DataRegistrazione"), QStringLiteral("DataUltimoAggiornamento"),
                                     QStringLiteral("Cognome"),           QStringLiteral("CodicePaziente")};
    static const QString insert = insertPatientSql(leading);
    static const QStringList columns = leading + chartColumns();
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Result<qint64>::failure(db.lastError());
    }
    // The values follow the leading columns and then the chart columns. The registration moment
    // appears twice because a new row's last update is its registration.
    const Result<qint64> id =
        insertAudited(db, kPatients, insert,
                      QVariantList{patient.numeroPaziente, patient.campoGUID, patient.registeredAt,
                                   patient.registeredAt, patient.encipheredSurname, patient.chart.codicePaziente} +
                          chartValues(patient.chart),
                      columns);
    if (!id) {
        return id;
    }
    if (!transaction.commit()) {
        return Result<qint64>::failure(db.lastError());
    }
    return id;
}

// Finds the row by ID, not by patient number. An unknown ID is no failure: there is no image to
// audit, the update touches nothing and the result is false.
Result<bool> updatePatientChart(Database& db, qint64 id, const CaseChart& chart, const QString& encipheredSurname,
                                const QString& siteCode) {
    // COALESCE keeps a code already stored: with "A1" in the row and "B2" in the chart, "A1"
    // stays, and "B2" is written only over NULL. An empty string is not NULL, so it counts as a
    // stored code.
    static const QString update = updatePatientSql(
        {QStringLiteral("Cognome = ?1"), QStringLiteral("CodicePaziente = COALESCE(CodicePaziente, ?2)"),
         QStringLiteral("DataUltimoAggiornamento = ?3"), QStringLiteral("CodiceCliente = ?4")});
    // These names tell the audit which columns to picture, so they must cover what the update
    // statement sets. A column added to the statement alone would be missing from the row image.
    static const QStringList written =
        QStringList{QStringLiteral("Cognome"), QStringLiteral("CodicePaziente"),
                    QStringLiteral("DataUltimoAggiornamento"), QStringLiteral("CodiceCliente")} +
        chartColumns();
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Result<bool>::failure(db.lastError());
    }
    AuditRecorder audit(db, kPatients);
    const Result<std::optional<RowImage>> before = audit.row(id, written);
    if (!before) {
        return before.status();
    }
    if (const Status done = EseguiComandoSQL(db, update,
                                             QVariantList{encipheredSurname, chart.codicePaziente, now(), siteCode} +
                                                 chartValues(chart) + QVariantList{id});
        !done) {
        return done;
    }
    // The count belongs to the latest data change on the connection, so it is read before the
    // audit can write anything of its own.
    const bool updated = db.changes() > 0;
    if (before->has_value()) {
        if (Status audited = audit.updated(**before); !audited) {
            return audited;
        }
    }
    if (!transaction.commit()) {
        return Result<bool>::failure(db.lastError());
    }
    return updated;
}

// Works by patient number and takes whatever rows carry it; when there are none it still succeeds.
// Their images are taken first, as nothing is left to read after the DELETE.
Status deletePatient(Database& db, qint64 patientNumber) {
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Status::failure(db.lastError());
    }
    const Result<QList<RowImage>> deleted =
        auditRowsBefore(db, kPatients, QStringLiteral("NumeroPaziente = ?1"), {patientNumber});
    if (!deleted) {
        return deleted.status();
    }
    if (Status done =
            EseguiComandoSQL(db, QStringLiteral("DELETE FROM Pazienti WHERE NumeroPaziente = ?1"), {patientNumber});
        !done) {
        return done;
    }
    if (Status audited = auditRowsAfter(db, kPatients, *deleted); !audited) {
        return audited;
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}

// Works by patient number and sets this one column; the statement leaves DataUltimoAggiornamento
// alone, unlike updatePatientChart().
Result<bool> setFirstDiagnosisDate(Database& db, qint64 patientNumber, const QDate& date) {
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Result<bool>::failure(db.lastError());
    }
    const Result<QList<RowImage>> before =
        auditRowsBefore(db, kPatients, QStringLiteral("NumeroPaziente = ?1"), {patientNumber});
    if (!before) {
        return Result<bool>::failure(before.error());
    }
    if (Status done = EseguiComandoSQL(
            db, QStringLiteral("UPDATE Pazienti SET DataPrimaDiagnosiEndometriosi = ?1 WHERE NumeroPaziente = ?2"),
            {date, patientNumber});
        !done) {
        return Result<bool>::failure(done.error());
    }
    // Kept before the audit step for the same reason as in updatePatientChart(): a later write
    // would replace the count.
    const bool found = db.changes() > 0;
    if (Status audited = auditRowsAfter(db, kPatients, *before); !audited) {
        return Result<bool>::failure(audited.error());
    }
    if (!transaction.commit()) {
        return Result<bool>::failure(db.lastError());
    }
    return found;
}

PatientRowWriter::PatientRowWriter(Database& db) : m_rows(db, kPatients) {}

Result<qint64> PatientRowWriter::insert(const ColumnValues& row) {
    return m_rows.insert(row);
}

// Makes a writer for a single row, so what the writer keeps between inserts is lost after each
// call. For many rows, hold one PatientRowWriter.
Result<qint64> insertPatient(Database& db, const ColumnValues& row) {
    return PatientRowWriter(db).insert(row);
}

// Gives 32 upper-case hexadecimal digits without braces or hyphens, or an empty string when no
// identifier could be made, which the caller has to check for.
QString NuovoCodiceGUID() {
    const QUuid guid = QUuid::createUuid();
    if (guid.isNull()) {
        return {};
    }
    // Id128 writes the 32-bit part, the two 16-bit parts and the final bytes in that order, zero-padded.
    return QString::fromLatin1(guid.toByteArray(QUuid::Id128)).toUpper();
}

// Replaces one character by one, so the length stays the same: "D'Amico" becomes "D Amico". Only
// the straight apostrophe is matched; a typographic one is left as it is.
QString blankApostrophes(const QString& text) {
    QString blanked = text;
    return blanked.replace(u'\'', u' ');
}
