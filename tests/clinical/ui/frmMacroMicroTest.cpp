// The surgery panel driven through its widgets: its exclusive boxes and their rules, the loading of a stored
// tracing, registering with and without a date, the first-diagnosis question, reset, and the companions it opens.
#include "clinical/ui/frmMacroMicro.h"

#include "support/PanelTest.h"
#include "support/RegistryFixture.h"
#include "ui/ControlNames.h"
#include "ui/MaskedDateEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace registry_rows;
using Kind = ScriptedPresenter::Kind;

// Exercises the surgery panel from stored row to widgets and back, with the rules between its
// boxes in the middle. Tests prepare the tracing by SQL, load a panel on its key, click or set its
// widgets, and then compare either the boxes as one value or the columns read afresh. Answers to
// the panel's questions are queued with the presenter beforehand, since the click that raises a
// question returns after it is answered. The presenter, the row and the patient outlive a single
// panel, so tests that open several in turn build on what the earlier ones stored and clear the
// calls in between.
constexpr qint64 kSurgeryPatient = 2210034;

// Gives each test a patient and tracing 1 with no surgery data, plus direct access to both tables.
// The patient's row matters as well as the tracing's, because the first diagnosis is kept there.
class SurgeryPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        insertPatient(db(), kSurgeryPatient, QStringLiteral("ROSMAR34"), QDate(2024, 2, 10));
        m_id = insertTracing(db(), kSurgeryPatient, 1, QStringLiteral("ROSMAR34"), QDate(2024, 3, 5));
    }

    // Updates the test's tracing with bound values: the assignments carry ?1, ?2 and so on, in the
    // order of the list. An empty list suits assignments with literals. Binding lets a null
    // QVariant store NULL and a text contain an apostrophe, as "LAPAROTOMIA d'urgenza" does. It
    // must run before the panel loads to have an effect on it.
    void setColumns(const QString& assignments, const QVariantList& values) {
        Statement update =
            db().prepare(QStringLiteral("UPDATE Tracciati SET %1 WHERE ID = %2").arg(assignments).arg(m_id));
        ASSERT_TRUE(update.isValid()) << db().lastError().toStdString();
        ASSERT_TRUE(update.bindAll(values));
        ASSERT_TRUE(update.run()) << update.errorText().toStdString();
    }
    [[nodiscard]] QVariant column(const QString& name) { return storedColumn(db(), m_id, name); }
    // Reads the date from the patient's row, not from the tracing. It uses EXPECT because the
    // ASSERT macros return without a value and can't stand in a function that returns one.
    [[nodiscard]] QVariant firstDiagnosis() {
        Statement read = db().prepare(
            QStringLiteral("SELECT DataPrimaDiagnosiEndometriosi FROM Pazienti WHERE NumeroPaziente = ?1"));
        EXPECT_TRUE(read.bindInt(1, kSurgeryPatient) && read.step() == Statement::Step::Row);
        return read.value(0);
    }

    qint64 m_id = 0;
};

// What the rules leave: the boxes, the frame, and which confirmations are enabled.
struct BoxState {
    bool assenza, presenza, frame, peritoneale, ovarica, profonda;
    bool confermaAssenza, confermaPeritoneale, confermaOvarica, confermaProfonda;
    // Compares all the fields, so a flag added later is included without further work.
    bool operator==(const BoxState&) const = default;
};

// Reads the widgets alone, so it can be called at any moment and changes nothing. The frame is
// read through isHidden, because most of these panels are never shown: isVisible would be false
// for each child of an unshown window, while isHidden tells whether the frame itself was hidden.
BoxState stateOf(const frmMacroMicro& panel) {
    return {panel.chkAssenzaEndometriosi->isChecked(),
            panel.chkPresenzaEndometriosi->isChecked(),
            !panel.picEndometriosi->isHidden(),
            panel.chkEndometriosiPeritoneale->isChecked(),
            panel.chkEndometriosiOvarica->isChecked(),
            panel.chkEndometriosiProfonda->isChecked(),
            panel.cmbConfermaAssenzaEndometriosi->isEnabled(),
            panel.cmbConfermaEndometriosiPeritoneale->isEnabled(),
            panel.cmbConfermaEndometriosiOvarica->isEnabled(),
            panel.cmbConfermaEndometriosiProfonda->isEnabled()};
}

