// The index of a case over its follow-ups: one point per tracing of the patient in follow-up order (ordinal, date
// as text, index and its level), read over the run's registry connection, and the geometry of the trend chart that
// draws them over the three level bands, so that the level of each visit is seen at a glance. Also the values of
// the demonstration's radial charts per follow-up.
#pragma once

#include "assessment/TracingChartData.h"
#include "base/Result.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

class Database;

struct TrendPoint {
    int ordinal = 0;
    QString dateText;         // DataTracciato as dd/MM/yyyy; empty for a tracing without a date
    std::optional<double> qo; // empty while the tracing has no index stored (not registered yet)
    int level = 0;            // the stored LivelloQO (indexLevel of the index when none); 0 without an index
};

// The tracings of the patient sorted by OrdinaleFollowup ascending (rows of one ordinal in the order they were
// created). Fails with the database's error text.
[[nodiscard]] Result<QList<TrendPoint>> loadFollowUpTrend(Database& db, qint64 patientNumber);

// A stored index as a number: a stored number, or a text with the decimal comma or point (blanks around
// ignored). Empty for null and for a text that is no number.
[[nodiscard]] std::optional<double> storedIndexValue(const QVariant& stored);

// The borders between the levels: up to 15 the base level, above 30 the alarm level.
inline constexpr double kTrendAlertBorder = 15;
inline constexpr double kTrendAlarmBorder = 30;

// The chart's texts.
[[nodiscard]] QString trendSeriesLabel();                 // "trend QO"
[[nodiscard]] QString trendTitle(const QString& surname); // "Visite sig.ra : " + surname
[[nodiscard]] QString tooFewFollowUpsNotice();            // line break, "Almeno due punti ..."
inline constexpr int kTooFewFollowUpsNoticeMs = 2222;
// "ACCESSO DATI AI FOLLOW-UP [<patient>] NON RIUSCITO", CR LF and the error text.
[[nodiscard]] QString trendAccessFailedText(qint64 patientNumber, const QString& error);

// The legend: one entry per level, in level order.
struct TrendLegendEntry {
    QString caption;
    QString description;
    QColor colour; // the swatch, and the band of the level in the chart
};
[[nodiscard]] const std::array<TrendLegendEntry, 3>& trendLegend();
// The range text under the legend.
[[nodiscard]] QString trendLegendRangeText(); // "da 0 fino a 15"

// The pen of the trend line, which the emphasis toggles.
struct TrendPen {
    int width = 0;
    QColor colour{Qt::darkBlue};
};
inline constexpr int kTrendEmphasisWidth = 16;
// A pen of width 0 or less becomes the visible emphasis (width 16, red 128 green 128 blue 255); any other loses its
// width (0, the thinnest line).
void toggleTrendEmphasis(TrendPen& pen);

// Where the chart draws, in the coordinates of the area given.
struct TrendGeometry {
    QRectF plot;                          // the plotting area inside the margins
    double axisMaximum = 0;               // the value at the top of the plot
    std::array<QRectF, 3> bands;          // base (0..15), alert (15..30), alarm (30..top), clipped to the plot
    QList<std::optional<QPointF>> points; // one per trend point; empty for a point without an index
    QList<double> columns;                // the x of each point's column, where its ordinal and date are written
};

// The value at the top of the value axis: at least 40 (so the alarm band always shows), above the highest index
// rounded up to a multiple of 10.
[[nodiscard]] double trendAxisMaximum(const QList<TrendPoint>& points);
// The geometry for the points inside the area; the margins leave room for the title, the axis texts and the
// row labels. The points are spread evenly across the plot in their order.
[[nodiscard]] TrendGeometry trendGeometry(const QList<TrendPoint>& points, const QRectF& area);

// The radial charts per follow-up of the demonstration panel: the values the first chart is designed with, and
// the sample values of the others - each of the first eight rows drawn from 0..50 (RandomInRange), the ninth
// (VM-IS) the mean of two further draws.
[[nodiscard]] const ChartRowValues& designedFollowUpValues();
[[nodiscard]] ChartRowValues sampleFollowUpValues();
inline constexpr int kSampleFollowUpMaximum = 50;
