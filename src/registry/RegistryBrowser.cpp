// The registry browser's models and writes.
#include "registry/RegistryBrowser.h"

#include "core/Clock.h"
#include "registry/CaseRegistration.h"
#include "registry/ChartFiles.h"
#include "registry/PatientChart.h"
#include "registry/db/Database.h"
#include "registry/db/DatabaseServices.h"
#include "registry/db/DbDates.h"
#include "registry/db/Transaction.h"

#include <QDir>
#include <QHash>
#include <algorithm>

namespace {

// A character above every other one, so that key <= text < key + kAfterEverything holds exactly for the texts that
// begin with key (the engine compares texts byte by byte in UTF-8).
const QString kAfterEverything = QString::fromUcs4(U"\U0010FFFF", 1);

template <typename T>
Result<T> failedStatement(const Statement& statement, Database& db) {
    return Result<T>::failure(statement.isValid() ? statement.errorText() : db.lastError());
}

QString surnameKeyColumn() {
    return QString::fromLatin1(kSurnameKeyColumn);
}

// Reads the IDs and the texts of a query (two columns) into a list.
Result<QList<std::pair<qint64, QString>>> readPairs(Statement& query, Database& db) {
    QList<std::pair<qint64, QString>> pairs;
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row:
            pairs.append({query.columnInt64(0).value_or(0), query.columnText(1).value_or(QString())});
            continue;
        case Statement::Step::Done:
            return pairs;
        case Statement::Step::Error:
            return failedStatement<QList<std::pair<qint64, QString>>>(query, db);
        }
    }
}

// The condition and bound values of a filter entry.
void addFilter(PatientFilter filter, const QDate& today, QStringList& conditions, QVariantList& values) {
    const auto since = [&](const QDate& day) {
        values << dbDateTimeText(QDateTime(day, QTime(0, 0)));
        conditions << QStringLiteral("DataRegistrazione >= ?%1").arg(values.size());
    };
    switch (filter) {
    case PatientFilter::None:
        return;
    case PatientFilter::Familiarita:
        conditions << QStringLiteral("COALESCE(\"Familiarità\", 0) <> 0");
        return;
    case PatientFilter::Infertilita:
        conditions << QStringLiteral("COALESCE(\"Infertilità\", 0) <> 0");
        return;
    case PatientFilter::Over40:
        conditions << QStringLiteral("\"EtàPaziente\" > 40");
        return;
    case PatientFilter::RegisteredToday:
        since(today);
        values << dbDateTimeText(QDateTime(today.addDays(1), QTime(0, 0)));
        conditions << QStringLiteral("DataRegistrazione < ?%1").arg(values.size());
        return;
    case PatientFilter::RegisteredLastWeek:
        since(today.addDays(-7));
        return;
    case PatientFilter::RegisteredLastMonth:
        since(today.addMonths(-1));
        return;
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
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : stored.toString();
}

bool isScoreColumn(const QString& column) {
    const QList<BrowserColumn>& columns = tracingGridColumns();
    return std::any_of(columns.cbegin(), columns.cend(), [&column](const BrowserColumn& shown) {
        return shown.score && shown.column.compare(column, Qt::CaseInsensitive) == 0;
    });
}

QString momentText(const QVariant& stored) {
    const std::optional<QDateTime> moment = parseDbDateTime(stored.toString());
    return moment ? moment->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : stored.toString();
}

} // namespace

QString surnameSearchKey(const QString& text) {
    // Registration stores apostrophes as blanks, so a fragment typed with one finds the surname as stored; the
    // blank an apostrophe ends with stays part of the prefix.
    return blankApostrophes(text.trimmed()).normalized(QString::NormalizationForm_C).toCaseFolded();
}

