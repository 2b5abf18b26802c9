// The import of cases from a CSV file.
#include "registry/CaseImport.h"

#include "core/Clock.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "registry/CaseRegistration.h"
#include "registry/CsvReader.h"

#include <QHash>
#include <QRegularExpression>
#include <array>
#include <optional>

namespace {

// Turns a CSV file into patient cases and registers them all or none. parseCaseFile reads the
// header into column places, then has a RowReader check each record and build its chart; the first
// fault ends the parsing with a message that names its line. importCases parses before it touches
// the database, then in one transaction takes the numbering lock, looks for homonyms and inserts
// the rows. Homonyms do not count as a failure: unless the caller allows them, they come back in a
// report marked as refused.
enum class Column {
    Cognome,
    Nome,
    MedicoIntervista,
    DataDiNascita,
    DataPrimaDiagnosiEndometriosi,
    DataPrimaIntervista,
    P,
    G,
    A,
    E,
    Familiarita,
    Infertilita,
    CasoControllo,
    Annotazioni,
};
// Annotazioni must stay the last enumerator: its value 13 plus one gives the 14 that sizes
// kColumns and ColumnPlaces.
constexpr int kColumnCount = static_cast<int>(Column::Annotazioni) + 1;

// Ties a column to its header name and says whether the header must have it. An optional column
// that is absent reads as an empty cell in every row. The names are UTF-16 literals because two of
// them end in an accented letter.
struct ColumnName {
    Column column;
    const char16_t* name; // as the column is named in messages
    bool required;
};

// The entries must keep the order of the enumerators, because columnName uses the enumerator's
// value as an index. An entry out of place would put the wrong name in messages.
constexpr std::array<ColumnName, kColumnCount> kColumns{{
    {Column::Cognome, u"Cognome", true},
    {Column::Nome, u"Nome", true},
    {Column::MedicoIntervista, u"MedicoIntervista", true},
    {Column::DataDiNascita, u"DataDiNascita", true},
    {Column::DataPrimaDiagnosiEndometriosi, u"DataPrimaDiagnosiEndometriosi", false},
    {Column::DataPrimaIntervista, u"DataPrimaIntervista", false},
    {Column::P, u"p", false},
    {Column::G, u"g", false},
    {Column::A, u"a", false},
    {Column::E, u"e", false},
    {Column::Familiarita, u"Familiarità", false},
    {Column::Infertilita, u"Infertilità", false},
    {Column::CasoControllo, u"CasoControllo", false},
    {Column::Annotazioni, u"Annotazioni", false},
}};

QString columnName(Column column) {
    return QString::fromUtf16(kColumns[static_cast<std::size_t>(column)].name);
}

// The embeddings, overrides and isolates that reorder what follows them on screen: in a name they would show it
// other than it is stored.
bool isDirectionControl(char32_t code) {
    // Both ranges include their ends. The direction marks U+200E and U+200F lie outside them and
    // are accepted.
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

QString codePointName(char32_t code) {
    // Pads to at least four hexadecimal digits: a tab, code 9, becomes "U+0009", while a longer
    // code keeps all its digits.
    return QStringLiteral("U+%1").arg(QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, u'0'));
}

// What makes the text unfit for its field, or nothing. A one-line field (names, dates, numbers) takes no control
// character at all (NUL, line breaks, tabs, escapes), no line or paragraph separator and no direction control; the
// annotations keep their tabs and line breaks and take no other control character.
std::optional<QString> forbiddenCharacter(const QString& text, bool oneLine) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        char32_t code = unit.unicode();
        // A character beyond U+FFFF takes two units, which are joined here so that the category is
        // that of the whole character. The ++i steps over the second unit; without it the loop
        // would judge that half again by itself.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text.at(++i));
        }
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control) {
            if (!oneLine && (code == u'\t' || code == u'\n' || code == u'\r')) {
                continue;
            }
            return QStringLiteral("holds the control character %1").arg(codePointName(code));
        }
        if (oneLine && (category == QChar::Separator_Line || category == QChar::Separator_Paragraph)) {
            return QStringLiteral("holds the line break %1").arg(codePointName(code));
        }
        if (oneLine && isDirectionControl(code)) {
            return QStringLiteral("holds the text direction control %1").arg(codePointName(code));
        }
    }
    return std::nullopt;
}

