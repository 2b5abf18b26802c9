// The radial charts of the assessment panels, drawn with Qt Charts on a polar chart: one angular sector per
// indicator row ("IDM" ... "VM-IS"). The radial chart (GraficoRadiante) draws all nine values in one series; the
// group chart (GraficoVenn) draws them in four series, one coloured petal per group of indicators. The first
// series' line style and the value scale can be stepped; the chart gives its picture as a bitmap and as SVG.
#pragma once

#include "assessment/TracingChartData.h"

#include <QByteArray>
#include <QImage>
#include <QtCharts/QChartView>
#include <functional>
#include <vector>

QT_BEGIN_NAMESPACE
class QAbstractAxis;
class QAbstractSeries;
class QLineSeries;
class QPainter;
class QPolarChart;
QT_END_NAMESPACE

// A drawing as SVG (this platform's metafile) of the given size, titled.
[[nodiscard]] QByteArray svgDrawing(const QSize& size, const QString& title,
                                    const std::function<void(QPainter&)>& draw);

class TracingChart final : public QChartView {
    Q_OBJECT
public:
    enum class Kind { Radial, Group };

    // Starts with every row at 0, the line style of series 1 at kLineStyleArea and the linear scale.
    explicit TracingChart(Kind kind, QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Draws the rows (their values; the labels are the axis's).
    void showRows(const ChartRowValues& values);
    [[nodiscard]] const ChartRowValues& rows() const { return m_values; }

    [[nodiscard]] int lineStyle() const { return m_lineStyle; }
    void setLineStyle(int style);
    [[nodiscard]] ChartScale scale() const { return m_scale; }
    void setScale(ChartScale scale);
    // The answers' full scale, the least the value axis reaches (10 unless set).
    void setFullScale(double fullScale);

    // The chart as it is drawn now, at the widget's size (a hidden chart at the size of the place it shares).
    [[nodiscard]] QImage picture();
    [[nodiscard]] QByteArray svg();

private:
    void layOutForPicture();
    void drawScene(QPainter& painter);
    void rebuildSeries();
    void rebuildRadialAxis();
    void updatePoints();
    QAbstractSeries* makeSeries(int series, int style, const QColor& colour);

    Kind m_kind;
    QPolarChart* m_chart;
    QAbstractAxis* m_angularAxis = nullptr;
    QAbstractAxis* m_radialAxis = nullptr;
    // The line of each series (the upper line of an area series), whose points are rewritten on every update.
    std::vector<QLineSeries*> m_lines;
    ChartRowValues m_values{};
    int m_lineStyle = kLineStyleArea;
    ChartScale m_scale = ChartScale::Linear;
    double m_fullScale = 10;
};
