// Form panels from a table: every control made, named and captioned from its row, filled from a record with its
// nulls, and read back in the table's order with each kind's value.
#include "ui/FormTable.h"

#include "ui/MaskedDateEdit.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Both tests build this table into a dialog of their own: one checks the controls made from the
// rows, the other sends a record through loadForm, storeForm and fieldValue. The rows with an
// empty source (heading, frame, button) take no part in the record. Each field kind used here has
// one row, so a changed row changes what both tests expect.
const FormField kFields[] = {
    {"lbSectionA", "MACROSCOPIA", FieldKind::Heading, {}, {120, 120, 3000, 300}},
    {"dtIntervento",
     "Data della chirurgia",
     FieldKind::Date,
     "DataChirurgia",
     {120, 720, 1500, 330},
     {120, 450, 3000, 270}},
    {"ComboIntervento",
     "Tipo di intervento",
     FieldKind::Choice,
     "TipoIntervento",
     {1800, 720, 2000, 330},
     {1800, 450, 2000, 270},
     {"Laparoscopia", "Laparotomia"}},
    {"picEndometriosi", "", FieldKind::Frame, {}, {120, 1200, 6000, 1500}},
    {"chkEndometriosiOvarica",
     "ovarica",
     FieldKind::Check,
     "EndometriosiOvarica",
     {60, 60, 2000, 300},
     {},
     {},
     0,
     "picEndometriosi"},
    {"txtNoteChirurgia",
     "Note",
     FieldKind::Text,
     "NoteChirurgia",
     {120, 2900, 4000, 330},
     {120, 2700, 1000, 200},
     {},
     10},
    {"txtDettagliIntervento",
     "Dettagli dell'intervento",
     FieldKind::MultiLineText,
     "DettagliIntervento",
     {120, 3500, 4000, 900},
     {120, 3300, 3000, 200}},
    {"cmdRegistraQO", "REGISTRA", FieldKind::Button, {}, {120, 4600, 1500, 400}},
};

TEST(FormTable, EveryControlIsMadeNamedPlacedAndCaptioned) {
    QDialog panel;
    const FormControls form = buildForm(panel, kFields);
    for (const FormField& field : kFields) {
        QWidget* control = form.control(field.name);
        // Stops the test here, since the next checks use the pointer.
        ASSERT_NE(control, nullptr) << field.name.toStdString();
        EXPECT_EQ(control->objectName(), field.name);
        EXPECT_EQ(control->accessibleDescription(), field.name);
    }
    // The row names the frame as its parent, and Qt places a child relative to its parent's
    // corner, so its 60, 60 counts from the frame and not from the dialog.
    EXPECT_EQ(form.get<QCheckBox>("chkEndometriosiOvarica")->parentWidget(), form.control("picEndometriosi"));
    EXPECT_EQ(form.get<QCheckBox>("chkEndometriosiOvarica")->text(), QStringLiteral("ovarica"));
    // 120 / 15 = 8, 720 / 15 = 48, 1500 / 15 = 100 and 330 / 15 = 22.
    EXPECT_EQ(form.control("dtIntervento")->geometry(), QRect(8, 48, 100, 22)); // twips / 15
    EXPECT_EQ(form.get<QLineEdit>("txtNoteChirurgia")->maxLength(), 10);
    // No choice is made yet: a Qt combo box selects its first item when filled, so the form has to
    // clear the selection.
    EXPECT_EQ(form.get<QComboBox>("ComboIntervento")->currentIndex(), -1);
    // The caption beside a box is its label, for the eye and for assistive technology.
    QAccessibleInterface* date = QAccessible::queryAccessibleInterface(form.control("dtIntervento"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(QAccessible::Name), QStringLiteral("Data della chirurgia"));
}

TEST(FormTable, ARecordFillsTheFormAndTheFormGivesItBack) {
    QDialog panel;
    const FormControls form = buildForm(panel, kFields);
    // The stored forms differ on purpose from what the form gives back: the choice in lower case,
    // the check as -1, the details null.
    const QVariantMap stored{{"DataChirurgia", QDate(2024, 3, 5)},
                             {"TipoIntervento", QStringLiteral("laparotomia")},
                             {"EndometriosiOvarica", -1},
                             {"NoteChirurgia", QStringLiteral("nessuna")},
                             {"DettagliIntervento", QVariant()}};
    loadForm(form, [&](const QString& source) { return stored.value(source); });
    EXPECT_EQ(form.get<MaskedDateEdit>("dtIntervento")->date(), QDate(2024, 3, 5));
    // The match ignores case and the list's own spelling is shown.
    EXPECT_EQ(form.get<QComboBox>("ComboIntervento")->currentText(), QStringLiteral("Laparotomia"));
    EXPECT_TRUE(form.get<QCheckBox>("chkEndometriosiOvarica")->isChecked());

    QList<QPair<QString, QVariant>> written;
    storeForm(form, [&](const QString& source, const QVariant& value) { written.append({source, value}); });
    // Comparing whole lists also fixes the order and shows that rows without a source are not
    // written. The values come back in the form's own terms: the list's spelling, true for -1 and
    // empty text for the null details.
    EXPECT_EQ(written, (QList<QPair<QString, QVariant>>{{"DataChirurgia", QDate(2024, 3, 5)},
                                                        {"TipoIntervento", QStringLiteral("Laparotomia")},
                                                        {"EndometriosiOvarica", true},
                                                        {"NoteChirurgia", QStringLiteral("nessuna")},
                                                        {"DettagliIntervento", QString()}}));

    // Nulls empty every field; an unknown choice leaves no selection, stored as the empty text.
    loadForm(form, [](const QString& source) {
        // This text matches neither item, so the selection made by the first load has to go.
        return source == QLatin1String("TipoIntervento") ? QVariant(QStringLiteral("altro")) : QVariant();
    });
    // A field is found by its source here and by its control name in the next check.
    EXPECT_TRUE(fieldValue(form, "DataChirurgia").isNull());
    EXPECT_TRUE(fieldValue(form, "dtIntervento").isNull());
    EXPECT_EQ(fieldValue(form, "ComboIntervento"), QVariant(QString()));
    // A check box has no null state: a null reads back as unchecked.
    EXPECT_EQ(fieldValue(form, "chkEndometriosiOvarica"), QVariant(false));
    EXPECT_EQ(fieldValue(form, "txtNoteChirurgia"), QVariant(QString()));
}

} // namespace
