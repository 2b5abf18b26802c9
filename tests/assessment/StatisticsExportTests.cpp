// The statistics export: its columns and the values of a known tracing, the CSV quoting, the days since the first
// tracing, the de-identified form (nothing identifying anywhere in the file, pseudonyms stable within one
// installation and different between two), and qotarn-tool export on a program folder.
#include "ToolCommand.h"
#include "assessment/StatisticsExport.h"
#include "core/ConfigFile.h"
#include "core/IniFile.h"
#include "core/Installation.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "db/DatabaseServices.h"
#include "registry/CsvReader.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/tables/TracingRow.h"
#include "support/CaseTestSupport.h"
#include "support/FixedClock.h"
#include "support/ProgramFolderTest.h"
#include "support/RegistryFixture.h"
#include "support/ToolRunner.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

// Exercises the statistics export from the column names up to the command line. insertKnownCase
// fills the registry, writeStatisticsCsv, writeStatisticsFile or StatisticsFileExport writes the
// CSV, and parse() with field() read it back for comparison by column name. The
// StatisticsExportTest cases run on both engines, while ExportCommandTest runs the whole tool on
// demonstration folders. A file export goes through begin, repeated writeFor calls and commit, and
// the target appears only with the commit. De-identified output depends on a secret, which the
// command keeps in the installation's configuration.
const QString kSurname = QStringLiteral("Zàmbrini, \"detta\" Ghisolfa");
const QString kName = QStringLiteral("Ortènsia");
// The surname and these notes together hold a comma, double quotes, a line break and an accented
// letter, which the CSV quoting and the encoding must carry through unchanged.
const QString kNotes = QStringLiteral("dolore da anni,\r\nvista da Orsi");
const QString kCode = QStringLiteral("ZAOR-41");

// A case with three tracings: one not yet registered (no date) and two dated 10 days apart, the second with known
// scores.
void insertKnownCase(Database& db, qint64 number) {
    // The case's age is 41 while its tracings are expected to carry 34, so a test can tell which
    // of the two the export wrote.
    Statement patient = db.prepare(QStringLiteral(
        "INSERT INTO Pazienti (NumeroPaziente, CodicePaziente, CognomeInChiaro, Nome, DataDiNascita, EtàPaziente, "
        "DataRegistrazione, DataPrimaIntervista, DataPrimaDiagnosiEndometriosi, MedicoIntervista, CasoControllo, "
        "Familiarità, Infertilità, p, g, a, e, Annotazioni) VALUES (?1, ?2, ?3, ?4, '1982-05-17', 41, "
        "'2023-11-02T09:15:00', '2023-11-02', '2021-06-30', 'dr. Verdi', 0, 1, 0, 2, 3, 1, 0, ?5)"));
    ASSERT_TRUE(patient.isValid()) << db.lastError().toStdString();
    ASSERT_TRUE(patient.bindInt(1, number) && patient.bindText(2, kCode) && patient.bindText(3, kSurname) &&
                patient.bindText(4, kName) && patient.bindText(5, kNotes));
    ASSERT_TRUE(patient.run()) << patient.errorText().toStdString();
    registry_rows::insertTracing(db, number, 3, kCode);
    registry_rows::insertTracing(db, number, 1, kCode, QDate(2023, 11, 2));
    const qint64 second = registry_rows::insertTracing(db, number, 2, kCode, QDate(2023, 11, 12));
    // Addressed by ID, so the other two tracings are left alone. IS is an SQL keyword and has to
    // be quoted as a column name.
    Statement scores = db.prepare(QStringLiteral("UPDATE Tracciati SET QO = 13.13, LivelloQO = 0, DOLTOTALE = 55.5, "
                                                 "IDM = 7, IDMIDPDRS = 4.67, \"IS\" = -1.25 WHERE ID = ?1"));
    ASSERT_TRUE(scores.bindInt(1, second) && scores.run()) << scores.errorText().toStdString();
}

// On a failed read the list is empty. field() takes the header from the first record, so a caller
// has to check the size before it looks anything up.
QList<CsvRecord> parse(const QByteArray& bytes) {
    const Result<QList<CsvRecord>> records = readCsv(bytes);
    EXPECT_TRUE(records.ok()) << records.error().toStdString();
    return records.ok() ? *records : QList<CsvRecord>{};
}

// The row's field under the column name.
QString field(const QList<CsvRecord>& records, int row, const QString& column) {
    // The header fixes the position, so a test does not depend on the column order. An unknown
    // column fails the test and yields an empty text; the row itself must exist, since at() does
    // not tolerate an index out of range.
    const qsizetype index = records.front().fields.indexOf(column);
    EXPECT_GE(index, 0) << column.toStdString();
    return index >= 0 ? records.at(row).fields.value(index) : QString();
}

