// The treatments panel through its widgets: filled from the tracing's row, the list-click and surgical-box rules
// as a user meets them, "AGGIORNA" with its notice (and a failed store that leaves the row and the panel), "CHIUDI".
#include "clinical/ui/frmTrattamenti.h"
#include "core/Settings.h"
#include "support/PanelTest.h"
#include "support/RegistryFixture.h"
#include "ui/ControlNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPresenter::Kind;
// Runs the treatments panel against one row of the Tracciati table, which each test prepares and
// reads back directly, past the panel. Loading turns the stored lists, texts and flags into
// selections and boxes. Clicks change the widgets and the panel's record at once, and the row
// changes on "AGGIORNA" alone. The presenter's and the desktop's doubles note messages and started
// programs, so the tests can compare them without a window to answer.
constexpr qint64 kTreatmentsPatient = 1540021;

// Owns the patient and tracing 1 that the panels open on, and reaches the row by its ID. A column
// the test hasn't filled starts as NULL, which some tests use to prove that nothing was written.
class TreatmentsPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Assertions in the base set-up don't stop this function by themselves. Without the check
        // the inserts would go to a database that may not be open.
        ASSERT_FALSE(HasFatalFailure());
        registry_rows::insertPatient(db(), kTreatmentsPatient, QStringLiteral("ROSMAR34"), QDate(2024, 1, 5));
        m_id = registry_rows::insertTracing(db(), kTreatmentsPatient, 1, QStringLiteral("ROSMAR34"), QDate(2024, 2, 1));
    }

    // Writes columns straight into the row, to be called before the panel loads. The text goes
    // into the statement as it is, so string values need their own quotes, and it must hold no
    // marker such as %1, which the second arg would fill in place of the ID. A failed assertion
    // here ends the helper but not the calling test.
    void storeRow(const QString& assignments) {
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE Tracciati SET %1 WHERE ID = %2").arg(assignments).arg(m_id)))
            << db().lastError().toStdString();
    }

    // Reads the column anew at each call, so it shows what is in the table and not what the panel
    // believes. A NULL column gives a null value, which lets a test tell "never stored" from
    // "stored empty".
    [[nodiscard]] QVariant stored(const char* column) {
        return registry_rows::storedColumn(db(), m_id, QString::fromLatin1(column));
    }

    // Walks the rows from the top, so the result is ascending whatever the order of selection, and
    // can be compared with a plain list.
    static QList<int> selectedRows(const QListWidget* list) {
        QList<int> rows;
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->isSelected()) {
                rows << row;
            }
        }
        return rows;
    }

    qint64 m_id = 0;
};

