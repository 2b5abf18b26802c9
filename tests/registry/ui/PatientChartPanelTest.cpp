// The patient chart panel on a temporary program folder with the scripted presenter: its controls, registration
// with the homonym question and the hand-over, the refusals and a failure that leaves nothing, the stored chart
// with the identity override and the update, reading failures, and the printout for the viewer.
#include "core/Settings.h"
#include "crypto/CipherProcedures.h"
#include "registry/store/RegistrySchema.h"
#include "registry/ui/frmSchedaPazienteOQ.h"
#include "support/CaseTestSupport.h"
#include "support/PanelTest.h"
#include "ui/MaskedDateEdit.h"
#include "ui/PanelSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

// Drives the patient chart dialog through its own widgets and compares the outcome with three
// records: the messages held by the scripted presenter, the rows in the database, and the panels
// or programs the chart asked to open. Most tests build a chart, load it, fill it with typeCase or
// setters and click a button. Answers to the panel's questions are queued before the click that
// raises them. After a registration the chart closes only when runPostedEvents has run. A derived
// fixture registers a case directly in the store, for the tests that open an existing chart.
class PatientChartPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // An ASSERT that fails inside the base SetUp returns only from that function, so without
        // this check the code below would go on with a fixture that may be half built.
        ASSERT_FALSE(HasFatalFailure());
        // A registered case hands over to the tracing panel; the physician registers the tracing.
        m_opener->tracingResult = QDialog::Accepted;
    }

    qint64 rows(const QString& table) { return rowCount(db(), table); }

    // Types a case as the physician does, the birth date through the editor's mask.
    static void typeCase(frmSchedaPazienteOQ& chart, const QString& surname = QStringLiteral("Rossi"),
                         const QString& name = QStringLiteral("Maria"), const char* birth = "15061988") {
        QTest::keyClicks(chart.txtCognome, surname);
        QTest::keyClicks(chart.txtNome, name);
        QTest::keyClicks(chart.txtMedicoIntervista, QStringLiteral("Dott.ssa Bianchi"));
        // The cursor is put at the start of the mask without selecting anything, so that the first
        // digit lands in the first place. Only digits are typed and the mask supplies the slashes:
        // 15061988 reads 15/06/1988.
        chart.dtDataDiNascita->setFocus();
        chart.dtDataDiNascita->home(false);
        QTest::keyClicks(chart.dtDataDiNascita, QString::fromLatin1(birth));
    }

    // Runs the posted click on cmdEsci.
    static void runPostedEvents() { QCoreApplication::processEvents(); }
};

// Each control is looked up by its object name, so a renamed control fails here before its
// captions are compared. The accessible name must be the visible caption and the accessible
// description the object name.
TEST_F(PatientChartPanelTest, EveryControlCarriesItsNameAndCaptionForAssistiveTechnology) {
    frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
    EXPECT_EQ(chart.objectName(), QStringLiteral("frmSchedaPazienteOQ"));
    EXPECT_EQ(chart.size(), QSize(780, 580));
    EXPECT_EQ(chart.windowTitle(), QStringLiteral("QO-TARN : Nuovo profilo anagrafico e anamnestico"));
    // The first string is the Qt object name, which can differ from the C++ member: the age box is
    // the member nEta but is found as "nEtà". Accented names and captions are the reason for
    // fromUtf8 in the loop.
    const std::pair<const char*, const char*> controls[] = {
        {"txtCognome", "Cognome"},
        {"txtNome", "Nome"},
        {"txtCodice", "Codice"},
        {"txtMedicoIntervista", "Operatore"},
        {"dtDataIntervista", "Registrazione :"},
        {"dtDataDiNascita", "Data di nascita :"},
        {"dtDataPrimaDiagnosi", "Prima diagnosi endometriosi :"},
        {"nEtà", "Età"},
        {"nP", "(P)  - Parità"},
        {"nG", "(G) - Gravidanze"},
        {"nA", "(A) - Interruzioni"},
        {"nE", "(E) - Extra-uterine"},
        {"CHKfamiliare", "Familiarità endometriosi"},
        {"chkInfertile", "Infertilità accertata"},
        {"chkCasoControllo", "si tratta di caso controllo"},
        {"txtmemo", "Annotazioni e commenti"},
        {"cmdRegistra", "REGISTRA"},
        {"cmdAggiorna", "AGGIORNA"},
        {"CMDAzzera", "AZZERA"},
        {"Command3", "DEROGA IN MODIFICA"},
        {"Command2", "STAMPA SCHEDA"},
        {"Command1", "CHIUDI"},
    };
    for (const auto& [name, caption] : controls) {
        const auto* control = chart.findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->accessibleName(), QString::fromUtf8(caption)) << name;
        EXPECT_EQ(control->accessibleDescription(), QString::fromUtf8(name)) << name;
        // Only push buttons have their own text compared here; for the other controls the caption
        // is checked through the accessible name alone.
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(caption)) << name;
        }
    }
    EXPECT_EQ(chart.frameAnamnesi->title(), QStringLiteral("anamnesi ginecologica sintetica"));
    EXPECT_EQ(chart.dtDataDiNascita->displayText(), QStringLiteral("__/__/____"));
    // cmdEsci is never offered to the user. It serves as the target of the click that closes the
    // chart after a registration.
    EXPECT_TRUE(chart.findChild<QPushButton*>(QStringLiteral("cmdEsci"))->isHidden());
}

