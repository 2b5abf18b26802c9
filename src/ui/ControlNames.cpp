// Names of controls for the program and for assistive technology.
#include "ui/ControlNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

// Dynamic properties of a value label: that it is one, its caption and the caption's row in a list (-1: none).
const char* const kValueLabel = "qotarnValueLabel";
const char* const kValueCaption = "qotarnValueCaption";
const char* const kValueCaptionRow = "qotarnValueCaptionRow";

// The text a label shows, as a reader hears it: rich text as plain text, without the mnemonic marks.
QString shownText(const QLabel& label) {
    QString text = label.text();
    if (label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    return text;
}

// What assistive technology sees of a value label: the text it shows as its name, and its caption as its label,
// whether the caption is a label, another widget or a row of a list.
class ValueLabelInterface final : public QAccessibleWidget {
public:
    explicit ValueLabelInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) {
            return QAccessibleWidget::text(kind);
        }
        const QString given = widget()->accessibleName();
        return given.isEmpty() ? shownText(*static_cast<const QLabel*>(widget())) : given;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found = QAccessibleWidget::relations(match);
        if ((match & QAccessible::Label) == 0) {
            return found;
        }
        QAccessibleInterface* caption = captionInterface();
        const bool listed = std::any_of(found.cbegin(), found.cend(),
                                        [caption](const auto& relation) { return relation.first == caption; });
        if (caption != nullptr && !listed) {
            found.append({caption, QAccessible::Label});
        }
        return found;
    }

private:
    [[nodiscard]] QAccessibleInterface* captionInterface() const {
        auto* caption = widget()->property(kValueCaption).value<QObject*>();
        if (caption == nullptr) {
            return nullptr;
        }
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(caption);
        const int row = widget()->property(kValueCaptionRow).toInt();
        if (shown == nullptr || row < 0) {
            return shown;
        }
        QAccessibleTableInterface* rows = shown->tableInterface();
        return rows != nullptr && row < rows->rowCount() ? rows->cellAt(row, 0) : nullptr;
    }
};

QAccessibleInterface* valueLabelInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("QLabel") && object != nullptr && object->property(kValueLabel).toBool()) {
        return new ValueLabelInterface(static_cast<QLabel*>(object));
    }
    return nullptr;
}

void markValueLabel(QLabel* value, const QString& name, QObject* caption, int row) {
    static const bool interfaceInstalled = [] {
        QAccessible::installFactory(&valueLabelInterface);
        return true;
    }();
    static_cast<void>(interfaceInstalled);
    nameControl(value, name);
    // Left empty, the accessible name is the text shown, and every new text is announced as a new name.
    value->setAccessibleName(QString());
    value->setProperty(kValueLabel, true);
    value->setProperty(kValueCaptionRow, row);
    if (caption != nullptr) {
        value->setProperty(kValueCaption, QVariant::fromValue(caption));
        QObject::connect(caption, &QObject::destroyed, value, [value] { value->setProperty(kValueCaption, {}); });
    }
    // Naming a widget or giving it a text announces the change, which makes and keeps the label's plain interface;
    // dropping that one lets the next reader get the value label's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(value)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace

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

void valueLabel(QLabel* value, const QString& name, QWidget* caption) {
    markValueLabel(value, name, caption, -1);
    if (auto* captionLabel = qobject_cast<QLabel*>(caption)) {
        if (captionLabel->buddy() == nullptr) {
            captionLabel->setBuddy(value);
        }
        if (captionLabel->objectName().isEmpty()) {
            nameControl(captionLabel, name + QStringLiteral("Didascalia"));
        }
    }
}

void valueLabel(QLabel* value, const QString& name, QAbstractItemView* captions, int row) {
    markValueLabel(value, name, captions, row);
}

QStringList labelsNotReadAsShown(const QWidget& window) {
    QStringList misread;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QString shown = shownText(*label).trimmed();
        const QString given = label->accessibleName().trimmed();
        if (!shown.isEmpty() && !given.isEmpty() && given != shown) {
            misread << label->objectName() + QStringLiteral(": read as \"") + given + QStringLiteral("\", shows \"") +
                           shown.left(40) + u'"';
        }
    }
    return misread;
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

int addNamedTab(QTabWidget* tabs, QWidget* page, const QString& caption) {
    const int index = tabs->addTab(page, caption);
    // "&&" shows one ampersand; a single one marks the mnemonic, which is not read.
    QStringList parts = caption.split(QStringLiteral("&&"));
    for (QString& part : parts) {
        part.remove(u'&');
    }
    nameControl(page, arrayMemberName(tabs->objectName(), index), parts.join(u'&'));
    return index;
}

QStringList unnamedControls(const QWidget& window) {
    const auto builtByComposite = [&window](const QWidget* widget) {
        for (const QWidget* owner = widget->parentWidget(); owner != nullptr && owner != &window;
             owner = owner->parentWidget()) {
            if (qobject_cast<const QComboBox*>(owner) != nullptr ||
                qobject_cast<const QAbstractSpinBox*>(owner) != nullptr ||
                qobject_cast<const QAbstractScrollArea*>(owner) != nullptr ||
                qobject_cast<const QTabBar*>(owner) != nullptr || qobject_cast<const QToolBar*>(owner) != nullptr) {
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
               qobject_cast<const QTabWidget*>(widget) != nullptr ||
               // A page of a tab control: what the user brings forward with its tab.
               (widget->parentWidget() != nullptr &&
                widget->parentWidget()->objectName() == QLatin1String("qt_tabwidget_stackedwidget")) ||
               qobject_cast<const QStackedWidget*>(widget) != nullptr ||
               // A label shows a text or a picture; one left empty is only a place for them.
               (qobject_cast<const QLabel*>(widget) != nullptr &&
                (!static_cast<const QLabel*>(widget)->text().trimmed().isEmpty() ||
                 !static_cast<const QLabel*>(widget)->pixmap().isNull())) ||
               // A widget of the program's own (a chart, a picture, a matrix cell) is something the user reads.
               !QString::fromLatin1(widget->metaObject()->className()).startsWith(u'Q');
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
