// Helpers over this program's own top-level windows: finding one by title (one remembered window, process-wide),
// showing and retitling it, unloading every form, centring a form on the screen.
#pragma once

#include <QString>

class QWidget;

// Empty title: false. Otherwise lets window events run for the delay, looks for a top-level window with exactly
// that title and remembers it (or remembers none); true when found.
[[nodiscard]] bool FindWindowByTitle(const QString& title, int delayMs);
// With no remembered window: true and nothing else. Otherwise lets events run for a positive delay, restores the
// window to its normal size and brings it to the front; false when the remembered window is gone.
[[nodiscard]] bool ShowFoundWindow(int delayMs);
// Gives the remembered window the text as its title; false when none is remembered or it is gone. The window
// belongs to this process, so the text is delivered at once and the timeout never runs out.
[[nodiscard]] bool SetFoundWindowText(const QString& text, int timeoutMs);

// Closes every top-level window except one named "frmMain" (modal panels end their loops as after a close).
void UnloadAllForms();
// Places the form at the centre of its screen's available area and repaints it.
void CenterForm(QWidget* form);
