// The pain questionnaire: the value chain into the summary and the score, the sheet selector, the descriptions of
// the severity scale, and keeping a questionnaire with its tracing (store, replace, reopen, the upgrade of an
// earlier registry, the questionnaire going with its tracing).
#include "clinical/PainQuestionnaire.h"

#include "core/Clock.h"
#include "registry/store/RegistryUpgrade.h"
#include "registry/tables/PainQuestionnaireTable.h"
#include "registry/tables/TracingTable.h"
#include "support/FixedClock.h"
#include "support/RegistryFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using L = PainLabel;
using S = SeveritySection;

// The sections do not start alike: Dysmenorrhea starts on choice 0 with its first description
// showing, while DeepDyspareunia starts at -1, which stands for no choice, and its label shows
// nothing.
TEST(PainQuestionnaireChain, StartsAtZeroWithTheFirstDescriptionAndTheScaleSheet) {
    PainQuestionnaire questionnaire;
    for (L label :
         {L::lbSVAitaValoreTot, L::lbVIDitatot, L::lbIQDStot, L::lbIQDLtot, L::lbIQDitaValoretot, L::lbIQDTotTot}) {
        EXPECT_EQ(questionnaire.label(label), QStringLiteral("0")) << painLabelName(label).toStdString();
    }
    EXPECT_EQ(questionnaire.intensityBox(), 0);
    EXPECT_EQ(questionnaire.mark(11), 0);
    EXPECT_EQ(questionnaire.choice(S::Dysmenorrhea), 0);
    EXPECT_EQ(questionnaire.label(L::lbA), severityDescriptions(S::Dysmenorrhea)[0]);
    EXPECT_EQ(questionnaire.choice(S::DeepDyspareunia), -1);
    EXPECT_EQ(questionnaire.label(L::lbB), QString());
    EXPECT_EQ(questionnaire.sheet(), PainSheet::SVA);
}

// A scale value passes through its own label and that part's total into lbIQDTotTot, and a clicked
// box does the same on the intensity side, so 7 on the scale and box 3 give 10.
TEST(PainQuestionnaireChain, ScaleAndIntensityAddUpIntoTheScore) {
    PainQuestionnaire questionnaire;
    QSignalSpy labels(&questionnaire, &PainQuestionnaire::labelChanged);
    questionnaire.setVas(7);
    questionnaire.clickIntensity(3);
    EXPECT_EQ(questionnaire.label(L::lbSVAitaValore), QStringLiteral("7"));
    EXPECT_EQ(questionnaire.label(L::lbSVAitaValoreTot), QStringLiteral("7"));
    EXPECT_EQ(questionnaire.label(L::lbVIDitatot), QStringLiteral("3"));
    EXPECT_EQ(questionnaire.label(L::lbIQDTotTot), QStringLiteral("10"));
    EXPECT_EQ(questionnaire.score(), 10);

    // Box 4 then box 2: the last one clicked.
    questionnaire.clickIntensity(4);
    // Boxes replace each other instead of adding up: the score becomes 7 + 2 = 9, not 7 + 4 + 2 =
    // 13.
    questionnaire.clickIntensity(2);
    EXPECT_EQ(questionnaire.label(L::lbVIDita), QStringLiteral("2"));
    EXPECT_EQ(questionnaire.score(), 9);

    // The bar keeps the scale within 0 to 10; a value that does not change the label changes nothing.
    questionnaire.setVas(14);
    EXPECT_EQ(questionnaire.vas(), 10);
    // Drops the signals of the earlier steps, so that the count below covers only the repeated 10.
    labels.clear();
    questionnaire.setVas(10);
    EXPECT_EQ(labels.count(), 0);
    // Below the range the value is raised to 0. This also leaves box 2 as the only part of the
    // score for the check after the marks.
    questionnaire.setVas(-3);
    EXPECT_EQ(questionnaire.label(L::lbSVAitaValore), QStringLiteral("0"));

    // The grid is marks only: it never moves the score.
    questionnaire.setMark(0, 3);
    questionnaire.setMark(11, 2);
    // The 2 is the intensity box alone, the scale being back at 0; had the marks 3 and 2 counted,
    // the score would be 7.
    EXPECT_EQ(questionnaire.score(), 2);
    EXPECT_EQ(questionnaire.label(L::lbIQDitaValoretot), QStringLiteral("0"));
}