// isVisibleTo tells whether a control would be visible once the chart is, so these checks hold
// whether or not the chart itself is on screen.
TEST_F(PatientChartPanelTest, TheModesShowTheirButtons) {
    frmSchedaPazienteOQ newCase(context(), ChartMode::NewCase);
    EXPECT_TRUE(load(newCase));
    EXPECT_TRUE(newCase.cmdRegistra->isVisibleTo(&newCase));
    EXPECT_TRUE(newCase.CMDAzzera->isVisibleTo(&newCase));
    EXPECT_FALSE(newCase.cmdAggiorna->isVisibleTo(&newCase));
    EXPECT_FALSE(newCase.picEditing->isVisibleTo(&newCase));
    // Both buttons occupy the same rectangle, so exactly one of them may be visible in a given
    // mode; otherwise one would cover the other.
    EXPECT_EQ(newCase.cmdAggiorna->geometry(), newCase.cmdRegistra->geometry());
    // A new case starts with 7 March 2024 as its interview date. The ages expected in the other
    // tests are likewise counted from 2024.
    EXPECT_EQ(newCase.dtDataIntervista->date(), QDate(2024, 3, 7));
    EXPECT_EQ(newCase.dtDataIntervista->text(), QStringLiteral("07, mar 2024"));
    EXPECT_TRUE(m_presenter->calls().isEmpty());
    EXPECT_EQ(frmSchedaPazienteOQ::loadedInstance(), &newCase);
}

// Follows one registration from typing to closing: the boxes, the notice, the two stored rows, the
// hand-over to the tracing panel, and the chart's own closing, which comes later through a posted
// event.
TEST_F(PatientChartPanelTest, RegistersTheCaseAndHandsOverToTheTracingPanel) {
    frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
    chart.load();
    // The tracing panel comes up over the chart on the new case's first tracing.
    bool chartVisibleLabels = false;
    // The opener runs this callback at the moment the tracing panel is requested. The state has to
    // be captured there, because a check after the click could not tell whether the stored row was
    // shown before or after the hand-over.
    m_opener->onOpening = [&chartVisibleLabels, &chart](const RecordingOpener::Opening&) {
        chartVisibleLabels = chart.picEditing->isVisibleTo(&chart);
    };
    QSignalSpy finished(&chart, &QDialog::finished);
    typeCase(chart, QStringLiteral("D'Angelo"));
    // The age is the plain difference of the years, 2024 - 1988 = 36. The birthday in June has not
    // been reached on 7 March 2024, so an age in completed years would give 35.
    EXPECT_EQ(chart.nEta->value(), 36);
    // The code is built from the first two characters of the surname, the first three of the name
    // in capitals and the age: "D'" + "MAR" + "-36". The apostrophe counts as a character.
    EXPECT_EQ(chart.txtCodice->text(), QStringLiteral("D'MAR-36"));
    chart.nG->setValue(2);
    chart.chkCasoControllo->setChecked(true);
    QTest::keyClicks(chart.txtmemo, QStringLiteral("dismenorrea"));

    chart.cmdRegistra->click();

    // Registering replaces the apostrophe with a blank and writes the result back to the box. The
    // code is derived again from it, so the panel and the stored row agree on "D MAR-36".
    EXPECT_EQ(chart.txtCognome->text(), QStringLiteral("D Angelo")) << "the box shows the blank";
    EXPECT_EQ(chart.txtCodice->text(), QStringLiteral("D MAR-36"));
    // A single call means that the timed notice was the only message: no homonym question was
    // asked and no error was reported.
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].kind, ScriptedPresenter::Kind::TimedNotice);
    EXPECT_EQ(m_presenter->calls()[0].text, QStringLiteral("Nuova scheda registrata!\r\nPreparo modulo Varenta..."));
    EXPECT_EQ(m_presenter->calls()[0].durationMs, 2222);

    // The row is read with plain SQL rather than through the registry's loading functions, so an
    // error made alike in storing and in loading would still show.
    Statement patient = db().prepare(QStringLiteral("SELECT * FROM Pazienti"));
    ASSERT_EQ(patient.step(), Statement::Step::Row);
    EXPECT_EQ(patient.columnText("CognomeInChiaro"), QStringLiteral("D Angelo"));
    // The surname is stored twice: readable in CognomeInChiaro, and in Cognome in a form that
    // DecifraTesto turns back into the same text.
    EXPECT_EQ(DecifraTesto(patient.columnText("Cognome").value_or(QString())), QStringLiteral("D Angelo"));
    EXPECT_EQ(patient.columnText("CodicePaziente"), QStringLiteral("D MAR-36"));
    EXPECT_EQ(patient.columnInt("g"), 2);
    EXPECT_EQ(patient.columnInt("CasoControllo"), 1);
    EXPECT_EQ(patient.columnText("Annotazioni"), QStringLiteral("dismenorrea"));
    const qint64 number = patient.columnInt64("NumeroPaziente").value_or(0);
    Statement tracing = db().prepare(QStringLiteral("SELECT ID, NumeroPaziente, OrdinaleFollowup FROM Tracciati"));
    ASSERT_EQ(tracing.step(), Statement::Step::Row);
    EXPECT_EQ(tracing.columnInt("OrdinaleFollowup"), 1);

    // The first tracing has to carry the number of the patient row written by the same click; this
    // is what ties the two tables together.
    EXPECT_EQ(tracing.columnInt64("NumeroPaziente"), number);
    ASSERT_EQ(m_opener->panels(), QStringList{QStringLiteral("tracing")});
    const RecordingOpener::Opening& handOver = m_opener->openings()[0];
    EXPECT_EQ(handOver.owner, &chart);
    EXPECT_EQ(handOver.tracingMode, TracingMode::NewFirstTracing);
    EXPECT_EQ(handOver.tracing.patientNumber, number) << "the stored row's tracing";
    EXPECT_EQ(handOver.tracing.ordinal, 1);
    EXPECT_TRUE(chartVisibleLabels) << "the chart shows the stored row while the tracing panel is open";
    EXPECT_EQ(chart.lbNumeroPaziente->text(), QString::number(number));
    // The patient statement still stands on its row, so the labels are compared with the values
    // the database really holds, including the GUID generated during the registration.
    EXPECT_EQ(chart.lbGUID->text(), patient.columnText("CampoGUID"));
    EXPECT_EQ(chart.LBID->text(), patient.columnText("ID"));
    // Once the case is stored the chart behaves as an existing one: REGISTRA gives way to
    // AGGIORNA, so the same case cannot be registered again from this panel.
    EXPECT_FALSE(chart.cmdRegistra->isVisibleTo(&chart));
    EXPECT_TRUE(chart.cmdAggiorna->isVisibleTo(&chart));

    // When the tracing panel has closed, the chart closes.
    EXPECT_EQ(finished.count(), 0);
    // The closing click is posted, not executed within the registration, so finished is still 0
    // before the event loop runs and 1 after it.
    runPostedEvents();
    EXPECT_EQ(finished.count(), 1);
}