Status ensureSurnameSearchKeys(Database& db) {
    const QString column = surnameKeyColumn();
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Status::failure(db.lastError());
    }
    if (!db.columnName(QStringLiteral("Pazienti"), column) &&
        !db.exec(QStringLiteral("ALTER TABLE Pazienti ADD COLUMN %1 TEXT").arg(column))) {
        return Status::failure(db.lastError());
    }
    if (!db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON Pazienti (%2, DataRegistrazione)")
                     .arg(QString::fromLatin1(kSurnameKeyIndex), column))) {
        return Status::failure(db.lastError());
    }
    Statement missing = db.prepare(
        QStringLiteral("SELECT rowid, CognomeInChiaro FROM Pazienti WHERE %1 IS NULL AND CognomeInChiaro IS NOT NULL")
            .arg(column));
    if (!missing.isValid()) {
        return Status::failure(db.lastError());
    }
    const auto rows = readPairs(missing, db);
    if (!rows) {
        return rows.status();
    }
    Statement fill = db.prepare(QStringLiteral("UPDATE Pazienti SET %1 = ?1 WHERE rowid = ?2").arg(column));
    if (!fill.isValid()) {
        return Status::failure(db.lastError());
    }
    for (const auto& [id, surname] : *rows) {
        if (!fill.reset() || !fill.bindText(1, surnameSearchKey(surname)) || !fill.bindInt(2, id) || !fill.run()) {
            return Status::failure(fill.errorText());
        }
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}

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

const QList<BrowserColumn>& patientGridColumns() {
    static const QList<BrowserColumn> columns{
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

const QList<BrowserColumn>& tracingGridColumns() {
    static const QList<BrowserColumn> columns{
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

// ---- LazyQueryModel

LazyQueryModel::LazyQueryModel(Database& db, const QList<BrowserColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_columns(columns) {}

int LazyQueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LazyQueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant LazyQueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size()) {
        return {};
    }
    const QVariant& stored = m_rows[index.row()][index.column() + 1];
    switch (role) {
    case Qt::DisplayRole:
        return displayValue(m_columns[index.column()].column, stored);
    case Qt::EditRole:
        return stored;
    default:
        return {};
    }
}

QVariant LazyQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size()) {
        return m_columns[section].caption;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool LazyQueryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_rows.size() < m_total;
}

void LazyQueryModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) {
        readPage();
    }
}

qint64 LazyQueryModel::rowId(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row][0].toLongLong() : 0;
}

QVariant LazyQueryModel::value(int row, const QString& column) const {
    if (row < 0 || row >= m_rows.size()) {
        return {};
    }
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].column.compare(column, Qt::CaseInsensitive) == 0) {
            return m_rows[row][i + 1];
        }
    }
    return {};
}

std::optional<int> LazyQueryModel::findRow(qint64 id) {
    for (int row = 0;; ++row) {
        if (row == m_rows.size() && (!canFetchMore() || !readPage())) {
            return std::nullopt;
        }
        if (rowId(row) == id) {
            return row;
        }
    }
}

Result<QList<std::pair<QString, int>>> LazyQueryModel::groupCounts(const QString& column) {
    using Groups = QList<std::pair<QString, int>>;
    const auto known = std::find_if(m_columns.cbegin(), m_columns.cend(), [&](const BrowserColumn& shown) {
        return shown.column.compare(column, Qt::CaseInsensitive) == 0;
    });
    if (known == m_columns.cend()) {
        return Result<Groups>::failure(QStringLiteral("the grid has no column %1").arg(column));
    }
    const QString name = Database::quoteIdentifier(known->column);
    Statement query = m_db.prepare(
        QStringLiteral("SELECT %1, count(ID) FROM %2%3 GROUP BY %1 ORDER BY %1").arg(name, m_table, m_condition));
    if (!query.isValid() || !query.bindAll(m_values)) {
        return failedStatement<Groups>(query, m_db);
    }
    Groups groups;
    for (Statement::Step step = query.step(); step != Statement::Step::Done; step = query.step()) {
        if (step == Statement::Step::Error) {
            return failedStatement<Groups>(query, m_db);
        }
        groups.append({displayValue(known->column, query.value(0)).toString(), query.columnInt(1).value_or(0)});
    }
    return groups;
}