// Lets a failed comparison print the flags in the groups of the struct. Presence with the ovarian
// type reads "011 010 0010": presence and frame on, ovarian ticked, ovarian confirmation enabled.
std::ostream& operator<<(std::ostream& out, const BoxState& s) {
    return out << s.assenza << s.presenza << s.frame << ' ' << s.peritoneale << s.ovarica << s.profonda << ' '
               << s.confermaAssenza << s.confermaPeritoneale << s.confermaOvarica << s.confermaProfonda;
}

// Runs a table of click sequences and compares the whole state after the last click. A second part
// then checks what the table can't show: that a chosen confirmation is dropped together with its
// box.
TEST_F(SurgeryPanelTest, TheBoxesFollowTheirRulesAndExclusiveGroups) {
    // One sequence and its outcome. The boxes are given by object name, because the table is built
    // before there is a panel to point into.
    struct Case {
        const char* name;
        QStringList clicks; // boxes clicked in turn
        BoxState after;
    };
    // The longest rule traced: presence, then deep, then ovarian, which may stand beside it, then
    // superficial, which clears deep. Superficial and ovarian remain, each with its confirmation
    // enabled, while the deep confirmation is closed again.
    const Case cases[] = {
        {"presence shows the frame",
         {"chkPresenzaEndometriosi"},
         {false, true, true, false, false, false, false, false, false, false}},
        {"absence enables its confirmation",
         {"chkAssenzaEndometriosi"},
         {true, false, false, false, false, false, true, false, false, false}},
        {"presence clears absence",
         {"chkAssenzaEndometriosi", "chkPresenzaEndometriosi"},
         {false, true, true, false, false, false, false, false, false, false}},
        {"absence clears presence and the types",
         {"chkPresenzaEndometriosi", "chkEndometriosiPeritoneale", "chkEndometriosiOvarica", "chkAssenzaEndometriosi"},
         {true, false, false, false, false, false, true, false, false, false}},
        {"a type enables its own confirmation",
         {"chkPresenzaEndometriosi", "chkEndometriosiOvarica"},
         {false, true, true, false, true, false, false, false, true, false}},
        {"superficial and deep exclude each other",
         {"chkPresenzaEndometriosi", "chkEndometriosiPeritoneale", "chkEndometriosiProfonda"},
         {false, true, true, false, false, true, false, false, false, true}},
        {"ovarian goes with either",
         {"chkPresenzaEndometriosi", "chkEndometriosiProfonda", "chkEndometriosiOvarica", "chkEndometriosiPeritoneale"},
         {false, true, true, true, true, false, false, true, true, false}},
        {"a cleared type disables its confirmation",
         {"chkPresenzaEndometriosi", "chkEndometriosiOvarica", "chkEndometriosiOvarica"},
         {false, true, true, false, false, false, false, false, false, false}},
        {"presence cleared clears the types",
         {"chkPresenzaEndometriosi", "chkEndometriosiProfonda", "chkPresenzaEndometriosi"},
         {false, false, false, false, false, false, false, false, false, false}},
        {"absence and presence may both be clear",
         {"chkAssenzaEndometriosi", "chkAssenzaEndometriosi"},
         {false, false, false, false, false, false, false, false, false, false}},
    };
    // A new panel for each case: the row holds no boxes and nothing is registered, so each
    // sequence starts from all clear.
    for (const Case& c : cases) {
        frmMacroMicro panel(context(), {kSurgeryPatient, 1});
        ASSERT_TRUE(load(panel));
        for (const QString& name : c.clicks) {
            auto* box = panel.findChild<QCheckBox*>(name);
            // Stops at a name that finds no box, which would otherwise be a null pointer in the
            // next step.
            ASSERT_NE(box, nullptr) << name.toStdString();
            // A click toggles the box, so the same name twice in a sequence means ticked and then
            // cleared.
            box->click();
        }
        EXPECT_EQ(stateOf(panel), c.after) << c.name;
    }
    // A confirmation chosen and its box cleared: no selection.
    frmMacroMicro panel(context(), {kSurgeryPatient, 1});
    ASSERT_TRUE(load(panel));
    panel.chkAssenzaEndometriosi->click();
    panel.cmbConfermaAssenzaEndometriosi->setCurrentIndex(0);
    // Presence clears absence indirectly, and the confirmation chosen for absence must go too. The
    // deep type is treated in the same way a few steps on, when superficial replaces it. Were a
    // choice to stay, it would be stored for a box that isn't ticked.
    panel.chkPresenzaEndometriosi->click();
    panel.chkEndometriosiProfonda->click();
    panel.cmbConfermaEndometriosiProfonda->setCurrentIndex(1);
    panel.chkEndometriosiPeritoneale->click();
    EXPECT_EQ(panel.cmbConfermaAssenzaEndometriosi->currentIndex(), -1);
    EXPECT_EQ(panel.cmbConfermaEndometriosiProfonda->currentIndex(), -1);
}