// On both engines: the registry file and a server database.
class StatisticsExportTest : public RegistryEnginesTest {
protected:
    // Returns the bytes even when the export failed, with the failure already recorded. The fixed
    // default secret makes repeated de-identified exports comparable.
    QByteArray exportBytes(bool deidentify, const QByteArray& secret = QByteArrayLiteral("secret-one")) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const Result<qint64> written =
            writeStatisticsCsv(m_db, buffer, {.deidentify = deidentify, .pseudonymSecret = secret});
        EXPECT_TRUE(written.ok()) << written.error().toStdString();
        return buffer.data();
    }
    // `count` known cases numbered from 100, and the export of them.
    QByteArray knownCases(int count) {
        // Each case brings three tracings, so 5 cases make 15 data rows and 3 cases make 9. The
        // later tests count on that.
        for (qint64 number = 100; number < 100 + count; ++number) {
            insertKnownCase(m_db, number);
        }
        return exportBytes(false);
    }
    // Where the file exports of a test write.
    [[nodiscard]] QString csvPath() const { return m_out.filePath(QStringLiteral("stat.csv")); }

    // Used for nothing but the CSV target, so a listing of this folder reveals a temporary file
    // that an export left behind.
    QTemporaryDir m_out;
};

TEST(StatisticsColumns, ColumnNamesAreTransliteratedSystemNames) {
    // Accents are dropped from the letters, spaces disappear, and a name that starts with a digit
    // gets a "c" in front, because the pattern below wants a letter first.
    const struct {
        const char16_t* system;
        const char* expected;
    } cases[] = {{u"EtàPaziente", "EtaPaziente"},
                 {u"LDDAttivitàFisica", "LDDAttivitaFisica"},
                 {u"VMDorabilitàPelvica", "VMDorabilitaPelvica"},
                 {u"Perché è così", "Percheecosi"},
                 {u"IS", "IS"},
                 {u"p", "p"},
                 {u"12mesi", "c12mesi"}};
    for (const auto& c : cases) {
        EXPECT_EQ(statisticsColumnName(QString::fromUtf16(c.system)), QString::fromLatin1(c.expected)) << c.expected;
    }
    const QRegularExpression acceptable(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    for (const bool deidentify : {false, true}) {
        const QStringList columns = statisticsColumns(deidentify);
        // Dropping accents and spaces could map two system names onto one; a set smaller than the
        // list would reveal it.
        EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()).size(), columns.size()) << "no name twice";
        for (const QString& column : columns) {
            EXPECT_TRUE(acceptable.match(column).hasMatch()) << column.toStdString();
        }
        // Checked for both forms: de-identifying may remove columns about the person but no score
        // column.
        for (const QStringView score : scoreColumns()) {
            EXPECT_TRUE(columns.contains(statisticsColumnName(score))) << score.toString().toStdString();
        }
    }
}

