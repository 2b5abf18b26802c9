// The import of cases from CSV: the RFC 4180 reader, the rows and their errors, the whole file in one transaction,
// homonyms, and qotarn-tool import on a program folder.
#include "registry/CaseImport.h"

#include "core/Clock.h"
#include "core/ProgramFolder.h"
#include "core/Utilities.h"
#include "crypto/CipherProcedures.h"
#include "db/DatabaseServices.h"
#include "db/Transaction.h"
#include "registry/CaseRegistration.h"
#include "registry/CsvReader.h"
#include "support/CaseTestSupport.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <array>
#include <thread>

namespace {

// Leaves out the line numbers, so that the contents can be compared with plain lists; the numbers
// have a check of their own.
QList<QStringList> fieldsOf(const QList<CsvRecord>& records) {
    QList<QStringList> fields;
    for (const CsvRecord& record : records) {
        fields << record.fields;
    }
    return fields;
}

TEST(CsvReader, ReadsQuotedFieldsLineBreaksAndEmptyFields) {
    // One text joins the awkward cases: a byte order mark, CR LF and LF line ends, a blank line, a
    // line break inside quotes, doubled quotes and a last record without a line end.
    const Result<QList<CsvRecord>> records = readCsv(QByteArray("\xEF\xBB\xBF"
                                                                "a,b,c\r\n"
                                                                "\"x, y\",\"he said \"\"no\"\"\",\r\n"
                                                                "\r\n"
                                                                "\"two\r\nlines\",,\"\"\n"
                                                                "\xC3\x88rcoli,last,\"\"\"\""));
    ASSERT_TRUE(records.ok()) << records.error().toStdString();
    // The byte order mark must not stick to the first field, which is plain "a". Four quotes in a
    // row are a quoted field that holds one quote, and an empty quoted field equals an empty
    // unquoted one.
    EXPECT_EQ(fieldsOf(*records), (QList<QStringList>{{"a", "b", "c"},
                                                      {"x, y", "he said \"no\"", ""},
                                                      {"two\r\nlines", "", ""},
                                                      {QStringLiteral("Èrcoli"), "last", "\""}}));
    // Each record knows the line it begins on; the empty line 3 is skipped.
    QList<int> lines;
    for (const CsvRecord& record : *records) {
        lines << record.line;
    }
    EXPECT_EQ(lines, (QList<int>{1, 2, 4, 6}));
}

TEST(CsvReader, NamesTheLineOfTextItCannotRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"a,b\n\"open,b\nc,d\n", "line 2: a quoted field is not closed"},
        {"a,b\nx\"y,b\n", "line 2: a quote inside a field that is not quoted"},
        {"a,b\nc,d\n\"x\"y,b\n", "line 3: text after the closing quote of a field"},
        {"a,b\nc,d\nRoss\xE9,b\n", "line 3: the text is not UTF-8"},
    };
    for (const auto& [text, error] : cases) {
        const Result<QList<CsvRecord>> records = readCsv(QByteArray(text));
        ASSERT_FALSE(records.ok()) << text;
        EXPECT_EQ(records.error(), QString::fromLatin1(error)) << text;
    }
}

// Passed to the parser as today, so that ages, default dates and the check for future dates do not
// depend on the day the tests run.
const QDate kImportDay(2024, 3, 7);

// The header has six columns, so each row given here needs five commas, with empty cells for the
// optional dates and counts.
QByteArray withHeader(const char* rows) {
    return QByteArray("Cognome,Nome,MedicoIntervista,DataDiNascita,DataPrimaIntervista,p\n") + rows;
}