QVariant LazyQueryModel::displayValue(const QString&, const QVariant& stored) const {
    return stored;
}

bool LazyQueryModel::reload(const QString& where, const QVariantList& values, const QString& order,
                            const QString& index) {
    beginResetModel();
    m_rows.clear();
    m_total = 0;
    m_values = values;
    m_error.clear();
    m_condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    const QString& condition = m_condition;
    QStringList columns{QStringLiteral("ID")};
    for (const BrowserColumn& column : m_columns) {
        columns << Database::quoteIdentifier(column.column);
    }
    // The page's keys are found and ordered first, from the index alone where it holds the condition and the order;
    // only the rows of the page are then read whole.
    const QString source = index.isEmpty() ? m_table : QStringLiteral("%1 INDEXED BY %2").arg(m_table, index);
    m_selectSql = QStringLiteral("SELECT %1 FROM %2 WHERE ID IN (SELECT ID FROM %3%4 ORDER BY %5 LIMIT %6 OFFSET ?%7) "
                                 "ORDER BY %5")
                      .arg(columns.join(QStringLiteral(", ")), m_table, source, condition, order)
                      .arg(kPageRows)
                      .arg(values.size() + 1);
    Statement count = m_db.prepare(QStringLiteral("SELECT count(*) FROM %1%2").arg(source, condition));
    bool done = count.isValid() && count.bindAll(values) && count.step() == Statement::Step::Row;
    if (done) {
        m_total = count.columnInt(0).value_or(0);
    } else {
        m_error = count.isValid() ? count.errorText() : m_db.lastError();
    }
    if (done && m_total > 0) {
        done = readPage();
    }
    endResetModel();
    return done;
}

bool LazyQueryModel::readPage() {
    Statement query = m_db.prepare(m_selectSql);
    if (!query.isValid() || !query.bindAll(m_values) ||
        !query.bindInt(static_cast<int>(m_values.size()) + 1, m_rows.size())) {
        m_error = query.isValid() ? query.errorText() : m_db.lastError();
        m_total = static_cast<int>(m_rows.size());
        return false;
    }
    QList<QVariantList> page;
    const int width = static_cast<int>(m_columns.size()) + 1;
    for (Statement::Step step = query.step(); step != Statement::Step::Done; step = query.step()) {
        if (step == Statement::Step::Error) {
            m_error = query.errorText();
            m_total = static_cast<int>(m_rows.size());
            return false;
        }
        QVariantList row;
        row.reserve(width);
        for (int column = 0; column < width; ++column) {
            row << query.value(column);
        }
        page << row;
    }
    if (page.isEmpty()) { // the table shrank since it was counted
        m_total = static_cast<int>(m_rows.size());
        return false;
    }
    const bool inReset = m_rows.isEmpty();
    if (!inReset) {
        beginInsertRows({}, static_cast<int>(m_rows.size()), static_cast<int>(m_rows.size() + page.size() - 1));
    }
    m_rows += page;
    if (!inReset) {
        endInsertRows();
    }
    return true;
}

// ---- PatientListModel

PatientListModel::PatientListModel(Database& db, QObject* parent) : LazyQueryModel(db, patientGridColumns(), parent) {
    m_table = QStringLiteral("Pazienti");
}

