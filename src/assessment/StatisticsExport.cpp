// The statistics export of the registry's tracings and the installation's pseudonym secret.
#include "assessment/StatisticsExport.h"

#include "core/ConfigFile.h"
#include "core/IniFile.h"
#include "core/Installation.h"
#include "core/Settings.h"
#include "crypto/CipherProcedures.h"
#include "crypto/Hmac.h"
#include "db/Database.h"
#include "db/DbDates.h"
#include "db/EngineError.h"
#include "db/Statement.h"
#include "db/WriterLock.h"
#include "registry/tables/TracingRow.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What a column is to the de-identified form.
enum class Role {
    Plain,       // kept
    Identifying, // left out
    ExactDate,   // left out
    Number,      // the patient number: replaced by the pseudonym
    Ordinal,     // the follow-up ordinal, kept
    TracingDate, // the tracing's date: left out, but gives the days since the first tracing
};

struct ExportColumn {
    QStringView name; // the system's column name
    QStringView sql;  // what the query reads
    Role role;
};

// The case's chart fields and the tracing's identity, in the order of the file. The age is the tracing's copy (the
// case's when the tracing has none); the score columns follow.
constexpr std::array<ExportColumn, 19> kLeadingColumns{{
    {u"NumeroPaziente", u"t.NumeroPaziente", Role::Number},
    {u"CodicePaziente", u"p.CodicePaziente", Role::Identifying},
    {u"CognomeInChiaro", u"p.CognomeInChiaro", Role::Identifying},
    {u"Nome", u"p.Nome", Role::Identifying},
    {u"DataDiNascita", u"p.DataDiNascita", Role::ExactDate},
    {u"EtàPaziente", u"COALESCE(t.EtàPaziente, p.EtàPaziente)", Role::Plain},
    {u"DataRegistrazione", u"p.DataRegistrazione", Role::ExactDate},
    {u"DataPrimaIntervista", u"p.DataPrimaIntervista", Role::ExactDate},
    {u"DataPrimaDiagnosiEndometriosi", u"p.DataPrimaDiagnosiEndometriosi", Role::ExactDate},
    {u"MedicoIntervista", u"p.MedicoIntervista", Role::Identifying},
    {u"CasoControllo", u"p.CasoControllo", Role::Plain},
    {u"Familiarità", u"p.Familiarità", Role::Plain},
    {u"Infertilità", u"p.Infertilità", Role::Plain},
    {u"p", u"p.p", Role::Plain},
    {u"g", u"p.g", Role::Plain},
    {u"a", u"p.a", Role::Plain},
    {u"e", u"p.e", Role::Plain},
    {u"Annotazioni", u"p.Annotazioni", Role::Identifying},
    {u"OrdinaleFollowup", u"t.OrdinaleFollowup", Role::Ordinal},
}};
constexpr ExportColumn kDateColumn{u"DataTracciato", u"t.DataTracciato", Role::TracingDate};
constexpr QStringView kDaysColumn = u"GiorniDalPrimoTracciato";
constexpr QStringView kPseudonymColumn = u"PseudonimoPaziente";

constexpr int kPseudonymBytes = 10;
constexpr int kSecretBytes = 32;
constexpr qsizetype kFlushBytes = 1 << 16;
// How often a whole export reports its progress.
constexpr int kProgressStepMs = 100;
const QString kSecretKey = QStringLiteral("ChiavePseudonimi");

bool keptWhenDeidentified(Role role) {
    return role == Role::Plain || role == Role::Ordinal;
}