TEST(CaseFile, RowsBecomeChartsWithTheChartsDefaults) {
    // Column names are matched without regard to letter case, accents or order: "COGNOME" and
    // "infertilità" find their fields, and so does "Familiarita" without its accent.
    const Result<QList<ImportRow>> rows =
        parseCaseFile(QByteArray("nome,COGNOME,datadinascita,MEDICOINTERVISTA,Familiarita,infertilità,g,Annotazioni\r\n"
                                 "Maria,D'Angelo,5/6/1988,Dott.ssa Bianchi,1,0,2,\"prima riga\nseconda\"\r\n"
                                 " Anna , Rossi ,31/12/2023,Dott. Verdi,,,,\r\n"),
                      kImportDay);
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    ASSERT_EQ(rows->size(), 2);
    const CaseChart& first = rows->at(0).chart;
    EXPECT_EQ(rows->at(0).line, 2);
    // The apostrophe becomes a space in the stored surname.
    EXPECT_EQ(first.cognome, QStringLiteral("D Angelo"));
    EXPECT_EQ(first.nome, QStringLiteral("Maria"));
    // The day comes first, and single digits are accepted: 5/6/1988 is 5 June.
    EXPECT_EQ(first.dataDiNascita, QDate(1988, 6, 5));
    // The age is the difference of the years, 2024 - 1988 = 36, even though the birthday in June
    // has not come yet on 7 March.
    EXPECT_EQ(first.etaPaziente, 36);
    // Two characters of the surname, three of the name and the age. The space left by the
    // apostrophe counts as a character, hence "D " and then "MAR-36".
    EXPECT_EQ(first.codicePaziente, QStringLiteral("D MAR-36"));
    EXPECT_EQ(first.dataPrimaIntervista, kImportDay) << "a missing interview date is today";
    // A diagnosis date that the file does not give stays invalid, unlike the interview date, which
    // falls back to the day of the import.
    EXPECT_FALSE(first.dataPrimaDiagnosiEndometriosi.isValid());
    EXPECT_TRUE(first.familiarita);
    EXPECT_FALSE(first.infertilita);
    EXPECT_EQ(first.g, 2);
    // The header has no column p, so the count keeps its default.
    EXPECT_EQ(first.p, 0);
    EXPECT_EQ(first.annotazioni, QStringLiteral("prima riga\nseconda"));
    const CaseChart& second = rows->at(1).chart;
    EXPECT_EQ(rows->at(1).line, 4) << "the quoted line break moves the next row down";
    // The spaces around the surname in the file are trimmed.
    EXPECT_EQ(second.cognome, QStringLiteral("Rossi"));
    EXPECT_EQ(second.nome, QStringLiteral("Anna"));
    // Born on 31/12/2023, little more than two months before the import day, yet 2024 - 2023 gives
    // 1. This is the lowest age that passes, as the same year gives 0 and is refused.
    EXPECT_EQ(second.etaPaziente, 1);
    EXPECT_EQ(second.codicePaziente, QStringLiteral("ROANN-1"));
}