bool PatientListModel::select(const QString& fragment, PatientFilter filter, const QDate& today) {
    QStringList conditions;
    QVariantList values;
    const QString key = surnameSearchKey(fragment);
    if (!key.isEmpty()) {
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
    return value(row, QStringLiteral("NumeroPaziente")).toLongLong();
}

QString PatientListModel::countText() const {
    return totalRows() > 0 ? QStringLiteral("N. recs : %1").arg(totalRows()) : QStringLiteral("N. voci : 0");
}

QVariant PatientListModel::displayValue(const QString& column, const QVariant& stored) const {
    if (stored.isNull()) {
        return {};
    }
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

TracingListModel::TracingListModel(Database& db, QObject* parent) : LazyQueryModel(db, tracingGridColumns(), parent) {
    m_table = QStringLiteral("Tracciati");
}

bool TracingListModel::select(qint64 patientNumber) {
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
    if (m_scoreText && isScoreColumn(column)) {
        bool isNumber = false;
        const double value = stored.toDouble(&isNumber);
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
        return charts;
    case Statement::Step::Row:
        break;
    }
    charts.grafoBase = query.columnBlob(0).value_or(QByteArray());
    charts.grafoVenn = query.columnBlob(1).value_or(QByteArray());
    charts.tooltip =
        query.columnText(2).value_or(QString()).trimmed() + u'-' + query.columnText(3).value_or(QString()).trimmed();
    return charts;
}

// ---- writes

Result<std::optional<FollowUpPlan>> planFollowUp(Database& db, qint64 patientNumber) {
    using Planned = Result<std::optional<FollowUpPlan>>;
    Statement query = db.prepare(QStringLiteral("SELECT OrdinaleFollowup, CodicePaziente FROM Tracciati WHERE "
                                                "NumeroPaziente = ?1 ORDER BY OrdinaleFollowup DESC, ID DESC LIMIT 1"));
    if (!query.isValid() || !query.bindInt(1, patientNumber)) {
        return failedStatement<std::optional<FollowUpPlan>>(query, db);
    }
    switch (query.step()) {
    case Statement::Step::Error:
        return failedStatement<std::optional<FollowUpPlan>>(query, db);
    case Statement::Step::Done:
        return Planned(std::optional<FollowUpPlan>());
    case Statement::Step::Row:
        break;
    }
    return Planned(FollowUpPlan{query.columnInt(0).value_or(0) + 1, query.columnText(1).value_or(QString())});
}

int ageOfSpeakingCode(const QString& code) {
    return code.right(2).toInt();
}

Result<NewFollowUp> createFollowUp(Database& db, qint64 patientNumber, const FollowUpPlan& plan) {
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Result<NewFollowUp>::failure(db.lastError());
    }
    const QString guid = NuovoCodiceGUID();
    if (guid.isEmpty()) {
        return Result<NewFollowUp>::failure(QStringLiteral("no new row identifier could be made"));
    }
    const Status written = EseguiComandoSQL(
        db,
        QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, CodicePaziente, \"EtàPaziente\", "
                       "DataUltimoAggiornamento, CampoGUID) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
        {patientNumber, plan.ordinal, plan.codicePaziente, ageOfSpeakingCode(plan.codicePaziente), now(), guid});
    if (!written) {
        return written;
    }
    const NewFollowUp created{db.lastInsertRowId(), plan.ordinal};
    if (!transaction.commit()) {
        return Result<NewFollowUp>::failure(db.lastError());
    }
    return created;
}

namespace {

// The renumbering inside a transaction the caller holds; the chart files to move with it are added to moves.
Status renumberInTransaction(Database& db, qint64 patientNumber, const QString& charts,
                             QList<ChartFileRenumbering::Move>& moves) {
    Statement tracings = db.prepare(QStringLiteral("SELECT ID, OrdinaleFollowup FROM Tracciati WHERE NumeroPaziente = "
                                                   "?1 ORDER BY DataTracciato, ID"));
    if (!tracings.isValid() || !tracings.bindInt(1, patientNumber)) {
        return failedStatement<bool>(tracings, db).status();
    }
    const auto rows = readPairs(tracings, db);
    if (!rows) {
        return rows.status();
    }
    QHash<int, int> newOrdinals; // former ordinal -> new one
    int ordinal = 0;
    for (const auto& [id, former] : *rows) {
        ++ordinal;
        bool isNumber = false;
        const int formerOrdinal = former.toInt(&isNumber);
        if (isNumber && !newOrdinals.contains(formerOrdinal)) {
            newOrdinals.insert(formerOrdinal, ordinal);
            moves.append({formerOrdinal, ordinal});
        }
        if (!isNumber || formerOrdinal != ordinal) {
            // The stored chart paths follow the files, which are named by the ordinal.
            const QString radial = QDir(charts).filePath(radialChartFileName(patientNumber, ordinal));
            const QString group = QDir(charts).filePath(groupChartFileName(patientNumber, ordinal));
            if (Status done = EseguiComandoSQL(
                    db,
                    QStringLiteral("UPDATE Tracciati SET OrdinaleFollowup = ?1, "
                                   "fileGrafoBase = CASE WHEN fileGrafoBase IS NULL THEN NULL ELSE ?2 END, "
                                   "fileGrafoVenn = CASE WHEN fileGrafoVenn IS NULL THEN NULL ELSE ?3 END "
                                   "WHERE ID = ?4"),
                    {ordinal, QDir::toNativeSeparators(radial), QDir::toNativeSeparators(group), id});
                !done) {
                return done;
            }
        }
    }
    // The images are moved one by one by their own ID, so that two tracings trading places never mix them.
    Statement images =
        db.prepare(QStringLiteral("SELECT ID, OrdinaleTracciato FROM ImmaginiAllegate WHERE NumeroPaziente = ?1"));
    if (!images.isValid() || !images.bindInt(1, patientNumber)) {
        return failedStatement<bool>(images, db).status();
    }
    const auto attached = readPairs(images, db);
    if (!attached) {
        return attached.status();
    }
    for (const auto& [id, former] : *attached) {
        bool isNumber = false;
        const int formerOrdinal = former.toInt(&isNumber);
        const int moved = isNumber ? newOrdinals.value(formerOrdinal, formerOrdinal) : 0;
        if (isNumber && moved != formerOrdinal) {
            if (Status done = EseguiComandoSQL(
                    db, QStringLiteral("UPDATE ImmaginiAllegate SET OrdinaleTracciato = ?1 WHERE ID = ?2"),
                    {moved, id});
                !done) {
                return done;
            }
        }
    }
    return Status::success();
}

// Moves the chart files, then commits: after a failure of either, files and rows are as they were.
Status commitWithChartMoves(Transaction& transaction, Database& db, const QString& charts, qint64 patientNumber,
                            const QList<ChartFileRenumbering::Move>& moves, int deletedOrdinal = 0) {
    ChartFileRenumbering files(charts, patientNumber);
    if (Status moved = files.apply(moves, deletedOrdinal); !moved) {
        return moved; // the transaction rolls back
    }
    if (!transaction.commit()) {
        files.undo();
        return Status::failure(db.lastError());
    }
    files.finish();
    return Status::success();
}

} // namespace

Status renumberFollowUps(Database& db, const QString& charts, qint64 patientNumber) {
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Status::failure(db.lastError());
    }
    QList<ChartFileRenumbering::Move> moves;
    if (Status done = renumberInTransaction(db, patientNumber, charts, moves); !done) {
        return done;
    }
    return commitWithChartMoves(transaction, db, charts, patientNumber, moves);
}