// Stores a combination that clicking could never produce and expects it back unchanged. If loading
// ran the click rules, merely opening such a tracing would alter it, and a later store would make
// that permanent.
TEST_F(SurgeryPanelTest, AStoredTracingIsShownAsStoredWithoutRunningTheRules) {
    // A stored kind of operation and the list index it must lead to, with -1 for no selection.
    struct Case {
        QVariant tipo;
        int index;
    };
    // Case doesn't matter and text after the name is accepted: "LAPAROTOMIA d'urgenza" still
    // selects 1. A fragment isn't enough: "roscopia" is the end of "laparoscopia" and selects
    // nothing, and neither does NULL or an unknown word.
    const Case cases[] = {
        {QVariant(), -1},
        {QStringLiteral("laparoscopia"), 0},
        {QStringLiteral("LAPAROTOMIA d'urgenza"), 1},
        {QStringLiteral("roscopia"), -1},
        {QStringLiteral("altro"), -1},
    };
    // Set once for all cases, since the loop rewrites just the kind of operation and leaves these
    // columns as they are.
    setColumns(QStringLiteral("DataChirurgia = ?1, PresenzaEndometriosi = 1, EndometriosiPeritoneale = 1, "
                              "EndometriosiProfonda = 1, ConfermaEndometriosiProfonda = ?2, NoteChirurgia = ?3, "
                              "PresenzaDiAderenze = 1"),
               {QStringLiteral("2024-03-20"), QStringLiteral("si"), QStringLiteral("nota")});
    for (const Case& c : cases) {
        setColumns(QStringLiteral("TipoIntervento = ?1"), {c.tipo});
        frmMacroMicro panel(context(), {kSurgeryPatient, 1});
        ASSERT_TRUE(load(panel));
        EXPECT_EQ(panel.ComboIntervento->currentIndex(), c.index) << c.tipo.toString().toStdString();
        EXPECT_EQ(panel.dtIntervento->date(), QDate(2024, 3, 20));
        EXPECT_EQ(panel.txtNumeroPaziente->text(), QString::number(kSurgeryPatient));
        EXPECT_EQ(panel.txtOrdinaleFollowUp->text(), QStringLiteral("1"));
        EXPECT_EQ(panel.txtNoteChirurgia->text(), QStringLiteral("nota"));
        EXPECT_EQ(panel.cmbConfermaEndometriosiProfonda->currentText(), QStringLiteral("si"));
        // Both exclusive boxes as stored: loading applies no rule.
        EXPECT_EQ(stateOf(panel), (BoxState{false, true, true, true, false, true, false, true, false, true}));
        EXPECT_TRUE(panel.chkPresenzaDiAderenze->isChecked());
    }
    EXPECT_TRUE(m_presenter->calls().isEmpty());

    // A tracing that is not there: told, not shown.
    frmMacroMicro missing(context(), {kSurgeryPatient, 9});
    EXPECT_FALSE(load(missing));
    ASSERT_EQ(m_presenter->callsOf(Kind::OkPanel).size(), 1);
}