TEST(CaseFile, ABadRowIsNamedByItsLineAndField) {
    const std::pair<QByteArray, const char*> cases[] = {
        {withHeader("Rossi,Maria,Dott,15/06/1988,,\n,Anna,Dott,1/1/1990,,\n"), "line 3: Cognome: missing"},
        {withHeader("Rossi,Maria,   ,15/06/1988,,\n"), "line 2: MedicoIntervista: missing"},
        {withHeader("Rossi,Maria,Dott,,,\n"), "line 2: DataDiNascita: missing"},
        {withHeader("Rossi,Maria,Dott,31/02/1988,,\n"), "line 2: DataDiNascita: '31/02/1988' is not a date dd/mm/yyyy"},
        {withHeader("Rossi,Maria,Dott,1988-06-15,,\n"), "line 2: DataDiNascita: '1988-06-15' is not a date dd/mm/yyyy"},
        {withHeader("Rossi,Maria,Dott,02/01/2024,,\n"),
         "line 2: DataDiNascita: the age is 0 (born in the current year)"},
        {withHeader("Rossi,Maria,Dott,08/03/2024,,\n"), "line 2: DataDiNascita: 08/03/2024 is after today"},
        {withHeader("Rossi,Maria,Dott,15/06/1988,14/06/1988,\n"),
         "line 2: DataPrimaIntervista: 14/06/1988 is before the birth date"},
        {withHeader("Rossi,Maria,Dott,15/06/1988,,-1\n"), "line 2: p: '-1' is not a whole number from 0 to 99"},
        {withHeader("Rossi,Maria,Dott,15/06/1988,,due\n"), "line 2: p: 'due' is not a whole number from 0 to 99"},
        {withHeader("Rossi,Maria,Dott,15/06/1988,\n"), "line 2: 5 fields where the header has 6"},
        {QByteArray("Cognome,Nome,MedicoIntervista,DataDiNascita,CasoControllo\nRossi,Maria,Dott,15/06/1988,si\n"),
         "line 2: CasoControllo: 'si' is not 0 or 1"},
        {QByteArray("Cognome,Nome,MedicoIntervista\nRossi,Maria,Dott\n"),
         "line 1: the column DataDiNascita is missing"},
        {QByteArray("Cognome,Nome,MedicoIntervista,DataDiNascita,Eta\n"),
         "line 1: 'Eta' is not a column of the import"},
        {QByteArray("Cognome,Nome,MedicoIntervista,DataDiNascita,Familiarità,familiarita\n"),
         "line 1: the column Familiarità is given twice"},
        {QByteArray(), "line 1: the file has no header row"},
    };
    for (const auto& [csv, error] : cases) {
        const Result<QList<ImportRow>> rows = parseCaseFile(csv, kImportDay);
        // Checked first, because the error text below has a meaning only for a failed result.
        ASSERT_FALSE(rows.ok()) << csv.toStdString();
        EXPECT_EQ(rows.error(), QString::fromUtf8(error)) << csv.toStdString();
    }
}

TEST(CaseFile, HostileCharactersAndImpossibleBirthDatesAreRefusedByLineAndField) {
    // The header ends with the free text column, so the same builder serves the strict fields and
    // the annotations, which follow looser rules.
    const auto row = [](const QString& cells) {
        return QByteArray("Cognome,Nome,MedicoIntervista,DataDiNascita,Annotazioni\n") + cells.toUtf8() + '\n';
    };
    // The code point is named in the message because these characters cannot be seen. The check
    // comes before the reading of the date: a tab inside 15/06/1988 is reported as a control
    // character and not as a bad date. Where a name has two such characters, the first is
    // reported. The two birth dates lie one day outside the accepted range at each end.
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("Ros\0si,Maria,Dott,15/06/1988,").replace(u'\0', QChar(0)),
         "line 2: Cognome: holds the control character U+0000"},
        {QStringLiteral("Rossi,\"Ma\nria\",Dott,15/06/1988,"), "line 2: Nome: holds the control character U+000A"},
        {QStringLiteral("Rossi,\"Ma\rria\",Dott,15/06/1988,"), "line 2: Nome: holds the control character U+000D"},
        {QStringLiteral("Rossi,Maria,Dott\x1b[2J,15/06/1988,"),
         "line 2: MedicoIntervista: holds the control character U+001B"},
        {QStringLiteral("Rossi,Ma\u0085ria,Dott,15/06/1988,"), "line 2: Nome: holds the control character U+0085"},
        {QStringLiteral("Rossi,Ma\u2028ria,Dott,15/06/1988,"), "line 2: Nome: holds the line break U+2028"},
        {QStringLiteral("Ros\u202Eis,Maria,Dott,15/06/1988,"),
         "line 2: Cognome: holds the text direction control U+202E"},
        {QStringLiteral("Rossi,\u2066Maria\u2069,Dott,15/06/1988,"),
         "line 2: Nome: holds the text direction control U+2066"},
        {QStringLiteral("Rossi,Maria,Dott,15/06\t/1988,"), "line 2: DataDiNascita: holds the control character U+0009"},
        {QStringLiteral("\u200B\u200C\u200D,Maria,Dott,15/06/1988,"),
         "line 2: Cognome: holds only invisible characters"},
        {QStringLiteral("Rossi,\u2060\uFEFF\u00AD,Dott,15/06/1988,"), "line 2: Nome: holds only invisible characters"},
        {QStringLiteral("Rossi,Maria,Dott,31/12/1899,"), "line 2: DataDiNascita: 31/12/1899 is before 01/01/1900"},
        {QStringLiteral("Rossi,Maria,Dott,08/03/2024,"), "line 2: DataDiNascita: 08/03/2024 is after today"},
        {QStringLiteral("Rossi,Maria,Dott,15/06/1988,nota\x07"),
         "line 2: Annotazioni: holds the control character U+0007"},
    };
    for (const auto& [cells, error] : cases) {
        // The cells pass through UTF-8 bytes as a file's would, so the reader has to accept them
        // before the field checks can refuse them.
        const Result<QList<ImportRow>> rows = parseCaseFile(row(cells), kImportDay);
        ASSERT_FALSE(rows.ok()) << cells.toStdString();
        EXPECT_EQ(rows.error(), QString::fromUtf8(error)) << cells.toStdString();
    }
    // What stays welcome: the annotations' tabs and line breaks, a line end trimmed off a name, the first day of
    // 1900, accented and apostrophed names.
    const Result<QList<ImportRow>> rows = parseCaseFile(
        row(QStringLiteral("\"D'Èrcole\r\n\",Maria,Dott,01/01/1900,\"prima\triga\r\nseconda\"")), kImportDay);
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    // The line end after the name is trimmed before the check for control characters; the same
    // characters in the middle of a name are refused, as the cases above show.
    EXPECT_EQ(rows->front().chart.cognome, QStringLiteral("D Èrcole"));
    // The annotations keep their tab and CR LF exactly as they came.
    EXPECT_EQ(rows->front().chart.annotazioni, QStringLiteral("prima\triga\r\nseconda"));
}

