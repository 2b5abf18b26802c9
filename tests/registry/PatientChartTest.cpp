// The patient chart's rules (age, speaking code, required fields, row identifiers, patient numbers) and its model.
#include "registry/PatientChart.h"

#include "core/Utilities.h"
#include "support/FixedClock.h"

#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Fixes the rules of the patient chart as plain functions first and then as PatientChartModel
// applies them while fields change. The function tests pass their dates or set the clock
// themselves; the model tests run under a fixed clock whose day is this constant, so ages and
// default dates do not depend on the day of the run. In the model, a change of surname, name or
// birth date leads to a new age and speaking code, whereas load() keeps the stored code until the
// next such change.
const QDate kChartDay(2024, 3, 7);

TEST(ChartRules, AgeIsTheYearDifferenceWithoutBirthdayCorrection) {
    const struct {
        QDate birth;
        int age;
    } cases[] = {
        {QDate(), 0},             // no birth date
        {QDate(1988, 6, 15), 36}, // birthday still to come this year: not corrected
        {QDate(1988, 1, 1), 36},  //
        {QDate(2024, 1, 1), 0},   // born this year
        {QDate(2023, 12, 31), 1}, // born last year, a few weeks ago
        {QDate(2026, 5, 1), -2},  // a birth date in the future gives a negative age
    };
    for (const auto& [birth, age] : cases) {
        EXPECT_EQ(chartAge(birth, kChartDay), age) << birth.toString().toStdString();
    }
}

// The code is the first two characters of the surname, the first three of the name, a hyphen and
// the age, in upper case. Shorter names give what they have, and a blank counts as a character: "D
// Angelo", "Maria Grazia", 36 gives "D " + "MAR" + "-36". A negative age keeps its own sign, hence
// the two hyphens of "ROMAR--2".
TEST(ChartRules, SpeakingCodeTakesTwoLettersOfTheSurnameAndTwoOrThreeOfTheName) {
    const struct {
        const char* surname;
        const char* name;
        int age;
        const char* code;
    } cases[] = {
        {"Rossi", "Maria", 35, "ROMAR-35"},
        {"Rossi", "Ai", 35, "ROAI-35"}, // a name of two letters: both
        {"Rossi", "A", 35, "ROA-35"},   // a name of one letter: that one
        {"R", "Maria", 35, "RMAR-35"},  // a surname of one letter
        {"", "", 0, "-0"},              // empty chart: the code ends with -0
        {"D Angelo", "Maria Grazia", 36, "D MAR-36"},
        {"èrcoli", "anna", 40, "ÈRANN-40"}, // upper case of accented letters too
        {"Rossi", "Maria", -2, "ROMAR--2"},
    };
    for (const auto& [surname, name, age, code] : cases) {
        EXPECT_EQ(speakingCode(QString::fromUtf8(surname), QString::fromUtf8(name), age), QString::fromUtf8(code))
            << surname << " " << name;
    }
}

TEST(ChartRules, RequiredFieldsAreSurnameNameOperatorAndAPositiveAge) {
    CaseChart complete;
    complete.cognome = QStringLiteral("Rossi");
    complete.nome = QStringLiteral("Maria");
    complete.medicoIntervista = QStringLiteral("Dott.ssa Bianchi");
    // One is the lowest age accepted; the spoilers below try 0 and -3.
    complete.etaPaziente = 1;
    EXPECT_TRUE(ControllaCampiObbligatori(complete));

    const std::function<void(CaseChart&)> spoilers[] = {
        [](CaseChart& c) { c.cognome.clear(); },          [](CaseChart& c) { c.nome.clear(); },
        [](CaseChart& c) { c.medicoIntervista.clear(); }, [](CaseChart& c) { c.etaPaziente = 0; },
        [](CaseChart& c) { c.etaPaziente = -3; },
    };
    for (const auto& spoil : spoilers) {
        // A fresh copy for each spoiler leaves exactly one condition broken, so a refusal can be
        // traced to that field.
        CaseChart chart = complete;
        spoil(chart);
        EXPECT_FALSE(ControllaCampiObbligatori(chart));
    }
}