// Edits the birth date as a user would, with the cursor, a selection and the keyboard. After each
// edit the age and the code must follow the text, also when the date is incomplete or gone.
TEST_F(PatientChartPanelTest, ABirthDateCorrectedInItsFieldKeepsTheDigitsAndGivesTheAgeAndCode) {
    frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
    chart.load();
    chart.show();
    typeCase(chart);
    ASSERT_EQ(chart.txtCodice->text(), QStringLiteral("ROMAR-36"));
    MaskedDateEdit* birth = chart.dtDataDiNascita;

    // The last digit of the year rubbed out and typed again.
    birth->setCursorPosition(10);
    // Position 10 is the end of "15/06/1988", so the backspace removes the final 8. Its place
    // shows the mask's blank and the other digits stay where they are.
    QTest::keyClick(birth, Qt::Key_Backspace);
    EXPECT_EQ(birth->displayText(), QStringLiteral("15/06/198_"));
    EXPECT_EQ(chart.nEta->value(), 0) << "no whole date, no age";
    QTest::keyClicks(birth, QStringLiteral("9"));
    EXPECT_EQ(birth->displayText(), QStringLiteral("15/06/1989"));
    // 2024 - 1989 = 35, and the code follows at once from ROMAR-36 to ROMAR-35.
    EXPECT_EQ(chart.nEta->value(), 35);
    EXPECT_EQ(chart.txtCodice->text(), QStringLiteral("ROMAR-35"));

    // The year selected and typed over.
    birth->setSelection(6, 4);
    // In dd/MM/yyyy the year is the four characters from offset 6. Typing over the selection must
    // replace those four and leave day and month alone.
    QTest::keyClicks(birth, QStringLiteral("1990"));
    EXPECT_EQ(birth->displayText(), QStringLiteral("15/06/1990"));
    EXPECT_EQ(chart.model().chart().dataDiNascita, QDate(1990, 6, 15));
    EXPECT_EQ(chart.txtCodice->text(), QStringLiteral("ROMAR-34"));

    // Rubbed out wholly: the empty mask, no birth date.
    birth->selectAll();
    QTest::keyClick(birth, Qt::Key_Backspace);
    EXPECT_EQ(birth->displayText(), QStringLiteral("__/__/____"));
    // An emptied editor has to clear the date in the model too. If the model kept 15 June 1990,
    // the chart could be registered with a date no longer visible.
    EXPECT_EQ(chart.model().chart().dataDiNascita, QDate());
    EXPECT_EQ(chart.txtCodice->text(), QStringLiteral("ROMAR-0"));
}

