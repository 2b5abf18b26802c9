// Drawing of the splash backdrop, the emblem and the menu glyphs.
#include "ui/PanelArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Draws pictures with QPainter and hands them out as pixmaps and icons, so a QGuiApplication must
// exist first. paintEmblem is the shared drawing, used large and faint on the splash backdrop and
// small as a menu glyph. It places its points through polar, which counts degrees clockwise from
// the top: 0 points up and 90 to the right, because y grows downwards.
QPointF polar(const QPointF& centre, qreal radius, qreal degrees) {
    const qreal a = qDegreesToRadians(degrees - 90.0);
    return {centre.x() + radius * qCos(a), centre.y() + radius * qSin(a)};
}

} // namespace

// The circle is fitted to the shorter side of box and centred in it. The painter's state is saved
// and restored, so the caller's pen, brush and hints survive the call.
void paintEmblem(QPainter& painter, const QRectF& box, const QColor& ink, qreal fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = box.center();
    const qreal radius = qMin(box.width(), box.height()) / 2.0;

    // The line grows with the emblem but not below one unit: radius 100 gives 2.5, radius 20 gives
    // 1.
    QPen pen(ink, qMax<qreal>(1.0, radius / 40.0));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (int ring = 1; ring <= 4; ++ring) {
        painter.drawEllipse(centre, radius * ring / 4.0, radius * ring / 4.0);
    }
    for (int spoke = 0; spoke < 6; ++spoke) {
        painter.drawLine(centre, polar(centre, radius, spoke * 60.0));
    }
    // A sample profile of six totals.
    static const qreal values[6] = {0.82, 0.55, 0.70, 0.38, 0.64, 0.47};
    QPolygonF profile;
    for (int spoke = 0; spoke < 6; ++spoke) {
        profile << polar(centre, radius * values[spoke], spoke * 60.0);
    }
    QColor area = ink;
    // fill scales the ink's own opacity, and the product must stay between 0 and 1. The backdrop's
    // ink of alpha 38 is about 0.15, which times 1.6 gives about 0.24, so the area is denser than
    // the lines.
    area.setAlphaF(ink.alphaF() * fill);
    painter.setBrush(area);
    pen.setWidthF(pen.widthF() * 2.0);
    painter.setPen(pen);
    painter.drawPolygon(profile);
    painter.restore();
}

QPixmap splashBackdrop(const QSize& size) {
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0x0f, 0x2d, 0x4f));
    sky.setColorAt(0.55, QColor(0x16, 0x4e, 0x73));
    sky.setColorAt(1.0, QColor(0x1b, 0x7a, 0x86));
    painter.fillRect(picture.rect(), sky);

    const qreal side = size.height() * 0.95;
    // The square runs off the picture on purpose of its factors: at 600 x 400 the side is 380, the
    // left edge 303.6 and the top -14, so 22% of the width is cut off at the right and a strip at
    // the top.
    const QRectF chart(size.width() - side * 0.78, size.height() * 0.5 - side / 2.0 - size.height() * 0.06, side, side);
    paintEmblem(painter, chart, QColor(255, 255, 255, 38), 1.6);

    // A thin light line under the title area.
    QLinearGradient rule(0, 0, size.width(), 0);
    rule.setColorAt(0.0, QColor(255, 255, 255, 0));
    rule.setColorAt(0.15, QColor(255, 255, 255, 120));
    rule.setColorAt(0.6, QColor(255, 255, 255, 0));
    painter.fillRect(QRectF(0, size.height() * 0.46, size.width(), 1.5), rule);
    return picture;
}

// Coordinates are fractions of side, so a glyph keeps its proportions at any size; the pen is a
// twelfth of it, 4 pixels at 48.
QIcon menuGlyph(MenuGlyph glyph, int side, const QColor& ink) {
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    QPen pen(ink, s / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    switch (glyph) {
    case MenuGlyph::NewCase: { // a card with a plus
        painter.drawRoundedRect(QRectF(s * 0.14, s * 0.10, s * 0.56, s * 0.72), s * 0.06, s * 0.06);
        painter.drawLine(QPointF(s * 0.26, s * 0.30), QPointF(s * 0.56, s * 0.30));
        painter.drawLine(QPointF(s * 0.26, s * 0.46), QPointF(s * 0.48, s * 0.46));
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(s * 0.70, s * 0.72), s * 0.20, s * 0.20);
        // The plus is cut out of the disc.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // In Clear mode the strokes make pixels transparent whatever the pen's colour. The mode
        // stays on, so anything drawn later in this case would erase as well.
        painter.setPen(QPen(Qt::black, s / 14.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(s * 0.70, s * 0.62), QPointF(s * 0.70, s * 0.82));
        painter.drawLine(QPointF(s * 0.60, s * 0.72), QPointF(s * 0.80, s * 0.72));
        break;
    }
    case MenuGlyph::Registry: { // a stack of records
        for (int row = 0; row < 3; ++row) {
            // At side 100 the rows start at 20, 44 and 68, each 16 high with a gap of 8.
            const qreal y = s * (0.20 + row * 0.24);
            painter.drawRoundedRect(QRectF(s * 0.14, y, s * 0.72, s * 0.16), s * 0.04, s * 0.04);
            painter.drawPoint(QPointF(s * 0.26, y + s * 0.08));
        }
        break;
    }
    case MenuGlyph::Simulation: // the six-spoke chart
        paintEmblem(painter, QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), ink, 0.35);
        break;
    case MenuGlyph::Close: { // a power sign
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. Starting
        // at 120 and sweeping 300 ends at 60, which leaves a gap of 60 degrees around the top for
        // the upright line.
        painter.drawArc(QRectF(s * 0.18, s * 0.20, s * 0.64, s * 0.64), 120 * 16, 300 * 16);
        painter.drawLine(QPointF(s * 0.5, s * 0.12), QPointF(s * 0.5, s * 0.48));
        break;
    }
    case MenuGlyph::Profile: { // a person
        painter.drawEllipse(QPointF(s * 0.5, s * 0.34), s * 0.15, s * 0.15);
        QPainterPath shoulders;
        shoulders.moveTo(s * 0.20, s * 0.86);
        shoulders.cubicTo(s * 0.22, s * 0.58, s * 0.78, s * 0.58, s * 0.80, s * 0.86);
        painter.drawPath(shoulders);
        break;
    }
    case MenuGlyph::Maintenance: { // a shield with a tick
        QPainterPath shield;
        shield.moveTo(s * 0.5, s * 0.10);
        shield.lineTo(s * 0.82, s * 0.22);
        shield.cubicTo(s * 0.82, s * 0.58, s * 0.68, s * 0.78, s * 0.5, s * 0.90);
        shield.cubicTo(s * 0.32, s * 0.78, s * 0.18, s * 0.58, s * 0.18, s * 0.22);
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawPolyline(
            QPolygonF{QPointF(s * 0.36, s * 0.50), QPointF(s * 0.47, s * 0.61), QPointF(s * 0.66, s * 0.38)});
        break;
    }
    }
    // Ending the painter releases the pixmap before QIcon takes it.
    painter.end();
    return QIcon(picture);
}

// draw must hold a callable, since an empty std::function throws when called. Its painter lives
// only for this call, so it may change any setting but must not keep the reference.
QIcon drawnPicture(const std::function<void(QPainter&, const QColor& ink)>& draw) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x1f, 0x4e, 0x79);
    painter.setPen(QPen(ink, 2));
    draw(painter, ink);
    painter.end();
    return QIcon(picture);
}