namespace {

struct TracingToDelete {
    qint64 patientNumber = 0;
    QVariant ordinal;
    qint64 tracingsOfCase = 0;
    bool dated = false;
};

// The tracing with this ID, read inside the deleting transaction; nullopt when it is not there.
Result<std::optional<TracingToDelete>> readTracingToDelete(Database& db, qint64 tracingId) {
    Statement query = db.prepare(QStringLiteral(
        "SELECT NumeroPaziente, OrdinaleFollowup, (SELECT count(*) FROM Tracciati t WHERE t.NumeroPaziente = "
        "Tracciati.NumeroPaziente), DataTracciato IS NOT NULL FROM Tracciati WHERE ID = ?1"));
    if (!query.isValid() || !query.bindInt(1, tracingId)) {
        return failedStatement<std::optional<TracingToDelete>>(query, db);
    }
    switch (query.step()) {
    case Statement::Step::Error:
        return failedStatement<std::optional<TracingToDelete>>(query, db);
    case Statement::Step::Done:
        return std::optional<TracingToDelete>();
    case Statement::Step::Row:
        break;
    }
    return std::optional<TracingToDelete>(TracingToDelete{query.columnInt64(0).value_or(0), query.value(1),
                                                          query.columnInt64(2).value_or(0),
                                                          query.columnInt(3).value_or(0) != 0});
}

// Deletes the tracing and its images, renumbers the case and commits with the chart files moved; the deleted
// tracing's own files go once the rest is done.
Status deleteTracingInTransaction(Transaction& transaction, Database& db, const QString& charts, qint64 tracingId,
                                  const TracingToDelete& tracing) {
    // The images of the tracing go with it: left behind, the renumbering would hand them to another tracing.
    if (Status done = EseguiComandoSQL(
            db, QStringLiteral("DELETE FROM ImmaginiAllegate WHERE NumeroPaziente = ?1 AND OrdinaleTracciato = ?2"),
            {tracing.patientNumber, tracing.ordinal});
        !done) {
        return done;
    }
    if (Status done = EseguiComandoSQL(db, QStringLiteral("DELETE FROM Tracciati WHERE ID = ?1"), {tracingId}); !done) {
        return done;
    }
    QList<ChartFileRenumbering::Move> moves;
    if (Status done = renumberInTransaction(db, tracing.patientNumber, charts, moves); !done) {
        return done;
    }
    // Its own files leave with it (set aside first, so that a tracing moving into its ordinal finds the place free).
    bool isNumber = false;
    const int ordinal = tracing.ordinal.toInt(&isNumber);
    return commitWithChartMoves(transaction, db, charts, tracing.patientNumber, moves, isNumber ? ordinal : 0);
}

} // namespace

