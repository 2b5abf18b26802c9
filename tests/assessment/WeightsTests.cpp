// Indicator weights: defaults, the derived extremes and the loader over PesiIndicatori rows.
#include "assessment/IndicatorExtremes.h"
#include "assessment/ScoreText.h"
#include "assessment/WeightLoader.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Fills both fields, so a row made here lacks neither. Rows without a field are written out as
// WeightRow with std::nullopt, which is another case than a field holding a null QVariant.
WeightRow row(const QString& key, const QVariant& peso) {
    return WeightRow{key, peso};
}

TEST(IndicatorWeights, DefaultExtremes) {
    const IndicatorExtremes e = CalcolaMassimiIndicatori(IndicatorWeights());
    EXPECT_EQ(formatScore(e.painIntensityMaximum), QStringLiteral("10,00"));
    // Sevenths and thirds have no exact double, so these compare within the few last-place units
    // EXPECT_DOUBLE_EQ allows; the maxima compared as text are rounded to two decimals first.
    EXPECT_DOUBLE_EQ(e.painCharacterMaximum, 80.0 / 7);
    EXPECT_DOUBLE_EQ(e.limitationsMaximum, 35.0 / 3);
    EXPECT_DOUBLE_EQ(e.symptomsMaximum, 10);
    EXPECT_DOUBLE_EQ(e.visitMaximum, 12.5);
    EXPECT_DOUBLE_EQ(e.examsMaximum, 15);
    EXPECT_DOUBLE_EQ(e.examsMinimum, -15);
    EXPECT_EQ(formatScore(e.indexMaximum), QStringLiteral("133,33"));
}

TEST(IndicatorWeights, ExtremesFollowTheirWeights) {
    IndicatorWeights w;
    // Adds 10 x (8 - 1) / 7 = 10 to the default 80 / 7, hence the 150 / 7 below.
    w.set(Weight::pPulsante, 8);                      // only in the pain-character maximum
    w.set(Weight::pAlterazioniUrinarie, 3);           // stands in for the first urinary answer in the maximum
    w.set(Weight::pAlterazioniUrinarieStranguria, 9); // not in the maximum
    // Lifts the exams maximum by 2.5, from 15 to 17.5, while the minimum keeps its -15: the two
    // stop mirroring each other once this weight changes.
    w.set(Weight::pISCA125, 2);
    const IndicatorExtremes e = CalcolaMassimiIndicatori(w);
    EXPECT_DOUBLE_EQ(e.painCharacterMaximum, 150.0 / 7);
    EXPECT_DOUBLE_EQ(e.symptomsMaximum, 12);
    EXPECT_DOUBLE_EQ(e.examsMaximum, 17.5);
    EXPECT_DOUBLE_EQ(e.examsMinimum, -15);
}

TEST(IndicatorWeights, KeysCompareWholeTrimmedAndWithoutCase) {
    EXPECT_EQ(IndicatorWeights::findKey(u"  pTrafittivo  "), Weight::pTrafittivo);
    EXPECT_EQ(IndicatorWeights::findKey(u"PTRAFITTIVO"), Weight::pTrafittivo);
    EXPECT_EQ(IndicatorWeights::findKey(u"pvmdolorabilitàpelvica"), Weight::pVMDolorabilitaPelvica);
    EXPECT_EQ(IndicatorWeights::key(Weight::pVMDolorabilitaPelvica), QStringLiteral("pVMDolorabilitàPelvica"));
    // pIDMIDP begins with pIDM and is itself the beginning of pIDMIDPDRS, and pID begins both pIDM
    // and pIDP: a partial match in either direction must find nothing.
    EXPECT_FALSE(IndicatorWeights::findKey(u"pIDMIDP").has_value());
    EXPECT_FALSE(IndicatorWeights::findKey(u"pID").has_value());
}