TEST_F(PatientChartPanelTest, TabLeavesTheAnnotationsForTheNextControlAndCtrlTabWritesATab) {
    frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
    chart.load();
    chart.show();
    // Keyboard focus is given only within an active window, so without this wait the hasFocus
    // checks below could fail for reasons unrelated to the chart.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chart));
    chart.txtmemo->setFocus();
    QTest::keyClicks(chart.txtmemo, QStringLiteral("dismenorrea"));
    QTest::keyClick(chart.txtmemo, Qt::Key_Tab);
    EXPECT_FALSE(chart.txtmemo->hasFocus()) << "the keyboard is not trapped in the box";
    EXPECT_EQ(chart.txtmemo->toPlainText(), QStringLiteral("dismenorrea"));
    // The key goes to whichever control Tab reached, so the test does not depend on which one
    // comes next in the tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(chart.txtmemo->hasFocus()) << "Shift+Tab comes back";
    // The cursor is moved to the end so that the tab is appended after the word; the expected text
    // is "dismenorrea" followed by one tab.
    chart.txtmemo->moveCursor(QTextCursor::End);
    QTest::keyClick(chart.txtmemo, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(chart.txtmemo->hasFocus());
    EXPECT_EQ(chart.txtmemo->toPlainText(), QStringLiteral("dismenorrea\t"));
}

// The age decides whether the birth date counts as filled in, and 0 stands for missing. Both
// attempts below have every text box filled and fail on the age alone.
TEST_F(PatientChartPanelTest, YellowFieldsLeftEmptyRefuseTheRegistration) {
    frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
    chart.load();
    // No birth date: the age is 0 and the code ends with -0.
    QTest::keyClicks(chart.txtCognome, QStringLiteral("Rossi"));
    QTest::keyClicks(chart.txtNome, QStringLiteral("Maria"));
    QTest::keyClicks(chart.txtMedicoIntervista, QStringLiteral("Dott.ssa Bianchi"));
    EXPECT_EQ(chart.txtCodice->text(), QStringLiteral("ROMAR-0"));
    chart.cmdRegistra->click();
    // Born this year: still age 0.
    chart.model().setDataDiNascita(QDate(2024, 1, 10));
    // The date is whole this time, but 2024 - 2024 = 0, so it is refused with the same message as
    // a missing one.
    chart.cmdRegistra->click();

    ASSERT_EQ(m_presenter->calls().size(), 2);
    for (const ScriptedPresenter::Call& call : m_presenter->calls()) {
        EXPECT_EQ(call.kind, ScriptedPresenter::Kind::OkPanel);
        EXPECT_EQ(call.colourCode, kColourRed);
        EXPECT_EQ(call.text,
                  QStringLiteral("\r\n\r\nSpiacente, tutte le informazioni relative alle caselle colorate in "
                                 "giallo devono essere compilate correttamente (Sugg. : controllate la "
                                 "data di nascita...)\r\n\r\nNon è altrimenti possibile registrare la "
                                 "scheda del nuovo caso, grazie!"));
    }
    // Neither attempt may leave a patient row behind: the refusal comes before anything is
    // written.
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 0);
}

// Registers the same person three times with different capitals and surrounding blanks. The
// comparison has to ignore both for " rossi" with "MARIA " to match the stored Rossi Maria.
TEST_F(PatientChartPanelTest, AHomonymIsRegisteredOnlyWhenThePhysicianConfirms) {
    // Each run uses a fresh chart and an emptied list of calls, so the indexes into calls() start
    // again at 0. The answer is queued before the click, and no answer is queued where no question
    // is expected.
    const auto registerRossi = [this](std::optional<int> answer, const QString& surname) {
        m_presenter->clearCalls();
        if (answer) {
            m_presenter->queueAnswer(*answer);
        }
        frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
        chart.load();
        typeCase(chart, surname, QStringLiteral("MARIA "));
        chart.cmdRegistra->click();
        // The posted closing click is handled while the chart still exists; the chart is destroyed
        // at the end of the lambda.
        runPostedEvents();
    };
    registerRossi(std::nullopt, QStringLiteral("Rossi"));
    ASSERT_EQ(rows(QStringLiteral("Pazienti")), 1);
    // The one call is the notice that the chart was registered.
    EXPECT_EQ(m_presenter->calls().size(), 1) << "no homonym, no question";

    registerRossi(kAnswerNo, QStringLiteral(" rossi"));
    ASSERT_EQ(m_presenter->calls().size(), 2);
    // The question comes first, and its text shows the names without their outer blanks: " rossi"
    // and "MARIA " appear as "rossi MARIA".
    EXPECT_EQ(m_presenter->calls()[0].kind, ScriptedPresenter::Kind::YesNo);
    EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed);
    EXPECT_EQ(m_presenter->calls()[0].text,
              QStringLiteral("ATTENZIONE!\r\n\r\nUna scheda relativa al caso : rossi MARIA\r\n\r\nrisulta già nel "
                             "registro.\r\nPotrebbe trattarsi di un caso di omonimia!\r\n\r\nDesiderate comunque "
                             "registrare questo profilo?"));
    EXPECT_EQ(m_presenter->calls()[1].colourCode, kColourGreen);
    EXPECT_EQ(m_presenter->calls()[1].text,
              QStringLiteral("La scheda anagrafico-anamnestica non è stata registrata, tornerete al pannello "
                             "inserimento e potete eventualmente rettificare le informazioni, grazie per la "
                             "cooperazione"));
    // After NO the count stays at 1, the row of the first registration.
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 1);

    registerRossi(kAnswerOk, QStringLiteral("ROSSI"));
    EXPECT_EQ(m_presenter->calls()[0].kind, ScriptedPresenter::Kind::YesNo);
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 2);
    // The confirmed homonym gets its own patient row and its own first tracing, and the refused
    // attempt left no tracing either: two of each.
    EXPECT_EQ(rows(QStringLiteral("Tracciati")), 2);
}