std::optional<Column> columnFromHeader(const QString& header) {
    // Case folding lets "COGNOME" or "cognome" stand for Cognome, and blanks around the header do
    // not matter.
    const QString key = header.trimmed().toCaseFolded();
    for (const ColumnName& known : kColumns) {
        if (QString::fromUtf16(known.name).toCaseFolded() == key) {
            return known.column;
        }
    }
    // The two accented names are also accepted without their accent. The comparison is with folded
    // text, so these literals must stay in lower case.
    if (key == u"familiarita") {
        return Column::Familiarita;
    }
    if (key == u"infertilita") {
        return Column::Infertilita;
    }
    return std::nullopt;
}

// Where each column is in the rows; -1 for a column the file does not have.
using ColumnPlaces = std::array<qsizetype, kColumnCount>;

// Accepts the columns in any order and records where each one is. An unknown header refuses the
// file instead of being skipped, so a misspelt optional column cannot silently lose its data.
Result<ColumnPlaces> readHeader(const CsvRecord& header) {
    ColumnPlaces places;
    places.fill(-1);
    for (qsizetype i = 0; i < header.fields.size(); ++i) {
        const std::optional<Column> column = columnFromHeader(header.fields.at(i));
        if (!column) {
            return Result<ColumnPlaces>::failure(QStringLiteral("line %1: '%2' is not a column of the import")
                                                     .arg(QString::number(header.line), header.fields.at(i)));
        }
        qsizetype& place = places[static_cast<std::size_t>(*column)];
        // The place is still -1 unless an earlier header gave the same column. Spellings that fold
        // together count as the same, so "Nome" beside "NOME" is refused.
        if (place >= 0) {
            return Result<ColumnPlaces>::failure(QStringLiteral("line %1: the column %2 is given twice")
                                                     .arg(QString::number(header.line), columnName(*column)));
        }
        place = i;
    }
    for (const ColumnName& known : kColumns) {
        if (known.required && places[static_cast<std::size_t>(known.column)] < 0) {
            return Result<ColumnPlaces>::failure(QStringLiteral("line %1: the column %2 is missing")
                                                     .arg(QString::number(header.line), columnName(known.column)));
        }
    }
    return places;
}

// Checks one record and builds its chart. It keeps references to the record and the places, so
// both must outlive it, and parseCaseFile makes a new one for each row. The helpers date, count
// and flag return nullopt after putting the reason in m_error, which read then returns.
class RowReader {
public:
    RowReader(const CsvRecord& record, const ColumnPlaces& places, const QDate& today)
        : m_record(record), m_places(places), m_today(today) {}

