// The rows, series and scales of the tracing panel's charts, and the model panel's demonstration.
#include "assessment/ModelSimulation.h"
#include "assessment/ScoreText.h"
#include "assessment/TracingChartData.h"
#include "assessment/TracingSheet.h"
#include "core/platform/PlatformLayer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Checks the numbers behind the charts without drawing anything. Answers set on a tracing sheet
// are turned into row values, rows are mapped to labels and series, and fixed rows are then put on
// linear, percent and logarithmic scales. The last test runs the simulated rounds under a fixed
// seed and checks that one round changes no row but the one it returns.
TEST(ChartRows, ValuesFollowTheSlidersAndTheRawLabels) {
    TracingSheet sheet;
    sheet.AzzeraInterfaccia();
    sheet.setValue(Control::SliderIDM, 7);
    sheet.setValue(Control::hsvm1, 10);
    sheet.setValue(Control::hsvm2, 10);       // VM 4,00
    sheet.setChecked(examSelection(2), true); // IS -2,50
    const ChartRowValues values = chartRowValues(sheet);
    EXPECT_EQ(values[0], 7.0);
    EXPECT_EQ(values[6], 4.0);
    EXPECT_EQ(values[7], -2.5);
    // The last row is the mean of the two before it: (4.0 + -2.5) / 2 = 0.75.
    EXPECT_EQ(values[8], 0.75);

    QStringList labels;
    QList<int> series;
    for (int row = 0; row < kChartRowCount; ++row) {
        labels << chartRowLabel(row);
        series << groupSeriesOfRow(row);
    }
    EXPECT_EQ(labels.join(u' '), QStringLiteral("IDM IDP DRS CDD LDD SPA VM IS VM-IS"));
    // Rows 6 to 8 share series 3, although the name of that series lists just VM and IS.
    EXPECT_EQ(series, (QList<int>{0, 0, 0, 1, 1, 2, 3, 3, 3}));
    EXPECT_EQ(groupSeriesName(1), QStringLiteral("CDD LDD"));
    EXPECT_EQ(groupSeriesName(3), QStringLiteral("VM IS"));
}

TEST(ChartRows, ScalesAndLineStylesStepRound) {
    EXPECT_EQ(nextChartScale(ChartScale::Linear), ChartScale::Percent);
    EXPECT_EQ(nextChartScale(ChartScale::Percent), ChartScale::Logarithmic);
    EXPECT_EQ(nextChartScale(ChartScale::Logarithmic), ChartScale::Linear);
    EXPECT_EQ(nextLineStyle(kLineStyleLines), kLineStyleSpline);
    EXPECT_EQ(nextLineStyle(kLineStyleSpline), kLineStyleArea);
    EXPECT_EQ(nextLineStyle(kLineStyleArea), kLineStyleLines);

    // Row 3 holds the largest value, 12.3, and row 7 the lowest, -7.5; the expectations below rest
    // on these two and on the zero in row 2.
    const ChartRowValues values{4, 10, 0, 12.3, 1, 0, 2, -7.5, -2.75};
    const ScaledRows linear = onScale(values, ChartScale::Linear);
    EXPECT_EQ(linear.values, values);
    EXPECT_EQ(linear.minimum, -10);
    EXPECT_EQ(linear.maximum, 15);
    const ScaledRows percent = onScale(values, ChartScale::Percent);
    // Percent is taken of the largest value, so 12.3 becomes 100 and -7.5 becomes about -60.98.
    EXPECT_DOUBLE_EQ(percent.values[3], 100);
    EXPECT_DOUBLE_EQ(percent.values[7], -7.5 * 100 / 12.3);
    EXPECT_EQ(percent.minimum, -100);
    const ScaledRows log = onScale(values, ChartScale::Logarithmic);
    // A logarithm has no value for zero or a negative number, so 0 and -7.5 are both raised to the
    // bottom of the axis, while 12.3 stays as it is.
    EXPECT_EQ(log.values[2], 0.1);
    EXPECT_EQ(log.values[7], 0.1);
    EXPECT_EQ(log.values[3], 12.3);
    EXPECT_EQ(log.minimum, 0.1);
    EXPECT_EQ(log.maximum, 100);
    // The model panel's chart: reals of [0, 1).
    const ScaledRows unit = onScale(ChartRowValues{0.5, 0.25}, ChartScale::Logarithmic, 1);
    // Row 2 was not given and is zero. With a top of 1 the floor drops to 0.01, where the default
    // range above has 0.1.
    EXPECT_EQ(unit.values[2], 0.01);
    EXPECT_EQ(unit.maximum, 1);
    EXPECT_EQ(onScale(ChartRowValues{0.5}, ChartScale::Linear, 1).maximum, 1);
    // Nothing answered: a scale that still has a range.
    const ScaledRows empty = onScale(ChartRowValues{}, ChartScale::Percent);
    // With all rows zero there is no largest value to divide by; the rows must stay zero instead
    // of turning into NaN.
    EXPECT_EQ(empty.values, ChartRowValues{});
    EXPECT_EQ(empty.maximum, 100);
}

TEST(ModelSimulation, RoundsDrawTheAnswersAndOneRow) {
    seedRandom(20240305);
    ModelSimulation simulation;
    simulation.setSlider(3);
    simulation.setScroll(8);
    EXPECT_EQ(simulation.sliderScore(), QStringLiteral("3,00"));
    // The mean of the two settings: (3 + 8) / 2 = 5.5.
    EXPECT_EQ(simulation.indicatorScore(), QStringLiteral("5,50"));
    for (int round = 0; round < ModelSimulation::kRounds; ++round) {
        // Held by value, so the round below cannot change it and the other rows can be compared
        // with it.
        const ChartRowValues before = simulation.rows();
        const int row = simulation.runRound();
        // Fatal, because the row is used as an index next: -1 cast to size_t would point far
        // outside the array.
        ASSERT_GE(row, 0);
        ASSERT_LT(row, kChartRowCount);
        EXPECT_GE(simulation.slider(), 1);
        EXPECT_LE(simulation.scroll(), 10);
        EXPECT_GE(simulation.rows()[static_cast<std::size_t>(row)], 0.0);
        EXPECT_LT(simulation.rows()[static_cast<std::size_t>(row)], 1.0);
        for (int other = 0; other < kChartRowCount; ++other) {
            if (other != row) {
                EXPECT_EQ(simulation.rows()[static_cast<std::size_t>(other)], before[static_cast<std::size_t>(other)]);
            }
        }
    }
    // Worked out from the answers as the last round left them, which shows that the score follows
    // drawn answers as well as set ones.
    EXPECT_EQ(simulation.indicatorScore(), formatScore((simulation.slider() + simulation.scroll()) / 2.0));
    seedRandom();
}

} // namespace
