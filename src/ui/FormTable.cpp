// The form builder and binder.
#include "ui/FormTable.h"

#include "ui/ControlNames.h"
#include "ui/MaskedDateEdit.h"
#include "ui/PanelSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Turns a table of field descriptions into named widgets and moves values between them and a
// record through functions the caller supplies. buildForm makes the controls and keeps them index
// for index beside a copy of the table; loadForm and storeForm walk that copy and find each
// control by name. A field's kind decides its widget class, and loading casts on that basis. The
// panel and its frames own the widgets while FormControls holds plain pointers, so it must not be
// used once the panel is gone.
QRect pixels(const QRect& twipRect) {
    return twipsRect(twipRect.left(), twipRect.top(), twipRect.width(), twipRect.height());
}

// The new control belongs to parent through Qt's object tree. Each kind returns from its own case,
// so the null at the end is met only by a value outside the enum.
QWidget* makeControl(const FormField& field, QWidget* parent) {
    switch (field.kind) {
    case FieldKind::Heading: {
        auto* label = new QLabel(field.caption, parent);
        nameControl(label, field.name);
        return label;
    }
    case FieldKind::Value: {
        auto* label = new QLabel(parent);
        valueLabel(label, field.name);
        return label;
    }
    case FieldKind::Text: {
        auto* box = new QLineEdit(parent);
        nameControl(box, field.name, field.caption);
        if (field.maxLength > 0) {
            box->setMaxLength(field.maxLength);
        }
        return box;
    }
    case FieldKind::MultiLineText: {
        auto* box = new QPlainTextEdit(parent);
        nameControl(box, field.name, field.caption);
        letTabLeave(*box);
        return box;
    }
    case FieldKind::Check: {
        auto* check = new QCheckBox(field.caption, parent);
        nameControl(check, field.name, field.caption);
        return check;
    }
    case FieldKind::Date: {
        auto* date = new MaskedDateEdit(parent);
        nameControl(date, field.name, field.caption);
        return date;
    }
    case FieldKind::Number: {
        auto* number = new QSpinBox(parent);
        nameControl(number, field.name, field.caption);
        // The spin box clamps to this range: loading 120 shows 99, and a later store writes 99.
        number->setRange(0, 99);
        return number;
    }
    case FieldKind::Choice: {
        auto* choice = new QComboBox(parent);
        nameControl(choice, field.name, field.caption);
        choice->addItems(field.items);
        // Filling an empty combo box selects its first item, so the index is put back to -1 to
        // keep "nothing chosen" apart from a real choice.
        choice->setCurrentIndex(-1);
        return choice;
    }
    case FieldKind::Button: {
        return namedButton(field.name, field.caption, parent);
    }
    case FieldKind::Frame: {
        auto* frame = new QGroupBox(field.caption, parent);
        nameControl(frame, field.name, field.caption);
        return frame;
    }
    }
    return nullptr;
}

// The kinds whose caption is a label beside them.
bool captionedBeside(FieldKind kind) {
    switch (kind) {
    case FieldKind::Text:
    case FieldKind::MultiLineText:
    case FieldKind::Date:
    case FieldKind::Number:
    case FieldKind::Choice:
    case FieldKind::Value:
        return true;
    default:
        return false;
    }
}

// Reads a flag from the forms a record may give it in. Null is false; text is true when it says
// "true" in any case or is a non-zero whole number. For example " -1 " is trimmed, toInt gives -1
// and the flag is set, while "yes" gives 0 and stays false.
bool flagOf(const QVariant& value) {
    if (value.isNull()) {
        return false;
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (text.toInt() != 0);
    }
    return value.toBool() || value.toLongLong() != 0;
}

} // namespace

// The first field with the name wins. The result is null for an unknown name and, while buildForm
// is running, for a field whose control has not been made yet.
QWidget* FormControls::control(const QString& name) const {
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name == name) {
            return m_controls[i];
        }
    }
    return nullptr;
}