    [[nodiscard]] Result<CaseChart> read() {
        // Ends of a cell are trimmed as before (a stray line end after a name); what remains is checked.
        for (const ColumnName& known : kColumns) {
            const bool oneLine = known.column != Column::Annotazioni;
            // One-line fields are trimmed before the check, so a tab or line end at the edge of a
            // cell is dropped and only one inside it is refused. The annotations are checked
            // exactly as they will be stored.
            const QString text = oneLine ? cell(known.column).trimmed() : cell(known.column);
            if (const std::optional<QString> forbidden = forbiddenCharacter(text, oneLine)) {
                return fail(known.column, *forbidden);
            }
        }
        CaseChart chart;
        // Trimming comes after blankApostrophes, so a blank at either end of its result is removed
        // too. The interviewer's name below does not go through that step.
        chart.cognome = blankApostrophes(cell(Column::Cognome)).trimmed();
        chart.nome = blankApostrophes(cell(Column::Nome)).trimmed();
        chart.medicoIntervista = cell(Column::MedicoIntervista).trimmed();
        for (const Column required : {Column::Cognome, Column::Nome, Column::MedicoIntervista}) {
            if (cell(required).trimmed().isEmpty()) {
                return fail(required, QStringLiteral("missing"));
            }
            // Trimming does not remove every invisible character, so a cell can look empty and
            // still pass the test above. The normalized form shows whether anything is left to
            // compare.
            if (normalizedNameForComparison(cell(required)).isEmpty()) {
                return fail(required, QStringLiteral("holds only invisible characters"));
            }
        }
        const std::optional<QDate> birth = date(Column::DataDiNascita);
        // Two different cases: nullopt is a bad date whose error is already set, while an invalid
        // QDate is an empty cell, which this required field reports as missing.
        if (!birth) {
            return m_error;
        }
        if (!birth->isValid()) {
            return fail(Column::DataDiNascita, QStringLiteral("missing"));
        }
        // The first of January 1900 itself is accepted.
        if (*birth < QDate(1900, 1, 1)) {
            return fail(Column::DataDiNascita,
                        QStringLiteral("%1 is before 01/01/1900").arg(cell(Column::DataDiNascita).trimmed()));
        }
        chart.dataDiNascita = *birth;
        chart.etaPaziente = chartAge(*birth, m_today);
        // The age must be above zero before it goes into the patient code built at the end.
        if (chart.etaPaziente <= 0) {
            return fail(Column::DataDiNascita, QStringLiteral("the age is 0 (born in the current year)"));
        }
        // Both dates are read before either is tested. If both are bad, the second call overwrites
        // m_error and the message tells of the interview date.
        const std::optional<QDate> diagnosis = date(Column::DataPrimaDiagnosiEndometriosi, *birth);
        const std::optional<QDate> interview = date(Column::DataPrimaIntervista, *birth);
        if (!diagnosis || !interview) {
            return m_error;
        }
        // May be a null date, which stands for no diagnosis date given; an empty interview date
        // instead becomes today.
        chart.dataPrimaDiagnosiEndometriosi = *diagnosis;
        chart.dataPrimaIntervista = interview->isValid() ? *interview : m_today;
        // The pointers lead into chart, so the loop stores each number directly in its field and
        // one error path serves all four.
        const std::array<std::pair<Column, int*>, 4> counts{
            {{Column::P, &chart.p}, {Column::G, &chart.g}, {Column::A, &chart.a}, {Column::E, &chart.e}}};
        for (const auto& [column, target] : counts) {
            const std::optional<int> value = count(column);
            if (!value) {
                return m_error;
            }
            *target = *value;
        }
        const std::array<std::pair<Column, bool*>, 3> flags{{{Column::Familiarita, &chart.familiarita},
                                                             {Column::Infertilita, &chart.infertilita},
                                                             {Column::CasoControllo, &chart.casoControllo}}};
        for (const auto& [column, target] : flags) {
            const std::optional<bool> value = flag(column);
            if (!value) {
                return m_error;
            }
            *target = *value;
        }
        // Stored untrimmed, so leading blanks and line breaks of the annotations survive.
        chart.annotazioni = cell(Column::Annotazioni);
        // Made last because it needs the cleaned names and the age, not the raw cells.
        chart.codicePaziente = speakingCode(chart.cognome, chart.nome, chart.etaPaziente);
        return chart;
    }

private:
    [[nodiscard]] QString cell(Column column) const {
        const qsizetype place = m_places[static_cast<std::size_t>(column)];
        // The index is valid only because parseCaseFile has already refused any record whose field
        // count differs from the header's.
        return place >= 0 ? m_record.fields.at(place) : QString();
    }

    void setError(Column column, const QString& what) {
        m_error = Status::failure(
            QStringLiteral("line %1: %2: %3").arg(QString::number(m_record.line), columnName(column), what));
    }

    Status fail(Column column, const QString& what) {
        setError(column, what);
        return m_error;
    }