TEST(NameComparison, InvisibleCharactersLetterCaseAndSpacesMakeNoDifference) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Rossi"), QStringLiteral("rossi")},
        {QStringLiteral("Ro\u200Bssi"), QStringLiteral("rossi")},
        {QStringLiteral("\uFEFFRos\u00ADsi\u2060"), QStringLiteral("rossi")},
        {QStringLiteral("Ros\u200C\u200Dsi\u202E"), QStringLiteral("rossi")},
        {QStringLiteral("  De \t Luca\u00A0 Bianchi "), QStringLiteral("de luca bianchi")},
        {QStringLiteral("E\u0300rcoli"), QStringLiteral("èrcoli")}, // decomposed
        {QStringLiteral("ÈRCOLI"), QStringLiteral("èrcoli")},
        {QStringLiteral("\u200B\u2060\uFEFF"), QString()},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(normalizedNameForComparison(name), expected) << name.toStdString();
    }
}

// The registry holds no case at the start of a test, so the row counts below are exactly what the
// test has written.
class CaseImportTest : public RegistryDatabaseTest {};

TEST_F(CaseImportTest, EveryRowIsRegisteredLikeAChartInOneTransaction) {
    // The last argument says whether homonyms are allowed; with false, a single one makes the
    // import refuse the whole file.
    const Result<ImportReport> report = importCases(m_db,
                                                    withHeader("Rossi,Maria,Dott.ssa Bianchi,15/06/1988,01/02/2024,1\n"
                                                               "Bianchi,Anna,Dott.ssa Bianchi,01/01/1990,,\n"
                                                               "Verdi,Lucia,Dott. Neri,20/11/1975,,2\n"),
                                                    false);
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    EXPECT_EQ(report->imported, 3);
    EXPECT_TRUE(report->homonyms.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 3);
    EXPECT_EQ(rows(QStringLiteral("Tracciati")), 3);

    // The join pairs each patient with the tracing of the same number. Ordering by ID follows the
    // order of insertion, so the codes can be compared with the order of the file.
    Statement cases = m_db.prepare(QStringLiteral(
        "SELECT p.NumeroPaziente, p.Cognome, p.CognomeInChiaro, p.CodicePaziente, t.OrdinaleFollowup, "
        "t.CodicePaziente FROM Pazienti p JOIN Tracciati t ON t.NumeroPaziente = p.NumeroPaziente ORDER BY p.ID"));
    // A set, so that two cases sharing a number would count once and the size would fall below 3.
    QSet<qint64> numbers;
    QStringList codes;
    while (cases.step() == Statement::Step::Row) {
        numbers << cases.columnInt64(0).value_or(0);
        // The surname is stored twice, enciphered and in clear, and the two must agree.
        EXPECT_EQ(DecifraTesto(cases.columnText(1).value_or(QString())), cases.columnText(2).value_or(QString()));
        codes << cases.columnText(3).value_or(QString());
        EXPECT_EQ(cases.columnInt(4), 1);
        // The tracing carries its own copy of the patient code, which must match that of the
        // patient's row.
        EXPECT_EQ(cases.columnText(5), cases.columnText(3));
    }
    EXPECT_EQ(numbers.size(), 3) << "three cases registered within one second have three numbers";
    // The ages are again differences of years: Verdi, born on 20/11/1975, gets 2024 - 1975 = 49
    // before her birthday.
    EXPECT_EQ(codes, (QStringList{"ROMAR-36", "BIANN-34", "VELUC-49"}));
}

