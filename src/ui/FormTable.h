// Form panels from a table: a panel made of captioned boxes is a table of its fields, one builder that makes and
// names their controls, and one binder that fills them from a record and reads them back, so that such a panel is its
// table plus its own rules.
//
//     const FormField kFields[] = {
//         {"dtIntervento", "Data della chirurgia", FieldKind::Date, "DataChirurgia", {300, 600, 1500, 330}},
//         {"chkAssenzaEndometriosi", "Assenza endometriosi", FieldKind::Check, "AssenzaEndometriosi", {...}},
//         {"ComboIntervento", "Tipo di intervento", FieldKind::Choice, "TipoIntervento", {...}, {},
//          {"Laparoscopia", "Laparotomia"}},
//     };
//     m_form = buildForm(*this, kFields);               // controls made, named, placed (twips), captions beside
//     loadForm(m_form, [&](QStringView source) { return row.value(source); });
//     storeForm(m_form, [&](QStringView source, const QVariant& value) { columns.append({source, value}); });
//
// Every control carries its system name as object name and accessible description; a field's caption is its text
// (buttons, check boxes) or a label placed at captionTwips and related to the control as its label.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <span>

class QWidget;

enum class FieldKind {
    Heading,       // a fixed text
    Value,         // a label that shows a value (read by assistive technology as the value)
    Text,          // a one-line text box
    MultiLineText, // a text box of several lines (Tab leaves it)
    Check,         // a check box
    Date,          // a date editor that may be empty
    Number,        // a whole-number box
    Choice,        // a drop-down list of fixed items, which may have no selection
    Button,        // a push button
    Frame,         // a box that holds other fields (FormField::parent names it)
};

struct FormField {
    QString name;    // the system name
    QString caption; // the text of a heading, button or check box, or the label beside the control
    FieldKind kind = FieldKind::Text;
    QString source;         // the column or setting the field shows and stores; empty: none
    QRect twips;            // left, top, width, height (twips), in its parent
    QRect captionTwips{};   // where the caption label goes (for the kinds whose caption is not their own text)
    QStringList items = {}; // the items of a Choice
    int maxLength = 0;      // the longest text a text box takes; 0: no limit
    QString parent = {};    // the Frame the field lies in; empty: the panel
};

// The controls a table made, found by system name.
class FormControls {
public:
    [[nodiscard]] QWidget* control(const QString& name) const;
    template <typename Widget>
    [[nodiscard]] Widget* get(const QString& name) const {
        return qobject_cast<Widget*>(control(name));
    }
    [[nodiscard]] const QList<FormField>& fields() const { return m_fields; }

private:
    friend FormControls buildForm(QWidget& panel, std::span<const FormField> fields);
    QList<FormField> m_fields;
    QList<QWidget*> m_controls; // in the order of the fields
};

// Makes every field's control (frames first, so that their fields can be placed in them), names it, places it and
// captions it.
[[nodiscard]] FormControls buildForm(QWidget& panel, std::span<const FormField> fields);

// Fills every field that has a source from read(source): a null value leaves a text empty, a check cleared, a date
// empty, a number 0 and a choice without a selection; a choice takes the item equal to the text (without regard to
// case), or no selection when none is.
void loadForm(const FormControls& form, const std::function<QVariant(const QString& source)>& read);
// Hands write(source, value) every field that has a source, in the table's order: a text as QString, a check as bool,
// a date as QDate (a null QVariant when empty), a number as int, a choice as the text it shows (empty without a
// selection).
void storeForm(const FormControls& form,
               const std::function<void(const QString& source, const QVariant& value)>& write);
// The value a field holds, as storeForm gives it.
[[nodiscard]] QVariant fieldValue(const FormControls& form, const QString& name);
