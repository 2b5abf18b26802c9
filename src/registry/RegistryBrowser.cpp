// The registry browser's models, the stored charts of a tracing and the deletion of a case.
#include "registry/RegistryBrowser.h"

#include "db/Database.h"
#include "db/DatabaseServices.h"
#include "db/DbDates.h"
#include "db/Transaction.h"
#include "registry/tables/AuditTrail.h"
#include "registry/tables/ChartFiles.h"

#include <algorithm>

namespace {

// A character above every other one, so that key <= text < key + kAfterEverything holds exactly for the texts that
// begin with key (the engine compares texts byte by byte in UTF-8).
const QString kAfterEverything = QString::fromUcs4(U"\U0010FFFF", 1);

// Provides what the registry browser shows and does: the patient list, the list of one patient's
// tracings, the charts of a tracing, the count of cases and the deletion of a case. Both lists are
// PagedListModels; their select() turns its arguments into a condition with bound values for
// reload(), and their displayValue() turns stored values into the text of the grid. Conditions
// name their parameters by position in one shared list of values, so values and conditions have to
// be added in step. Deleting a case spans database rows and files, and its steps are ordered so
// that a failure before the commit leaves both as they were.
QString surnameKeyColumn() {
    return QString::fromLatin1(kSurnameKeyColumn);
}

// The condition and bound values of a filter entry.
void addFilter(PatientFilter filter, const QDate& today, QStringList& conditions, QVariantList& values) {
    // The value is appended first, so the size of the list is its parameter number: ?3 when the
    // surname range already holds two values, ?1 when there is none.
    const auto since = [&](const QDate& day) {
        values << dbDateTimeText(QDateTime(day, QTime(0, 0)));
        conditions << QStringLiteral("DataRegistrazione >= ?%1").arg(values.size());
    };
    switch (filter) {
    case PatientFilter::None:
        return;
    case PatientFilter::Familiarita:
        // A flag that was never stored (null) counts as not set.
        conditions << QStringLiteral("COALESCE(\"Familiarità\", 0) <> 0");
        return;
    case PatientFilter::Infertilita:
        conditions << QStringLiteral("COALESCE(\"Infertilità\", 0) <> 0");
        return;
    case PatientFilter::Over40:
        // Strictly above 40: a patient of exactly 40 is left out, and so is one without a stored
        // age.
        conditions << QStringLiteral("\"EtàPaziente\" > 40");
        return;
    case PatientFilter::RegisteredToday:
        since(today);
        // The day is a half-open range, from midnight today up to but not including midnight
        // tomorrow, so a registration in the last second of the day still counts.
        values << dbDateTimeText(QDateTime(today.addDays(1), QTime(0, 0)));
        conditions << QStringLiteral("DataRegistrazione < ?%1").arg(values.size());
        return;
    case PatientFilter::RegisteredLastWeek:
        // Starts at midnight seven days back with no upper end: on the 15th it takes in everything
        // from the 8th on, today included.
        since(today.addDays(-7));
        return;
    case PatientFilter::RegisteredLastMonth:
        // addMonths() falls back to the last day of a shorter month, so 31 March reaches back to
        // 28 February, or to the 29th in a leap year.
        since(today.addMonths(-1));
        return;
    // OFFSET 1 skips one tracing, so EXISTS holds from two tracings on. A patient with one tracing
    // or none at all is without follow-up.
    case PatientFilter::WithoutFollowUp:
    case PatientFilter::WithFollowUp:
        // A follow-up is any tracing after the first one.
        conditions << QStringLiteral("%1 EXISTS (SELECT 1 FROM Tracciati t WHERE t.NumeroPaziente = "
                                     "Pazienti.NumeroPaziente LIMIT 1 OFFSET 1)")
                          .arg(filter == PatientFilter::WithoutFollowUp ? QStringLiteral("NOT") : QString());
        return;
    case PatientFilter::CasoControllo:
        conditions << QStringLiteral("COALESCE(CasoControllo, 0) <> 0");
        return;
    }
}

QString dateText(const QVariant& stored) {
    const std::optional<QDate> date = parseDbDate(stored.toString());
    // A stored text that does not parse as a date is shown as it stands rather than hidden behind
    // an empty cell.
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : stored.toString();
}

bool isScoreColumn(const QString& column) {
    // The score mark in the column list decides: it is set for QO and the five totals but not for
    // LivelloQO, which holds a level.
    const QList<ListColumn>& columns = tracingGridColumns();
    return std::any_of(columns.cbegin(), columns.cend(), [&column](const ListColumn& shown) {
        return shown.score && shown.column.compare(column, Qt::CaseInsensitive) == 0;
    });
}

QString momentText(const QVariant& stored) {
    const std::optional<QDateTime> moment = parseDbDateTime(stored.toString());
    return moment ? moment->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : stored.toString();
}

} // namespace