// Stores lists of the wrong length and with a foreign mark, to show how loading copes. '1|x|0|1'
// selects rows 0 and 3, the x counting as not selected and the absent entries too. The diagnostic
// list has twelve entries for ten rows: rows 1 and 9 are selected and the last two are dropped.
TEST_F(TreatmentsPanelTest, OpensOnTheStoredTracingWithTheBoxesOfItsTreatmentsOpen) {
    storeRow(QStringLiteral("ListaTrattamentiEffettuati = '1|x|0|1', ListaTrattamentiConsigliati = '1|1', "
                            "ListaDiagnostica = '0|1|0|0|0|0|0|0|0|1|1|1', TipoProgestinico = 'con sospensione', "
                            "PeriodoProgestinico = 'da 60 gg', PeriodoAntidolorifici = 'da 45 gg', "
                            "TrattamentoChirugico = 1, TipoTrattamentoChirurgico = 'multidisciplinare', "
                            "NotePreChirurgia = 'prericovero il 3'"));
    frmTrattamenti panel(context(), {kTreatmentsPatient, 1});
    ASSERT_TRUE(load(panel));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("QO-TARN : trattamenti"));
    EXPECT_EQ(panel.tabbaTrattamenti->currentIndex(), 0);
    EXPECT_EQ(panel.tabbaTrattamenti->tabText(1), QStringLiteral("Trattamento consigliato"));
    EXPECT_EQ(panel.tracingId(), m_id);

    EXPECT_EQ(selectedRows(panel.ListaEffettuati), (QList<int>{0, 3}));
    EXPECT_EQ(selectedRows(panel.ListaConsigliati), (QList<int>{0, 1}));
    EXPECT_EQ(selectedRows(panel.ListaDiagnostiche), (QList<int>{1, 9}));
    EXPECT_EQ(panel.cmbTipoEstroProgestinico->currentText(), QStringLiteral("con sospensione"));
    EXPECT_EQ(panel.ComboPeriodo[0]->currentText(), QStringLiteral("da 60 gg"));
    EXPECT_EQ(panel.ComboPeriodo[1]->currentIndex(), -1);
    // This period is no longer offered by the list but must still be shown, or the next store
    // would lose what was registered earlier.
    EXPECT_EQ(panel.ComboPeriodo[3]->currentText(), QStringLiteral("da 45 gg")) << "a text of an earlier list";
    EXPECT_TRUE(panel.chkCHIRURGIA->isChecked());
    EXPECT_EQ(panel.cmbChirurgia->currentText(), QStringLiteral("multidisciplinare"));
    EXPECT_EQ(panel.txtNoteChirurgia->toPlainText(), QStringLiteral("prericovero il 3"));
    // Exactly the boxes of the selected treatments are open.
    EXPECT_TRUE(panel.cmbTipoEstroProgestinico->isEnabled());
    // Follows from rows 0 and 3 being selected: row 0 opens period box 0, row 3 opens box 3. The
    // closed boxes are checked too, because a box left open would accept a period for a treatment
    // that isn't selected.
    const bool open[kPeriodBoxCount] = {true, false, false, true, false, false};
    for (int box = 0; box < kPeriodBoxCount; ++box) {
        EXPECT_EQ(panel.ComboPeriodo[static_cast<std::size_t>(box)]->isEnabled(), open[box]) << box;
    }
    EXPECT_TRUE(panel.cmbChirurgia->isEnabled());

    // Every control is known by its name, the array members with their index.
    EXPECT_EQ(panel.findChild<QComboBox*>(QStringLiteral("ComboPeriodo(3)")), panel.ComboPeriodo[3]);
    EXPECT_EQ(panel.ComboPeriodo[3]->accessibleDescription(), QStringLiteral("ComboPeriodo(3)"));
    EXPECT_EQ(panel.ComboPeriodo[3]->accessibleName(), QStringLiteral("antidolorifici"));
    EXPECT_TRUE(unnamedControls(panel).isEmpty()) << unnamedControls(panel).join(u'\n').toStdString();
    EXPECT_TRUE(m_presenter->calls().isEmpty());
}