// The three sections keep separate choices and labels, so a change in one must leave the other two
// descriptions standing.
TEST(PainQuestionnaireChain, EachSectionShowsItsOwnDescription) {
    PainQuestionnaire questionnaire;
    questionnaire.setChoice(S::DeepDyspareunia, 4); // "N/A"
    EXPECT_EQ(questionnaire.label(L::lbB), QStringLiteral("No sexually active"));
    questionnaire.setChoice(S::NonmenstrualPain, 3); // "None"
    EXPECT_EQ(questionnaire.label(L::lbC), QStringLiteral("No symptoms"));
    EXPECT_EQ(questionnaire.label(L::lbB), QStringLiteral("No sexually active"));
    EXPECT_EQ(questionnaire.label(L::lbA), severityDescriptions(S::Dysmenorrhea)[0]);
    // Choices outside a section's list are refused.
    questionnaire.setChoice(S::NonmenstrualPain, 4);
    // A refused choice leaves the previous one in place; it is not pulled back to the nearest
    // valid index as the scale value is. Index 4 exists in the five items of DeepDyspareunia but
    // not here.
    EXPECT_EQ(questionnaire.choice(S::NonmenstrualPain), 3);
    EXPECT_EQ(severityItems(S::DeepDyspareunia).size(), 5);
    EXPECT_EQ(severityItems(S::Dysmenorrhea).size(), 4);
}

TEST(PainQuestionnaireChain, SheetsAreChosenByTheirCodesAndKeepTheValues) {
    PainQuestionnaire questionnaire;
    questionnaire.setVas(5);
    QSignalSpy sheets(&questionnaire, &PainQuestionnaire::sheetChanged);
    // SVA comes last because it is the sheet shown at the start: in this order each of the four
    // calls really changes the sheet.
    for (const char* code : {"IQD", "VID", "BIB", "SVA"}) {
        EXPECT_TRUE(questionnaire.selectSheet(QString::fromLatin1(code)));
        EXPECT_EQ(painSheetCode(questionnaire.sheet()), QString::fromLatin1(code));
    }
    EXPECT_FALSE(questionnaire.selectSheet(QStringLiteral("ENG")));
    // Still 4 after the unknown code, so a refused selection returns false and emits nothing.
    EXPECT_EQ(sheets.count(), 4);
    EXPECT_EQ(questionnaire.score(), 5);
}

// Reading skips leading blanks and stops at the first character that cannot continue the number:
// "4,5" gives 4 because the comma ends it, and "1.2.3" gives 1.2 because of the second point. Text
// with no number at its start gives 0 and no error.
TEST(PainQuestionnaireChain, LeadingNumbersReadAsTheLabelsHoldThem) {
    const std::pair<const char*, double> cases[] = {{"7", 7},   {" 12 mm", 12}, {"3.5", 3.5}, {"-2", -2},
                                                    {"abc", 0}, {"", 0},        {"4,5", 4},   {"1.2.3", 1.2}};
    for (const auto& [text, number] : cases) {
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromLatin1(text)), number) << text;
    }
}

// Gives each test a registry with one patient and two tracings, neither of which has a
// questionnaire yet.
class PainQuestionnaireStoreTest : public RegistryFileTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the rows below are inserted through its m_db.
        RegistryFileTest::SetUp();
        registry_rows::insertPatient(m_db, kPatient, QStringLiteral("ROSMAR34"), QDate(2024, 1, 5));
        m_first = registry_rows::insertTracing(m_db, kPatient, 1, QStringLiteral("ROSMAR34"), QDate(2024, 2, 1));
        // The dates rise with the ordinals, and the renumbering test depends on that: moving the
        // first tracing past 1 May is enough to swap the two.
        m_second = registry_rows::insertTracing(m_db, kPatient, 2, QStringLiteral("ROSMAR34"), QDate(2024, 5, 1));
    }

    // Counts the rows of the whole table, not those of one tracing, so a leftover or doubled row
    // shows up. It gives -1 when the count cannot be read, which no expected number matches.
    [[nodiscard]] int questionnaires() {
        Statement count = m_db.prepare(QStringLiteral("SELECT count(*) FROM QuestionariDolore"));
        return count.step() == Statement::Step::Row ? count.columnInt(0).value_or(-1) : -1;
    }

    static constexpr qint64 kPatient = 1540021;
    // As a member it is in place before SetUp runs and stays until the fixture is destroyed.
    ScopedFixedClock m_clock{QDateTime(QDate(2024, 6, 3), QTime(9, 30))};
    qint64 m_first = 0;
    qint64 m_second = 0;
};