TEST(ChartRules, ApostrophesBecomeBlanks) {
    EXPECT_EQ(blankApostrophes(QStringLiteral("D'Angelo")), QStringLiteral("D Angelo"));
    // Apostrophes are replaced one for one, so the length of the text stays the same.
    EXPECT_EQ(blankApostrophes(QStringLiteral("''")), QStringLiteral("  "));
    EXPECT_EQ(blankApostrophes(QStringLiteral("Rossi")), QStringLiteral("Rossi"));
}

TEST(ChartRules, RowIdentifiersAre32UpperCaseHexadecimalDigitsAndNeverRepeat) {
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString guid = NuovoCodiceGUID();
        EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
        seen.insert(guid);
    }
    // A set drops duplicates, so its size equals the number of draws just when all 500 identifiers
    // differ.
    EXPECT_EQ(seen.size(), 500);
}

TEST(ChartRules, PatientNumberIsTheTimeStampCodeOfNowAndDiffersWithinOneSecond) {
    // A moment no other test uses, so that this is the first number of its second.
    ScopedFixedClock clock(QDateTime(QDate(2031, 2, 1), QTime(10, 11, 12)));
    const qint64 first = NuovoNumeroPaziente();
    EXPECT_EQ(first, TimeStampCode(QStringLiteral("01/02/2031 10:11:12")).toLongLong());
    const qint64 second = NuovoNumeroPaziente();
    EXPECT_NE(second, first);
    // The second number asked for within the same second is the code of the time stamp with "#1"
    // appended, which keeps it apart from the first and still predictable.
    EXPECT_EQ(second, TimeStampCode(QStringLiteral("01/02/2031 10:11:12#1")).toLongLong());
    EXPECT_GE(second, 0);
    // The number is held in 64 bits but must fit a signed 32-bit integer, from 0 to 2147483647.
    EXPECT_LE(second, std::numeric_limits<qint32>::max());

    clock->advance(1);
    // In a new second the plain time stamp is used again, without a suffix.
    EXPECT_EQ(NuovoNumeroPaziente(), TimeStampCode(QStringLiteral("01/02/2031 10:11:13")).toLongLong());
}

class ChartModelTest : public ::testing::Test {
protected:
    // Declared before the model because members are built in order of declaration: the model takes
    // today's date for the interview when it is constructed, and the clock must be fixed by then.
    ScopedFixedClock m_clock; // 07/03/2024
    PatientChartModel m_model;
};

TEST_F(ChartModelTest, TheCodeFollowsSurnameNameAndBirthDate) {
    EXPECT_EQ(m_model.chart().dataPrimaIntervista, kChartDay) << "the interview date is today by default";
    EXPECT_TRUE(m_model.chart().codicePaziente.isEmpty());

    QSignalSpy changes(&m_model, &PatientChartModel::changed);
    m_model.setCognome(QStringLiteral("Rossi"));
    // Without a name or a birth date the code is just "RO" and the age 0.
    EXPECT_EQ(m_model.chart().codicePaziente, QStringLiteral("RO-0"));
    m_model.setNome(QStringLiteral("Maria"));
    EXPECT_EQ(m_model.chart().codicePaziente, QStringLiteral("ROMAR-0"));
    m_model.setDataDiNascita(QDate(1988, 6, 15));
    // 2024 - 1988 = 36, although the birthday in June is still to come on the chart day.
    EXPECT_EQ(m_model.chart().etaPaziente, 36);
    EXPECT_EQ(m_model.chart().codicePaziente, QStringLiteral("ROMAR-36"));

    // The age is always the one of the birth date: typing another snaps back.
    m_model.setEtaPaziente(50);
    EXPECT_EQ(m_model.chart().etaPaziente, 36);
    EXPECT_EQ(m_model.chart().codicePaziente, QStringLiteral("ROMAR-36"));

    // Setting a value a field already holds tells nobody.
    changes.clear();
    // All three calls repeat the present state: the same surname, the same birth date, and a flag
    // that is false from the start.
    m_model.setCognome(QStringLiteral("Rossi"));
    m_model.setDataDiNascita(QDate(1988, 6, 15));
    m_model.setFlag(ChartField::Infertilita, false);
    EXPECT_EQ(changes.count(), 0);

    // An invalid date stands for no birth date, which brings the age back to 0 and the code along
    // with it.
    m_model.setDataDiNascita({});
    EXPECT_EQ(m_model.chart().etaPaziente, 0);
    EXPECT_EQ(m_model.chart().codicePaziente, QStringLiteral("ROMAR-0"));
}

