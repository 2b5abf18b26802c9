// Score texts: two-decimal rounding, reading label texts back, weight texts.
#include "assessment/ScoreText.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks the conversions between numbers and score texts in both directions, including values that
// cannot be read. Texts that are shown use a decimal comma; stored fields may use a comma or a
// point. FormatCase pairs a number with its expected text for the rounding table.
struct FormatCase {
    double value;
    const char* text;
};

TEST(ScoreText, RoundsHalfAwayFromZeroOnFifteenSignificantDigits) {
    // A negative value that rounds to zero must lose its sign, and NaN prints as zero. 1e20 is
    // beyond a 64-bit integer, so the rounding cannot go through one.
    const FormatCase cases[] = {
        {13.125, "13,13"},
        {2.675, "2,68"}, // 2.67499999999999982... in binary, 2.67500000000000 at 15 digits
        {1.005, "1,01"}, // likewise below the tie in binary
        {0.125, "0,13"},
        {-2.675, "-2,68"},
        {0.0, "0,00"},
        {0.5, "0,50"},
        {0.005, "0,01"},
        {0.0049, "0,00"},
        {-0.001, "0,00"},
        {-15.0, "-15,00"},
        {99.995, "100,00"},
        {35.0 / 3.0, "11,67"},
        {11.67 * 100 / (80.0 / 7.0), "102,11"},
        {11.67 * 100 / (35.0 / 3.0), "100,03"},
        {1e20, "100000000000000000000,00"},
        {std::numeric_limits<double>::quiet_NaN(), "0,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatScore(c.value), QString::fromLatin1(c.text)) << c.value;
    }
}

TEST(ScoreText, RoundScoreKeepsTwoDecimals) {
    EXPECT_DOUBLE_EQ(roundScore(0.75), 0.75);
    EXPECT_DOUBLE_EQ(roundScore(0.0), 0.0);
    EXPECT_DOUBLE_EQ(roundScore(2.675), 2.68);
    // 7.125 is exact in binary, a true tie, and goes away from zero.
    EXPECT_DOUBLE_EQ(roundScore(-7.125), -7.13);
}

TEST(ScoreText, ReadsLabelTextsWithTheDecimalComma) {
    EXPECT_EQ(parseScoreText(u"45,50 "), 45.5);
    EXPECT_EQ(parseScoreText(u" -15,00"), -15.0);
    EXPECT_EQ(parseScoreText(u"0,0 "), 0.0);
    EXPECT_EQ(parseScoreText(u"1"), 1.0);
    EXPECT_EQ(parseScoreText(u"102,11 "), 102.11);
    // A point is not a decimal sign here, and a minus counts only in front. Unreadable texts give
    // no value, while scoreTextValue turns them into 0.
    for (const char16_t* unreadable : {u"", u"  ", u"abc", u"1.5", u"1,2,3", u"-", u"1-"}) {
        EXPECT_FALSE(parseScoreText(unreadable).has_value()) << QString::fromUtf16(unreadable).toStdString();
    }
    EXPECT_EQ(scoreTextValue(u"abc"), 0.0);
}

TEST(ScoreText, WeightsShowTheirShortestDecimalForm) {
    EXPECT_EQ(weightText(1.0), QStringLiteral("1"));
    EXPECT_EQ(weightText(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(weightText(0.25), QStringLiteral("0,25"));
    // The sum is 0.30000000000000004 as a double; the text must not show that tail.
    EXPECT_EQ(weightText(0.1 + 0.2), QStringLiteral("0,3"));
    EXPECT_EQ(weightText(0.0), QStringLiteral("0"));
}

// Null reads as 0, but unreadable text and NaN give no value, so callers can tell the two apart.
TEST(ScoreText, StoredFieldsReadAsNumbers) {
    EXPECT_EQ(numberFromVariant(QVariant()), 0.0);
    EXPECT_EQ(numberFromVariant(QVariant(7)), 7.0);
    EXPECT_EQ(numberFromVariant(QVariant(2.5)), 2.5);
    EXPECT_EQ(numberFromVariant(QVariant(true)), 1.0);
    EXPECT_EQ(numberFromVariant(QVariant(QStringLiteral("1,5"))), 1.5);
    EXPECT_EQ(numberFromVariant(QVariant(QStringLiteral("1.5"))), 1.5);
    EXPECT_FALSE(numberFromVariant(QVariant(QStringLiteral("abc"))).has_value());
    EXPECT_FALSE(numberFromVariant(QVariant(std::nan(""))).has_value());
}

} // namespace