    // A null date for an empty cell; nullopt (and the error) for a bad one. A date may not lie in the future, nor
    // before the birth date when one is given.
    std::optional<QDate> date(Column column, const QDate& notBefore = {}) {
        // Static, so the expression is built once for all rows. Day and month may have one digit,
        // but the year needs four.
        static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
        const QString text = cell(column).trimmed();
        if (text.isEmpty()) {
            return QDate();
        }
        const QRegularExpressionMatch match = pattern.match(text);
        // The captures are passed in reverse, as QDate takes year, month, day: "1/2/1980" gives 1
        // February 1980. The pattern checks only the shape; "31/02/1980" matches it and is refused
        // because the QDate is invalid.
        const QDate value = match.hasMatch()
                                ? QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt())
                                : QDate();
        if (!value.isValid()) {
            setError(column, QStringLiteral("'%1' is not a date dd/mm/yyyy").arg(text));
            return std::nullopt;
        }
        if (value > m_today) {
            setError(column, QStringLiteral("%1 is after today").arg(text));
            return std::nullopt;
        }
        // The default notBefore is a null date and switches this test off, as for the birth date
        // itself. A date equal to the birth date passes.
        if (notBefore.isValid() && value < notBefore) {
            setError(column, QStringLiteral("%1 is before the birth date").arg(text));
            return std::nullopt;
        }
        return value;
    }

    std::optional<int> count(Column column) {
        const QString text = cell(column).trimmed();
        if (text.isEmpty()) {
            return 0;
        }
        bool ok = false;
        const int value = text.toInt(&ok);
        // toInt clears ok for decimals, letters and overflow, but it reads "+5" as 5, so the plus
        // sign is refused separately. A leading zero is accepted: "07" gives 7.
        if (!ok || value < 0 || value > 99 || text.startsWith(u'+')) {
            setError(column, QStringLiteral("'%1' is not a whole number from 0 to 99").arg(text));
            return std::nullopt;
        }
        return value;
    }

    std::optional<bool> flag(Column column) {
        const QString text = cell(column).trimmed();
        // Only the exact texts "0" and "1" count, and an empty cell means false; "00" or "true" is
        // an error.
        if (text.isEmpty() || text == u"0") {
            return false;
        }
        if (text == u"1") {
            return true;
        }
        setError(column, QStringLiteral("'%1' is not 0 or 1").arg(text));
        return std::nullopt;
    }

    const CsvRecord& m_record;
    const ColumnPlaces& m_places;
    QDate m_today;
    Status m_error = Status::success();
};

QString personKey(const QString& surname, const QString& name) {
    // The separator keeps the two parts apart: without it "AB" with "C" and "A" with "BC" would
    // give the same key.
    return homonymKey(surname) + QChar(0x1f) + homonymKey(name);
}

} // namespace

Result<QList<ImportRow>> parseCaseFile(const QByteArray& csv, const QDate& today) {
    using Rows = Result<QList<ImportRow>>;
    const Result<QList<CsvRecord>> records = readCsv(csv);
    if (!records) {
        return records.status();
    }
    if (records->isEmpty()) {
        return Rows::failure(QStringLiteral("line 1: the file has no header row"));
    }
    const CsvRecord& header = records->first();
    // Each record carries its line in the file, so a first record that starts further down is
    // caught here.
    if (header.line != 1) {
        return Rows::failure(QStringLiteral("line 1: the header row must be the first line of the file"));
    }
    const Result<ColumnPlaces> places = readHeader(header);
    if (!places) {
        return places.status();
    }
    QList<ImportRow> rows;
    rows.reserve(records->size() - 1);
    for (qsizetype i = 1; i < records->size(); ++i) {
        const CsvRecord& record = records->at(i);
        // Stops a short or long record before its cells are read, since a shifted field would land
        // in the wrong column.
        if (record.fields.size() != header.fields.size()) {
            return Rows::failure(QStringLiteral("line %1: %2 fields where the header has %3")
                                     .arg(record.line)
                                     .arg(record.fields.size())
                                     .arg(header.fields.size()));
        }
        RowReader reader(record, *places, today);
        const Result<CaseChart> chart = reader.read();
        if (!chart) {
            return chart.status();
        }
        // The line number stays with the chart so that the later homonym and registration messages
        // can still point into the file.
        rows.append({record.line, *chart});
    }
    return rows;
}

