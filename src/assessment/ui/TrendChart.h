// The trend chart of frmGrafico: the index of a case over its follow-ups as one line series ("trend QO") over the
// three level bands, a title, the ordinal and date of each follow-up under its point. Drawn with QPainter from
// the geometry of the assessment library, so the screen, the bitmap and the SVG picture are one drawing.
#pragma once

#include "assessment/FollowUpTrend.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QWidget>

class QPainter;

class TrendChart final : public QWidget {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // TitoloDelGrafico: the title text; withoutTitle hides it, shadow gives its backdrop a shadow; redraws.
    void TitoloDelGrafico(const QString& title, bool withoutTitle = false, bool largeFont = false, bool shadow = false);
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] bool titleShown() const { return m_titleShown; }

    void setPoints(const QList<TrendPoint>& points);
    [[nodiscard]] const QList<TrendPoint>& points() const { return m_points; }
    [[nodiscard]] QString seriesLabel() const { return m_seriesLabel; }

    // The pen of the one series, whose width and colour the emphasis changes.
    [[nodiscard]] const TrendPen& pen() const { return m_pen; }
    void setPen(const TrendPen& pen);

    // Where the bands and points are drawn now, at the widget's size.
    [[nodiscard]] TrendGeometry geometryNow() const;

    // The chart as drawn now, at the widget's size.
    [[nodiscard]] QImage picture() const;
    [[nodiscard]] QByteArray svg() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;

    QString m_title;
    bool m_titleShown = true;
    bool m_largeFont = false;
    bool m_shadow = false;
    QList<TrendPoint> m_points;
    QString m_seriesLabel;
    TrendPen m_pen;
};
