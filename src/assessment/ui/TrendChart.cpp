// The trend chart of frmGrafico.
#include "assessment/ui/TrendChart.h"

#include "assessment/ScoreText.h"
#include "assessment/ui/TracingChart.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// Paints follow-up scores as a line with markers over coloured level bands. The setters only store
// state and ask for a repaint; one const draw does the painting for the screen, the bitmap and the
// SVG, so the three share the same layout. It takes a fresh geometry from the points and the
// widget's rectangle each time, and the geometry's columns and points are matched to m_points by
// index. The painting order matters, since each step covers the ones before it.
constexpr int kBandAlpha = 96;
constexpr double kAxisStep = 10;

// The level indexes the legend unchecked, so it must be a valid entry. The alpha of 96 out of 255
// leaves a pale tint over the white ground.
QColor bandColour(int level) {
    QColor colour = trendLegend()[static_cast<std::size_t>(level)].colour;
    colour.setAlpha(kBandAlpha);
    return colour;
}

} // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent), m_seriesLabel(trendSeriesLabel()) {
    // Qt does not erase the background of an opaque widget, so draw must cover the whole
    // rectangle; its white fill comes before the early return for that reason.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 180);
}

void TrendChart::TitoloDelGrafico(const QString& title, bool withoutTitle, bool largeFont, bool shadow) {
    m_title = title;
    m_titleShown = !withoutTitle;
    m_largeFont = largeFont;
    m_shadow = shadow;
    update();
}

void TrendChart::setPoints(const QList<TrendPoint>& points) {
    m_points = points;
    update();
}

void TrendChart::setPen(const TrendPen& pen) {
    m_pen = pen;
    update();
}

TrendGeometry TrendChart::geometryNow() const {
    // Nothing is cached, so a resize or new points need no invalidation.
    return trendGeometry(m_points, QRectF(rect()));
}

QImage TrendChart::picture() const {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    return image;
}

QByteArray TrendChart::svg() const {
    return svgDrawing(size(), QStringLiteral("Chart"), [this](QPainter& painter) { draw(painter); });
}

void TrendChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    draw(painter);
}

void TrendChart::draw(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    const TrendGeometry geometry = geometryNow();
    const QRectF& plot = geometry.plot;
    // With no room for a plot, only the white ground is painted.
    if (plot.isEmpty()) {
        return;
    }

    // The level bands behind everything else, with their borders.
    for (std::size_t level = 0; level < geometry.bands.size(); ++level) {
        painter.fillRect(geometry.bands[level], bandColour(static_cast<int>(level)));
    }
    painter.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    // Only the tops of the first two bands get a dashed border.
    for (const QRectF& band : {geometry.bands[0], geometry.bands[1]}) {
        painter.drawLine(QPointF(plot.left(), band.top()), QPointF(plot.right(), band.top()));
    }

    // The value axis.
    QFont small = font();
    // pointSizeF is -1 for a font sized in pixels; the floor turns that into 6 points. A 9-point
    // font gives 8.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
    painter.setFont(small);
    painter.setPen(Qt::black);
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    // The small tolerance keeps rounding from dropping the top tick. A maximum of 40 gives ticks
    // at 0, 10, 20, 30 and 40.
    for (double value = 0; value <= geometry.axisMaximum + 1e-9; value += kAxisStep) {
        // y grows downwards, so the height is taken from the bottom: value 10 of 40 on a plot 200
        // high lies 50 above it.
        const double y = plot.bottom() - value / geometry.axisMaximum * plot.height();
        painter.drawLine(QPointF(plot.left() - 4, y), QPointF(plot.left(), y));
        painter.drawText(QRectF(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value, 'f', 0));
    }

    // Under each column: the follow-up's ordinal and its date.
    const double columnWidth = m_points.isEmpty() ? plot.width() : plot.width() / m_points.size();
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        // Centred on its column: four points on a plot 600 wide get labels 150 wide, 75 to each
        // side. Without points the width falls back to the whole plot, which avoids dividing by
        // zero.
        const QRectF label(geometry.columns[i] - columnWidth / 2, plot.bottom() + 4, columnWidth,
                           height() - plot.bottom() - 4);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         QString::number(m_points[i].ordinal) + u'\n' + m_points[i].dateText);
    }

    // The series: its line through the points that have an index, then the points coloured by their level.
    QPen line(m_pen.colour);
    line.setWidth(std::max(0, m_pen.width));
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    QPainterPath path;
    for (const std::optional<QPointF>& point : geometry.points) {
        // A follow-up without a point leaves no gap: if the second of three is missing, the line
        // runs straight from the first to the third.
        if (!point) {
            continue;
        }
        // The first point must open the path with moveTo, or the line would start at the origin.
        if (path.elementCount() == 0) {
            path.moveTo(*point);
        } else {
            path.lineTo(*point);
        }
    }
    painter.setPen(line);
    // drawPath also fills with the current brush, which would shade the area under an open line.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);

    // The marker outgrows a thick line: width 2 keeps the minimum of 5, width 8 gives 7.
    const double radius = std::max(5.0, m_pen.width / 2.0 + 3);
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        const std::optional<QPointF>& point = geometry.points[i];
        if (!point) {
            continue;
        }
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(trendLegend()[static_cast<std::size_t>(m_points[i].level)].colour);
        painter.drawEllipse(*point, radius, radius);
        // The score is dereferenced without a test, relying on the geometry to give a point only
        // where there is one.
        painter.drawText(QRectF(point->x() - 40, point->y() - radius - 18, 80, 16), Qt::AlignCenter,
                         formatScore(*m_points[i].qo).trimmed());
    }

    // The series' legend, top right.
    painter.setPen(QPen(m_pen.colour, std::clamp(m_pen.width, 1, 6)));
    // With the plot's right edge at 600, the sample line runs from 510 to 530 and the text starts
    // at 534.
    const QPointF legendAt(plot.right() - 90, plot.top() - 12);
    painter.drawLine(legendAt, legendAt + QPointF(20, 0));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(legendAt.x() + 24, legendAt.y() - 8, 70, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     m_seriesLabel);

    if (m_titleShown && !m_title.isEmpty()) {
        QFont titleFont = font();
        titleFont.setBold(true);
        titleFont.setPointSizeF(titleFont.pointSizeF() + (m_largeFont ? 6 : 2));
        painter.setFont(titleFont);
        // The width ends 10 pixels short of the legend. A plot top at 60 gives a height of 32; at
        // 40 the 12 left would be too low, so 24 is used.
        const QRectF titleBox(plot.left(), 4, plot.width() - 100, plot.top() - 28 > 16 ? plot.top() - 28 : 24);
        if (m_shadow) {
            // The white box painted over the shifted shadow leaves it visible only along the right
            // and bottom edges.
            painter.fillRect(titleBox.translated(3, 3), QColor(0, 0, 0, 80));
            painter.fillRect(titleBox, Qt::white);
        }
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }
}