TEST_F(CaseImportTest, ABadRowOrAFailedRegistrationWritesNothing) {
    // Two good rows come before the bad one: an import that wrote row by row without a transaction
    // would leave them in the registry.
    Result<ImportReport> report = importCases(
        m_db, withHeader("Rossi,Maria,Dott,15/06/1988,,\nBianchi,Anna,Dott,01/01/1990,,\nVerdi,,Dott,1/1/1970,,\n"),
        false);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), QStringLiteral("line 4: Nome: missing"));
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 0);

    // The third registration fails in the engine: the two before it are rolled back.
    ASSERT_TRUE(m_db.exec(QStringLiteral("CREATE TEMP TRIGGER guasto BEFORE INSERT ON Pazienti WHEN NEW.Nome = 'Lucia' "
                                         "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END")));
    // Every row passes the parser this time, so the failure comes from the trigger during the
    // writes, when the first two cases have already been inserted.
    report = importCases(
        m_db,
        withHeader("Rossi,Maria,Dott,15/06/1988,,\nBianchi,Anna,Dott,01/01/1990,,\nVerdi,Lucia,Dott,1/1/1970,,\n"),
        false);
    ASSERT_FALSE(report.ok());
    // A failure of the engine is also tied to the line of the file. Only the beginning is
    // compared, as the rest of the message is not the concern of this test.
    EXPECT_TRUE(report.error().startsWith(QLatin1String("line 4: cannot store the chart")))
        << report.error().toStdString();
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 0);
    // The tracings must be gone as well, or the registry would hold tracings without a patient.
    EXPECT_EQ(rows(QStringLiteral("Tracciati")), 0);
}

TEST_F(CaseImportTest, HomonymsInTheFileOrTheRegistryRefuseTheFileUnlessAllowed) {
    // Gives the registry the case that the first row of the file repeats in other letter case.
    ASSERT_TRUE(registerCase(m_db, rossiMaria()).ok());
    const QByteArray csv = withHeader("ROSSI,maria,Dott,15/06/1988,,\n"
                                      "Èrcoli,Anna,Dott,01/01/1990,,\n"
                                      "Bianchi,Lucia,Dott,01/01/1990,,\n"
                                      "èr\u200Bcoli,ANNA,Dott,01/01/1991,,\n");
    Result<ImportReport> report = importCases(m_db, csv, false);
    // A refusal for homonyms is not an error: the result is ok and carries the refused flag and
    // the list, so that callers can show the names. Callers must therefore look at refused as well
    // as at ok().
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    EXPECT_TRUE(report->refused);
    EXPECT_EQ(report->imported, 0);
    ASSERT_EQ(report->homonyms.size(), 2);
    EXPECT_TRUE(report->homonyms[0].startsWith(QLatin1String("line 2: ROSSI maria is already in the registry")));
    // A name that differs only by an invisible character (a zero-width space here) is the same name.
    EXPECT_EQ(report->homonyms[1], QStringLiteral("line 5: èr\u200Bcoli ANNA is also on line 3"));
    // The two rows without a homonym are not imported either: the file goes in whole or not at
    // all.
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 1);

    // The same file, now with homonyms allowed.
    report = importCases(m_db, csv, true);
    ASSERT_TRUE(report.ok());
    EXPECT_FALSE(report->refused);
    EXPECT_EQ(report->imported, 4);
    // The homonyms are still listed when they are allowed, so the list alone does not mean that
    // the import was refused.
    EXPECT_EQ(report->homonyms.size(), 2);
    // The registered case and the four rows of the file: 1 + 4 = 5.
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 5);
}

