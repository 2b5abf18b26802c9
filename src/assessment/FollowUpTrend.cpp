// The index of a case over its follow-ups and the trend chart's geometry.
#include "assessment/FollowUpTrend.h"

#include "assessment/ScoreMath.h"
#include "assessment/ScoreText.h"
#include "core/Utilities.h"
#include "db/Database.h"
#include "db/DbDates.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Room around the plot: the title above, the value texts on the left, ordinal and date under each column.
constexpr double kMarginLeft = 48;
constexpr double kMarginRight = 16;
constexpr double kMarginTop = 40;
constexpr double kMarginBottom = 56;
// Lower limit of the axis; it also keeps the axis above zero for an empty series, so the division
// in trendGeometry is defined.
constexpr double kLeastAxisMaximum = 40;

} // namespace

// Gives no value for a null, unreadable or non-finite entry, so that callers can tell a missing
// index from a real 0.
std::optional<double> storedIndexValue(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid()) {
        return std::nullopt;
    }
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (const std::optional<double> withComma = parseScoreText(text)) {
            return withComma;
        }
        // Text that parseScoreText refuses gets a second reading with a decimal point, independent
        // of the user's locale.
        bool ok = false;
        const double value = QLocale::c().toDouble(text.trimmed(), &ok);
        // Qt accepts "inf" and "nan" as numbers; either would upset the axis and the positions
        // computed from it.
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Tracings with the same ordinal follow their ID, so the order is stable. A case without tracings
// gives an empty list, not a failure.
Result<QList<TrendPoint>> loadFollowUpTrend(Database& db, qint64 patientNumber) {
    Statement rows = db.prepare(QStringLiteral("SELECT OrdinaleFollowup, DataTracciato, QO, LivelloQO FROM Tracciati "
                                               "WHERE NumeroPaziente = ?1 ORDER BY OrdinaleFollowup ASC, ID ASC"));
    if (!rows.isValid()) {
        return Result<QList<TrendPoint>>::failure(db.lastError());
    }
    if (!rows.bindInt(1, patientNumber)) {
        return Result<QList<TrendPoint>>::failure(rows.errorText());
    }
    QList<TrendPoint> points;
    for (;;) {
        const Statement::Step step = rows.step();
        if (step == Statement::Step::Done) {
            break;
        }
        if (step == Statement::Step::Error) {
            return Result<QList<TrendPoint>>::failure(rows.errorText());
        }
        TrendPoint point;
        // A null ordinal becomes 0 and a null date leaves the text empty; the row still takes its
        // place in the series.
        point.ordinal = rows.columnInt(0).value_or(0);
        if (const std::optional<QDate> date = rows.columnDate(1)) {
            point.dateText = date->toString(QStringLiteral("dd/MM/yyyy"));
        }
        point.qo = storedIndexValue(rows.value(2));
        // The level the tracing was stored with (rows stored under an older rule keep theirs).
        const std::optional<int> storedLevel = rows.columnInt(3);
        // A stored level of 0 to 2 wins even if the index would now give another; a null or a
        // value such as 7 is worked out from the index. Without an index the level is 0, so qo
        // must be checked before the level is trusted.
        point.level = !point.qo                                               ? 0
                      : storedLevel && *storedLevel >= 0 && *storedLevel <= 2 ? *storedLevel
                                                                              : indexLevel(*point.qo);
        points.append(point);
    }
    return points;
}

QString trendSeriesLabel() {
    return QStringLiteral("trend QO");
}

QString trendTitle(const QString& surname) {
    return QStringLiteral("Visite sig.ra : ") + surname;
}

QString tooFewFollowUpsNotice() {
    return QStringLiteral("\r\nAlmeno due punti di follow-up per il grafico di trend, Grazie");
}

QString trendAccessFailedText(qint64 patientNumber, const QString& error) {
    return QStringLiteral("ACCESSO DATI AI FOLLOW-UP [") + QString::number(patientNumber) +
           QStringLiteral("] NON RIUSCITO\r\n") + error;
}

