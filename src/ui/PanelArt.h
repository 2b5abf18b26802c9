// Pictures of the installation drawn in code: the backdrop of the splashes and the emblems of the menu buttons.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <functional>

class QPainter;
class QRectF;

// The program's emblem: a six-spoke radial chart (the six group totals) in a ring.
void paintEmblem(QPainter& painter, const QRectF& box, const QColor& ink, qreal fill);

// The splash backdrop: deep blue to teal with a large faint radial chart on the right.
[[nodiscard]] QPixmap splashBackdrop(const QSize& size);

// The picture of a picture button, drawn in code on a transparent 32 x 32 square: draw gets a painter with
// antialiasing and the panels' dark-blue pen of width 2 already set, and that ink.
[[nodiscard]] QIcon drawnPicture(const std::function<void(QPainter&, const QColor& ink)>& draw);

enum class MenuGlyph { NewCase, Registry, Simulation, Close, Profile, Maintenance };
// A white glyph on a transparent square of the given side, for the menu's buttons.
[[nodiscard]] QIcon menuGlyph(MenuGlyph glyph, int side, const QColor& ink = Qt::white);