// The trigger makes the insert into Tracciati fail. RAISE(ABORT) undoes only the failing
// statement, so a patient row already inserted would remain unless the registration rolled back as
// a whole. A temporary trigger belongs to its connection, so it acts here because the chart writes
// through the one that db() returns.
TEST_F(PatientChartPanelTest, AFailedRegistrationLeavesNothingAndKeepsTheChartOpen) {
    ASSERT_TRUE(db().exec(QStringLiteral(
        "CREATE TEMP TRIGGER guasto BEFORE INSERT ON Tracciati BEGIN SELECT RAISE(ABORT, 'disco pieno'); END")));
    frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
    chart.load();
    QSignalSpy finished(&chart, &QDialog::finished);
    typeCase(chart);
    chart.cmdRegistra->click();
    runPostedEvents();
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].kind, ScriptedPresenter::Kind::TimedNotice);
    EXPECT_EQ(m_presenter->calls()[0].text, QStringLiteral("Errore durante la registrazione della scheda!"));
    EXPECT_EQ(m_presenter->calls()[0].durationMs, 3333);
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 0);
    EXPECT_EQ(rows(QStringLiteral("Tracciati")), 0);
    // The posted events have already been run above, so a closing click that had been queued by
    // mistake would show up here as a finished signal.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(chart.cmdRegistra->isVisibleTo(&chart));
    EXPECT_EQ(chart.txtCognome->text(), QStringLiteral("Rossi")) << "what was typed is still there";

    ASSERT_TRUE(db().exec(QStringLiteral("DROP TRIGGER guasto")));
    // The same chart is used again without retyping. This shows that the failure left both the
    // typed case and the connection usable, with no transaction still open.
    chart.cmdRegistra->click();
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 1) << "a second try succeeds";
}

// The reset has to clear the text in the editors as well as the values behind them, while the
// operator's name stays for the next case.
TEST_F(PatientChartPanelTest, ResetEmptiesTheCaseButKeepsTheOperator) {
    frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
    chart.load();
    typeCase(chart);
    chart.nP->setValue(1);
    chart.CHKfamiliare->setChecked(true);
    // A first-diagnosis date half typed.
    chart.dtDataPrimaDiagnosi->setFocus();
    chart.dtDataPrimaDiagnosi->home(false);
    // Only day and month are typed, so the editor holds digits but no whole date. A reset that
    // merely cleared the date value could leave those digits standing, hence the check on the
    // displayed mask.
    QTest::keyClicks(chart.dtDataPrimaDiagnosi, QStringLiteral("0102"));
    chart.CMDAzzera->click();
    EXPECT_EQ(chart.dtDataPrimaDiagnosi->displayText(), QStringLiteral("__/__/____"));
    EXPECT_EQ(chart.dtDataDiNascita->displayText(), QStringLiteral("__/__/____"));
    EXPECT_TRUE(chart.txtCognome->text().isEmpty());
    EXPECT_TRUE(chart.txtNome->text().isEmpty());
    EXPECT_EQ(chart.nEta->value(), 0);
    EXPECT_EQ(chart.nP->value(), 0);
    EXPECT_FALSE(chart.CHKfamiliare->isChecked());
    EXPECT_EQ(chart.dtDataDiNascita->date(), QDate());
    EXPECT_EQ(chart.txtMedicoIntervista->text(), QStringLiteral("Dott.ssa Bianchi"));
}

// Puts one case in the store before each test without going through the panel, so the presenter's
// calls belong to the test's own chart.
class StoredChartTest : public PatientChartPanelTest {
protected:
    void SetUp() override {
        PatientChartPanelTest::SetUp();
        CaseChart chart = rossiMariaChart();
        // This date differs from the 7 March 2024 a new case starts with, and e differs from 0, so
        // a chart that showed its defaults instead of the stored row would be noticed.
        chart.dataPrimaIntervista = QDate(2023, 9, 1);
        chart.e = 1;
        const Result<RegisteredCase> registered = registerCase(db(), chart);
        ASSERT_TRUE(registered.ok());
        m_case = *registered;
    }

