// Pictures of the installation drawn in code: the backdrop of the splashes and the emblems of the menu buttons.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

// The program's emblem: a six-spoke radial chart (the six group totals) in a ring.
void paintEmblem(QPainter& painter, const QRectF& box, const QColor& ink, qreal fill);

// The splash backdrop: deep blue to teal with a large faint radial chart on the right.
[[nodiscard]] QPixmap splashBackdrop(const QSize& size);

enum class MenuGlyph { NewCase, Registry, Simulation, Close, Profile, Maintenance };
// A white glyph on a transparent square of the given side, for the menu's buttons.
[[nodiscard]] QIcon menuGlyph(MenuGlyph glyph, int side, const QColor& ink = Qt::white);