// Every column the query reads, in order: the leading ones, the tracing's date, the score columns.
std::vector<ExportColumn> queryColumns() {
    std::vector<ExportColumn> columns(kLeadingColumns.begin(), kLeadingColumns.end());
    columns.push_back(kDateColumn);
    static const std::vector<QString> scoreSql = [] {
        std::vector<QString> sql;
        for (const QStringView name : scoreColumns()) {
            sql.push_back(QStringLiteral("t.") + Database::quoteIdentifier(name.toString()));
        }
        return sql;
    }();
    const std::span<const QStringView> scores = scoreColumns();
    for (std::size_t i = 0; i < scores.size(); ++i) {
        columns.push_back({scores[i], scoreSql[i], Role::Plain});
    }
    return columns;
}

// The shortest decimal text that reads back as the same number, with the decimal point: "13.13", "-1.25", "7".
void appendNumber(QByteArray& line, double value) {
    std::array<char, 64> digits{};
    const auto [end, error] =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    if (error == std::errc()) {
        line.append(digits.data(), end - digits.data());
    } else {
        line += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    }
}

void appendNumber(QByteArray& line, qint64 value) {
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    line.append(digits.data(), error == std::errc() ? end - digits.data() : 0);
}

// Whether a spreadsheet would take the cell for a formula.
bool looksLikeFormula(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    const char16_t first = text.front().unicode();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

// A text field, in double quotes when it holds a comma, a quote or a line break (a quote inside written twice); a
// NUL written as U+FFFD; in the spreadsheet-safe form, an apostrophe before a cell a spreadsheet would run.
void appendText(QByteArray& line, const QString& stored, bool spreadsheetSafe) {
    QString text = stored;
    text.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    if (spreadsheetSafe && looksLikeFormula(text)) {
        text.prepend(QLatin1Char('\''));
    }
    const QByteArray utf8 = text.toUtf8();
    const bool quoted =
        std::any_of(utf8.begin(), utf8.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    if (!quoted) {
        line += utf8;
        return;
    }
    line += '"';
    for (const char c : utf8) {
        if (c == '"') {
            line += '"';
        }
        line += c;
    }
    line += '"';
}

// A stored value as written: whole numbers as they are, reals in their shortest exact form, texts as they are,
// nothing for a null.
void appendValue(QByteArray& line, const QVariant& value, bool spreadsheetSafe) {
    switch (value.typeId()) {
    case QMetaType::LongLong:
        appendNumber(line, value.toLongLong());
        return;
    case QMetaType::Double:
        appendNumber(line, value.toDouble());
        return;
    case QMetaType::QString:
        appendText(line, value.toString(), spreadsheetSafe);
        return;
    case QMetaType::QByteArray:
        appendText(line, QString::fromUtf8(value.toByteArray()), spreadsheetSafe);
        return;
    default:
        return;
    }
}

class CsvSink {
public:
    CsvSink(QIODevice& out, bool spreadsheetSafe) : m_out(out), m_spreadsheetSafe(spreadsheetSafe) {
        m_buffer.reserve(2 * kFlushBytes);
    }

    void value(const QVariant& stored) {
        separate();
        appendValue(m_buffer, stored, m_spreadsheetSafe);
    }
    void text(const QString& text) {
        separate();
        appendText(m_buffer, text, m_spreadsheetSafe);
    }
    void number(qint64 number) {
        separate();
        appendNumber(m_buffer, number);
    }
    void empty() { separate(); }
    [[nodiscard]] bool endLine() {
        m_buffer += "\r\n";
        m_atLineStart = true;
        return m_buffer.size() < kFlushBytes || flush();
    }
    [[nodiscard]] bool flush() {
        const bool written = m_buffer.isEmpty() || m_out.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        return written;
    }

private:
    void separate() {
        if (!m_atLineStart) {
            m_buffer += ',';
        }
        m_atLineStart = false;
    }

    QIODevice& m_out;
    bool m_spreadsheetSafe;
    QByteArray m_buffer;
    bool m_atLineStart = true;
};

// One read transaction for the whole export: every case is read from one state of the registry, whatever other
// programs or workstations commit meanwhile, and the file engine takes its lock and checks its cache once instead of
// once per case. Nothing when a transaction is already open. Meanwhile the file connection's page cache is large
// enough for the indexes the export looks cases up in (a small part of a large registry), and it goes back to its
// size after. (A server keeps its own cache; its transactions see one snapshot only when asked to.)
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& db) : m_db(db) {
        if (db.inTransaction()) {
            return;
        }
        if (db.engine() == Database::Engine::Server) {
            m_began = db.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
            return;
        }
        Statement size = db.prepare(QStringLiteral("PRAGMA cache_size"));
        if (size.isValid() && size.step() == Statement::Step::Row) {
            m_cacheSize = size.columnInt64(0);
        }
        if (m_cacheSize) {
            static_cast<void>(db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(kExportCacheKiB)));
        }
        m_began = db.exec(QStringLiteral("BEGIN DEFERRED"));
    }
    ~ReadSnapshot() {
        if (m_began) {
            static_cast<void>(m_db.exec(QStringLiteral("COMMIT")));
        }
        if (m_cacheSize) {
            static_cast<void>(m_db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(*m_cacheSize)));
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    static constexpr int kExportCacheKiB = -32768; // negative: KiB, 32 MiB

    Database& m_db;
    std::optional<qint64> m_cacheSize;
    bool m_began = false;
};