// Registers three times on the same tracing: refused, accepted without a date, and complete. The
// order counts, since each block relies on the column values the one before has left.
TEST_F(SurgeryPanelTest, RegisterStoresTheRowAndWithoutADateOnlyWhenTheUserWants) {
    setColumns(QStringLiteral("NoteChirurgia = ?1"), {QStringLiteral("prima")});
    {
        // No date, answer no: closed, nothing written.
        frmMacroMicro panel(context(), {kSurgeryPatient, 1});
        ASSERT_TRUE(load(panel));
        panel.txtNoteChirurgia->setText(QStringLiteral("dopo"));
        // No answer has been queued, and the presenter then answers no. The panel closes as
        // rejected, so the text typed is lost and the row keeps "prima".
        panel.cmdRegistraQO->click();
        EXPECT_EQ(panel.result(), QDialog::Rejected);
        ASSERT_EQ(m_presenter->calls().size(), 1);
        EXPECT_EQ(m_presenter->calls()[0].kind, Kind::YesNo);
        EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed);
        EXPECT_TRUE(m_presenter->calls()[0].text.contains(
            QStringLiteral("Non è stata indicata la data dell'intervento\r\n\r\n")));
        EXPECT_EQ(column(QStringLiteral("NoteChirurgia")).toString(), QStringLiteral("prima"));
    }
    m_presenter->clearCalls();
    {
        // No date, answer yes: stored with a null date.
        m_presenter->queueAnswer(1);
        frmMacroMicro panel(context(), {kSurgeryPatient, 1});
        ASSERT_TRUE(load(panel));
        panel.txtNoteChirurgia->setText(QStringLiteral("dopo"));
        panel.cmdRegistraQO->click();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
        // The date's absence holds nothing else back: the rest of the panel is stored, with NULL
        // in the date column.
        EXPECT_EQ(column(QStringLiteral("NoteChirurgia")).toString(), QStringLiteral("dopo"));
        EXPECT_TRUE(column(QStringLiteral("DataChirurgia")).isNull());
    }
    m_presenter->clearCalls();
    {
        // With a date: every field, the empty choices as empty texts; the notice; no question (no browser).
        frmMacroMicro panel(context(), {kSurgeryPatient, 1});
        ASSERT_TRUE(load(panel));
        panel.dtIntervento->setDate(QDate(2024, 4, 2));
        panel.ComboIntervento->setCurrentIndex(1);
        // Presence goes first, as it opens the frame with the types. The confirmation is chosen
        // last, because it's enabled by its own type.
        panel.chkPresenzaEndometriosi->click();
        panel.chkEndometriosiOvarica->click();
        panel.cmbConfermaEndometriosiOvarica->setCurrentIndex(0);
        panel.txtDettagliIntervento->setPlainText(QStringLiteral("riga 1\nriga 2"));
        panel.cmdRegistraQO->click();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
        // A single call, and it is the notice: with a date given, the question about its absence
        // must not come up.
        ASSERT_EQ(m_presenter->calls().size(), 1);
        EXPECT_EQ(m_presenter->calls()[0].kind, Kind::TimedNotice);
        EXPECT_EQ(m_presenter->calls()[0].text,
                  QStringLiteral("Informazioni chirurgia associate al tracciato con successo"));
        EXPECT_FALSE(m_presenter->calls()[0].nonModal);
    }
    EXPECT_EQ(column(QStringLiteral("DataChirurgia")).toString(), QStringLiteral("2024-04-02"));
    EXPECT_EQ(column(QStringLiteral("TipoIntervento")).toString(), QStringLiteral("Laparotomia"));
    EXPECT_EQ(column(QStringLiteral("PresenzaEndometriosi")).toInt(), 1);
    EXPECT_EQ(column(QStringLiteral("AssenzaEndometriosi")).toInt(), 0);
    EXPECT_EQ(column(QStringLiteral("EndometriosiOvarica")).toInt(), 1);
    EXPECT_EQ(column(QStringLiteral("ConfermaEndometriosiOvarica")).toString(), QStringLiteral("si"));
    // The deep type was never ticked, so its confirmation has no text. NULL would pass here as
    // well, since it also reads as an empty text.
    EXPECT_EQ(column(QStringLiteral("ConfermaEndometriosiProfonda")).toString(), QString());
    EXPECT_EQ(column(QStringLiteral("DettagliIntervento")).toString(), QStringLiteral("riga 1\nriga 2"));
    // Presence and a date are both there, but the panel was built without a browser, so it has no
    // case to offer the date to.
    EXPECT_TRUE(firstDiagnosis().isNull());
}

