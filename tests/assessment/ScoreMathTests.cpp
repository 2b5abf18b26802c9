// Means, normalisation, the exam table and the index levels.
#include "assessment/ScoreMath.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Pins the arithmetic behind the scores: means, the mapping of a score onto percent, the exam
// total and the index level. CalcolaMedia is tested in two forms, one on doubles that returns a
// plain number and one on variants that returns a value or an error number with its text.
// Normalised scores and exam totals are compared as texts, trailing spaces included.
TEST(CalcolaMedia, ThreeKinds) {
    const std::vector<double> values{1, 4, 0};
    EXPECT_DOUBLE_EQ(CalcolaMedia(values, MeanKind::Arithmetic), 5.0 / 3);
    // Values of 0 or less add nothing to the reciprocals but count in N.
    EXPECT_DOUBLE_EQ(CalcolaMedia(values, MeanKind::Harmonic), 3 / 1.25);
    EXPECT_DOUBLE_EQ(CalcolaMedia(values, MeanKind::Quadratic), std::sqrt(17.0 / 3));
    EXPECT_EQ(CalcolaMedia(std::vector<double>{0, -2}, MeanKind::Harmonic), 0.0);
    EXPECT_EQ(CalcolaMedia(std::vector<double>{}, MeanKind::Arithmetic), 0.0);
}

// An unknown text raises no error, and a known word inside a longer text does not count.
TEST(CalcolaMedia, KindTextsOtherThanTheThreeAreArithmetic) {
    EXPECT_EQ(meanKindFromText(u"armonica"), MeanKind::Harmonic);
    EXPECT_EQ(meanKindFromText(u"quadratica"), MeanKind::Quadratic);
    EXPECT_EQ(meanKindFromText(u"aritmetica"), MeanKind::Arithmetic);
    EXPECT_EQ(meanKindFromText(u""), MeanKind::Arithmetic);
    EXPECT_EQ(meanKindFromText(u"Fn(armonica)"), MeanKind::Arithmetic);
}

TEST(CalcolaMedia, LooselyTypedValuesAndTheTwoErrors) {
    // The unset element counts as 0 and still counts in N: (0 + 4) / 2 = 2.
    const MeanResult unset = CalcolaMedia(QVariantList{QVariant(), 4.0}, u"");
    ASSERT_TRUE(unset.ok());
    EXPECT_EQ(unset.value, 2.0);
    EXPECT_EQ(CalcolaMedia(QStringList{QStringLiteral("1,5"), QStringLiteral("2,5")}, u"").value, 2.0);

    const MeanResult notList = CalcolaMedia(QVariant(5.0), u"");
    EXPECT_EQ(notList.errorNumber, 20000);
    EXPECT_EQ(notList.errorText, QStringLiteral("Expected: Array"));

    // A boolean is refused here, although numberFromVariant reads true as 1.
    for (const QVariant& bad : {QVariant(QStringLiteral("abc")), QVariant(true), QVariant(QVariantList{})}) {
        const MeanResult notNumeric = CalcolaMedia(QVariantList{1.0, bad}, u"aritmetica");
        EXPECT_EQ(notNumeric.errorNumber, 20001);
        EXPECT_EQ(notNumeric.errorText, QStringLiteral("At least one element in the array is not numeric"));
    }
}

TEST(NormalizzaPunteggio, MapsBetweenTheExtremes) {
    EXPECT_EQ(NormalizzaPunteggio(5, 0, 10), QStringLiteral("50,00"));
    EXPECT_EQ(NormalizzaPunteggio(15, 0, 10), QStringLiteral("150,00"));
    EXPECT_EQ(NormalizzaPunteggio(11.67, 0, 80.0 / 7), QStringLiteral("102,11"));
    EXPECT_EQ(NormalizzaPunteggio(7.5, -15, 15), QStringLiteral("75,00"));
    EXPECT_EQ(NormalizzaPunteggio(3, 0, 0), QStringLiteral("0,0"));
    EXPECT_EQ(NormalizzaPunteggio(3, 2, 2), QStringLiteral("0,0"));
}

TEST(ExamsTotal, FixedTextsUpToFiveThenNormalised) {
    // Above 5 the range is -15..15: 10 gives 25 / 30 = 83,33 with a trailing space. The fixed
    // texts have none.
    const struct {
        double score;
        const char* text;
    } cases[] = {
        {0, "0,00"},    {-2.5, "10,00"}, {-5, "7,50"},    {-7.5, "3,30"}, {-10, "1,50"},    {-15, "1,50"},
        {2.5, "20,00"}, {5, "20,00"},    {7.5, "75,00 "}, {10, "83,33 "}, {12.5, "91,67 "}, {15, "100,00 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(examsTotalText(c.score, 15), QString::fromLatin1(c.text)) << c.score;
    }
}

// A border value belongs to the lower level: 15.00 is still 0 and 30.00 still 1.
TEST(IndexLevel, Borders) {
    const struct {
        double qo;
        int level;
    } cases[] = {
        {14.99, 0}, {15.00, 0}, {15.01, 1}, {29.99, 1}, {30.00, 1}, {30.01, 2}, {0, 0}, {-3, 0}, {0.5, 0}, {97.5, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(indexLevel(c.qo), c.level) << c.qo;
    }
    EXPECT_EQ(indexLevelText(0), QStringLiteral("NO Indicazione"));
    EXPECT_EQ(indexLevelText(1), QStringLiteral("Indicazione intervento"));
    EXPECT_EQ(indexLevelText(2), QStringLiteral("Indicazione Endometriosi"));
}

} // namespace
