// The index of a case over its follow-ups read from a registry file, and the trend chart's bands and points.
#include "assessment/FollowUpTrend.h"
#include "db/DatabaseServices.h"
#include "support/QtPrinters.h"
#include "support/RegistryFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace registry_rows;

constexpr qint64 kPatient = 2710044;
constexpr qint64 kOtherPatient = 2710045;

class FollowUpTrendTest : public RegistryFileTest {
protected:
    // A tracing row with its index stored as given (a number, a text, or null), and its level when given.
    void addTracing(qint64 patient, int ordinal, const std::optional<QDate>& date, const QVariant& qo,
                    const QVariant& level = {}) {
        const qint64 id = insertTracing(m_db, patient, ordinal, QStringLiteral("ROSMAR34"), date);
        ASSERT_TRUE(EseguiComandoSQL(m_db, QStringLiteral("UPDATE Tracciati SET QO = ?1, LivelloQO = ?2 WHERE ID = ?3"),
                                     {qo, level, id}));
    }
};

TEST_F(FollowUpTrendTest, OnePointPerFollowUpInOrdinalOrderWithItsDateIndexAndLevel) {
    // Created out of order, with the index as the sheet stores it (a number), as an imported text with the
    // decimal comma, and not yet stored; another case's tracing stays out.
    addTracing(kPatient, 3, QDate(2024, 9, 2), 30.01);
    addTracing(kPatient, 1, QDate(2024, 1, 15), 15.0);
    addTracing(kOtherPatient, 1, QDate(2024, 1, 16), 80.0);
    addTracing(kPatient, 4, std::nullopt, QVariant());
    addTracing(kPatient, 2, QDate(2024, 5, 20), QStringLiteral("15,01 "));
    addTracing(kPatient, 5, QDate(2025, 1, 7), 30.0);
    addTracing(kPatient, 6, QDate(2025, 6, 3), 30.0, 0); // stored under the older rule: keeps its level

    const Result<QList<TrendPoint>> trend = loadFollowUpTrend(m_db, kPatient);
    ASSERT_TRUE(trend) << trend.error().toStdString();
    struct Expected {
        int ordinal;
        const char* date;
        std::optional<double> qo;
        int level;
    };
    const std::array<Expected, 6> expected{{
        {1, "15/01/2024", 15.0, 0}, // the border belongs to the level below
        {2, "20/05/2024", 15.01, 1},
        {3, "02/09/2024", 30.01, 2},
        {4, "", std::nullopt, 0},   // no date, no index yet: the row is kept at its ordinal
        {5, "07/01/2025", 30.0, 1}, // 30 itself is the top of level 1
        {6, "03/06/2025", 30.0, 0},
    }};
    ASSERT_EQ(trend->size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TrendPoint& point = trend->at(static_cast<qsizetype>(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(point.ordinal, expected[i].ordinal);
        EXPECT_EQ(point.dateText, QString::fromLatin1(expected[i].date));
        EXPECT_EQ(point.qo, expected[i].qo);
        EXPECT_EQ(point.level, expected[i].level);
    }
}

TEST_F(FollowUpTrendTest, ACaseWithOneTracingOrNoneAndAFailedRead) {
    addTracing(kPatient, 1, QDate(2024, 1, 15), 22.5);
    const Result<QList<TrendPoint>> one = loadFollowUpTrend(m_db, kPatient);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1);
    EXPECT_EQ(one->front().level, 1);

    const Result<QList<TrendPoint>> none = loadFollowUpTrend(m_db, kOtherPatient);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());

    // A read that fails is a failure with the database's reason, never an empty trend.
    ASSERT_TRUE(EseguiComandoSQL(m_db, QStringLiteral("DROP TABLE Tracciati"), {}));
    const Result<QList<TrendPoint>> failed = loadFollowUpTrend(m_db, kPatient);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().contains(QStringLiteral("Tracciati"))) << failed.error().toStdString();
}

