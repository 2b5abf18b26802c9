// How a control is known to the program, to assistive technology and to anything that drives the program from
// outside: its object name and accessible description are the system's name of the control ("SliderIDM", a member
// of a control array with its index: "chkStrumenti(3)"), its accessible name its caption or the label beside it.
// A label that shows a value (a score, a total, a count, a row key) is read as the value it shows, its caption
// being related to it as its label.
#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemView;
class QIcon;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

// Names the control; an empty accessible name leaves the one the control gives itself (a label's or a button's
// text, so that a value label is read with the value it shows).
void nameControl(QWidget* control, const QString& name, const QString& accessibleName = {});
// The label beside a control: it names the control for assistive technology (its buddy); a label without a name of
// its own is named after the control ("txtNomeFileDidascalia"). Name the control first.
void labelControl(QLabel* label, QWidget* control);
// A label that shows a value rather than a fixed caption: named as above, read by assistive technology as the text
// it shows, whenever that changes (never as its caption: its accessible name is left to follow the text), and
// related to its caption as the caption's labelled control. A caption that is a QLabel without a buddy becomes the
// value's label (its buddy) and, without a name of its own, is named after it ("lbCDDDidascalia"); one caption may
// label several values.
void valueLabel(QLabel* value, const QString& name, QWidget* caption = nullptr);
// The same, its caption a row of a list (a total beside the list of the sections it totals).
void valueLabel(QLabel* value, const QString& name, QAbstractItemView* captions, int row);
// A push button with its caption, named as above (its caption is its accessible name).
[[nodiscard]] QPushButton* namedButton(const QString& name, const QString& caption, QWidget* parent);
// A picture button: its picture, its tooltip (also its accessible name), reachable from the keyboard.
[[nodiscard]] QToolButton* namedPictureButton(const QString& name, const QString& tip, const QIcon& picture,
                                              QWidget* parent);
// The controls of the window that an assistive technology or an outside driver cannot tell by name: every control
// the user acts on or reads (buttons, boxes, lists, grids, sliders, bars, texts, pictures, tab and page stacks, frames,
// the program's own widgets such as charts, and whatever the panel named)
// without an object name or an accessible description, as "class objectName" lines. The parts a composite control
// builds for itself (a combo box's list, a grid's scroll bars) are left out.
[[nodiscard]] QStringList unnamedControls(const QWidget& window);
// The labels of the window that assistive technology reads as something else than the text they show (a value
// label given its caption as accessible name), as "objectName: read as \"...\", shows \"...\"" lines.
[[nodiscard]] QStringList labelsNotReadAsShown(const QWidget& window);
// A control array member's name as the system writes it: "chkStrumenti(3)".
[[nodiscard]] QString arrayMemberName(const QString& array, int index);
// Adds the page to the tab control with its caption; the page is named as a member of the tab control's array
// ("SSTab1(2)"), its caption (without mnemonic marks) its accessible name. The tab's index.
int addNamedTab(QTabWidget* tabs, QWidget* page, const QString& caption);