    // Two keys of the same case: numeroPaziente opens and loads the chart, while id names the row
    // to update.
    RegisteredCase m_case;
};

// Follows an existing chart through its whole life: loaded and locked, unlocked only after a
// confirmed override, then updated and closed, with the stored row checked at the end.
TEST_F(StoredChartTest, OpensLockedAndUpdatesAfterTheOverride) {
    frmSchedaPazienteOQ chart(context(), ChartMode::ExistingChart, m_case.numeroPaziente);
    QSignalSpy updated(&chart, &frmSchedaPazienteOQ::chartUpdated);
    QSignalSpy finished(&chart, &QDialog::finished);
    ASSERT_TRUE(load(chart));
    EXPECT_EQ(chart.windowTitle(), QStringLiteral("QO-TARN : scheda del profilo anagrafico e anamnestico"));
    EXPECT_TRUE(chart.picEditing->isVisibleTo(&chart));
    EXPECT_TRUE(chart.cmdAggiorna->isVisibleTo(&chart));
    EXPECT_FALSE(chart.cmdRegistra->isVisibleTo(&chart));
    EXPECT_FALSE(chart.CMDAzzera->isVisibleTo(&chart));
    EXPECT_EQ(chart.txtCognome->text(), QStringLiteral("Rossi"));
    EXPECT_EQ(chart.txtCodice->text(), QStringLiteral("ROMAR-36"));
    EXPECT_EQ(chart.dtDataIntervista->date(), QDate(2023, 9, 1));
    EXPECT_EQ(chart.nE->value(), 1);
    EXPECT_EQ(chart.lbNumeroPaziente->text(), QString::number(m_case.numeroPaziente));
    EXPECT_EQ(chart.LBID->text(), QString::number(m_case.id));
    EXPECT_EQ(chart.lbGUID->text(), m_case.campoGUID);
    // The stored row's labels are read as the values they show, each labelled by its caption.
    const std::pair<QLabel*, const char*> rowLabels[] = {
        {chart.lbNumeroPaziente, "numero paziente"}, {chart.LBID, "ID"}, {chart.lbGUID, "GUID"}};
    for (const auto& [value, caption] : rowLabels) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(value);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), value->text());
        EXPECT_EQ(read->text(QAccessible::Description), value->objectName());
        // The relation has to lead from the value to exactly one caption; without it a screen
        // reader would read a bare number with no hint of what it means.
        const auto labels = read->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << caption;
        EXPECT_EQ(labels[0].first->text(QAccessible::Name), QString::fromUtf8(caption));
    }
    // The code and the identity fields are locked on opening, and so are the dates checked below,
    // while the annotations can be edited without the override.
    for (QLineEdit* box : {chart.txtCodice, chart.txtCognome, chart.txtNome, chart.txtMedicoIntervista}) {
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
    }
    EXPECT_TRUE(chart.dtDataDiNascita->isReadOnly());
    EXPECT_TRUE(chart.dtDataIntervista->isReadOnly());
    EXPECT_FALSE(chart.txtmemo->isReadOnly());

    // The override asks first; NO leaves everything locked.
    m_presenter->queueAnswer(kAnswerNo);
    chart.Command3->click();
    EXPECT_TRUE(chart.txtCognome->isReadOnly());
    m_presenter->queueAnswer(kAnswerOk);
    chart.Command3->click();
    ASSERT_EQ(m_presenter->calls().size(), 2);
    EXPECT_EQ(m_presenter->calls()[1].title, QStringLiteral("verifica validazione dati personali"));
    EXPECT_TRUE(m_presenter->calls()[1].text.startsWith(QStringLiteral("ATTENZIONE\r\n\r\nQuesta richiesta implica")));
    for (QWidget* field : std::initializer_list<QWidget*>{chart.txtCognome, chart.txtNome, chart.txtMedicoIntervista,
                                                          chart.dtDataDiNascita, chart.dtDataIntervista}) {
        // static_cast does not check the type, so every widget put in this list must really be a
        // QLineEdit.
        EXPECT_FALSE(static_cast<QLineEdit*>(field)->isReadOnly()) << field->objectName().toStdString();
        EXPECT_TRUE(field->styleSheet().contains(QLatin1String("#ff8c82"))) << field->objectName().toStdString();
    }
    // The override opens the identity fields but not the code, which is derived and not meant to
    // be typed.
    EXPECT_TRUE(chart.txtCodice->isReadOnly());

    // A corrected birth date is stored with the age recomputed from it; the stored code stays.
    chart.model().setDataDiNascita(QDate(1990, 2, 2));
    chart.txtCognome->setText(QStringLiteral("Russo"));
    EXPECT_EQ(chart.nEta->value(), 34);
    settings().Istituzione = QStringLiteral(" Ospedale Sud ");
    m_presenter->clearCalls();
    // Surname and birth date have changed, so a code derived afresh would be RUMAR-34. The update
    // must store the new values and still leave ROMAR-36 in place.
    chart.cmdAggiorna->click();
    ASSERT_EQ(m_presenter->calls().size(), 2);
    EXPECT_EQ(m_presenter->calls()[0].text, QStringLiteral("Aggiornamento scheda realizzato! Grazie"));
    EXPECT_EQ(m_presenter->calls()[0].durationMs, 2222);
    EXPECT_EQ(m_presenter->calls()[1].text, QStringLiteral("Ritorno al Registro!"));
    EXPECT_EQ(m_presenter->calls()[1].durationMs, 1122);
    EXPECT_EQ(updated.count(), 1);
    // Unlike a registration, an update closes the chart within the click itself, so no posted
    // events need to run first.
    EXPECT_EQ(finished.count(), 1);

    Statement stored = db().prepare(QStringLiteral("SELECT * FROM Pazienti"));
    ASSERT_EQ(stored.step(), Statement::Step::Row);
    EXPECT_EQ(stored.columnDate("DataDiNascita"), QDate(1990, 2, 2));
    // The age is counted from 2024, not from the interview: 2024 - 1990 = 34, while the interview
    // year 2023 would give 33.
    EXPECT_EQ(stored.columnInt(QStringLiteral("EtàPaziente")), 34);
    EXPECT_EQ(stored.columnText("CodicePaziente"), QStringLiteral("ROMAR-36"));
    EXPECT_EQ(stored.columnText("CognomeInChiaro"), QStringLiteral("Russo"));
    EXPECT_EQ(stored.columnText("CodiceCliente"), QStringLiteral("Ospedale Sud")) << "the site that updated it";
}