// A stored date: "yyyy-MM-dd" read digit by digit (it is read once per tracing), any other stored form as the
// database layer reads it.
std::optional<QDate> storedDate(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const QString text = value.toString();
    auto digits = [&text](qsizetype from, qsizetype count) {
        int number = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') {
                return -1;
            }
            number = number * 10 + (c - u'0');
        }
        return number;
    };
    if (text.size() == 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) {
        const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
        if (date.isValid()) {
            return date;
        }
    }
    return parseDbDate(text);
}

// The cases that have tracings, as the rows come: by number, or by pseudonym in the de-identified form. A tracing
// without a number is a case of its own (a null number).
Result<std::vector<std::optional<qint64>>> casesInOrder(Database& db, const StatisticsExportOptions& options) {
    // The cases in the order their charts are stored (the registry's own order, so that reading case after case
    // walks the file instead of jumping about it), then the numbers of tracings that have no chart.
    Statement list = db.prepare(
        QStringLiteral("SELECT NumeroPaziente FROM ("
                       "SELECT p.NumeroPaziente AS NumeroPaziente, 0 AS Gruppo, p.ID AS Chiave FROM Pazienti p "
                       "WHERE EXISTS (SELECT 1 FROM Tracciati t WHERE t.NumeroPaziente = p.NumeroPaziente) "
                       "UNION ALL "
                       "SELECT DISTINCT t.NumeroPaziente, 1, t.NumeroPaziente FROM Tracciati t "
                       "WHERE NOT EXISTS (SELECT 1 FROM Pazienti p WHERE p.NumeroPaziente = t.NumeroPaziente)"
                       ") AS Casi ORDER BY Gruppo, Chiave"));
    if (!list.isValid()) {
        return Result<std::vector<std::optional<qint64>>>::failure(db.lastError());
    }
    std::vector<std::optional<qint64>> cases;
    Statement::Step step;
    while ((step = list.step()) == Statement::Step::Row) {
        cases.push_back(list.columnInt64(0));
    }
    if (step == Statement::Step::Error) {
        return Result<std::vector<std::optional<qint64>>>::failure(list.errorText());
    }
    if (options.deidentify) {
        std::vector<std::pair<QString, std::optional<qint64>>> keyed;
        keyed.reserve(cases.size());
        for (const std::optional<qint64>& number : cases) {
            keyed.emplace_back(number ? patientPseudonym(options.pseudonymSecret, *number) : QString(), number);
        }
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            cases[i] = keyed[i].second;
        }
    }
    return cases;
}

// Numbered cases whose tracings one query of the export reads.
constexpr int kCasesPerRead = 256;