TEST_P(StatisticsExportTest, KnownTracingIsWrittenAsStored) {
    // Case 154 goes in before case 12, so the registration order differs from the order of the
    // numbers and the check below can tell them apart.
    insertKnownCase(m_db, 154);
    registry_rows::insertPatient(m_db, 12, QStringLiteral("ROMA-34"), QDate(2024, 1, 5));
    registry_rows::insertTracing(m_db, 12, 1, QStringLiteral("ROMA-34"), QDate(2024, 1, 5));
    registry_rows::insertTracing(m_db, 999, 1, QStringLiteral("ORFANO"), QDate(2024, 2, 1)); // no case row

    // Without a row the result is nullopt, so where the query yields nothing the two readings
    // still compare equal.
    auto cacheSize = [this] {
        Statement size = m_db.prepare(QStringLiteral("PRAGMA cache_size"));
        return size.step() == Statement::Step::Row ? size.columnInt64(0) : std::nullopt;
    };
    // Has to be read before the export, which works with another cache size while it runs.
    const std::optional<qint64> cacheBefore = cacheSize();
    const QByteArray bytes = exportBytes(false);
    EXPECT_FALSE(m_db.inTransaction()) << "the export's read transaction ends with it";
    EXPECT_EQ(cacheSize(), cacheBefore) << "and the connection's cache gets its size back";
    // The match starts at the first byte, so no byte order mark may precede the header.
    ASSERT_TRUE(bytes.startsWith("NumeroPaziente,CodicePaziente,CognomeInChiaro,Nome,DataDiNascita,EtaPaziente,"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QList<CsvRecord> records = parse(bytes);
    // One header, three tracings of case 154, one of case 12 and the one numbered 999.
    ASSERT_EQ(records.size(), 6) << "header and one row per tracing, the one without a case included";
    EXPECT_EQ(records[0].fields, statisticsColumns(false));

    // Cases in the order they were registered, the tracings without a case last; each case's tracings by date
    // with the undated one first.
    const QStringList numbers{field(records, 1, QStringLiteral("NumeroPaziente")),
                              field(records, 4, QStringLiteral("NumeroPaziente")),
                              field(records, 5, QStringLiteral("NumeroPaziente"))};
    // Rows 1 to 3 belong to case 154, which is why the next cases are looked up in rows 4 and 5.
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("154"), QStringLiteral("12"), QStringLiteral("999")}));
    EXPECT_EQ(field(records, 1, QStringLiteral("OrdinaleFollowup")), QStringLiteral("3"));
    EXPECT_EQ(field(records, 1, QStringLiteral("DataTracciato")), QString());
    // An undated tracing has no distance to the first one, and an empty field keeps it apart from
    // the 0 of the first dated tracing.
    EXPECT_EQ(field(records, 1, QStringLiteral("GiorniDalPrimoTracciato")), QString());
    EXPECT_EQ(field(records, 2, QStringLiteral("GiorniDalPrimoTracciato")), QStringLiteral("0"));

    // Expected fields of row 3, the tracing dated 2023-11-12. Numbers are written with a decimal
    // point, unlike the comma of the score labels, dates in ISO form, and a null as an empty
    // field.
    const struct {
        const char* column;
        QString expected;
    } known[] = {
        {"CognomeInChiaro", kSurname},
        {"Nome", kName},
        {"Annotazioni", kNotes},
        {"CodicePaziente", kCode},
        {"DataDiNascita", QStringLiteral("1982-05-17")},
        {"DataRegistrazione", QStringLiteral("2023-11-02T09:15:00")},
        {"EtaPaziente", QStringLiteral("34")}, // the tracing's own copy of the age
        {"Familiarita", QStringLiteral("1")},
        {"g", QStringLiteral("3")},
        {"MedicoIntervista", QStringLiteral("dr. Verdi")},
        {"OrdinaleFollowup", QStringLiteral("2")},
        {"DataTracciato", QStringLiteral("2023-11-12")},
        {"GiorniDalPrimoTracciato", QStringLiteral("10")},
        {"QO", QStringLiteral("13.13")},
        {"LivelloQO", QStringLiteral("0")},
        {"DOLTOTALE", QStringLiteral("55.5")},
        {"IDM", QStringLiteral("7")},
        {"IDMIDPDRS", QStringLiteral("4.67")},
        {"IS", QStringLiteral("-1.25")},
        {"IDP", QString()}, // null
    };
    for (const auto& k : known) {
        EXPECT_EQ(field(records, 3, QString::fromLatin1(k.column)), k.expected) << k.column;
    }
    EXPECT_EQ(field(records, 5, QStringLiteral("CognomeInChiaro")), QString()) << "a tracing without its case";
}

TEST_P(StatisticsExportTest, DeidentifiedFileHoldsNothingIdentifying) {
    insertKnownCase(m_db, 154);
    registry_rows::insertPatient(m_db, 2087, QStringLiteral("ROMA-34"), QDate(2024, 1, 5));
    registry_rows::insertTracing(m_db, 2087, 1, QStringLiteral("ROMA-34"), QDate(2024, 1, 5));

    const QByteArray bytes = exportBytes(true);
    const QString text = QString::fromUtf8(bytes);
    // The search runs over the whole text rather than by column, so a value that slips into some
    // other field is found too. The years stand for the dates. Pseudonyms are searched as well, so
    // the digits of a case number may not turn up in them either.
    for (const QString& identifying :
         {QStringLiteral("Zàmbrini"), QStringLiteral("Ghisolfa"), kName, QStringLiteral("Orsi"),
          QStringLiteral("ROSSI"), QStringLiteral("MARIA"), QStringLiteral("ZAOR"), QStringLiteral("ROMA"),
          QStringLiteral("154"), QStringLiteral("2087"), QStringLiteral("1982"), QStringLiteral("2023"),
          QStringLiteral("2024"), QStringLiteral("2021"), QStringLiteral("Verdi")}) {
        EXPECT_FALSE(text.contains(identifying, Qt::CaseInsensitive)) << identifying.toStdString();
    }
    const QList<CsvRecord> records = parse(bytes);
    // One header, three tracings of the known case and one of the other.
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[0].fields, statisticsColumns(true));
    EXPECT_FALSE(records[0].fields.contains(QStringLiteral("NumeroPaziente")));
    EXPECT_FALSE(records[0].fields.contains(QStringLiteral("MedicoIntervista"))) << "a person's name";

    // The known case keeps its age, ordinals and days; its rows carry the pseudonym of its number.
    const QString pseudonym = patientPseudonym("secret-one", 154);
    EXPECT_EQ(pseudonym.size(), 20);
    int known = 0;
    // De-identified rows come in pseudonym order, so the known case has no fixed position and its
    // rows have to be searched for.
    for (int row = 1; row < records.size(); ++row) {
        if (field(records, row, QStringLiteral("PseudonimoPaziente")) != pseudonym) {
            continue;
        }
        ++known;
        if (field(records, row, QStringLiteral("OrdinaleFollowup")) == QStringLiteral("2")) {
            EXPECT_EQ(field(records, row, QStringLiteral("GiorniDalPrimoTracciato")), QStringLiteral("10"));
            EXPECT_EQ(field(records, row, QStringLiteral("EtaPaziente")), QStringLiteral("34"));
            EXPECT_EQ(field(records, row, QStringLiteral("QO")), QStringLiteral("13.13"));
        }
    }
    // Guards the loop above, which would pass without checking anything if no row carried the
    // pseudonym.
    EXPECT_EQ(known, 3);

    // The same secret gives the same file; another secret other pseudonyms.
    EXPECT_EQ(exportBytes(true), bytes);
    EXPECT_NE(patientPseudonym("secret-two", 154), pseudonym);
    // The pseudonym must depend on the secret and not on the number alone; otherwise files from
    // two installations could be joined by it.
    EXPECT_FALSE(QString::fromUtf8(exportBytes(true, "secret-two")).contains(pseudonym));
}