FormControls buildForm(QWidget& panel, std::span<const FormField> fields) {
    FormControls form;
    form.m_fields = QList<FormField>(fields.begin(), fields.end());
    // Sized with nulls beforehand because the frames are filled in first, out of order; each
    // control still lands at its field's index, and control() can be called halfway through.
    form.m_controls.resize(form.m_fields.size(), nullptr);
    // Frames first, in the table's order, so that a field finds the frame it lies in.
    for (const bool frames : {true, false}) {
        for (qsizetype i = 0; i < form.m_fields.size(); ++i) {
            const FormField& field = form.m_fields[i];
            if ((field.kind == FieldKind::Frame) != frames) {
                continue;
            }
            // A frame inside another frame finds it only when the outer one stands earlier in the
            // table. A parent not found falls back to the panel, and the field's twips then count
            // from the panel's corner.
            QWidget* parent = field.parent.isEmpty() ? &panel : form.control(field.parent);
            if (parent == nullptr) {
                parent = &panel;
            }
            QWidget* control = makeControl(field, parent);
            control->setGeometry(pixels(field.twips));
            form.m_controls[i] = control;
            if (captionedBeside(field.kind) && !field.caption.isEmpty() && !field.captionTwips.isEmpty()) {
                // The caption gets the same parent as its control, so captionTwips and twips are
                // measured from the same corner.
                auto* caption = new QLabel(field.caption, parent);
                caption->setGeometry(pixels(field.captionTwips));
                labelControl(caption, control);
            }
        }
    }
    return form;
}

// Field names must be unique in the table: the control is found by name but cast by the field's
// kind, so a repeated name would bring up the first field's control, and the cast gives null if
// its class differs.
void loadForm(const FormControls& form, const std::function<QVariant(const QString& source)>& read) {
    for (const FormField& field : form.fields()) {
        if (field.source.isEmpty()) {
            continue;
        }
        const QVariant value = read(field.source);
        QWidget* control = form.control(field.name);
        switch (field.kind) {
        case FieldKind::Text:
            qobject_cast<QLineEdit*>(control)->setText(value.isNull() ? QString() : value.toString());
            break;
        case FieldKind::MultiLineText:
            qobject_cast<QPlainTextEdit*>(control)->setPlainText(value.isNull() ? QString() : value.toString());
            break;
        case FieldKind::Value:
            qobject_cast<QLabel*>(control)->setText(value.isNull() ? QString() : value.toString());
            break;
        case FieldKind::Check:
            qobject_cast<QCheckBox*>(control)->setChecked(flagOf(value));
            break;
        case FieldKind::Date:
            qobject_cast<MaskedDateEdit*>(control)->setDate(value.isNull() ? QDate() : value.toDate());
            break;
        case FieldKind::Number:
            qobject_cast<QSpinBox*>(control)->setValue(value.isNull() ? 0 : value.toInt());
            break;
        case FieldKind::Choice: {
            auto* choice = qobject_cast<QComboBox*>(control);
            // MatchFixedString compares the whole text without regard to case, and findText
            // returns -1 when nothing fits, which clears the selection. "laparotomia " is trimmed
            // and selects "Laparotomia".
            choice->setCurrentIndex(
                value.isNull() ? -1 : choice->findText(value.toString().trimmed(), Qt::MatchFixedString));
            break;
        }
        case FieldKind::Heading:
        case FieldKind::Button:
        case FieldKind::Frame:
            break;
        }
    }
}

// Goes by the widget's class, not by the field's kind. An unknown name gives a null control, every
// cast then fails, and the result is an invalid QVariant.
QVariant fieldValue(const FormControls& form, const QString& name) {
    QWidget* control = form.control(name);
    // MaskedDateEdit is a QLineEdit too, so it is kept out here; otherwise a date would come back
    // as its text and not as a QDate.
    if (const auto* box = qobject_cast<QLineEdit*>(control);
        box != nullptr && qobject_cast<MaskedDateEdit*>(control) == nullptr) {
        return box->text();
    }
    if (const auto* date = qobject_cast<MaskedDateEdit*>(control)) {
        return date->date().isValid() ? QVariant(date->date()) : QVariant();
    }
    if (const auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        return box->toPlainText();
    }
    if (const auto* check = qobject_cast<QCheckBox*>(control)) {
        return check->isChecked();
    }
    if (const auto* number = qobject_cast<QSpinBox*>(control)) {
        return number->value();
    }
    if (const auto* choice = qobject_cast<QComboBox*>(control)) {
        return choice->currentIndex() < 0 ? QString() : choice->currentText();
    }
    if (const auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    return {};
}

void storeForm(const FormControls& form,
               const std::function<void(const QString& source, const QVariant& value)>& write) {
    for (const FormField& field : form.fields()) {
        // A Value label that has a source is written back too, as the text it shows.
        if (!field.source.isEmpty() && field.kind != FieldKind::Heading && field.kind != FieldKind::Button &&
            field.kind != FieldKind::Frame) {
            write(field.source, fieldValue(form, field.name));
        }
    }
}