// Every row the query gives, each with every column.
Status readRows(Statement& query, QList<QVariantList>& rows) {
    rows.clear();
    Statement::Step step;
    while ((step = query.step()) == Statement::Step::Row) {
        QVariantList row;
        const int count = query.columnCount();
        row.reserve(count);
        for (int i = 0; i < count; ++i) {
            row << query.value(i);
        }
        rows << std::move(row);
    }
    return step == Statement::Step::Error ? Status::failure(query.errorText()) : Status::success();
}

} // namespace

QString statisticsColumnName(QStringView systemName) {
    const QString decomposed = systemName.toString().normalized(QString::NormalizationForm_KD);
    QString name;
    name.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_') {
            name += c;
        }
    }
    if (name.isEmpty() || name.front().isDigit()) {
        name.prepend(QLatin1Char('c'));
    }
    return name;
}

QStringList statisticsColumns(bool deidentify) {
    QStringList header;
    for (const ExportColumn& column : queryColumns()) {
        if (column.role == Role::TracingDate) {
            if (!deidentify) {
                header << statisticsColumnName(column.name);
            }
            header << kDaysColumn.toString();
        } else if (column.role == Role::Number && deidentify) {
            header << kPseudonymColumn.toString();
        } else if (!deidentify || keptWhenDeidentified(column.role)) {
            header << statisticsColumnName(column.name);
        }
    }
    return header;
}

QString patientPseudonym(QByteArrayView secret, qint64 patientNumber) {
    const QByteArray mac = hmacSha256(secret, QByteArray::number(patientNumber));
    return QString::fromLatin1(mac.left(kPseudonymBytes).toHex().toUpper());
}

// ---- StatisticsExportRun

struct StatisticsExportRun::State {
    State(Database& database, QIODevice& device, const StatisticsExportOptions& chosen)
        : db(database), out(device), options(chosen), snapshot(database), columns(queryColumns()),
          sink(device, chosen.spreadsheetSafe) {}

    Database& db;
    QIODevice& out;
    StatisticsExportOptions options;
    // Made before the statements, so that it ends after them.
    ReadSnapshot snapshot;
    std::vector<ExportColumn> columns;
    // The tracings of up to kCasesPerRead numbered cases at a time (one exchange with a server for them all, not one
    // per case), and apart those without a number.
    Statement rows;
    Statement rowsWithoutNumber;
    // The rows of the cases read ahead, by number, each case's in its order.
    QHash<qint64, QList<QVariantList>> readAhead;
    std::vector<std::optional<qint64>> cases;
    std::size_t next = 0;
    CsvSink sink;
    qint64 written = 0;
    bool begun = false;
};

StatisticsExportRun::StatisticsExportRun(Database& db, QIODevice& out, const StatisticsExportOptions& options)
    : m_state(std::make_unique<State>(db, out, options)) {}

StatisticsExportRun::~StatisticsExportRun() = default;

Status StatisticsExportRun::begin() {
    State& s = *m_state;
    if (s.begun) {
        return Status::success();
    }
    if (s.options.deidentify && s.options.pseudonymSecret.isEmpty()) {
        return Status::failure(QStringLiteral("no pseudonym secret for the de-identified export"));
    }
    QStringList select;
    for (const ExportColumn& column : s.columns) {
        select << column.sql.toString();
    }
    // The cases' tracings by their numbers (looked up in the number's index), with the number after the columns, and
    // apart those without a number (a null-safe comparison would make the server read the whole table).
    const QString rowsOfCase = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                               QStringLiteral(", t.NumeroPaziente FROM Tracciati t LEFT JOIN Pazienti p ON "
                                              "p.NumeroPaziente = t.NumeroPaziente WHERE t.NumeroPaziente %1 "
                                              "ORDER BY t.NumeroPaziente, t.DataTracciato, t.OrdinaleFollowup, t.ID");
    QStringList numbers;
    for (int i = 1; i <= kCasesPerRead; ++i) {
        numbers << QStringLiteral("?%1").arg(i);
    }
    s.rows = s.db.prepare(rowsOfCase.arg(QStringLiteral("IN (%1)").arg(numbers.join(QStringLiteral(", ")))));
    if (!s.rows.isValid()) {
        return Status::failure(s.db.lastError());
    }
    s.rowsWithoutNumber = s.db.prepare(rowsOfCase.arg(QStringLiteral("IS NULL")));
    if (!s.rowsWithoutNumber.isValid()) {
        return Status::failure(s.db.lastError());
    }
    Result<std::vector<std::optional<qint64>>> cases = casesInOrder(s.db, s.options);
    if (!cases) {
        return Status::failure(cases.error());
    }
    s.cases = std::move(*cases);
    for (const QString& name : statisticsColumns(s.options.deidentify)) {
        s.sink.text(name);
    }
    if (!s.sink.endLine()) {
        return Status::failure(s.out.errorString());
    }
    s.begun = true;
    return Status::success();
}