TEST_P(StatisticsExportTest, NoNulIsWrittenAndCellsThatRunAsFormulasAreDefusedOnRequest) {
    Statement patient = m_db.prepare(
        QStringLiteral("INSERT INTO Pazienti (NumeroPaziente, CodicePaziente, CognomeInChiaro, Nome, MedicoIntervista, "
                       "Annotazioni) VALUES (7, ?1, ?2, ?3, ?4, ?5)"));
    // The texts begin with different characters that can make a spreadsheet read a cell as a
    // formula: minus, equals, at sign and tab. The name hides its plus sign behind a line break.
    const QString code = QStringLiteral("-FORM");
    const QString surname = QStringLiteral("=HYPERLINK(\"http://x\",\"y\")");
    const QString name = QStringLiteral("\r\n+39 333");
    // A server's text cannot hold a NUL character (its binding refuses one, DatabaseEnginesTest): only a file
    // registry can hold it, as one written by another program may.
    const QString notes = QStringLiteral("\tnota") + (onServer() ? QChar(0xFFFD) : QChar(0)) + QStringLiteral("coda");
    ASSERT_TRUE(patient.bindText(1, code) && patient.bindText(2, surname) && patient.bindText(3, name) &&
                patient.bindText(4, QStringLiteral("@SUM(A1)")) && patient.bindText(5, notes) && patient.run())
        << patient.errorText().toStdString();
    const qint64 tracing = registry_rows::insertTracing(m_db, 7, 1, code, QDate(2024, 1, 5));
    // Starts with a minus sign like the code above, but comes from a numeric column, so the option
    // must leave it without an apostrophe.
    ASSERT_TRUE(m_db.exec(QStringLiteral("UPDATE Tracciati SET \"IS\" = -1.25 WHERE ID = %1").arg(tracing)));

    // Expected on both engines: the server row was stored with U+FFFD already, while in the file
    // registry the export has to replace the NUL.
    const QString replaced = QStringLiteral("\tnota\uFFFDcoda");
    const struct {
        const char* column;
        QString plain;
        QString safe;
    } cells[] = {
        {"CodicePaziente", code, "'" + code},
        {"CognomeInChiaro", surname, "'" + surname},
        {"Nome", name, "'" + name},
        {"MedicoIntervista", QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {"Annotazioni", replaced, "'" + replaced},
        {"IS", QStringLiteral("-1.25"), QStringLiteral("-1.25")}, // a number is no formula
        {"DataTracciato", QStringLiteral("2024-01-05"), QStringLiteral("2024-01-05")},
    };
    // The same row is exported with and without the option. The NUL replacement is expected both
    // times, the leading apostrophe only with spreadsheetSafe set.
    for (const bool safe : {false, true}) {
        StatisticsExportOptions options;
        options.spreadsheetSafe = safe;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(writeStatisticsCsv(m_db, buffer, options).ok());
        EXPECT_FALSE(buffer.data().contains('\0')) << "no raw NUL byte";
        const QList<CsvRecord> records = parse(buffer.data());
        ASSERT_EQ(records.size(), 2);
        for (const auto& c : cells) {
            EXPECT_EQ(field(records, 1, QString::fromLatin1(c.column)), safe ? c.safe : c.plain)
                << c.column << (safe ? " (spreadsheet-safe)" : "");
        }
    }
}

TEST_P(StatisticsExportTest, DeidentifiedRowsDoNotFollowTheNumbers) {
    // Stored in number order and all with one date, so rows written in reading order would come
    // out as 1 to 40 and give the numbers away.
    for (qint64 number = 1; number <= 40; ++number) {
        registry_rows::insertTracing(m_db, number, 1, QStringLiteral("X"), QDate(2024, 1, 1));
    }
    const QList<CsvRecord> records = parse(exportBytes(true));
    ASSERT_EQ(records.size(), 41);
    QStringList pseudonyms;
    for (int row = 1; row < records.size(); ++row) {
        pseudonyms << field(records, row, QStringLiteral("PseudonimoPaziente"));
    }
    QStringList sorted = pseudonyms;
    sorted.sort();
    EXPECT_EQ(pseudonyms, sorted) << "rows in pseudonym order, not in number order";
}

TEST_P(StatisticsExportTest, ManyCasesComeInTheChartsOrderEachWithItsTracingsByDate) {
    // More cases than one read of the export takes, stored so that the charts' order is not the numbers' order and
    // each case's tracings are stored latest first; then a tracing without a number and one without a chart.
    constexpr int kCases = 600;
    for (int i = 0; i < kCases; ++i) {
        // The product is reduced before the subtraction: i = 1 gives 4993, i = 85 gives 4405 and i
        // = 86 gives 4998. As 7 and 600 share no factor, the 600 numbers are all different.
        const qint64 number = 5000 - i * 7 % kCases;
        registry_rows::insertPatient(m_db, number, QStringLiteral("C%1").arg(number), QDate(2024, 1, 1));
        // Gives 1, 2 or 3 tracings in turn, the highest ordinal stored first. The date grows with
        // the ordinal, so ordering by date means ascending ordinals.
        for (int ordinal = 1 + i % 3; ordinal >= 1; --ordinal) {
            registry_rows::insertTracing(m_db, number, ordinal, QStringLiteral("C%1").arg(number),
                                         QDate(2024, 1, 1).addDays(ordinal));
        }
    }
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO Tracciati (OrdinaleFollowup, DataTracciato) VALUES (1, "
                                         "'2024-03-01')")));
    registry_rows::insertTracing(m_db, 1, 1, QStringLiteral("ORFANO"), QDate(2024, 2, 1));

    // Built with the same formula as the insertion, but with the ordinals ascending. It holds 1200
    // entries, 200 cases each with 1, 2 and 3 tracings, before the two extra ones.
    QStringList expected;
    for (int i = 0; i < kCases; ++i) {
        const qint64 number = 5000 - i * 7 % kCases;
        for (int ordinal = 1; ordinal <= 1 + i % 3; ++ordinal) {
            expected << QStringLiteral("%1 %2").arg(number).arg(ordinal);
        }
    }
    // The tracings without a case come last, the one without a number first. Its empty number
    // leaves just the space and the ordinal.
    expected << QStringLiteral(" 1") << QStringLiteral("1 1");
    const QList<CsvRecord> records = parse(exportBytes(false));
    QStringList written;
    for (int row = 1; row < records.size(); ++row) {
        written << field(records, row, QStringLiteral("NumeroPaziente")) + u' ' +
                       field(records, row, QStringLiteral("OrdinaleFollowup"));
    }
    // Comparing the whole lists also catches a row that is lost or written twice where one read of
    // the export ends and the next begins.
    EXPECT_EQ(written, expected);
}