Result<TracingDeletion> deleteTracing(Database& db, const QString& charts, qint64 tracingId) {
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Result<TracingDeletion>::failure(db.lastError());
    }
    const Result<std::optional<TracingToDelete>> tracing = readTracingToDelete(db, tracingId);
    if (!tracing) {
        return Result<TracingDeletion>::failure(tracing.error());
    }
    if (!tracing->has_value()) {
        return TracingDeletion::NotFound;
    }
    if ((*tracing)->tracingsOfCase <= 1) {
        return TracingDeletion::LastTracing;
    }
    if (Status done = deleteTracingInTransaction(transaction, db, charts, tracingId, **tracing); !done) {
        return Result<TracingDeletion>::failure(done.error());
    }
    return TracingDeletion::Deleted;
}

Result<bool> discardUnregisteredFollowUp(Database& db, const QString& charts, qint64 tracingId) {
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Result<bool>::failure(db.lastError());
    }
    const Result<std::optional<TracingToDelete>> tracing = readTracingToDelete(db, tracingId);
    if (!tracing) {
        return Result<bool>::failure(tracing.error());
    }
    // Registered meanwhile (it has its date), or gone, or the only one of its case: it stays.
    if (!tracing->has_value() || (*tracing)->dated || (*tracing)->tracingsOfCase <= 1) {
        return false;
    }
    if (Status done = deleteTracingInTransaction(transaction, db, charts, tracingId, **tracing); !done) {
        return Result<bool>::failure(done.error());
    }
    return true;
}

Status deleteCase(Database& db, const QString& charts, qint64 patientNumber) {
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Status::failure(db.lastError());
    }
    for (const char* table : {"Tracciati", "ImmaginiAllegate", "Pazienti"}) {
        if (Status done = EseguiComandoSQL(
                db, QStringLiteral("DELETE FROM %1 WHERE NumeroPaziente = ?1").arg(QString::fromLatin1(table)),
                {patientNumber});
            !done) {
            return done;
        }
    }
    if (!transaction.commit()) {
        return Status::failure(db.lastError());
    }
    // The rows are gone: files left behind would only be found by a case of the same number, never by this one.
    return deleteChartFiles(charts, patientNumber, 0);
}

Result<qint64> countCases(Database& db) {
    Statement query = db.prepare(QStringLiteral("SELECT count(*) FROM Pazienti"));
    if (!query.isValid() || query.step() != Statement::Step::Row) {
        return failedStatement<qint64>(query, db);
    }
    return query.columnInt64(0).value_or(0);
}