Status StatisticsExportRun::readCasesAhead() {
    State& s = *m_state;
    s.readAhead.clear();
    if (!s.rows.reset()) {
        return Status::failure(s.rows.errorText());
    }
    int bound = 0;
    for (std::size_t i = s.next; i < s.cases.size() && bound < kCasesPerRead; ++i) {
        if (const std::optional<qint64>& number = s.cases[i]) {
            if (!s.rows.bindInt(++bound, *number)) {
                return Status::failure(s.rows.errorText());
            }
            s.readAhead.insert(*number, {}); // read, also when it has no rows
        }
    }
    while (bound < kCasesPerRead) {
        if (!s.rows.bindNull(++bound)) {
            return Status::failure(s.rows.errorText());
        }
    }
    QList<QVariantList> rows;
    if (Status read = readRows(s.rows, rows); !read) {
        return read;
    }
    const qsizetype numberAt = static_cast<qsizetype>(s.columns.size());
    for (QVariantList& row : rows) {
        const qint64 number = row.at(numberAt).toLongLong();
        row.removeLast();
        s.readAhead[number] << std::move(row);
    }
    return Status::success();
}

bool StatisticsExportRun::atEnd() const {
    return m_state->begun && m_state->next >= m_state->cases.size();
}

qint64 StatisticsExportRun::caseCount() const {
    return static_cast<qint64>(m_state->cases.size());
}

qint64 StatisticsExportRun::casesDone() const {
    return static_cast<qint64>(m_state->next);
}

qint64 StatisticsExportRun::rowsWritten() const {
    return m_state->written;
}

Status StatisticsExportRun::writeNextCase() {
    State& s = *m_state;
    if (!s.begun || s.next >= s.cases.size()) {
        return Status::success();
    }
    const std::optional<qint64>& number = s.cases[s.next];
    if (number && !s.readAhead.contains(*number)) {
        if (Status read = readCasesAhead(); !read) {
            return read;
        }
    }
    QList<QVariantList> caseRows;
    if (number) {
        caseRows = s.readAhead.take(*number);
    } else if (Status read = readRows(s.rowsWithoutNumber, caseRows); !read) {
        return read;
    }
    const bool deidentify = s.options.deidentify;
    const QString pseudonym = deidentify && number ? patientPseudonym(s.options.pseudonymSecret, *number) : QString();
    // Rows come in date order, undated ones first: the first dated row is the case's first tracing.
    std::optional<QDate> firstDate;
    for (const QVariantList& row : caseRows) {
        for (std::size_t i = 0; i < s.columns.size(); ++i) {
            const ExportColumn& column = s.columns[i];
            if (column.role == Role::TracingDate) {
                const QVariant& stored = row.at(static_cast<qsizetype>(i));
                const std::optional<QDate> date = storedDate(stored);
                if (date && !firstDate) {
                    firstDate = date;
                }
                if (!deidentify) {
                    s.sink.value(stored);
                }
                if (date) {
                    s.sink.number(firstDate->daysTo(*date));
                } else {
                    s.sink.empty();
                }
            } else if (column.role == Role::Number && deidentify) {
                s.sink.text(pseudonym);
            } else if (!deidentify || keptWhenDeidentified(column.role)) {
                s.sink.value(row.at(static_cast<qsizetype>(i)));
            }
        }
        if (!s.sink.endLine()) {
            return Status::failure(s.out.errorString());
        }
        ++s.written;
    }
    ++s.next;
    return Status::success();
}