// Compares every row with the registry and with the earlier rows of the file by the same
// personKey. It only reads and reports; whether the import goes on is decided by importCases.
Result<QStringList> importHomonyms(Database& db, const QList<ImportRow>& rows) {
    Statement query = db.prepare(QStringLiteral("SELECT CognomeInChiaro, Nome, NumeroPaziente FROM Pazienti"));
    if (!query.isValid()) {
        return Result<QStringList>::failure(db.lastError());
    }
    QHash<QString, qint64> stored;
    for (;;) {
        const Statement::Step step = query.step();
        // An error must not pass for the end of the rows: the list of stored persons would be
        // incomplete and homonyms would go unnoticed.
        if (step == Statement::Step::Error) {
            return Result<QStringList>::failure(query.errorText());
        }
        if (step == Statement::Step::Done) {
            break;
        }
        // insert replaces an equal key, so when the registry already holds several homonyms the
        // message names the number of the last one read.
        stored.insert(personKey(query.columnText(0).value_or(QString()), query.columnText(1).value_or(QString())),
                      query.columnInt64(2).value_or(0));
    }
    QStringList found;
    QHash<QString, int> inFile;
    for (const ImportRow& row : rows) {
        const QString key = personKey(row.chart.cognome, row.chart.nome);
        const QString person = row.chart.cognome + u' ' + row.chart.nome;
        // The registry is asked first, and a row gives at most one message even if its person is
        // also repeated in the file.
        if (const auto it = stored.constFind(key); it != stored.constEnd()) {
            found << QStringLiteral("line %1: %2 is already in the registry (patient number %3)")
                         .arg(QString::number(row.line), person, QString::number(*it));
        } else if (const auto earlier = inFile.constFind(key); earlier != inFile.constEnd()) {
            found << QStringLiteral("line %1: %2 is also on line %3")
                         .arg(QString::number(row.line), person, QString::number(*earlier));
        }
        inFile.insert(key, row.line);
    }
    return found;
}

Result<ImportReport> importCases(Database& db, const QByteArray& csv, bool allowHomonyms) {
    // Parsed once, before the write begins, so a faulty file never takes the lock and a retry does
    // not parse again.
    const Result<QList<ImportRow>> rows = parseCaseFile(csv, now().date());
    if (!rows) {
        return rows.status();
    }
    // The homonyms are looked for inside the write, under the numbering lock that registration takes too: an import
    // of the same file running beside this one (on this desk or another of the server) either committed before (its
    // cases are homonyms here) or waits for this one, and no two get the same new number.
    return retryingWrite(db, [&]() -> Result<ImportReport> {
        // Created inside the callback together with the report, so a repeated attempt starts with
        // a new transaction and an empty report. Every return above commit leaves without
        // committing.
        Transaction transaction(db);
        if (!transaction.isActive()) {
            return Result<ImportReport>::failure(db.lastError());
        }
        if (Status locked = lockCaseNumbering(db); !locked) {
            return locked;
        }
        ImportReport report;
        const Result<QStringList> homonyms = importHomonyms(db, *rows);
        if (!homonyms) {
            return homonyms.status();
        }
        report.homonyms = *homonyms;
        // When homonyms are allowed the import goes on, but the report still lists them for the
        // caller.
        if (!report.homonyms.isEmpty() && !allowHomonyms) {
            report.refused = true;
            // Returned as a success with refused set and imported not filled in, so the caller
            // must look at refused as well as at the Result.
            return report;
        }
        for (const ImportRow& row : *rows) {
            const Result<RegisteredCase> registered = insertCase(db, row.chart);
            if (!registered) {
                // One row that cannot be registered ends the whole import; the rows inserted
                // before it are not committed.
                return Result<ImportReport>::failure(
                    QStringLiteral("line %1: %2").arg(QString::number(row.line), registered.error()));
            }
        }
        if (!transaction.commit()) {
            return Result<ImportReport>::failure(db.lastError());
        }
        // Set only after the commit has succeeded. A file with just a header reaches this point
        // too and reports 0.
        report.imported = static_cast<int>(rows->size());
        return report;
    });
}