TEST(FollowUpTrend, StoredIndexValues) {
    const struct {
        QVariant stored;
        std::optional<double> value;
    } cases[] = {
        {QVariant(45.5), 45.5},
        {QVariant(qlonglong(30)), 30.0},
        {QVariant(QStringLiteral("45,50 ")), 45.5},
        {QVariant(QStringLiteral(" 12.25")), 12.25},
        {QVariant(QStringLiteral("")), std::nullopt},
        {QVariant(QStringLiteral("n.c.")), std::nullopt},
        {QVariant(QStringLiteral("nan")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storedIndexValue(c.stored), c.value) << c.stored.toString().toStdString();
    }
}

QList<TrendPoint> pointsWith(std::initializer_list<std::optional<double>> indexes) {
    QList<TrendPoint> points;
    int ordinal = 0;
    for (const std::optional<double>& qo : indexes) {
        points.append(TrendPoint{++ordinal, {}, qo, 0});
    }
    return points;
}

TEST(FollowUpTrend, AxisReachesAboveTheHighestIndexAndAlwaysShowsTheAlarmBand) {
    const struct {
        std::initializer_list<std::optional<double>> indexes;
        double maximum;
    } cases[] = {
        {{}, 40}, {{std::nullopt}, 40}, {{12.0, 39.9}, 40}, {{40.0}, 50}, {{45.0, 3.0}, 50}, {{97.5}, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trendAxisMaximum(pointsWith(c.indexes)), c.maximum);
    }
}

TEST(FollowUpTrend, BandsSplitThePlotAtTheBordersAndEachPointLiesInTheBandOfItsLevel) {
    // Margins 48 left, 16 right, 40 above, 56 below: a plot of 500 x 400 from (48, 40); the axis runs to 40.
    const QList<TrendPoint> points = pointsWith({5.0, 20.0, std::nullopt, 35.0});
    const TrendGeometry geometry = trendGeometry(points, QRectF(0, 0, 564, 496));
    EXPECT_EQ(geometry.plot, QRectF(48, 40, 500, 400));
    EXPECT_EQ(geometry.axisMaximum, 40);
    EXPECT_EQ(geometry.bands[0], QRectF(48, 290, 500, 150)); // 0..15
    EXPECT_EQ(geometry.bands[1], QRectF(48, 140, 500, 150)); // 15..30
    EXPECT_EQ(geometry.bands[2], QRectF(48, 40, 500, 100));  // 30..40

    // Four columns of 125 points each, a point in the middle of its column.
    EXPECT_EQ(geometry.columns, (QList<double>{110.5, 235.5, 360.5, 485.5}));
    ASSERT_EQ(geometry.points.size(), 4);
    EXPECT_EQ(geometry.points[0], QPointF(110.5, 390));
    EXPECT_EQ(geometry.points[1], QPointF(235.5, 240));
    EXPECT_FALSE(geometry.points[2].has_value());
    EXPECT_EQ(geometry.points[3], QPointF(485.5, 90));
    const std::array<int, 4> bandOf{0, 1, -1, 2};
    for (int i = 0; i < 4; ++i) {
        if (geometry.points[i]) {
            EXPECT_TRUE(geometry.bands[static_cast<std::size_t>(bandOf[static_cast<std::size_t>(i)])].contains(
                *geometry.points[i]))
                << i;
        }
    }
}

TEST(FollowUpTrend, EmphasisTogglesBetweenTheWideColouredPenAndTheThinnest) {
    TrendPen pen{-1, QColor(Qt::black)};
    toggleTrendEmphasis(pen);
    EXPECT_EQ(pen.width, 16);
    EXPECT_EQ(pen.colour, QColor(128, 128, 255));
    toggleTrendEmphasis(pen);
    EXPECT_EQ(pen.width, 0);
    EXPECT_EQ(pen.colour, QColor(128, 128, 255));
    toggleTrendEmphasis(pen);
    EXPECT_EQ(pen.width, 16);
}

TEST(FollowUpTrend, TextsAndLegend) {
    EXPECT_EQ(trendSeriesLabel(), QStringLiteral("trend QO"));
    EXPECT_EQ(trendTitle(QStringLiteral("Èrcoli")), QStringLiteral("Visite sig.ra : Èrcoli"));
    EXPECT_EQ(tooFewFollowUpsNotice(),
              QStringLiteral("\r\nAlmeno due punti di follow-up per il grafico di trend, Grazie"));
    const auto& legend = trendLegend();
    EXPECT_EQ(legend[0].caption, QStringLiteral("LIVELLO BASE"));
    EXPECT_EQ(legend[0].description,
              QStringLiteral("Valori assimilabili alla popolazione ginecologica normale. Nessuna indicazione"));
    EXPECT_EQ(legend[1].caption, QStringLiteral("LIVELLO ALLERTA"));
    EXPECT_EQ(legend[2].caption, QStringLiteral("LIVELLO ALLARME"));
    EXPECT_EQ(legend[1].description,
              QStringLiteral("Valori di attenzione con indicazione ad intervenire per Dolore Pelvico Cronico"));
    EXPECT_EQ(legend[2].description, legend[1].description);
    EXPECT_EQ(trendLegendRangeText(), QStringLiteral("da 0 fino a 15"));
}

} // namespace