TEST(CaricaPesiIndicatori, NoRowsGivesTheDefaults) {
    IndicatorWeights w;
    // A weight off its default beforehand, so that the equality at the end proves the weights were
    // put back although the result is false.
    w.set(Weight::pIDM, 9);
    EXPECT_FALSE(CaricaPesiIndicatori(w, {}));
    EXPECT_EQ(w, IndicatorWeights());
}

TEST(CaricaPesiIndicatori, LongerKeysDoNotOverwriteShorterOnes) {
    // One row per key, in the table's order, each with its own value: a containment test would let pIDMIDPDRS
    // set pIDM and pDRS, pVMUteroFisso set pVM, pISColonscopia set pIS, and so on.
    std::vector<WeightRow> rows;
    for (std::size_t i = 0; i < kWeightCount; ++i) {
        // The cast needs enumerators running from 0 to kWeightCount - 1 without a gap.
        rows.push_back(row(IndicatorWeights::key(static_cast<Weight>(i)), 100.0 + static_cast<double>(i)));
    }
    IndicatorWeights w;
    ASSERT_TRUE(CaricaPesiIndicatori(w, rows));
    for (std::size_t i = 0; i < kWeightCount; ++i) {
        EXPECT_EQ(w[static_cast<Weight>(i)], 100.0 + static_cast<double>(i))
            << IndicatorWeights::key(static_cast<Weight>(i)).toStdString();
    }
}

TEST(CaricaPesiIndicatori, RowKeysAreTrimmedAndUnknownKeysChangeNothing) {
    IndicatorWeights w;
    // The rows under pNonEsiste and the null key carry good numbers: they are passed over and the
    // load goes on to pcdd, whose text 2,5 is read with its decimal comma as 2.5.
    const std::vector<WeightRow> rows{row(QStringLiteral("  pTrafittivo  "), 3.0),
                                      row(QStringLiteral("pNonEsiste"), 7.0), row(QString(), 8.0),
                                      row(QStringLiteral("pcdd"), QStringLiteral("2,5"))};
    ASSERT_TRUE(CaricaPesiIndicatori(w, rows));
    IndicatorWeights expected;
    expected.set(Weight::pTrafittivo, 3);
    expected.set(Weight::pCDD, 2.5);
    EXPECT_EQ(w, expected);
}

TEST(CaricaPesiIndicatori, AFailingRowEndsTheLoadingKeepingTheRowsBefore) {
    // Peso is judged even when the key is unknown: a bad value under pNonEsiste fails, where a
    // good one is skipped. A boolean true would convert to 1, the default of pIDP, so there only
    // the false result shows the refusal.
    const struct {
        const char* why;
        WeightRow failing;
    } cases[] = {
        {"text Peso", row(QStringLiteral("pIDP"), QStringLiteral("alto"))},
        {"null Peso", row(QStringLiteral("pIDP"), QVariant())},
        {"boolean Peso", row(QStringLiteral("pIDP"), true)},
        {"Peso not a number under an unknown key", row(QStringLiteral("pNonEsiste"), QStringLiteral("x"))},
        {"no Peso field", WeightRow{QStringLiteral("pIDP"), std::nullopt}},
        {"no Indicatore field", WeightRow{std::nullopt, 4.0}},
    };
    for (const auto& c : cases) {
        IndicatorWeights w;
        // The failing row stands between two good ones: pIDM keeps the 3 already set, pIDP and
        // pDRS stay at 1. A false result therefore does not mean untouched weights.
        const std::vector<WeightRow> rows{row(QStringLiteral("pIDM"), 3.0), c.failing,
                                          row(QStringLiteral("pDRS"), 5.0)};
        EXPECT_FALSE(CaricaPesiIndicatori(w, rows)) << c.why;
        EXPECT_EQ(w[Weight::pIDM], 3.0) << c.why;
        EXPECT_EQ(w[Weight::pIDP], 1.0) << c.why;
        EXPECT_EQ(w[Weight::pDRS], 1.0) << c.why;
    }
}

} // namespace