TEST_F(ChartModelTest, ResetKeepsTheOperatorAndTheDiagnosisDate) {
    m_model.setCognome(QStringLiteral("Rossi"));
    m_model.setNome(QStringLiteral("Maria"));
    m_model.setMedicoIntervista(QStringLiteral("Dott.ssa Bianchi"));
    m_model.setDataDiNascita(QDate(1988, 6, 15));
    // A day other than today, so that the reset to the chart day can be seen below.
    m_model.setDataPrimaIntervista(QDate(2023, 1, 2));
    m_model.setDataPrimaDiagnosiEndometriosi(QDate(2020, 5, 5));
    m_model.setObstetric(ChartField::G, 2);
    m_model.setObstetric(ChartField::E, 1);
    m_model.setFlag(ChartField::CasoControllo, true);
    m_model.setAnnotazioni(QStringLiteral("nota"));

    m_model.AZZERApannello();
    const CaseChart& chart = m_model.chart();
    EXPECT_TRUE(chart.cognome.isEmpty());
    EXPECT_TRUE(chart.nome.isEmpty());
    EXPECT_TRUE(chart.annotazioni.isEmpty());
    EXPECT_EQ(chart.etaPaziente, 0);
    EXPECT_EQ(chart.g, 0);
    EXPECT_EQ(chart.e, 0);
    EXPECT_FALSE(chart.casoControllo);
    EXPECT_FALSE(chart.dataDiNascita.isValid());
    EXPECT_EQ(chart.dataPrimaIntervista, kChartDay);
    EXPECT_EQ(chart.medicoIntervista, QStringLiteral("Dott.ssa Bianchi"));
    EXPECT_EQ(chart.dataPrimaDiagnosiEndometriosi, QDate(2020, 5, 5));
    // Emptying the birth date last recomputes the code of the empty chart.
    EXPECT_EQ(chart.codicePaziente, QStringLiteral("-0"));
}

TEST_F(ChartModelTest, ApostrophesOfSurnameAndNameBecomeBlanksAndTheCodeFollows) {
    m_model.setCognome(QStringLiteral("D'Angelo"));
    m_model.setNome(QStringLiteral("Anna'"));
    // The code is rebuilt from the changed names: "D " and "ANN" give "D ANN-0". The blank left at
    // the end of "Anna " is not trimmed.
    m_model.blankApostrophesInNames();
    EXPECT_EQ(m_model.chart().cognome, QStringLiteral("D Angelo"));
    EXPECT_EQ(m_model.chart().nome, QStringLiteral("Anna "));
    EXPECT_EQ(m_model.chart().codicePaziente, QStringLiteral("D ANN-0"));
}

TEST_F(ChartModelTest, LoadingKeepsTheStoredCodeAndRecomputesTheAge) {
    CaseChart stored;
    stored.cognome = QStringLiteral("Rossi");
    stored.nome = QStringLiteral("Maria");
    stored.dataDiNascita = QDate(1988, 6, 15);
    stored.etaPaziente = 31; // stored years ago
    stored.codicePaziente = QStringLiteral("ROMAR-31");
    QSignalSpy changes(&m_model, &PatientChartModel::changed);
    m_model.load(stored);
    EXPECT_EQ(m_model.chart().etaPaziente, 36);
    EXPECT_EQ(m_model.chart().codicePaziente, QStringLiteral("ROMAR-31"));
    // Just a lower bound is fixed, so loading may notify more often than this without breaking the
    // test.
    EXPECT_GE(changes.count(), 5);

    // The next change of the surname recomputes the code shown.
    m_model.setCognome(QStringLiteral("Russo"));
    // The new code takes the recomputed age 36, not the 31 stored in the old code.
    EXPECT_EQ(m_model.chart().codicePaziente, QStringLiteral("RUMAR-36"));
}

} // namespace
