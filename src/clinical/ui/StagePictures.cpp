// The rASRM stage pictures.
#include "clinical/ui/StagePictures.h"

#include "clinical/AsrmMatrix.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace {

// Expects a position from 1 to 6, since it indexes kImplants and stageKeys with position - 1
// unchecked; stagePicture clamps it beforehand.
QPixmap draw(int position, const QSize& size) {
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size.width(), size.height());
    QLinearGradient back(box.topLeft(), box.bottomLeft());
    back.setColorAt(0, QColor(252, 246, 238));
    back.setColorAt(1, QColor(238, 222, 210));
    painter.fillRect(box, back);

    const qreal w = box.width();
    // The lowest 22 pixels are kept for the key. The anatomy is placed by fractions of w and h, so
    // it scales with the size: a 200 by 150 picture leaves 128 pixels of height.
    const qreal h = box.height() - 22;
    // The uterus between the two tubes and ovaries.
    painter.setPen(QPen(QColor(150, 70, 70), 2));
    painter.setBrush(QColor(236, 170, 160));
    QPainterPath uterus;
    uterus.moveTo(w * 0.42, h * 0.30);
    uterus.cubicTo(w * 0.40, h * 0.75, w * 0.47, h * 0.90, w * 0.50, h * 0.92);
    uterus.cubicTo(w * 0.53, h * 0.90, w * 0.60, h * 0.75, w * 0.58, h * 0.30);
    uterus.closeSubpath();
    painter.drawPath(uterus);
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree: a start of 20 degrees and a span of 140.
    painter.drawArc(QRectF(w * 0.12, h * 0.18, w * 0.32, h * 0.30), 20 * 16, 140 * 16);
    painter.drawArc(QRectF(w * 0.56, h * 0.18, w * 0.32, h * 0.30), 20 * 16, 140 * 16);
    painter.setBrush(QColor(246, 214, 190));
    painter.drawEllipse(QRectF(w * 0.16, h * 0.40, w * 0.14, h * 0.20));
    painter.drawEllipse(QRectF(w * 0.70, h * 0.40, w * 0.14, h * 0.20));

    // Implants: more and larger at each stage, always in the same places for the same stage.
    static constexpr int kImplants[] = {2, 5, 9, 14, 18, 24};
    // Seeded from the position alone: position 3 gives 3 * 7919 = 23757 on each call. The order of
    // the draws below (x, y, radius) is part of the picture too.
    QRandomGenerator places(static_cast<quint32>(position * 7919));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 20, 60, 210));
    for (int i = 0; i < kImplants[position - 1]; ++i) {
        const qreal x = w * (0.1 + 0.8 * places.generateDouble());
        const qreal y = h * (0.2 + 0.7 * places.generateDouble());
        // The radius runs from 1.8 to 2.4 at position 1 and from 3.3 to 6.9 at position 6.
        const qreal r = 1.5 + position * 0.6 * places.generateDouble() + position * 0.3;
        painter.drawEllipse(QPointF(x, y), r, r);
    }
    // Adhesions from the third stage on.
    if (position >= 3) {
        painter.setPen(QPen(QColor(90, 90, 160, 170), 1.0 + (position - 3) * 0.7, Qt::DashLine));
        // One mirrored pair of lines at position 3, up to four at position 6.
        for (int i = 0; i < position - 2; ++i) {
            painter.drawLine(QPointF(w * 0.22, h * (0.45 + i * 0.08)), QPointF(w * 0.45, h * (0.55 + i * 0.06)));
            painter.drawLine(QPointF(w * 0.78, h * (0.45 + i * 0.08)), QPointF(w * 0.55, h * (0.55 + i * 0.06)));
        }
    }
    painter.setPen(QColor(0, 0, 128));
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(10);
    painter.setFont(font);
    painter.drawText(QRectF(0, box.height() - 22, w, 20), Qt::AlignCenter, stageKeys()[position - 1]);
    painter.setPen(QColor(160, 140, 130));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the one-pixel border inside the picture.
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    return picture;
}

} // namespace

// Positions out of range give the nearest picture: 0 the first, 7 the sixth.
QPixmap stagePicture(int position, const QSize& size) {
    return draw(qBound(1, position, 6), size);
}