// The trigger rejects every update of Pazienti on this connection. The chart must report the
// error, ask for the data to be checked and stay open, so that nothing typed is lost.
TEST_F(StoredChartTest, AFailedUpdateKeepsTheChartOpen) {
    frmSchedaPazienteOQ chart(context(), ChartMode::ExistingChart, m_case.numeroPaziente);
    chart.load();
    QSignalSpy finished(&chart, &QDialog::finished);
    ASSERT_TRUE(db().exec(QStringLiteral(
        "CREATE TEMP TRIGGER guasto BEFORE UPDATE ON Pazienti BEGIN SELECT RAISE(ABORT, 'sola lettura'); END")));
    chart.cmdAggiorna->click();
    ASSERT_EQ(m_presenter->calls().size(), 2);
    EXPECT_EQ(m_presenter->calls()[0].text, QStringLiteral("Errore durante aggiornamento scheda"));
    EXPECT_EQ(m_presenter->calls()[1].text, QStringLiteral("Ricontrollate le informazioni prego..."));
    EXPECT_EQ(finished.count(), 0);
}

// An update compares the row as it was when loaded with the row as it is now and refuses to write
// if they differ. The test plays both sides: a direct updateCase as the other workstation, then
// the chart with its outdated copy.
TEST_F(StoredChartTest, AChartChangedElsewhereSinceItOpenedIsNotOverwrittenAndCanBeReloaded) {
    frmSchedaPazienteOQ chart(context(), ChartMode::ExistingChart, m_case.numeroPaziente);
    QSignalSpy finished(&chart, &QDialog::finished);
    ASSERT_TRUE(load(chart));
    // Another workstation corrects the annotations while the chart is open here.
    CaseChart elsewhere = rossiMariaChart();
    // Interview date and e repeat the fixture's values, so the annotations are the only field the
    // other side sets differently.
    elsewhere.dataPrimaIntervista = QDate(2023, 9, 1);
    elsewhere.e = 1;
    elsewhere.annotazioni = QStringLiteral("scritto altrove");
    const Result<std::optional<StoredCase>> before = loadCaseByNumber(db(), m_case.numeroPaziente);
    ASSERT_TRUE(before.ok() && before->has_value());
    // The last argument is the chart as just read from the store. It matches the current row, so
    // this update is accepted, whereas the open panel still holds the older state.
    const Result<UpdateOutcome> other = updateCase(db(), m_case.id, elsewhere, QString(), (*before)->chart);
    ASSERT_TRUE(other.ok() && *other == UpdateOutcome::Updated);

    // Here the physician changes the obstetric count: nothing is written, the panel says why and offers to reload.
    chart.nP->setValue(3);
    m_presenter->queueAnswer(kAnswerNo);
    chart.cmdAggiorna->click();
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].title, QStringLiteral("scheda modificata da un'altra postazione"));
    EXPECT_TRUE(m_presenter->calls()[0].text.contains(QLatin1String("modificata da un'altra postazione")));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(chart.nP->value(), 3) << "[NO] keeps the physician's changes on the panel";
    // Reads the store anew at each call, so every check sees the row as it stands then and not a
    // copy from earlier in the test.
    const auto storedCase = [this] { return loadCaseByNumber(db(), m_case.numeroPaziente)->value().chart; };
    EXPECT_EQ(storedCase().annotazioni, QStringLiteral("scritto altrove"));
    EXPECT_EQ(storedCase().p, 0);

    // [SI] shows the chart as it is now; an update from there is written.
    m_presenter->clearCalls();
    m_presenter->queueAnswer(kAnswerOk);
    // The refusal did not refresh the panel's copy, so the same click raises the same question
    // again. This time the reload drops the unsaved 3 in nP and shows the stored 0.
    chart.cmdAggiorna->click();
    EXPECT_EQ(chart.txtmemo->toPlainText(), QStringLiteral("scritto altrove"));
    EXPECT_EQ(chart.nP->value(), 0);
    EXPECT_TRUE(chart.txtCognome->isReadOnly());
    // The change is made again on top of the reloaded chart. The stored row now matches what the
    // panel loaded, so the update goes through and keeps the other side's annotations.
    chart.nP->setValue(3);
    chart.cmdAggiorna->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(storedCase().p, 3);
    EXPECT_EQ(storedCase().annotazioni, QStringLiteral("scritto altrove"));
}

