// What the tracing panel's two charts show: nine rows (the indicator axes) read from the tracing sheet, the four
// series of the group chart, and the value scales and line styles the chart buttons step through.
#pragma once

#include <QString>
#include <array>

class TracingRow;
class TracingSheet;

inline constexpr int kChartRowCount = 9;
inline constexpr int kGroupSeriesCount = 4;
using ChartRowValues = std::array<double, kChartRowCount>;

// "IDM", "IDP", "DRS", "CDD", "LDD", "SPA", "VM", "IS", "VM-IS" (rows counted from 0).
[[nodiscard]] QString chartRowLabel(int row);
// The rows' values: the three pain sliders unweighted, the raw group values as their labels show them (two
// decimals), and VM-IS the mean of the raw exam score and the raw medical-visit value.
[[nodiscard]] ChartRowValues chartRowValues(const TracingSheet& sheet);
// The rows of a stored tracing, as its tracing panel draws them once it is loaded.
[[nodiscard]] ChartRowValues chartRowValues(const TracingRow& stored);

// The group chart's series: "SVA" (rows IDM, IDP, DRS), "CDD LDD", "SPA", "VM IS" (rows VM, IS, VM-IS).
[[nodiscard]] QString groupSeriesName(int series);
[[nodiscard]] int groupSeriesOfRow(int row);

// The value scale of the visible chart: linear -> percent -> logarithmic -> linear.
enum class ChartScale { Linear, Percent, Logarithmic };
[[nodiscard]] ChartScale nextChartScale(ChartScale scale);

// The line style of series 1: 0 straight lines, 1 spline, 2 straight lines over a filled area; 0 -> 1 -> 2 -> 0.
inline constexpr int kLineStyleLines = 0;
inline constexpr int kLineStyleSpline = 1;
inline constexpr int kLineStyleArea = 2;
[[nodiscard]] int nextLineStyle(int style);

// The rows as a scale draws them, and the range of its value axis, for answers whose full scale is fullScale (10
// on the tracing panel). Linear: the values themselves between min(0, lowest) and max(fullScale, highest), the
// extremes beyond the full scale rounded outwards to a multiple of 5. Percent: each value as a percentage of the
// largest magnitude, on -100 (only when a value is negative) or 0 to 100. Logarithmic: values below a hundredth of
// the full scale drawn there (a logarithm has no place for 0 or less), up to the next power of 10 from the full
// scale on.
struct ScaledRows {
    ChartRowValues values{};
    double minimum = 0;
    double maximum = 10;
};
[[nodiscard]] ScaledRows onScale(const ChartRowValues& values, ChartScale scale, double fullScale = 10);