// Uses real mouse clicks, so the list's own toggling and the panel's reaction are tested together.
// The panel has to be shown first, because the clicks are aimed at the rectangles of the rows.
TEST_F(TreatmentsPanelTest, ListClicksAndTheSurgeryBoxOpenAndEmptyTheirBoxes) {
    frmTrattamenti panel(context(), {kTreatmentsPatient, 1});
    ASSERT_TRUE(load(panel));
    panel.show();
    EXPECT_FALSE(panel.cmbTipoEstroProgestinico->isEnabled());
    EXPECT_FALSE(panel.ComboPeriodo[0]->isEnabled());
    EXPECT_FALSE(panel.cmbChirurgia->isEnabled());

    // "estroprogestinico" clicked: the type box and the first period box open; clicked again, both empty and close.
    QListWidget* list = panel.ListaEffettuati;
    // Clicks the middle of a row. The event goes to the viewport, which is where a list receives
    // its mouse events and whose coordinates visualItemRect uses. A second click on the same row
    // takes the selection back.
    const auto click = [list](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    click(0);
    ASSERT_TRUE(panel.cmbTipoEstroProgestinico->isEnabled());
    ASSERT_TRUE(panel.ComboPeriodo[0]->isEnabled());
    panel.cmbTipoEstroProgestinico->setCurrentIndex(1);
    panel.ComboPeriodo[0]->setCurrentIndex(2);
    // The record must follow each choice at once, without waiting for "AGGIORNA".
    EXPECT_EQ(panel.record().text(TreatmentText::Periodo0), QStringLiteral("da 60 gg"));
    click(0);
    EXPECT_FALSE(panel.cmbTipoEstroProgestinico->isEnabled());
    EXPECT_EQ(panel.cmbTipoEstroProgestinico->currentText(), QString());
    EXPECT_EQ(panel.ComboPeriodo[0]->currentText(), QString());
    // Closing the box must empty the record as well as the widget, or a type would be stored for a
    // treatment that is no longer selected.
    EXPECT_EQ(panel.record().text(TreatmentText::TipoProgestinico), QString());

    // "progestinico orale" opens nothing; "anticoagulanti" its own box.
    click(6);
    click(4);
    for (int box = 0; box < kPeriodBoxCount; ++box) {
        EXPECT_EQ(panel.ComboPeriodo[static_cast<std::size_t>(box)]->isEnabled(), box == 4) << box;
    }
    EXPECT_EQ(panel.record().selection(TreatmentList::Effettuati),
              (QList<bool>{false, false, false, false, true, false, true, false}));

    panel.tabbaTrattamenti->setCurrentIndex(1);
    panel.chkCHIRURGIA->click();
    ASSERT_TRUE(panel.cmbChirurgia->isEnabled());
    // A choice is made first so that there is something to empty when the surgical box is cleared.
    panel.cmbChirurgia->setCurrentIndex(0);
    panel.chkCHIRURGIA->click();
    EXPECT_FALSE(panel.cmbChirurgia->isEnabled());
    EXPECT_EQ(panel.cmbChirurgia->currentText(), QString());
}

// Starts from a row that already holds surgery, then changes something in each part of the panel.
// The stored row shows both that new values arrive and that withdrawn ones are cleared.
TEST_F(TreatmentsPanelTest, AggiornaStoresEveryFieldThenTellsAndCloses) {
    storeRow(QStringLiteral("TrattamentoChirugico = 1, TipoTrattamentoChirurgico = 'monodisciplinare'"));
    frmTrattamenti panel(context(), {kTreatmentsPatient, 1});
    ASSERT_TRUE(load(panel));
    panel.ListaEffettuati->item(2)->setSelected(true);
    panel.ComboPeriodo[2]->setCurrentText(QStringLiteral("da 360 gg"));
    panel.ListaDiagnostiche->item(8)->setSelected(true);
    // Takes surgery back without touching its type. The type must go with it, or the row would
    // keep 'monodisciplinare' beside a 0.
    panel.chkCHIRURGIA->setChecked(false);
    panel.txtNoteChirurgia->setPlainText(QStringLiteral("nessuna"));
    panel.cmdRegistraQO->click();

    // Written at full length, one mark per row: row 2 gives 0|0|1|0|0|0|0|0.
    EXPECT_EQ(stored("ListaTrattamentiEffettuati").toString(), QStringLiteral("0|0|1|0|0|0|0|0"));
    EXPECT_EQ(stored("PeriodoDIU").toString(), QStringLiteral("da 360 gg"));
    // Nothing was selected here and the column was NULL before. It is stored as eight zeros and
    // not left alone, so after a store the list has a definite answer.
    EXPECT_EQ(stored("ListaTrattamentiConsigliati").toString(), QStringLiteral("0|0|0|0|0|0|0|0"));
    EXPECT_EQ(stored("ListaDiagnostica").toString(), QStringLiteral("0|0|0|0|0|0|0|0|1|0"));
    EXPECT_EQ(stored("TrattamentoChirugico").toInt(), 0);
    // A null value also turns into an empty text, so this passes for NULL as well as for an empty
    // string. What it excludes is the old type.
    EXPECT_EQ(stored("TipoTrattamentoChirurgico").toString(), QString());
    EXPECT_EQ(stored("NotePreChirurgia").toString(), QStringLiteral("nessuna"));
    const QList<ScriptedPresenter::Call> notices = m_presenter->callsOf(Kind::TimedNotice);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].text, QStringLiteral("Grazie, archiviazione trattamenti effettuata"));
    EXPECT_EQ(notices[0].durationMs, 1111);
    // The notice has to be the blocking kind, so the user sees it before the panel goes.
    EXPECT_FALSE(notices[0].nonModal);
    EXPECT_EQ(panel.result(), QDialog::Accepted);
}