TEST_P(StatisticsExportTest, DeidentifiedExportRefusedWithoutSecret) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(writeStatisticsCsv(m_db, buffer, {.deidentify = true, .pseudonymSecret = {}}).ok());
    // The refusal has to come before the header is written, so the caller's device stays
    // untouched.
    EXPECT_TRUE(buffer.data().isEmpty());
}

TEST_P(StatisticsExportTest, RunsASliceAtATimeAndAStoppedExportLeavesNoFile) {
    // The in-memory export serves as reference: the file written in slices must match it byte for
    // byte.
    const QByteArray whole = knownCases(5);
    const QString path = csvPath();

    // Slices of no time still write one case each, and the file appears only when it is whole.
    {
        StatisticsFileExport file(m_db, path, {});
        ASSERT_TRUE(file.begin().ok());
        ASSERT_EQ(file.caseCount(), 5);
        for (qint64 done = 1; done <= 5; ++done) {
            ASSERT_FALSE(file.atEnd());
            // Even with no time to spend, a call finishes one case. A loop over writeFor therefore
            // always gets on, whatever slice it is given.
            ASSERT_TRUE(file.writeFor(std::chrono::milliseconds(0)).ok());
            EXPECT_EQ(file.casesDone(), done);
            // Still absent after the fifth case, since writing the last row does not put the file
            // in place; commit does.
            EXPECT_FALSE(QFile::exists(path));
        }
        ASSERT_TRUE(file.atEnd());
        const Result<qint64> written = file.commit();
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        // The count is of tracings, 5 x 3, without the header.
        EXPECT_EQ(*written, 15);
    }
    EXPECT_EQ(readBytes(path), whole);

    // Stopped half way, by the object's end or by the progress, it leaves the file that was there and nothing else.
    writeBytes(path, "prima");
    {
        StatisticsFileExport file(m_db, path, {});
        ASSERT_TRUE(file.begin().ok());
        ASSERT_TRUE(file.writeFor(std::chrono::milliseconds(0)).ok());
        // Cancelled after one of five cases: the export does not count as ended, and a commit
        // after the cancel must fail instead of putting a partial file in place.
        file.cancel();
        EXPECT_FALSE(file.atEnd());
        EXPECT_FALSE(file.commit().ok());
    }
    QList<std::pair<qint64, qint64>> told;
    // The callback's result decides whether the export goes on. This one returns false once two
    // cases are done, and the run ends with the cancellation text as its error.
    const Result<qint64> stopped = writeStatisticsFile(m_db, path, {}, [&told](qint64 done, qint64 count) {
        told.append({done, count});
        return done < 2;
    });
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), QString::fromLatin1(kStatisticsExportCancelled));
    // Progress is told once before any case is written, so a display can start at 0 of 5.
    EXPECT_EQ(told.front(), (std::pair<qint64, qint64>(0, 5)));
    EXPECT_EQ(readBytes(path), QByteArray("prima"));
    // Hidden files are listed too, because a temporary file may have a hidden name.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("stat.csv")});

    // A whole run tells its progress up to every case.
    told.clear();
    const Result<qint64> written = writeStatisticsFile(m_db, path, {}, [&told](qint64 done, qint64 count) {
        told.append({done, count});
        return true;
    });
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(told.back(), (std::pair<qint64, qint64>(5, 5)));
    // Equal neighbours are allowed, since the same count may be told twice; it must only never go
    // back.
    for (qsizetype i = 1; i < told.size(); ++i) {
        EXPECT_LE(told[i - 1].first, told[i].first);
    }
    EXPECT_EQ(readBytes(path), whole);
}

