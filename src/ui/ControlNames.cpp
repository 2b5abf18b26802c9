// Names of controls for the program and for assistive technology.
#include "ui/ControlNames.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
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
    if (label->objectName().isEmpty()) {
        nameControl(label, control->objectName() + QStringLiteral("Didascalia"));
    }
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

QStringList unnamedControls(const QWidget& window) {
    const auto builtByComposite = [&window](const QWidget* widget) {
        for (const QWidget* owner = widget->parentWidget(); owner != nullptr && owner != &window;
             owner = owner->parentWidget()) {
            if (qobject_cast<const QComboBox*>(owner) != nullptr ||
                qobject_cast<const QAbstractSpinBox*>(owner) != nullptr ||
                qobject_cast<const QAbstractScrollArea*>(owner) != nullptr ||
                qobject_cast<const QToolBar*>(owner) != nullptr) {
                return true;
            }
        }
        return false;
    };
    const auto isControl = [](const QWidget* widget) {
        return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
               qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
               qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
               qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
               qobject_cast<const QAbstractScrollArea*>(widget) != nullptr ||
               qobject_cast<const QProgressBar*>(widget) != nullptr ||
               qobject_cast<const QGroupBox*>(widget) != nullptr ||
               (qobject_cast<const QLabel*>(widget) != nullptr &&
                !static_cast<const QLabel*>(widget)->text().trimmed().isEmpty());
    };
    QStringList unnamed;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (name.startsWith(QLatin1String("qt_")) || builtByComposite(widget)) {
            continue;
        }
        const bool named = !name.isEmpty();
        if ((isControl(widget) || named) && (!named || widget->accessibleDescription().isEmpty())) {
            const auto* label = qobject_cast<const QLabel*>(widget);
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + u' ' +
                           (named || label == nullptr ? name : u'"' + label->text().left(40) + u'"');
        }
    }
    return unnamed;
}