// Makes the database refuse the update, then checks that the old row is whole, that the error
// reaches the user in place of the thanks, and that the panel stays open with the choices still on
// it.
TEST_F(TreatmentsPanelTest, AFailedStoreTellsTheUserAndLeavesRowAndPanel) {
    storeRow(QStringLiteral("ListaTrattamentiEffettuati = '1|1'"));
    // The trigger fires when an update names this column, whatever its value, so the panel's store
    // runs into it. ABORT undoes the whole statement, and its text is what must come back in the
    // message.
    ASSERT_TRUE(db().exec(QStringLiteral("CREATE TRIGGER Guasto BEFORE UPDATE OF TrattamentoChirugico ON Tracciati "
                                         "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END")));
    frmTrattamenti panel(context(), {kTreatmentsPatient, 1});
    ASSERT_TRUE(load(panel));
    panel.show();
    // Makes the panel differ from the row: had the store gone through, the list would begin with 0
    // instead of 1.
    panel.ListaEffettuati->item(0)->setSelected(false);
    panel.cmdRegistraQO->click();
    EXPECT_EQ(stored("ListaTrattamentiEffettuati").toString(), QStringLiteral("1|1"));
    const QList<ScriptedPresenter::Call> messages = m_presenter->callsOf(Kind::OkPanel);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].colourCode, kColourRed);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("ACCESSO DATI NON RIUSCITO\r\n")));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("disco pieno")));
    EXPECT_TRUE(m_presenter->callsOf(Kind::TimedNotice).isEmpty());
    EXPECT_TRUE(panel.isVisible());
}

// Two ways in which the row is left alone: a close with a pending change, and a key that finds no
// tracing.
TEST_F(TreatmentsPanelTest, ChiudiStoresNothingAndAMissingTracingIsNotShown) {
    frmTrattamenti panel(context(), {kTreatmentsPatient, 1});
    ASSERT_TRUE(load(panel));
    // Gives the close something to discard. It happens without a question, as the empty list of
    // calls shows.
    panel.ListaEffettuati->item(0)->setSelected(true);
    panel.Command1->click();
    EXPECT_EQ(panel.result(), QDialog::Rejected);
    EXPECT_TRUE(stored("ListaTrattamentiEffettuati").isNull());
    EXPECT_TRUE(m_presenter->calls().isEmpty());

    // Ordinal 5 was never inserted. Loading must return false, which tells the caller not to show
    // the panel, and the user learns the reason from a notice that closes by itself.
    frmTrattamenti missing(context(), {kTreatmentsPatient, 5});
    EXPECT_FALSE(load(missing));
    const QList<ScriptedPresenter::Call> notices = m_presenter->callsOf(Kind::TimedNotice);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].text, QStringLiteral("impossibile aprire tracciato!"));
}

// Prints with the second tab in front and reads back the image and the command file. Unlike the
// pain panel this one stays open afterwards, and printing must not store anything along the way.
TEST_F(TreatmentsPanelTest, StampaHandsTheTabInFrontToTheViewerAndStaysOpen) {
    ASSERT_TRUE(QDir().mkpath(inSystem(QStringLiteral("spool"))));
    settings().FileComandoVisualizzatore = QStringLiteral("SYSTEM\\spool\\visualizzatore.cmd");
    settings().ModuleEXEVisualizzatore = QStringLiteral("qotarn-viewer");
    frmTrattamenti panel(context(), {kTreatmentsPatient, 1});
    ASSERT_TRUE(load(panel));
    panel.show();
    panel.tabbaTrattamenti->setCurrentIndex(1);
    panel.Command2->click();
    EXPECT_EQ(QImage(inSystem(QStringLiteral("spool/immagine.bmp"))).size(), panel.size());
    QFile command(inSystem(QStringLiteral("spool/visualizzatore.cmd")));
    ASSERT_TRUE(command.open(QIODevice::ReadOnly));
    // The caption is the window title, and the CR LF in the comparison makes sure that nothing
    // follows it on the line.
    EXPECT_TRUE(command.readAll().contains("CommentoImmagine1=QO-TARN : trattamenti\r\n"));
    ASSERT_EQ(m_desktop.startedPrograms.size(), 1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(stored("ListaTrattamentiEffettuati").isNull());
}

} // namespace