// Registers the same tracing again and again while changing one condition at a time. The question
// needs presence, a date, a browsed case, and no first diagnosis on the patient yet.
TEST_F(SurgeryPanelTest, TheBrowsedCaseWithoutAFirstDiagnosisIsAskedOnceForIt) {
    // Stands for the browser: called by the panel, it names the case being looked at. An empty one
    // stands for a panel opened without a browser.
    const BrowsedPatient browsed = [] { return std::optional<qint64>(kSurgeryPatient); };
    // Registers with the boxes and date given, the questions answered in turn; the questions asked.
    const auto registerWith = [&](bool presence, const QDate& date, std::initializer_list<int> answers,
                                  const BrowsedPatient& browser) {
        m_presenter->clearCalls();
        for (const int answer : answers) {
            m_presenter->queueAnswer(answer);
        }
        frmMacroMicro panel(context(), {kSurgeryPatient, 1}, browser);
        EXPECT_TRUE(load(panel));
        // Earlier registrations have stored presence, so the panel may load with the box already
        // ticked. Clicking without looking would then clear it.
        if (presence != panel.chkPresenzaEndometriosi->isChecked()) {
            panel.chkPresenzaEndometriosi->click();
        }
        panel.dtIntervento->setDate(date);
        panel.cmdRegistraQO->click();
        return m_presenter->callsOf(Kind::YesNo);
    };
    const QDate date(2024, 4, 2);
    // No presence, no date, or no browser: no question.
    EXPECT_TRUE(registerWith(false, date, {}, browsed).isEmpty());
    // Queued answer 1 accepts registering without a date. With no date there is nothing to offer
    // as first diagnosis, so the second question stays away in spite of presence and browser.
    EXPECT_EQ(registerWith(true, QDate(), {1}, browsed).size(), 1); // only the missing date's
    EXPECT_TRUE(registerWith(true, date, {}, {}).isEmpty());
    EXPECT_TRUE(firstDiagnosis().isNull());
    // Answered no: nothing for the case, the tracing stored all the same.
    setColumns(QStringLiteral("DataChirurgia = NULL"), {});
    QList<ScriptedPresenter::Call> asked = registerWith(true, date, {0}, browsed);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("Gradite registrare questa data come prima diagnosi?")));
    EXPECT_EQ(asked[0].colourCode, kColourRed);
    EXPECT_TRUE(firstDiagnosis().isNull());
    EXPECT_EQ(column(QStringLiteral("DataChirurgia")).toString(), QStringLiteral("2024-04-02"));
    // Answered yes: stored, after the notice; then the case has its date and is not asked again.
    ASSERT_EQ(registerWith(true, date, {1}, browsed).size(), 1);
    // Notice first, question second. The tracing is therefore already stored when the user is
    // asked, and the answer can't affect it.
    ASSERT_EQ(m_presenter->calls().size(), 2);
    EXPECT_EQ(m_presenter->calls()[0].kind, Kind::TimedNotice);
    EXPECT_EQ(firstDiagnosis().toString(), QStringLiteral("2024-04-02"));
    // A later operation in May neither asks nor overwrites: the first diagnosis stays at 2 April.
    EXPECT_TRUE(registerWith(true, QDate(2024, 5, 1), {}, browsed).isEmpty());
    EXPECT_EQ(firstDiagnosis().toString(), QStringLiteral("2024-04-02"));
}

