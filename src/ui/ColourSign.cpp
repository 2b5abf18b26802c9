// Drawing and animation of the message panels' colour signs.
#include "ui/ColourSign.h"

#include "core/MessagePanels.h"
#include "core/Settings.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Draws a shaded disc with a white glyph and a pulsing halo, scaled to the widget's size. While
// the sign is shown and animation is enabled, a timer moves m_phase on and requests a repaint;
// paintEvent derives the halo from that phase alone. showSignForColour switches the signs, and the
// resulting show and hide events start and stop their timers.
constexpr int kPhases = 24;
// One pulse lasts 24 x 70 = 1680 ms.
constexpr int kFrameMs = 70;

struct Palette {
    QColor light;
    QColor dark;
    QColor halo;
};

Palette paletteFor(ColourSign::Kind kind) {
    if (kind == ColourSign::Kind::Red) {
        return {QColor(0xf2, 0x6b, 0x5b), QColor(0xb3, 0x1b, 0x1b), QColor(0xd9, 0x30, 0x25)};
    }
    return {QColor(0x6c, 0xd6, 0x7e), QColor(0x1e, 0x8a, 0x3a), QColor(0x2f, 0xb0, 0x4f)};
}

} // namespace

ColourSign::ColourSign(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    setObjectName(kind == Kind::Red ? QStringLiteral("aniRosso") : QStringLiteral("aniVerde"));
    // Clicks on the sign go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &ColourSign::advance);
}

void ColourSign::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Read at each show, so a changed setting takes effect the next time the sign appears. Without
    // animation the halo stays at its current phase.
    if (SettingIsTrue(settings().AnimazioniProgramma)) {
        m_timer.start();
    }
}

void ColourSign::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

void ColourSign::advance() {
    // Wraps from 23 to 0, keeping the phase below kPhases.
    m_phase = (m_phase + 1) % kPhases;
    update();
}

void ColourSign::paintEvent(QPaintEvent*) {
    const Palette colours = paletteFor(m_kind);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal side = qMin(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal radius = side * 0.34;

    // Halo: a soft ring that swells and fades over one cycle.
    const qreal t = static_cast<qreal>(m_phase) / kPhases;
    // The cosine gives 0 at phase 0, 0.5 at 6, 1 at 12 and falls back, so the wrap shows no jump.
    const qreal pulse = 0.5 - 0.5 * qCos(2 * M_PI * t);
    QColor halo = colours.halo;
    halo.setAlphaF(0.10 + 0.25 * pulse);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    // At full pulse the radius is 0.34 + 0.14 = 0.48 of the side, just within the widget. The
    // disc, painted next, covers all but the outer ring.
    painter.drawEllipse(centre, radius + side * (0.06 + 0.08 * pulse), radius + side * (0.06 + 0.08 * pulse));

    // Disc with a light from the upper left.
    QRadialGradient disc(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.4);
    disc.setColorAt(0.0, colours.light);
    disc.setColorAt(1.0, colours.dark);
    painter.setBrush(disc);
    // The outline never gets thinner than one pixel, which applies to sides below 50.
    painter.setPen(QPen(colours.dark.darker(130), qMax<qreal>(1.0, side * 0.02)));
    painter.drawEllipse(centre, radius, radius);

    // Glyph: "!" on red, "i" on green.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Glyph sizes follow the disc: a radius of 50 gives a stem 11 wide, and corner radii of half
    // that round its ends fully.
    const qreal stem = radius * 0.22;
    if (m_kind == Kind::Red) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(centre.x() - stem / 2, centre.y() - radius * 0.62, stem, radius * 0.8), stem / 2,
                           stem / 2);
        painter.drawPath(bar);
        painter.drawEllipse(QPointF(centre.x(), centre.y() + radius * 0.45), stem * 0.62, stem * 0.62);
    } else {
        painter.drawEllipse(QPointF(centre.x(), centre.y() - radius * 0.48), stem * 0.62, stem * 0.62);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(centre.x() - stem / 2, centre.y() - radius * 0.22, stem, radius * 0.84), stem / 2,
                           stem / 2);
        painter.drawPath(bar);
    }

    // Highlight.
    QColor gloss(255, 255, 255, 70);
    // Translucent and painted last, so it also lies over part of the glyph.
    painter.setBrush(gloss);
    painter.drawEllipse(QPointF(centre.x() - radius * 0.3, centre.y() - radius * 0.42), radius * 0.38, radius * 0.2);
}

void showSignForColour(int colourCode, ColourSign* red, ColourSign* green) {
    // On a panel not yet shown this only sets which sign will appear; its timer starts once the
    // panel is shown.
    red->setVisible(colourCode == kColourRed);
    green->setVisible(colourCode == kColourGreen);
}
