// Names of controls for the program and for assistive technology.
#include "ui/ControlNames.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

void nameControl(QWidget* control, const QString& name, const QString& accessibleName) {
    control->setObjectName(name);
    control->setAccessibleDescription(name);
    if (!accessibleName.isEmpty()) {
        control->setAccessibleName(accessibleName);
    }
}

void labelControl(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    if (control->accessibleName().isEmpty()) {
        control->setAccessibleName(label->text().trimmed());
    }
}

QPushButton* namedButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    nameControl(button, name);
    return button;
}

QToolButton* namedPictureButton(const QString& name, const QString& tip, const QIcon& picture, QWidget* parent) {
    auto* button = new QToolButton(parent);
    nameControl(button, name, tip);
    button->setToolTip(tip);
    button->setIcon(picture);
    button->setIconSize(QSize(28, 28));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QString arrayMemberName(const QString& array, int index) {
    return array + u'(' + QString::number(index) + u')';
}