TEST_F(PainQuestionnaireStoreTest, StoredAnswersComeBackOnTheirTracingAndASecondStoreReplacesThem) {
    PainQuestionnaire filled;
    filled.setVas(8);
    filled.clickIntensity(4);
    filled.setMark(2, 3);
    filled.setMark(10, 1);
    filled.setChoice(S::Dysmenorrhea, 1);
    filled.setChoice(S::DeepDyspareunia, 4);
    filled.setDate(QDate(2024, 6, 1));
    ASSERT_TRUE(storeQuestionnaire(m_db, m_first, filled).ok()) << m_db.lastError().toStdString();

    PainQuestionnaire shown;
    // The result carries two answers: ok() says whether the reading worked, and the value inside
    // says whether the tracing had a questionnaire. Both are checked before the answers are
    // compared.
    const Result<bool> loaded = loadQuestionnaire(m_db, m_first, shown);
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(*loaded);
    EXPECT_EQ(shown.vas(), 8);
    EXPECT_EQ(shown.intensityBox(), 4);
    EXPECT_EQ(shown.mark(2), 3);
    EXPECT_EQ(shown.mark(10), 1);
    EXPECT_EQ(shown.mark(0), 0);
    EXPECT_EQ(shown.choice(S::Dysmenorrhea), 1);
    EXPECT_EQ(shown.choice(S::DeepDyspareunia), 4);
    // A section left unanswered must come back as -1; a 0 here would turn it into a choice of the
    // first item.
    EXPECT_EQ(shown.choice(S::NonmenstrualPain), -1);
    // The description follows from the restored choice, so loading has to refresh the labels as
    // well as the values.
    EXPECT_EQ(shown.label(L::lbB), QStringLiteral("No sexually active"));
    EXPECT_EQ(shown.date(), QDate(2024, 6, 1));
    // Scale 8 plus box 4; the marks 3 and 1 stay out of the sum after loading too.
    EXPECT_EQ(shown.score(), 12);

    // The other tracing has none; a second store replaces the row.
    PainQuestionnaire other;
    // No questionnaire is an ordinary outcome, a false value and not an error, and the object
    // passed in keeps its starting values.
    EXPECT_FALSE(*loadQuestionnaire(m_db, m_second, other));
    EXPECT_EQ(other.vas(), 0);
    filled.setVas(2);
    ASSERT_TRUE(storeQuestionnaire(m_db, m_first, filled).ok());
    EXPECT_EQ(questionnaires(), 1);
    const Result<std::optional<QVariantHash>> row = readPainQuestionnaire(m_db, m_first);
    // The order matters: the optional may be looked at only once the result is known to hold one.
    // The double dereference below goes through the result, then the optional.
    ASSERT_TRUE(row.ok() && row->has_value());
    EXPECT_EQ((**row).value(QStringLiteral("VAS")).toInt(), 2);
    // The score is stored beside its parts and must be renewed with them: 2 on the scale plus the
    // unchanged box 4.
    EXPECT_EQ((**row).value(QStringLiteral("Punteggio")).toInt(), 6);
    EXPECT_EQ((**row).value(QStringLiteral("NumeroPaziente")).toLongLong(), kPatient);
    // One number for each of the twelve marks, in index order: the 3 stands at index 2 and the 1
    // at index 10, with zeros for the marks never set.
    EXPECT_EQ((**row).value(QStringLiteral("GrigliaPRI")).toString(), QStringLiteral("0|0|3|0|0|0|0|0|0|0|1|0"));
}

