// The radial and group charts.
#include "assessment/ui/TracingChart.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QPolarChart>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>

namespace {

// One colour per group of indicators (the radial chart uses the first).
const std::array<QColor, kGroupSeriesCount> kSeriesColours{QColor(0xc6, 0x28, 0x28), QColor(0xef, 0x6c, 0x00),
                                                           QColor(0x2e, 0x7d, 0x32), QColor(0x15, 0x65, 0xc0)};
constexpr int kAreaAlpha = 110;

// The rows sit in the middle of their sectors; sector r spans r .. r + 1 of the angular axis 0 .. 9.
constexpr double rowAngle(int row) {
    return row + 0.5;
}

} // namespace

// The view is made with its chart (which it owns from then on): a view made without one makes a chart of its own,
// and setChart would then release that one to nobody.
TracingChart::TracingChart(Kind kind, QWidget* parent)
    : QChartView(new QPolarChart, parent), m_kind(kind), m_chart(static_cast<QPolarChart*>(chart())) {
    setRenderHint(QPainter::Antialiasing);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setMargins(QMargins(2, 2, 2, 2));
    m_chart->setBackgroundRoundness(0);
    m_chart->legend()->setVisible(kind == Kind::Group);
    m_chart->legend()->setAlignment(Qt::AlignBottom);

    auto* angular = new QCategoryAxis;
    angular->setRange(0, kChartRowCount);
    angular->setStartValue(0);
    angular->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    for (int row = 0; row < kChartRowCount; ++row) {
        angular->append(chartRowLabel(row), row + 1);
    }
    m_chart->addAxis(angular, QPolarChart::PolarOrientationAngular);
    m_angularAxis = angular;

    rebuildRadialAxis();
    rebuildSeries();
}

void TracingChart::showRows(const ChartRowValues& values) {
    m_values = values;
    updatePoints();
}

void TracingChart::setLineStyle(int style) {
    if (style == m_lineStyle) {
        return;
    }
    m_lineStyle = style;
    rebuildSeries();
}

void TracingChart::setScale(ChartScale scale) {
    if (scale == m_scale) {
        return;
    }
    m_scale = scale;
    rebuildRadialAxis();
    rebuildSeries();
}

void TracingChart::setFullScale(double fullScale) {
    m_fullScale = fullScale;
    updatePoints();
}

void TracingChart::rebuildRadialAxis() {
    if (m_radialAxis != nullptr) {
        m_chart->removeAxis(m_radialAxis);
        delete m_radialAxis;
    }
    if (m_scale == ChartScale::Logarithmic) {
        auto* axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setLabelFormat(QStringLiteral("%g"));
        m_radialAxis = axis;
    } else {
        auto* axis = new QValueAxis;
        axis->setLabelFormat(QStringLiteral("%g"));
        axis->setTickCount(5);
        m_radialAxis = axis;
    }
    m_chart->addAxis(m_radialAxis, QPolarChart::PolarOrientationRadial);
}

QAbstractSeries* TracingChart::makeSeries(int series, int style, const QColor& colour) {
    QLineSeries* line = style == kLineStyleSpline ? new QSplineSeries : new QLineSeries;
    QPen pen(colour);
    pen.setWidthF(2.0);
    line->setPen(pen);
    m_lines.push_back(line);
    QAbstractSeries* drawn = line;
    if (style == kLineStyleArea) {
        auto* area = new QAreaSeries(line);
        line->setParent(area);
        QColor fill = colour;
        fill.setAlpha(kAreaAlpha);
        area->setBrush(fill);
        area->setPen(pen);
        drawn = area;
    }
    drawn->setName(m_kind == Kind::Group ? groupSeriesName(series) : QStringLiteral("QO"));
    return drawn;
}

void TracingChart::rebuildSeries() {
    m_chart->removeAllSeries(); // deletes them
    m_lines.clear();
    const int seriesCount = m_kind == Kind::Group ? kGroupSeriesCount : 1;
    for (int series = 0; series < seriesCount; ++series) {
        // The line style steps only series 1; the other groups keep their filled petals.
        QAbstractSeries* drawn = makeSeries(series, series == 0 ? m_lineStyle : kLineStyleArea,
                                            kSeriesColours[static_cast<std::size_t>(series)]);
        m_chart->addSeries(drawn);
        drawn->attachAxis(m_angularAxis);
        drawn->attachAxis(m_radialAxis);
    }
    updatePoints();
}

void TracingChart::updatePoints() {
    const ScaledRows scaled = onScale(m_values, m_scale, m_fullScale);
    m_radialAxis->setRange(scaled.minimum, scaled.maximum);
    if (m_kind == Kind::Radial) {
        // A closed outline: the seam at angle 0 (= 9) lies halfway between the last row and the first.
        const double seam = (scaled.values.back() + scaled.values.front()) / 2;
        QList<QPointF> points;
        points.reserve(kChartRowCount + 2);
        points.append(QPointF(0, seam));
        for (int row = 0; row < kChartRowCount; ++row) {
            points.append(QPointF(rowAngle(row), scaled.values[static_cast<std::size_t>(row)]));
        }
        points.append(QPointF(kChartRowCount, seam));
        m_lines.front()->replace(points);
        return;
    }
    // Each group a petal from the centre through its rows and back.
    for (int series = 0; series < kGroupSeriesCount; ++series) {
        QList<QPointF> points;
        int last = -1;
        for (int row = 0; row < kChartRowCount; ++row) {
            if (groupSeriesOfRow(row) != series) {
                continue;
            }
            if (points.isEmpty()) {
                points.append(QPointF(row, scaled.minimum));
            }
            points.append(QPointF(rowAngle(row), scaled.values[static_cast<std::size_t>(row)]));
            last = row;
        }
        points.append(QPointF(last + 1, scaled.minimum));
        m_lines[static_cast<std::size_t>(series)]->replace(points);
    }
}

void TracingChart::layOutForPicture() {
    // A chart waiting hidden behind the other has never been laid out: it takes the place they share (its
    // parent's size) before it is drawn, as it would when shown.
    if (isHidden() && parentWidget() != nullptr && size() != parentWidget()->size()) {
        resize(parentWidget()->size());
    }
    if (m_chart->size() != QSizeF(size())) {
        m_chart->resize(size());
        setSceneRect(QRectF(QPointF(0, 0), QSizeF(size())));
    }
}

QImage TracingChart::picture() {
    layOutForPicture();
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawScene(painter);
    return image;
}

QByteArray svgDrawing(const QSize& size, const QString& title, const std::function<void(QPainter&)>& draw) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    QPainter painter(&generator);
    draw(painter);
    painter.end();
    return bytes;
}

QByteArray TracingChart::svg() {
    layOutForPicture();
    return svgDrawing(size(),
                      m_kind == Kind::Radial ? QStringLiteral("GraficoRadiante") : QStringLiteral("GraficoVenn"),
                      [this](QPainter& painter) { drawScene(painter); });
}

void TracingChart::drawScene(QPainter& painter) {
    // The scene itself, not the view: a chart waiting hidden has no laid-out viewport to draw through.
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(size()));
    scene()->render(&painter, area, area);
}