// Checks two failures to load: a patient number with no row, and a registry whose connections are
// closed. In both the panel must be rejected without ever being displayed.
TEST_F(PatientChartPanelTest, AChartThatCannotBeReadIsNotShown) {
    int shown = 0;
    // The hook stands in for showing a panel and counts each time it is reached. Its 0 equals
    // QDialog::Rejected, so the return value alone could not tell a refused panel from a shown
    // one; the counter checked at the end does.
    const ScopedModalPanelHook hook([&shown](QDialog&) {
        ++shown;
        return 0;
    });
    {
        frmSchedaPazienteOQ chart(context(), ChartMode::ExistingChart, 12345);
        EXPECT_EQ(openModalPanel(chart), QDialog::Rejected);
    }
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed);
    EXPECT_TRUE(m_presenter->calls()[0].text.startsWith(QStringLiteral("ACCESSO DATI NON RIUSCITO\r\n")));

    // A registry that cannot be read: each data source says so, and the chart is not shown.
    m_presenter->clearCalls();
    context().closeConnections();
    {
        frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
        EXPECT_EQ(openModalPanel(chart), QDialog::Rejected);
    }
    QStringList firstLines;
    for (const ScriptedPresenter::Call& call : m_presenter->calls()) {
        // Only the first line of each message is kept, since it names the data source that failed.
        // The list also fixes the order in which the sources report.
        firstLines << call.text.section(QStringLiteral("\r\n"), 0, 0);
    }
    EXPECT_EQ(firstLines, (QStringList{QStringLiteral("ACCESSO DATI AI TRACCIATI QO NON RIUSCITO"),
                                       QStringLiteral("ACCESSO DATI ALLE SCHEDE OMONIMI NON RIUSCITO"),
                                       QStringLiteral("ACCESSO DATI NON RIUSCITO")}));
    EXPECT_EQ(shown, 0);
}

// Printing saves a picture of the chart, writes a command file naming it and starts the viewer
// with that file as its argument. The picture is placed in the folder of the command file set in
// the settings.
TEST_F(PatientChartPanelTest, PrintCapturesTheChartForTheViewer) {
    ASSERT_TRUE(QDir().mkpath(inSystem(QStringLiteral("spool"))));
    // The setting is a relative path with backslashes; the checks below expect it to lead to the
    // spool folder created above.
    settings().FileComandoVisualizzatore = QStringLiteral("SYSTEM\\spool\\visualizzatore.cmd");
    settings().ModuleEXEVisualizzatore = QStringLiteral("qotarn-viewer");
    frmSchedaPazienteOQ chart(context(), ChartMode::NewCase);
    chart.load();
    chart.Command2->click();

    const QString picture = inSystem(QStringLiteral("spool/immagine.bmp"));
    // A missing or unreadable picture would load as a null image with size 0 x 0, so this
    // comparison also proves that the file was written.
    EXPECT_EQ(QImage(picture).size(), chart.size());
    const QByteArray command = readBytes(inSystem(QStringLiteral("spool/visualizzatore.cmd")));
    EXPECT_TRUE(command.contains("CommentoImmagine1=QO-TARN : SCHEDA PAZIENTE\r\n")) << command.toStdString();
    EXPECT_TRUE(command.contains("FileImmagine1=" + picture.toUtf8() + "\r\n")) << command.toStdString();
    ASSERT_EQ(m_desktop.startedPrograms.size(), 1);
    // Only the end of the path is compared, because the folder in front of it depends on the
    // temporary program folder.
    EXPECT_TRUE(m_desktop.startedPrograms[0].program.endsWith(QLatin1String("qotarn-viewer")));
    EXPECT_EQ(m_desktop.startedPrograms[0].arguments,
              QStringList{inSystem(QStringLiteral("spool/visualizzatore.cmd"))});
    EXPECT_TRUE(m_presenter->calls().isEmpty());
}

} // namespace