TEST_P(StatisticsExportTest, AnExportReadsOneStateOfTheRegistryWhateverIsWrittenMeanwhile) {
    // Taken before the second connection writes, so it holds the state the export has to
    // reproduce.
    const QByteArray whole = knownCases(3);
    StatisticsFileExport file(m_db, csvPath(), {});
    ASSERT_TRUE(file.begin().ok());
    // The export has to be under way before the other connection writes, with its read state
    // settled; one slice writes the first of the three cases.
    ASSERT_TRUE(file.writeFor(std::chrono::milliseconds(0)).ok());
    // Another workstation (or program) adds a tracing to a case not written yet and one of a case not listed. The
    // server takes the rows at once (the file may refuse them while the export reads); the export does not see them.
    Database other;
    ASSERT_TRUE(openRegistry(other));
    // The file registry may be locked by the running export. A short wait lets the insert give up
    // quickly instead of holding up the test.
    other.setBusyTimeout(50);
    // Case 102 is the last of the three and still unwritten at this point; 103 does not exist as a
    // case. Either row would show in the output if later reads saw the new state.
    const bool added =
        EseguiComandoSQL(other, QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, "
                                               "CodicePaziente, DataTracciato) VALUES (102, 4, 'X', "
                                               "'2024-01-01'), (103, 1, 'Y', '2024-01-02')"))
            .ok();
    // A refused insert is acceptable on the file registry only; on the server it must succeed, or
    // the test would prove nothing there.
    EXPECT_TRUE(added || !onServer());
    while (!file.atEnd()) {
        ASSERT_TRUE(file.writeFor(std::chrono::milliseconds(0)).ok());
    }
    const Result<qint64> written = file.commit();
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    // Three tracings for each of the three cases, with neither of the added rows.
    EXPECT_EQ(*written, 9);
    EXPECT_EQ(readBytes(csvPath()), whole);
}

// TEST_P bodies run only for a suite that has been instantiated; without this the tests above
// would not be executed.
QO_ON_BOTH_ENGINES(StatisticsExportTest);