Status StatisticsExportRun::end() {
    return m_state->sink.flush() ? Status::success() : Status::failure(m_state->out.errorString());
}

// ---- whole exports

Result<qint64> writeStatisticsCsv(Database& db, QIODevice& out, const StatisticsExportOptions& options,
                                  const StatisticsProgress& progress) {
    StatisticsExportRun run(db, out, options);
    if (Status begun = run.begin(); !begun) {
        return Result<qint64>::failure(begun.error());
    }
    while (!run.atEnd()) {
        if (Status written = run.writeNextCase(); !written) {
            return Result<qint64>::failure(written.error());
        }
        if (progress && !progress(run.casesDone(), run.caseCount())) {
            return Result<qint64>::failure(QString::fromLatin1(kStatisticsExportCancelled));
        }
    }
    if (Status ended = run.end(); !ended) {
        return Result<qint64>::failure(ended.error());
    }
    return run.rowsWritten();
}

// ---- StatisticsFileExport

StatisticsFileExport::StatisticsFileExport(Database& db, const QString& path, const StatisticsExportOptions& options)
    : m_db(db), m_file(path), m_options(options) {}

StatisticsFileExport::~StatisticsFileExport() {
    cancel();
}

Status StatisticsFileExport::begin() {
    if (m_run) {
        return Status::success();
    }
    if (!m_file.open(QIODevice::WriteOnly)) {
        return Status::failure(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
    }
    m_run = std::make_unique<StatisticsExportRun>(m_db, m_file, m_options);
    if (Status begun = m_run->begin(); !begun) {
        cancel();
        return begun;
    }
    return Status::success();
}

Status StatisticsFileExport::writeFor(std::chrono::milliseconds budget) {
    if (!m_run || m_run->atEnd()) {
        return Status::success();
    }
    QElapsedTimer clock;
    clock.start();
    // At least one case each time, so that every slice moves on.
    do {
        if (Status written = m_run->writeNextCase(); !written) {
            cancel();
            return written;
        }
    } while (!m_run->atEnd() && clock.elapsed() < budget.count());
    return Status::success();
}

Result<qint64> StatisticsFileExport::commit() {
    if (m_committed || !m_run || !m_run->atEnd()) {
        return Result<qint64>::failure(QStringLiteral("the export of %1 is not over").arg(m_file.fileName()));
    }
    const qint64 written = m_run->rowsWritten();
    if (Status ended = m_run->end(); !ended) {
        cancel();
        return Result<qint64>::failure(ended.error());
    }
    m_cases = m_run->caseCount();
    m_run.reset(); // the read snapshot ends before the file is put in place
    if (!m_file.commit()) {
        return Result<qint64>::failure(
            QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
    }
    m_committed = true;
    return written;
}

void StatisticsFileExport::cancel() {
    if (m_run) {
        m_cases = 0;
    }
    m_run.reset();
    if (!m_committed && m_file.isOpen()) {
        m_file.cancelWriting();
        static_cast<void>(m_file.commit()); // with the writing cancelled, it only drops the temporary file
    }
}

bool StatisticsFileExport::atEnd() const {
    return m_committed || (m_run && m_run->atEnd());
}

qint64 StatisticsFileExport::caseCount() const {
    return m_run ? m_run->caseCount() : m_cases;
}

qint64 StatisticsFileExport::casesDone() const {
    return m_run ? m_run->casesDone() : m_cases;
}

Result<qint64> writeStatisticsFile(Database& db, const QString& path, const StatisticsExportOptions& options,
                                   const StatisticsProgress& progress) {
    StatisticsFileExport file(db, path, options);
    if (Status begun = file.begin(); !begun) {
        return Result<qint64>::failure(begun.error());
    }
    if (progress && !progress(0, file.caseCount())) {
        return Result<qint64>::failure(QString::fromLatin1(kStatisticsExportCancelled));
    }
    while (!file.atEnd()) {
        if (Status written = file.writeFor(std::chrono::milliseconds(kProgressStepMs)); !written) {
            return Result<qint64>::failure(written.error());
        }
        if (progress && !progress(file.casesDone(), file.caseCount())) {
            return Result<qint64>::failure(QString::fromLatin1(kStatisticsExportCancelled));
        }
    }
    return file.commit();
}

namespace {

// The secret the configuration holds; nullopt when it holds none.
Result<std::optional<QByteArray>> storedPseudonymSecret(IniFile& live) {
    const ConfigText text = readConfiguration();
    if (text.status != ConfigReadStatus::Ok) {
        return Result<std::optional<QByteArray>>::failure(text.error);
    }
    live.setContent(text.plain);
    const std::optional<QString> stored = live.find(QString::fromLatin1(kSectionSystemStructure), kSecretKey);
    if (!stored || stored->isEmpty()) {
        return std::optional<QByteArray>();
    }
    const QByteArray secret = QByteArray::fromHex(DecifraTesto(*stored).toLatin1());
    if (secret.size() != kSecretBytes) {
        return Result<std::optional<QByteArray>>::failure(
            QStringLiteral("the pseudonym secret of the configuration does not decipher"));
    }
    return std::optional<QByteArray>(secret);
}

} // namespace

Result<QByteArray> installationPseudonymSecret() {
    const QString section = QString::fromLatin1(kSectionSystemStructure);
    IniFile live;
    if (const auto stored = storedPseudonymSecret(live); !stored || stored->has_value()) {
        return stored ? Result<QByteArray>(**stored) : Result<QByteArray>::failure(stored.error());
    }
    // The first export makes the secret, once: two first exports at once take turns, and the second finds the
    // secret the first made (different secrets would give one case two pseudonyms).
    WriterLock writer(installation().configFile());
    if (Status held = writer.lock(kBusyTimeoutMs); !held) {
        return Result<QByteArray>::failure(held.error());
    }
    if (const auto stored = storedPseudonymSecret(live); !stored || stored->has_value()) {
        return stored ? Result<QByteArray>(**stored) : Result<QByteArray>::failure(stored.error());
    }

    QByteArray secret(kSecretBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(secret.data()), kSecretBytes / 4);
    const QString enciphered = CifraTesto(QString::fromLatin1(secret.toHex()));
    if (enciphered.isEmpty()) {
        return Result<QByteArray>::failure(QStringLiteral("the pseudonym secret cannot be enciphered"));
    }
    live.setValue(section, kSecretKey, enciphered);
    if (Status stored = storeConfiguration(live.content()); !stored) {
        return Result<QByteArray>::failure(stored.error());
    }
    // The template keeps it too, so that a configuration restored from it gives the same pseudonyms. A template
    // that does not decipher with the key in use would not be read anyway.
    const QString templateFile = installation().configTemplateFile();
    const ConfigText templateText = decipherConfigFile(templateFile);
    if (templateText.status == ConfigReadStatus::Ok) {
        IniFile copy;
        copy.setContent(templateText.plain);
        copy.setValue(section, kSecretKey, enciphered);
        if (Status stored = encipherConfigFile(copy.content(), templateFile); !stored) {
            return Result<QByteArray>::failure(stored.error());
        }
    }
    return secret;
}
