// Skins: Qt style sheet files (".skn") in the skins folder, applied to a window as a whole, and the hue sweep
// some panels run when they close.
//
// A skin file is a plain Qt style sheet. Colours are written as "#rrggbb" so that the hue sweep can turn them;
// selectors name the panels' controls by object name (QLabel#lbMessaggio, QPushButton#BTNuovoRecord, ...).
#pragma once

#include <QString>

class QWidget;

// Applies a skin to a window: name = the skin file's name in the skins folder, or the skin in use when empty.
// A missing or unreadable skin file leaves the window as it is; true when a skin was applied.
bool ApplySkin(QWidget* form, const QString& name = {});

// The style sheet of a skin file ("" when it cannot be read).
[[nodiscard]] QString SkinStyleSheet(const QString& name);

// The style sheet with the hue of every "#rrggbb" colour turned by degrees (grey colours stay grey).
[[nodiscard]] QString RotateSkinHue(const QString& styleSheet, int degrees);

// The closing animation: the hue runs 1, 21, ..., 341 (1, 41, ..., 321 when fast), the window repainted at each
// step with a 1 ms pause; the window's own style sheet is put back afterwards.
void SkinCloseSweep(QWidget* form, const QString& skin = {}, bool fast = false);