// One text for each filter, in the order in which addFilter() handles them. The dates shown are
// computed with the same shifts as there, so both must be given the same day for the text to match
// the rows.
QStringList patientFilterTexts(const QDate& today) {
    const auto day = [](const QDate& date) { return date.toString(QStringLiteral("dd/MM/yyyy")); };
    return {QStringLiteral("Lista completa senza filtri"),
            QStringLiteral("Pazienti con fattore di familiarità"),
            QStringLiteral("Pazienti con fattore sterilità"),
            QStringLiteral("Pazienti con età superiore ai 40 anni"),
            QStringLiteral("Pazienti registrate oggi (") + day(today) + u')',
            QStringLiteral("Pazienti registrate nell'ultima settimana ( dal ") + day(today.addDays(-7)) + u')',
            QStringLiteral("Pazienti registrate nell'ultimo mese "),
            QStringLiteral("Solo schede senza follow-up"),
            QStringLiteral("Solo schede con follow-up"),
            QStringLiteral("Solo schede relative a Casi-Controllo")};
}

const QList<ListColumn>& patientGridColumns() {
    // Built at the first call and then shared by reference for the rest of the program. The
    // position of an entry is its column number in the model, and its first text must be the exact
    // column name of the table, accents included, because the queries are built from it.
    static const QList<ListColumn> columns{
        {QStringLiteral("DataRegistrazione"), QStringLiteral("data sistema"), false},
        {QStringLiteral("NumeroPaziente"), QStringLiteral("Num. Paziente"), false, ColumnLook::Key},
        {QStringLiteral("Cognome"), QStringLiteral("Cognome"), false},
        {QStringLiteral("CognomeInChiaro"), QStringLiteral("Paziente"), true, ColumnLook::Highlight},
        {QStringLiteral("Nome"), QStringLiteral("Nome"), true},
        {QStringLiteral("DataDiNascita"), QStringLiteral("Data nascita"), true},
        {QStringLiteral("CodicePaziente"), QStringLiteral("Codice"), false},
        {QStringLiteral("EtàPaziente"), QStringLiteral("Età"), false},
        {QStringLiteral("DataPrimaDiagnosiEndometriosi"), QStringLiteral("Prima Diagnosi E."), true},
        {QStringLiteral("MedicoIntervista"), QStringLiteral("Operatore"), true},
        {QStringLiteral("p"), QStringLiteral("P"), false},
        {QStringLiteral("g"), QStringLiteral("G"), false},
        {QStringLiteral("a"), QStringLiteral("A"), false},
        {QStringLiteral("e"), QStringLiteral("E"), false},
        {QStringLiteral("DataPrimaIntervista"), QStringLiteral("Prima interv."), false},
        {QStringLiteral("Familiarità"), QStringLiteral("Fattore famiglia"), false},
        {QStringLiteral("Infertilità"), QStringLiteral("Fattore infertil."), true},
    };
    return columns;
}