// qotarn-tool export on demonstration program folders.
class ExportCommandTest : public ::testing::Test {
protected:
    // Builds a program folder with five cases by running the tool's own demo command. A failure is
    // recorded, but the path is returned all the same.
    QString makeHome(const QString& name) {
        const QString home = m_dir.filePath(name);
        const ToolRun run = runTool(&runQotarnTool, {QStringLiteral("demo"), QStringLiteral("--home"), home,
                                                     QStringLiteral("--cases"), QStringLiteral("5")});
        EXPECT_EQ(run.code, 0) << run.err;
        return home;
    }
    QString out(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    ScopedFixedClock m_clock;
};

TEST_F(ExportCommandTest, ExportsEveryTracingAndKeepsPseudonymsPerInstallation) {
    const QString home = makeHome(QStringLiteral("uno"));
    ToolRun run = runTool(&runQotarnTool, {QStringLiteral("export"), QStringLiteral("--home"), home, out("all.csv")});
    ASSERT_EQ(run.code, 0) << run.err;
    const QList<CsvRecord> all = parse(readBytes(out("all.csv")));
    ASSERT_GT(all.size(), 5);
    // The record count includes the header, the reported number does not.
    EXPECT_NE(run.out.find(std::to_string(all.size() - 1) + " tracings exported"), std::string::npos) << run.out;
    EXPECT_EQ(all[0].fields, statisticsColumns(false));

    const QStringList deidentify{QStringLiteral("export"), QStringLiteral("--home"), home,
                                 QStringLiteral("--deidentify")};
    // Two separate runs: the first finds no secret and makes one, the second has to read it back.
    // With a new secret each time, the pseudonyms would differ between the files.
    ASSERT_EQ(runTool(&runQotarnTool, deidentify + QStringList{out("a.csv")}).code, 0);
    ASSERT_EQ(runTool(&runQotarnTool, deidentify + QStringList{out("b.csv")}).code, 0);
    const QByteArray first = readBytes(out("a.csv"));
    EXPECT_EQ(readBytes(out("b.csv")), first) << "the secret made on first use is used again";
    const QString text = QString::fromUtf8(first);
    for (int row = 1; row < all.size(); ++row) {
        for (const char* column : {"CognomeInChiaro", "Nome", "Annotazioni", "DataTracciato"}) {
            const QString value = field(all, row, QString::fromLatin1(column));
            // Empty values are passed over because every text contains the empty string.
            EXPECT_FALSE(!value.isEmpty() && text.contains(value)) << column << ": " << value.toStdString();
        }
    }
    EXPECT_EQ(parse(first).size(), all.size());

    // The secret is kept enciphered in the configuration; another installation has its own.
    {
        // Points the direct calls below at this home, which the tool runs received through --home.
        const ScopedInstallation scoped{Installation(home)};
        const Result<QByteArray> plain = ReadPlainConfig();
        ASSERT_TRUE(plain) << plain.error().toStdString();
        EXPECT_TRUE(plain->contains("ChiavePseudonimi"));
        const Result<QByteArray> secret = installationPseudonymSecret();
        ASSERT_TRUE(secret.ok()) << secret.error().toStdString();
        // toHex() writes lower-case digits, so the upper-case form is looked for separately. The
        // key's name may be readable in the configuration, its value may not.
        EXPECT_FALSE(plain->contains(secret->toHex())) << "never in the clear";
        EXPECT_FALSE(plain->contains(secret->toHex().toUpper()));
    }
    const QString other = makeHome(QStringLiteral("due"));
    ASSERT_EQ(runTool(&runQotarnTool, {QStringLiteral("export"), QStringLiteral("--home"), other,
                                       QStringLiteral("--deidentify"), out("c.csv")})
                  .code,
              0);
    const QList<CsvRecord> a = parse(first);
    const QList<CsvRecord> c = parse(readBytes(out("c.csv")));
    ASSERT_GT(c.size(), 1);
    EXPECT_NE(field(a, 1, QStringLiteral("PseudonimoPaziente")), field(c, 1, QStringLiteral("PseudonimoPaziente")));
}

TEST_F(ExportCommandTest, ShowsItsProgressOnlyOnATerminal) {
    const QString home = makeHome(QStringLiteral("uno"));
    for (const bool terminal : {false, true}) {
        // Builds the streams by hand because the test has to set the terminal flag itself.
        std::istringstream input;
        std::ostringstream output;
        std::ostringstream errors;
        ToolStreams io{input, output, errors, terminal};
        const int code = runQotarnTool({QStringLiteral("export"), QStringLiteral("--home"), home, out("p.csv")}, io);
        ASSERT_EQ(code, 0) << errors.str();
        EXPECT_NE(output.str().find("tracings exported to"), std::string::npos) << output.str();
        if (!terminal) {
            EXPECT_EQ(errors.str(), "") << "nothing extra where nobody watches";
            continue;
        }
        const std::string shown = errors.str();
        // The carriage return makes each step overwrite the one before on the same line. Progress
        // goes to the error stream, so standard output holds just the result.
        EXPECT_EQ(shown.rfind("\rexporting: 0/5 cases (0%)", 0), 0u) << shown;
        // Only the final step is followed by a line break, so later output starts on a line of its
        // own.
        EXPECT_NE(shown.find("\rexporting: 5/5 cases (100%)\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.back(), '\n') << "the line is ended";
    }
}

TEST_F(ExportCommandTest, NeverWritesOverAFileOfTheInstallation) {
    const QString home = makeHome(QStringLiteral("uno"));
    const QString system = home + QStringLiteral("/SYSTEM/");
    // Written here with known content so that the backup, too, can be compared after the refusals.
    writeBytes(system + QStringLiteral("qobak.cvd"), "copia di riserva");
    const QStringList owned{QStringLiteral("qo.cvd"), QStringLiteral("qobak.cvd"), QStringLiteral("sys.key"),
                            QStringLiteral("staff.cvd")};
    QList<QByteArray> before;
    for (const QString& name : owned) {
        before << readBytes(system + name);
    }
    // Two links outside the system folder lead into it: one to an existing file, the other to a
    // name that does not exist yet. Writing through the second would create a file there.
    ASSERT_TRUE(QFile::link(system + QStringLiteral("qo.cvd"), out(QStringLiteral("innocuo.csv"))));
    ASSERT_TRUE(QFile::link(system + QStringLiteral("nuovo.csv"), out(QStringLiteral("nuovo.csv"))));
    // The path through QOTARN/.. and the links do not look like system paths as text. The refusal
    // therefore has to rest on where the target really leads.
    for (const QString& target :
         {system + QStringLiteral("qo.cvd"), system + QStringLiteral("qobak.cvd"), system + QStringLiteral("sys.key"),
          home + QStringLiteral("/QOTARN/../SYSTEM/staff.cvd"), out(QStringLiteral("innocuo.csv")),
          out(QStringLiteral("nuovo.csv"))}) {
        const ToolRun run = runTool(&runQotarnTool, {QStringLiteral("export"), QStringLiteral("--home"), home, target});
        EXPECT_EQ(run.code, 1) << target.toStdString();
        EXPECT_EQ(run.errLines(), 1) << run.err;
        // The message names the target as it was typed, not the place it resolves to.
        EXPECT_NE(run.err.find(target.toStdString()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("system folder"), std::string::npos) << run.err;
    }
    for (qsizetype i = 0; i < owned.size(); ++i) {
        EXPECT_EQ(readBytes(system + owned[i]), before[i]) << owned[i].toStdString();
    }
    EXPECT_FALSE(QFile::exists(system + QStringLiteral("nuovo.csv")));

    // The same home with an ordinary target succeeds, which shows that the refusals above come
    // from the target and not from the installation.
    const ToolRun safe = runTool(&runQotarnTool, {QStringLiteral("export"), QStringLiteral("--home"), home,
                                                  QStringLiteral("--spreadsheet-safe"), out(QStringLiteral("s.csv"))});
    EXPECT_EQ(safe.code, 0) << safe.err;
}

TEST_F(ExportCommandTest, RefusesWithOneLineAndWritesNothing) {
    const QString home = makeHome(QStringLiteral("uno"));
    // Existing content at the target that the failing run with a missing installation names, so an
    // early truncation would show.
    writeBytes(out("old.csv"), "prima");
    const struct {
        QStringList args;
        const char* why;
    } wrong[] = {
        {{QStringLiteral("--home"), home}, "no output file"},
        {{QStringLiteral("--home"), home, out("x.csv"), out("y.csv")}, "two output files"},
        {{QStringLiteral("--home"), m_dir.filePath(QStringLiteral("nessuna")), out("old.csv")}, "no installation"},
        {{QStringLiteral("--home"), home, m_dir.filePath(QStringLiteral("manca/x.csv"))}, "folder missing"},
    };
    for (const auto& w : wrong) {
        // These are whole-tool runs, so wrong arguments, a missing home and a missing folder must
        // end the same way: code 1 and one error line.
        const ToolRun run = runTool(&runQotarnTool, QStringList{QStringLiteral("export")} + w.args);
        EXPECT_EQ(run.code, 1) << w.why;
        EXPECT_EQ(run.errLines(), 1) << w.why << ": " << run.err;
    }
    EXPECT_EQ(readBytes(out("old.csv")), QByteArray("prima"));
}

TEST_F(ExportCommandTest, TwoFirstExportsAtOnceMakeOneSecret) {
    const QString home = makeHome(QStringLiteral("uno"));
    const ScopedInstallation scoped{Installation(home)};
    // Whether the two calls really overlap depends on the scheduler, so the race is run five
    // times.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // No secret yet: both exports find none and would each make one.
        const Result<QByteArray> plain = ReadPlainConfig();
        ASSERT_TRUE(plain) << plain.error().toStdString();
        IniFile ini;
        ini.setContent(*plain);
        // Taking the key out restores the state before the first export, which the previous round
        // ended by storing a secret.
        ini.remove(QString::fromLatin1(kSectionSystemStructure), QStringLiteral("ChiavePseudonimi"));
        const Status stored = StorePlainConfig(ini.content());
        ASSERT_TRUE(stored) << stored.error().toStdString();

        // Both slots start as failures, so one that was never filled cannot pass the ok() check
        // below.
        std::array<Result<QByteArray>, 2> secrets{Result<QByteArray>::failure({}), Result<QByteArray>::failure({})};
        std::atomic<int> ready{0};
        std::array<std::thread, 2> exports;
        for (std::size_t i = 0; i < exports.size(); ++i) {
            // The index is captured by value because the loop changes it while the threads run.
            // The rest is shared by reference and outlives them, as they are joined below.
            exports[i] = std::thread([&, i] {
                ++ready;
                // Each thread waits until both have started, so that the two calls begin as close
                // together as possible.
                while (ready < 2) {
                    std::this_thread::yield();
                }
                // Each thread writes its own slot and the slots are read only after the joins, so
                // no lock is needed.
                secrets[i] = installationPseudonymSecret();
            });
        }
        for (std::thread& thread : exports) {
            thread.join();
        }
        ASSERT_TRUE(secrets[0].ok() && secrets[1].ok());
        EXPECT_EQ(*secrets[0], *secrets[1]);
        // Agreement between the threads is not enough: a later call must get the same secret, or
        // pseudonyms from these first exports would not match later ones.
        EXPECT_EQ(*installationPseudonymSecret(), *secrets[0]); // the one the configuration keeps
    }
}

} // namespace
