// The rows, series and scales of the tracing panel's charts.
#include "assessment/TracingChartData.h"

#include "assessment/ScoreText.h"
#include "assessment/TracingSheet.h"

#include <algorithm>
#include <cmath>

namespace {

// Indexed by row number, in the same order as kRowSeries and the list chartRowValues returns. A
// row added or moved has to change in all three, or values appear under another row's label.
constexpr std::array<const char*, kChartRowCount> kRowLabels{"IDM", "IDP", "DRS", "CDD",  "LDD",
                                                             "SPA", "VM",  "IS",  "VM-IS"};
// Each entry is an index into kSeriesNames, so it has to stay below kGroupSeriesCount: row 4,
// "LDD", gives 1 and is drawn in "CDD LDD".
constexpr std::array<int, kChartRowCount> kRowSeries{0, 0, 0, 1, 1, 2, 3, 3, 3};
constexpr std::array<const char*, kGroupSeriesCount> kSeriesNames{"SVA", "CDD LDD", "SPA", "VM IS"};

} // namespace

QString chartRowLabel(int row) {
    // at() throws std::out_of_range for a bad row; a negative one turns into a huge std::size_t
    // and is caught as well.
    return QString::fromLatin1(kRowLabels.at(static_cast<std::size_t>(row)));
}

ChartRowValues chartRowValues(const TracingSheet& sheet) {
    // Reads the label's text back as a number, so the charts plot the rounded value on show and
    // not the exact mean behind it.
    const auto raw = [&sheet](Label label) { return scoreTextValue(sheet.text(label)); };
    const double visit = raw(Label::lbVM);
    const double exams = raw(Label::lbIS);
    return {static_cast<double>(sheet.value(Control::SliderIDM)),
            static_cast<double>(sheet.value(Control::SliderIDP)),
            static_cast<double>(sheet.value(Control::SliderDRS)),
            raw(Label::lbCDD),
            raw(Label::LbLDD),
            raw(Label::LBspa),
            visit,
            exams,
            (exams + visit) / 2};
}

// Loads the row into a temporary sheet and reads that through the other overload, so clamping and
// rounding match a loaded panel.
ChartRowValues chartRowValues(const TracingRow& stored) {
    TracingSheet sheet;
    sheet.AzzeraInterfaccia();
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(stored);
    return chartRowValues(sheet);
}

QString groupSeriesName(int series) {
    return QString::fromLatin1(kSeriesNames.at(static_cast<std::size_t>(series)));
}

int groupSeriesOfRow(int row) {
    return kRowSeries.at(static_cast<std::size_t>(row));
}

ChartScale nextChartScale(ChartScale scale) {
    switch (scale) {
    case ChartScale::Linear:
        return ChartScale::Percent;
    case ChartScale::Percent:
        return ChartScale::Logarithmic;
    case ChartScale::Logarithmic:
        break;
    }
    return ChartScale::Linear;
}

int nextLineStyle(int style) {
    return (style + 1) % 3;
}

ScaledRows onScale(const ChartRowValues& values, ChartScale scale, double fullScale) {
    ScaledRows scaled;
    scaled.values = values;
    // Both iterators point into values, not scaled.values, so the loops below may overwrite the
    // copy without disturbing the extremes.
    const auto [lowest, highest] = std::minmax_element(values.cbegin(), values.cend());
    switch (scale) {
    case ChartScale::Linear:
        // A lowest value of -2.5 gives floor(-0.5) * 5 = -5, and a highest of 12.5 over a full
        // scale of 10 gives ceil(2.5) * 5 = 15.
        scaled.minimum = *lowest < 0 ? std::floor(*lowest / 5) * 5 : 0.0;
        scaled.maximum = *highest > fullScale ? std::ceil(*highest / 5) * 5 : fullScale;
        break;
    case ChartScale::Percent: {
        const double magnitude = std::max(std::abs(*lowest), std::abs(*highest));
        for (double& value : scaled.values) {
            // When every row is 0 the magnitude is 0 too, and the test avoids dividing by it. With
            // -2.5 and 10 as extremes, -2.5 becomes -25.
            value = magnitude > 0 ? value * 100 / magnitude : 0;
        }
        scaled.minimum = *lowest < 0 ? -100 : 0;
        scaled.maximum = 100;
        break;
    }
    case ChartScale::Logarithmic: {
        const double floor = fullScale / 100;
        for (double& value : scaled.values) {
            value = std::max(value, floor);
        }
        scaled.minimum = floor;
        // fullScale has to be positive for the logarithm. With 10, a highest value of 10 ends the
        // axis at 10, while 12.5 has a logarithm just above 1 and ends it at 100.
        scaled.maximum = std::pow(10.0, std::ceil(std::log10(std::max(fullScale, *highest))));
        break;
    }
    }
    return scaled;
}
