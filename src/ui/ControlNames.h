// How a control is known to the program, to assistive technology and to anything that drives the program from
// outside: its object name and accessible description are the system's name of the control ("SliderIDM", a member
// of a control array with its index: "chkStrumenti(3)"), its accessible name its caption or the label beside it.
#pragma once

#include <QString>
#include <QStringList>

class QIcon;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// Names the control; an empty accessible name leaves the one the control gives itself (a label's or a button's
// text, so that a value label is read with the value it shows).
void nameControl(QWidget* control, const QString& name, const QString& accessibleName = {});
// The label beside a control: it names the control for assistive technology (its buddy); a label without a name of
// its own is named after the control ("txtNomeFileDidascalia"). Name the control first.
void labelControl(QLabel* label, QWidget* control);
// A push button with its caption, named as above (its caption is its accessible name).
[[nodiscard]] QPushButton* namedButton(const QString& name, const QString& caption, QWidget* parent);
// A picture button: its picture, its tooltip (also its accessible name), reachable from the keyboard.
[[nodiscard]] QToolButton* namedPictureButton(const QString& name, const QString& tip, const QIcon& picture,
                                              QWidget* parent);
// The controls of the window that an assistive technology or an outside driver cannot tell by name: every control
// the user acts on or reads (buttons, boxes, lists, grids, sliders, bars, texts, frames, and whatever the panel named)
// without an object name or an accessible description, as "class objectName" lines. The parts a composite control
// builds for itself (a combo box's list, a grid's scroll bars) are left out.
[[nodiscard]] QStringList unnamedControls(const QWidget& window);
// A control array member's name as the system writes it: "chkStrumenti(3)".
[[nodiscard]] QString arrayMemberName(const QString& array, int index);