const QList<ListColumn>& tracingGridColumns() {
    // The ID is listed as a column of its own although PagedListModel also reads it in front of
    // every row as the key, so the page query selects it twice.
    static const QList<ListColumn> columns{
        {QStringLiteral("NumeroPaziente"), QStringLiteral("N. paziente"), false},
        {QStringLiteral("CodicePaziente"), QStringLiteral("Cod. Paziente"), false, ColumnLook::Key},
        {QStringLiteral("DataTracciato"), QStringLiteral("Data"), true},
        {QStringLiteral("OrdinaleFollowup"), QStringLiteral("Follow Up"), true, ColumnLook::Ordinal},
        {QStringLiteral("EtàPaziente"), QStringLiteral("Età paziente"), false},
        {QStringLiteral("QO"), QStringLiteral("QO"), true, ColumnLook::Bold, true},
        {QStringLiteral("ISTOTALE"), QStringLiteral("IS"), true, ColumnLook::Plain, true},
        {QStringLiteral("GINTOTALE"), QStringLiteral("GIN"), true, ColumnLook::Plain, true},
        {QStringLiteral("DOLTOTALE"), QStringLiteral("DOL"), true, ColumnLook::Plain, true},
        {QStringLiteral("LDDTOTALE"), QStringLiteral("LDD"), true, ColumnLook::Plain, true},
        {QStringLiteral("SPATOTALE"), QStringLiteral("SPA"), true, ColumnLook::Plain, true},
        {QStringLiteral("ID"), QStringLiteral("ID"), false},
        {QStringLiteral("LivelloQO"), QStringLiteral("QO lvl."), true, ColumnLook::Level},
    };
    return columns;
}

// ---- PatientListModel

PatientListModel::PatientListModel(Database& db, QObject* parent)
    : PagedListModel(db, QStringLiteral("Pazienti"), patientGridColumns(), parent) {}

// The surname search and the filter are optional and are joined by AND; with neither, the whole
// table is listed. Newest registrations come first, and the ID settles equal moments: without that
// last key, rows of the same moment could change places between two pages and be repeated or
// missed.
bool PatientListModel::select(const QString& fragment, PatientFilter filter, const QDate& today) {
    QStringList conditions;
    QVariantList values;
    const QString key = surnameSearchKey(fragment);
    if (!key.isEmpty()) {
        // A range instead of a pattern match lets the index on the folded surname serve the
        // search. For a key ROS it takes in ROS and ROSSI but not ROT. These two values must go in
        // first, as the condition names them ?1 and ?2 outright.
        values << key << key + kAfterEverything;
        conditions << QStringLiteral("%1 >= ?1 AND %1 < ?2").arg(surnameKeyColumn());
    }
    addFilter(filter, today, conditions, values);
    // Without statistics the engine would walk the whole list in date order to find a rare surname; the folded
    // surname index (which also holds the date) finds the matches and orders them without reading the rows.
    return reload(conditions.join(QStringLiteral(" AND ")), values, QStringLiteral("DataRegistrazione DESC, ID DESC"),
                  key.isEmpty() ? QString() : QString::fromLatin1(kSurnameKeyIndex));
}

qint64 PatientListModel::patientNumber(int row) const {
    // A row that has not been read gives a null value and so the number 0.
    return value(row, QStringLiteral("NumeroPaziente")).toLongLong();
}

QString PatientListModel::countText() const {
    // Counts all the rows that match, including those of pages not read yet.
    return totalRows() > 0 ? QStringLiteral("N. recs : %1").arg(totalRows()) : QStringLiteral("N. voci : 0");
}

QVariant PatientListModel::displayValue(const QString& column, const QVariant& stored) const {
    // Null is tested first so that a factor never recorded shows as an empty cell and not as "No".
    if (stored.isNull()) {
        return {};
    }
    // Must come before the test for the prefix "Data", which this name also has; otherwise the
    // time of the registration would be dropped. The prefix then covers the birth date, the first
    // interview and the first diagnosis.
    if (column == u"DataRegistrazione") {
        return momentText(stored);
    }
    if (column.startsWith(u"Data")) {
        return dateText(stored);
    }
    if (column == u"Familiarità" || column == u"Infertilità") {
        return stored.toLongLong() != 0 ? QStringLiteral("Sì") : QStringLiteral("No");
    }
    return stored;
}

// ---- TracingListModel

TracingListModel::TracingListModel(Database& db, QObject* parent)
    : PagedListModel(db, QStringLiteral("Tracciati"), tracingGridColumns(), parent) {}

bool TracingListModel::select(qint64 patientNumber) {
    // The number is taken over before the query runs, so it changes even when reload() fails.
    m_patientNumber = patientNumber;
    // Tracings without a date (not registered yet) come first, as the engine orders nulls.
    return reload(QStringLiteral("NumeroPaziente = ?1"), {patientNumber}, QStringLiteral("DataTracciato, ID"));
}