// The entries run from base to alarm, the same order as the bands of trendGeometry. They are built
// on the first call and the reference stays valid afterwards.
const std::array<TrendLegendEntry, 3>& trendLegend() {
    // The alarm level is described with the alert level's text, as the system has always shown it.
    static const std::array<TrendLegendEntry, 3> legend{{
        {QStringLiteral("LIVELLO BASE"),
         QStringLiteral("Valori assimilabili alla popolazione ginecologica normale. Nessuna indicazione"),
         QColor(0x7f, 0xc9, 0x7f)},
        {QStringLiteral("LIVELLO ALLERTA"),
         QStringLiteral("Valori di attenzione con indicazione ad intervenire per Dolore Pelvico Cronico"),
         QColor(0xf5, 0xc2, 0x42)},
        {QStringLiteral("LIVELLO ALLARME"),
         QStringLiteral("Valori di attenzione con indicazione ad intervenire per Dolore Pelvico Cronico"),
         QColor(0xe0, 0x5a, 0x4f)},
    }};
    return legend;
}

QString trendLegendRangeText() {
    return QStringLiteral("da 0 fino a 15");
}

// A width of 0 means no emphasis. Switching it off leaves the colour changed; only the width tells
// the state.
void toggleTrendEmphasis(TrendPen& pen) {
    if (pen.width <= 0) {
        pen.width = kTrendEmphasisWidth;
        pen.colour = QColor(128, 128, 255);
    } else {
        pen.width = 0;
    }
}

// Points without an index are passed over, and starting from 0 means that negative ones cannot
// lower the axis.
double trendAxisMaximum(const QList<TrendPoint>& points) {
    double highest = 0;
    for (const TrendPoint& point : points) {
        if (point.qo) {
            highest = std::max(highest, *point.qo);
        }
    }
    // Strictly above the highest index, so that no point sits on the top edge.
    const double rounded = (std::floor(highest / 10) + 1) * 10;
    // A highest index of 40 gives 50, as does 47; 12.5 rounds to 20 and is raised to 40.
    return std::max(kLeastAxisMaximum, rounded);
}

TrendGeometry trendGeometry(const QList<TrendPoint>& points, const QRectF& area) {
    TrendGeometry geometry;
    // An area smaller than the margins gives an empty plot instead of a negative size.
    const double width = std::max(0.0, area.width() - kMarginLeft - kMarginRight);
    const double height = std::max(0.0, area.height() - kMarginTop - kMarginBottom);
    geometry.plot = QRectF(area.left() + kMarginLeft, area.top() + kMarginTop, width, height);
    geometry.axisMaximum = trendAxisMaximum(points);

    const QRectF& plot = geometry.plot;
    // Screen y grows downwards, so values are measured up from the bottom: on an axis of 40 and a
    // plot 200 high, 10 lies 50 above it. Values outside the axis land on its edge.
    const auto yOf = [&](double value) {
        return plot.bottom() - std::clamp(value, 0.0, geometry.axisMaximum) / geometry.axisMaximum * plot.height();
    };
    const auto band = [&](double low, double high) {
        // The higher value gives the smaller y and therefore the top corner.
        return QRectF(QPointF(plot.left(), yOf(high)), QPointF(plot.right(), yOf(low)));
    };
    geometry.bands = {band(0, kTrendAlertBorder), band(kTrendAlertBorder, kTrendAlarmBorder),
                      band(kTrendAlarmBorder, geometry.axisMaximum)};

    const auto count = static_cast<double>(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        // Each point stands in the middle of its share of the width: three points on a width of
        // 300 stand at 50, 150 and 250, and a single one at the centre. An empty list never
        // reaches the division.
        const double x = plot.left() + plot.width() * (static_cast<double>(i) + 0.5) / count;
        geometry.columns.append(x);
        const std::optional<double>& qo = points[i].qo;
        // A missing index keeps its column but has no position, so columns and points stay in step
        // with the input.
        geometry.points.append(qo ? std::optional<QPointF>(QPointF(x, yOf(*qo))) : std::nullopt);
    }
    return geometry;
}

const ChartRowValues& designedFollowUpValues() {
    static const ChartRowValues designed{32, 27, 35, 20, 24, 15, 28, 18, 23};
    return designed;
}

ChartRowValues sampleFollowUpValues() {
    ChartRowValues values{};
    // Stops one short, because the last row is filled differently below.
    for (int row = 0; row + 1 < kChartRowCount; ++row) {
        values[static_cast<std::size_t>(row)] = RandomInRange(0, kSampleFollowUpMaximum);
    }
    const int first = RandomInRange(0, kSampleFollowUpMaximum);
    const int second = RandomInRange(0, kSampleFollowUpMaximum);
    // The mean of two draws, so it can end in a half: 12 and 25 give 18.5. Dividing by 2.0 keeps
    // that half.
    values[kChartRowCount - 1] = (first + second) / 2.0;
    return values;
}