TEST_F(CaseImportTest, TwoImportsOfOneFileAtOnceNeverBothPassTheHomonymCheck) {
    // Two commands on two connections, as two programs would run them: whichever writes second finds the first's
    // cases, or the registry busy; never are both files imported.
    QByteArray csv = "Cognome,Nome,MedicoIntervista,DataDiNascita\n";
    // A larger file makes each import last longer, which gives the two more chance to overlap.
    for (int i = 0; i < 300; ++i) {
        // The surnames run from Caso0 to Caso299, so the file has no homonyms within itself, and
        // any that are reported come from the other import.
        csv += QStringLiteral("Caso%1,Maria,Dott,15/06/1988\n").arg(i).toUtf8();
    }
    const QString connection = m_connection;
    // How the threads overlap differs from run to run, so several rounds are tried.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round needs an empty registry: with the cases of the round before, both imports
        // would find homonyms and neither would succeed.
        ASSERT_TRUE(m_db.exec(QStringLiteral("DELETE FROM Pazienti; DELETE FROM Tracciati")));
        // Both start as failures. If a thread cannot open its connection, its report stays so, and
        // the check for "busy" below fails instead of passing unnoticed.
        std::array<Result<ImportReport>, 2> reports{Result<ImportReport>::failure({}),
                                                    Result<ImportReport>::failure({})};
        std::array<std::thread, 2> imports;
        for (std::size_t i = 0; i < imports.size(); ++i) {
            // The index is captured by value, since the loop goes on changing it while the thread
            // runs. The rest is captured by reference, which holds because the threads are joined
            // before those variables go out of scope.
            imports[i] = std::thread([&, i] {
                // Each thread opens a connection of its own; sharing m_db would put both imports
                // on one connection and test nothing about two programs.
                Database db;
                if (db.openConnectionString(connection)) {
                    // Each thread writes only its own element of the array, so no lock is needed.
                    reports[i] = importCases(db, csv, false);
                }
            });
        }
        // Both threads must have ended before their reports are read, and a std::thread destroyed
        // while still joinable would end the program.
        for (std::thread& import : imports) {
            import.join();
        }
        int imported = 0;
        for (const Result<ImportReport>& report : reports) {
            // Three outcomes are accepted: imported, refused because the other's cases were found,
            // or failed because the registry was busy.
            if (report && report->imported > 0) {
                ++imported;
            } else if (report) {
                EXPECT_TRUE(report->refused);
            } else {
                EXPECT_TRUE(report.error().contains(QStringLiteral("busy"))) << report.error().toStdString();
            }
        }
        // Two would mean that both passed the homonym check, and none that the imports blocked
        // each other completely.
        EXPECT_EQ(imported, 1);
        // The rows are counted too, so that cases left behind by the losing import would show even
        // if its report said otherwise.
        EXPECT_EQ(rows(QStringLiteral("Pazienti")), 300);
    }
}