TEST_F(PainQuestionnaireStoreTest, AFailedStoreKeepsTheQuestionnaireStoredBefore) {
    PainQuestionnaire filled;
    filled.setVas(6);
    ASSERT_TRUE(storeQuestionnaire(m_db, m_first, filled).ok());
    // The insertion of the new row fails after the old one was deleted.
    ASSERT_TRUE(m_db.exec(QStringLiteral("CREATE TRIGGER Guasto BEFORE INSERT ON QuestionariDolore "
                                         "BEGIN SELECT RAISE(ABORT, 'guasto simulato'); END")));
    // A value different from the stored 6, so that the reading below can tell the old row from the
    // new one.
    filled.setVas(1);
    EXPECT_FALSE(storeQuestionnaire(m_db, m_first, filled).ok());
    const Result<std::optional<QVariantHash>> row = readPainQuestionnaire(m_db, m_first);
    // The row can be here only if its deletion was undone together with the failed insertion;
    // deletion and insertion must therefore succeed or fail as one.
    ASSERT_TRUE(row.ok() && row->has_value());
    EXPECT_EQ((**row).value(QStringLiteral("VAS")).toInt(), 6);
    // A tracing that is not there takes no questionnaire.
    EXPECT_FALSE(storeQuestionnaire(m_db, m_second + 10, filled).ok());
}

TEST_F(PainQuestionnaireStoreTest, AQuestionnaireGoesWithItsTracingAndStaysThroughRenumbering) {
    PainQuestionnaire filled;
    filled.setVas(3);
    ASSERT_TRUE(storeQuestionnaire(m_db, m_first, filled).ok());
    ASSERT_TRUE(storeQuestionnaire(m_db, m_second, filled).ok());
    // The first visit dated after the second: renumbering swaps the ordinals, not the questionnaires.
    ASSERT_TRUE(
        m_db.exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-09-01' WHERE ID = %1").arg(m_first)));
    // Ordinals follow the dates: 1 September now comes after 1 May, so the first tracing gets
    // ordinal 2. Its ID stays the same, and the questionnaire is found by that ID.
    ASSERT_TRUE(renumberFollowUps(m_db, m_dir.filePath(QStringLiteral("grafiqo")), kPatient).ok());
    EXPECT_EQ(registry_rows::storedColumn(m_db, m_first, QStringLiteral("OrdinaleFollowup")).toInt(), 2);
    EXPECT_TRUE(readPainQuestionnaire(m_db, m_first)->has_value());

    const Result<TracingDeletion> deleted = deleteTracing(
        m_db, {m_dir.filePath(QStringLiteral("grafiqo")), m_dir.filePath(QStringLiteral("immagini"))}, m_second);
    ASSERT_TRUE(deleted.ok());
    // A successful result is not enough, because the value tells what became of the tracing; only
    // Deleted makes the next checks meaningful.
    ASSERT_EQ(*deleted, TracingDeletion::Deleted);
    EXPECT_FALSE(readPainQuestionnaire(m_db, m_second)->has_value());
    // Both tracings had a questionnaire, so one remaining row shows that the deletion took only
    // its own.
    EXPECT_EQ(questionnaires(), 1);
}

TEST_F(PainQuestionnaireStoreTest, AnEarlierRegistryGetsTheTableAsANewOneHasIt) {
    // Taken before the table is dropped, as the pattern that the upgrade must reproduce.
    const std::optional<QStringList> columns = m_db.columnNames(QStringLiteral("QuestionariDolore"));
    ASSERT_TRUE(columns.has_value());
    ASSERT_TRUE(m_db.exec(QStringLiteral("DROP TABLE QuestionariDolore")));
    ASSERT_TRUE(ensurePainQuestionnaireTable(m_db).ok()) << m_db.lastError().toStdString();
    // Compares the column names and their order, so a column added for new registries must be
    // added to the upgrade as well.
    EXPECT_EQ(m_db.columnNames(QStringLiteral("QuestionariDolore")), columns);
    // Run again on a registry that has it: nothing changes, its rows stay.
    PainQuestionnaire filled;
    ASSERT_TRUE(storeQuestionnaire(m_db, m_first, filled).ok());
    ASSERT_TRUE(ensurePainQuestionnaireTable(m_db).ok());
    EXPECT_EQ(questionnaires(), 1);
}

} // namespace