QVariant TracingListModel::displayValue(const QString& column, const QVariant& stored) const {
    if (stored.isNull()) {
        return {};
    }
    if (column == u"DataTracciato") {
        return dateText(stored);
    }
    // Scores are formatted only when a formatting function has been set; without one the stored
    // number is shown.
    if (m_scoreText && isScoreColumn(column)) {
        bool isNumber = false;
        const double value = stored.toDouble(&isNumber);
        // A stored value that is not a number is passed on unchanged instead of being shown as a
        // score of 0.
        return isNumber ? QVariant(m_scoreText(value)) : stored;
    }
    return stored;
}

// ---- charts

Result<TracingCharts> loadTracingCharts(Database& db, qint64 tracingId) {
    Statement query =
        db.prepare(QStringLiteral("SELECT GrafoBase, GrafoVenn, ID, CodicePaziente FROM Tracciati WHERE ID = ?1"));
    if (!query.isValid() || !query.bindInt(1, tracingId)) {
        return failedStatement<TracingCharts>(query, db);
    }
    TracingCharts charts;
    switch (query.step()) {
    case Statement::Step::Error:
        return failedStatement<TracingCharts>(query, db);
    case Statement::Step::Done:
        // An ID that no tracing has is not a failure: the caller gets a success with empty charts
        // and an empty tooltip.
        return charts;
    case Statement::Step::Row:
        break;
    }
    // A chart that was never stored (null) becomes an empty array, so the caller has one case to
    // test for.
    charts.grafoBase = query.columnBlob(0).value_or(QByteArray());
    charts.grafoVenn = query.columnBlob(1).value_or(QByteArray());
    // Tracing 12 of patient code ROMAR-35 gives "12-ROMAR-35"; without a code the text ends in the
    // dash.
    charts.tooltip =
        query.columnText(2).value_or(QString()).trimmed() + u'-' + query.columnText(3).value_or(QString()).trimmed();
    return charts;
}

Status deleteCase(Database& db, const RegistryFiles& files, qint64 patientNumber) {
    // Taken before any database work and kept in scope until the function returns, so it spans
    // every attempt of the write and the deletion of the chart files as well.
    PictureFolderLock lock(files.pictures);
    if (Status held = lock.lock(kPictureLockTimeoutMs); !held) {
        return held;
    }
    const Status deleted = retryingWrite(db, [&]() -> Status {
        // Both objects are made inside the function passed to retryingWrite(), so each attempt
        // starts with fresh ones. The order of declaration matters: locals are destroyed in
        // reverse, so on an early return the transaction ends first and the pictures are dealt
        // with after it.
        PictureRemoval pictures;
        Transaction transaction(db);
        if (!transaction.isActive()) {
            return Status::failure(db.lastError());
        }
        // The tracings take their pictures along, and with them any picture left under a number no tracing holds.
        const Result<QStringList> named = deleteCaseTracings(db, files.pictures, patientNumber);
        if (!named) {
            return named.status();
        }
        // The patient's row goes after its tracings, within the same transaction, so a failure
        // here undoes the removal of the tracings too.
        if (Status done = deletePatient(db, patientNumber); !done) {
            return done;
        }
        // The pictures are moved only once both deletions have succeeded but before the commit,
        // while a failure to move them can still undo the rows.
        if (Status aside = pictures.setAside(*named); !aside) {
            return aside;
        }
        if (!transaction.commit()) {
            return Status::failure(db.lastError()); // the pictures are put back
        }
        // Comes only after the commit: from here on the pictures are no longer put back.
        pictures.finish();
        return Status::success();
    });
    // While the rows still exist their chart files have to stay. Past this point the case is gone
    // from the database, so a failure returned below concerns only leftover files and does not
    // mean that the case is still there.
    if (!deleted) {
        return deleted;
    }
    // The rows are gone: files left behind would only be found by a case of the same number, never by this one.
    return deleteChartFiles(files.charts, patientNumber, 0);
}

Result<qint64> countCases(Database& db) {
    Statement query = db.prepare(QStringLiteral("SELECT count(*) FROM Pazienti"));
    // count(*) gives one row even for an empty table, so any other outcome of the step, Done
    // included, is treated as a failure and not as zero cases.
    if (!query.isValid() || query.step() != Statement::Step::Row) {
        return failedStatement<qint64>(query, db);
    }
    return query.columnInt64(0).value_or(0);
}