TEST_F(CaseImportTest, NumbersTakenByAnotherProgramInTheSameSecondDoNotStopARegistration) {
    // Another program registered a thousand cases in this very second: every number of the moment's own sequence
    // is taken.
    const QString moment = generalDateText(now());
    // One transaction for the thousand inserts avoids a commit for each row. It has to be
    // committed before registerCase is called below.
    Transaction transaction(m_db);
    for (int i = 0; i < 1000; ++i) {
        // The sequence is the plain moment followed by the moment with #1 up to #999 added, which
        // makes 1000 texts, each turned into a number by TimeStampCode.
        const QString text = i == 0 ? moment : moment + u'#' + QString::number(i);
        ASSERT_TRUE(EseguiComandoSQL(m_db, QStringLiteral("INSERT INTO Pazienti (NumeroPaziente) VALUES (?1)"),
                                     {TimeStampCode(text).toLongLong()})
                        .ok());
    }
    ASSERT_TRUE(transaction.commit());
    const Result<RegisteredCase> registered = registerCase(m_db, rossiMaria());
    ASSERT_TRUE(registered.ok()) << registered.error().toStdString();
    // The thousand rows and the new case. The registration had to find a number outside the
    // sequence.
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 1001);
}

// Runs the import command on a program folder of its own. The folder lasts for the whole test, so
// a later import meets the cases of the earlier ones.
class ImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(MakeProgramFolder(m_dir.filePath(QStringLiteral("home")), error)) << error.toStdString();
    }

    // Returns the run instead of checking its exit code, because the tests need failed imports as
    // well. The options go before the file.
    ToolRun import(const QByteArray& csv, const QStringList& extra = {}) {
        const QString file = m_dir.filePath(QStringLiteral("casi.csv"));
        QFile out(file);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. Comparing
        // the size also catches a partial write.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(csv) == csv.size());
        out.close();
        // Calls the import command directly, so the word "import" is not among the arguments.
        return runTool(&runImportCommand,
                       QStringList{QStringLiteral("--home"), m_dir.filePath(QStringLiteral("home"))} + extra +
                           QStringList{file});
    }

    QTemporaryDir m_dir;
    ScopedFixedClock m_clock;
};

TEST_F(ImportCommandTest, ImportsAFileAndRefusesABadOneWithOneLine) {
    ToolRun run = import(withHeader("Rossi,Maria,Dott,15/06/1988,,\nBianchi,Anna,Dott,01/01/1990,,\n"));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("2 cases imported into "), std::string::npos) << run.out;

    run = import(withHeader("Verdi,Lucia,Dott,31/02/1970,,\n"));
    EXPECT_EQ(run.code, 1);
    // A refusal takes one line of the error output, with the reason and the note that nothing was
    // written together.
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_NE(run.err.find("line 2: DataDiNascita: '31/02/1970' is not a date dd/mm/yyyy; nothing was written"),
              std::string::npos)
        << run.err;

    // Rossi Maria was stored by the first import of this test; letter case makes no difference.
    // The refusal ends with exit code 1, although importCases itself reports it as an ok result.
    run = import(withHeader("ROSSI,MARIA,Dott,15/06/1988,,\n"));
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("line 2: ROSSI MARIA is already in the registry"), std::string::npos) << run.err;
    // The message names the option that lets the file through, and the next run uses it.
    EXPECT_NE(run.err.find("--allow-homonyms"), std::string::npos) << run.err;

    run = import(withHeader("ROSSI,MARIA,Dott,15/06/1988,,\n"), {QStringLiteral("--allow-homonyms")});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("1 cases imported"), std::string::npos) << run.out;

    // A value of the file reaches the terminal escaped: no escape sequence, no second line.
    run = import(QByteArray("Cognome,Nome,MedicoIntervista,DataDiNascita,\x1b]0;x\x07\x1b[2J\nRossi\n"));
    // The header is checked before the rows, so the unknown column is reported and not the row
    // that has too few fields.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    // The raw escape byte must not appear anywhere in the output; the next check shows it written
    // out as the four characters \x1B.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'\\x1B]0;x\\x07\\x1B[2J' is not a column of the import"), std::string::npos) << run.err;

    // This file was never written, so the command has to report that it cannot be read, again in
    // one line.
    run = runTool(&runImportCommand, {QStringLiteral("--home"), m_dir.filePath(QStringLiteral("home")),
                                      m_dir.filePath(QStringLiteral("manca.csv"))});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.errLines(), 1) << run.err;
}

} // namespace