// Fills the row, empties the panel with its reset button, then closes. The columns are read
// afterwards to show that reset works on the widgets alone and that closing discards it without a
// question.
TEST_F(SurgeryPanelTest, ResetThenCloseChangesNothingStored) {
    setColumns(QStringLiteral("DataChirurgia = '2024-03-20', PresenzaEndometriosi = 1, EndometriosiOvarica = 1, "
                              "TipoIntervento = 'Laparoscopia', PresenzaDiAderenze = 1, NoteChirurgia = 'nota'"),
               {});
    frmMacroMicro panel(context(), {kSurgeryPatient, 1});
    ASSERT_TRUE(load(panel));
    panel.Command2->click();
    // The frame is hidden and the confirmations are closed too, so reset leaves the same state as
    // a tracing without surgery data.
    EXPECT_EQ(stateOf(panel), (BoxState{false, false, false, false, false, false, false, false, false, false}));
    EXPECT_FALSE(panel.chkPresenzaDiAderenze->isChecked());
    // An emptied date box gives an invalid date, the same thing registering treats as a missing
    // date.
    EXPECT_FALSE(panel.dtIntervento->date().isValid());
    EXPECT_EQ(panel.ComboIntervento->currentIndex(), -1);
    EXPECT_TRUE(panel.txtNoteChirurgia->text().isEmpty());
    panel.Command1->click();
    EXPECT_EQ(panel.result(), QDialog::Rejected);
    EXPECT_EQ(column(QStringLiteral("DataChirurgia")).toString(), QStringLiteral("2024-03-20"));
    EXPECT_EQ(column(QStringLiteral("EndometriosiOvarica")).toInt(), 1);
    EXPECT_EQ(column(QStringLiteral("NoteChirurgia")).toString(), QStringLiteral("nota"));
    EXPECT_TRUE(m_presenter->calls().isEmpty());
}

// Opens the two companion panels through the recording opener, which notes the arguments in place
// of showing a window. Staging is tried without a date first, and then with one.
TEST_F(SurgeryPanelTest, StagingNeedsADateAndImagesOpenOnTheTracing) {
    frmMacroMicro panel(context(), {kSurgeryPatient, 1});
    ASSERT_TRUE(load(panel));
    EXPECT_TRUE(unnamedControls(panel).isEmpty()) << unnamedControls(panel).join(u'\n').toStdString();
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("QO-TARN - CHIRURGIA"));
    EXPECT_EQ(panel.btShotImage->toolTip(), QStringLiteral("immagini allegate"));

    panel.cmdASRM->click();
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].text, QStringLiteral("Data dell'intervento non fornita !"));
    EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed);
    // The message alone isn't enough: staging must also not have been opened.
    EXPECT_TRUE(m_opener->openings().isEmpty());

    // The date shown, stored or not, goes to the staging.
    panel.dtIntervento->setDate(QDate(2024, 4, 2));
    panel.cmdASRM->click();
    panel.btShotImage->click();
    // Stops here if either opening is absent, since the checks below index into the list. The
    // order is that of the clicks.
    ASSERT_EQ(m_opener->panels(), (QStringList{QStringLiteral("staging"), QStringLiteral("images")}));
    EXPECT_EQ(m_opener->openings()[0].date, QDate(2024, 4, 2));
    EXPECT_EQ(m_opener->openings()[0].owner, &panel);
    EXPECT_EQ(m_opener->openings()[0].tracing.ordinal, 1);
    // The images are opened on the tracing and not on the patient as a whole, so both the flag and
    // the key have to be handed over.
    EXPECT_TRUE(m_opener->openings()[1].withTracing);
    EXPECT_EQ(m_opener->openings()[1].tracing.patientNumber, kSurgeryPatient);
    EXPECT_EQ(m_opener->openings()[1].title, QStringLiteral("Paziente cod.  tracciato del : ( .......)"));
}

} // namespace
