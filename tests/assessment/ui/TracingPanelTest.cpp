// The tracing panel driven through its real widgets on a temporary program folder: the modes, a change reaching
// labels, totals, index, level and charts, keyboard and assistive-technology use, the register command with its
// checks, the charts' buttons and the companion panels it opens.
#include "app/MainMenuWiring.h"
#include "assessment/ScoreMath.h"
#include "assessment/ScoreText.h"
#include "assessment/TracingChartData.h"
#include "assessment/TracingStore.h"
#include "assessment/WeightStore.h"
#include "assessment/ui/FrmFUPRadianti.h"
#include "assessment/ui/FrmModelloDolore.h"
#include "assessment/ui/TracingChart.h"
#include "assessment/ui/frmDolore.h"
#include "assessment/ui/frmSettingPesiQO.h"
#include "context/AppContext.h"
#include "core/Settings.h"
#include "support/LiveObjects.h"
#include "support/PanelTest.h"
#include "support/QtPrinters.h"
#include "support/RegistryFixture.h"
#include "ui/ControlNames.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace registry_rows;
using C = Control;
using L = Label;
using Kind = ScriptedPresenter::Kind;

// Shown by the panel as N.Paz. and used after the ordinal in the chart files' names: tracing 1 of
// this patient gives 1-1540021.
constexpr qint64 kTracingPatient = 1540021;

// A program folder made from the factory tree (its documents, configuration and registry), as start-up leaves it.
class AssessmentPanelTest : public PanelTest {
protected:
    [[nodiscard]] bool fromFactoryTree() const override { return true; }

    // Just the messages of one kind, so a test can count its questions or notices whatever else
    // was told.
    [[nodiscard]] QList<ScriptedPresenter::Call> calls(Kind kind) { return m_presenter->callsOf(kind); }
};

// Covers sliders and scroll bars alike, as both derive from QAbstractSlider. A control of another
// class gives null, and the callers use the result unchecked, so pass only controls of those two
// kinds.
QAbstractSlider* slider(const frmDolore& panel, Control control) {
    return qobject_cast<QAbstractSlider*>(panel.control(control));
}

TEST_F(AssessmentPanelTest, SimulationOpensWithThePartsCaptionsAndStates) {
    frmDolore panel(context());
    ASSERT_TRUE(load(panel));
    // isVisible answers for the whole chain of parents, so the visibility checks below need the
    // panel itself shown first.
    panel.show();
    EXPECT_EQ(panel.objectName(), QStringLiteral("frmDolore"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("TRACCIATO VARENTA (QO) "));
    EXPECT_EQ(panel.mode(), TracingMode::Simulation);
    EXPECT_EQ(panel.txtPaziente->text(), QStringLiteral("CASO SIMULATO"));
    EXPECT_FALSE(panel.txtPaziente->isReadOnly());
    EXPECT_FALSE(panel.cmdRegistraQO->isVisible());
    EXPECT_FALSE(panel.dtTracciato->isEnabled());
    // displayText includes the blanks of the input mask, which is how an empty date is recognised
    // here.
    EXPECT_EQ(panel.dtTracciato->displayText(), QStringLiteral("__/__/____"));
    EXPECT_FALSE(panel.PicFollowUp->isVisible());
    // The group chart is in front, the radial chart waits hidden; the first frame is the pain intensity.
    EXPECT_TRUE(panel.GraficoVenn->isVisible());
    EXPECT_FALSE(panel.GraficoRadiante->isVisible());
    EXPECT_EQ(panel.pannelli->currentWidget()->objectName(), QStringLiteral("PICsvaita"));
    EXPECT_EQ(panel.listaPannelliDoloreIta->currentText(), QStringLiteral("Valutazione del dolore"));
    EXPECT_EQ(panel.ComboMedie->currentText(), QStringLiteral("Fn(lineare)"));
    EXPECT_TRUE(panel.Command21->isEnabled());
    EXPECT_TRUE(panel.Command18->isEnabled());
    // A simulated tracing is never registered: the surgery panel answers with the first-registration message.
    ASSERT_TRUE(panel.Command6->isEnabled());
    QTest::mouseClick(panel.Command6, Qt::LeftButton);
    // Exactly one message since the panel was made: loading it, weights included, told nothing.
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].title, QStringLiteral("Controllo di integrità follow-up"));
    EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourGreen);
    EXPECT_TRUE(
        m_presenter->calls()[0].text.startsWith(QStringLiteral("Spiacente, prima registrazione tracciato\r\n")));
    EXPECT_TRUE(m_opener->openings().isEmpty());
    m_presenter->clearCalls();
    EXPECT_EQ(panel.Command6->text(), QStringLiteral("Chirurgia"));
    EXPECT_EQ(panel.Command19->toolTip(), QStringLiteral("OQ Trends followup"));
    EXPECT_EQ(panel.Command20->toolTip(), QStringLiteral("OQ Venn chart"));
    // The weights came from the registry without a notice; the tooltips show them.
    EXPECT_TRUE(m_presenter->calls().isEmpty());
    EXPECT_EQ(panel.control(C::SliderFisico)->toolTip(), QStringLiteral("Peso indicatore = 1,5"));
    EXPECT_EQ(panel.progressBar(C::hs1)->toolTip(), QStringLiteral("Peso indicatore = 1"));
    EXPECT_EQ(panel.control(C::chkAU)->toolTip(), QStringLiteral("Enfatizzatore Urinario : 1 x"));
    EXPECT_EQ(panel.label(L::lbSVAitaValore)->toolTip(), QStringLiteral("Peso collezione = 2"));

    // The main menu's "SIMULAZIONE" opens this panel in this mode, over the menu.
    QWidget menu;
    // The menu's actions may be unset, so the one for the simulation is asserted before it is
    // called. The opener only records what would open, which lets the mode and the owner's address
    // be compared without a second panel.
    const MainMenuActions actions = mainMenuActionsFor(context());
    ASSERT_TRUE(actions.simulation);
    actions.simulation(menu);
    ASSERT_EQ(m_opener->panels(), QStringList{QStringLiteral("tracing")});
    EXPECT_EQ(m_opener->openings()[0].tracingMode, TracingMode::Simulation);
    EXPECT_EQ(m_opener->openings()[0].owner, &menu);
}

// Each step checks a stretch of the way a change takes: the bar beside the control, the section's
// value, its total out of 100, the mean, the index with its level, and the row of the group chart.
// The answers of one step stay for the next, so their order matters.
TEST_F(AssessmentPanelTest, AChangeReachesTheLabelsTotalsIndexLevelAndCharts) {
    frmDolore panel(context());
    ASSERT_TRUE(load(panel));
    panel.show();

    // From the keyboard: the menstrual-pain slider to its end.
    QSlider* idm = qobject_cast<QSlider*>(panel.control(C::SliderIDM));
    ASSERT_NE(idm, nullptr);
    idm->setFocus();
    QTest::keyClick(idm, Qt::Key_End);
    EXPECT_EQ(panel.progressBar(C::SliderIDM)->value(), 10);
    // The pain value 5 out of a maximum of 10 is 50,00. The mean counts it twice over a divisor of
    // 6: 50 x 2 / 6 = 16,67. The index is three quarters of that, 12,50, just as 100 is three
    // quarters of the highest mean, 133,33. The blank after the totals is part of their text.
    EXPECT_EQ(panel.label(L::lbSVAitaValore)->text(), QStringLiteral("5,00"));
    EXPECT_EQ(panel.label(L::lbIQDStot)->text(), QStringLiteral("50,00 "));
    EXPECT_EQ(panel.label(L::lbIPETOTOmbra)->text(), QStringLiteral("16,67 "));
    EXPECT_EQ(panel.label(L::lbIPETOT)->text(), QStringLiteral("12,50 "));
    EXPECT_EQ(panel.lbLivelloQO->text(), QStringLiteral("NO Indicazione"));
    EXPECT_EQ(panel.GraficoVenn->rows()[0], 10.0);

    // Through assistive technology: the value set on a bar has the reactions of a user's change.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(panel.control(C::hsvm1));
    // A widget need not offer an accessible value, so both the interface and its value part are
    // checked before use.
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 10);
    bar->valueInterface()->setCurrentValue(10);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 10);
    // 2,00 out of the visit maximum 12,5 is 16 in a hundred, the total shown. The chart's row 6
    // takes the 2 itself and not that percentage, as row 0 took the plain 10.
    EXPECT_EQ(panel.label(L::lbVM)->text(), QStringLiteral("2,00"));
    EXPECT_EQ(panel.label(L::lbVMtot)->text(), QStringLiteral("16,00 "));
    EXPECT_EQ(panel.GraficoVenn->rows()[6], 2.0);
    // m = (50 x 2 + 16) / 6 = 19.33; QO = 14.50: still no indication; then 15 days lost raise it above 15.
    EXPECT_EQ(panel.label(L::lbIPETOT)->text(), QStringLiteral("14,50 "));
    slider(panel, C::SliderFisico)->setValue(30);
    EXPECT_EQ(panel.lbLivelloQO->text(), QStringLiteral("Indicazione intervento"));

    // Dragging the headache bar counts only when the drag ends.
    QAbstractSlider* headache = slider(panel, C::HSMalditesta);
    // setSliderDown makes the value change part of a drag. The progress bar follows during it
    // while the score waits for the release, so the sums are not redone at each step of the mouse.
    headache->setSliderDown(true);
    headache->setValue(10);
    EXPECT_EQ(panel.progressBar(C::HSMalditesta)->value(), 10);
    EXPECT_EQ(panel.label(L::LBspa)->text(), QStringLiteral("0,00"));
    headache->setSliderDown(false);
    EXPECT_EQ(panel.label(L::LBspa)->text(), QStringLiteral("1,00"));

    // The intercourse check shows DRS; turning it off sets DRS back to 0.
    auto* intercourse = qobject_cast<QCheckBox*>(panel.control(C::chkRapportiSessuali));
    EXPECT_FALSE(panel.picRapportiSessuali->isVisible());
    // A check box answers only to clicks on its box and text, so the click goes near the left edge
    // instead of the widget's centre, which may be empty space.
    QTest::mouseClick(intercourse, Qt::LeftButton, {}, QPoint(6, intercourse->height() / 2));
    EXPECT_TRUE(panel.picRapportiSessuali->isVisible());
    slider(panel, C::SliderDRS)->setValue(7);
    // Turned off from code here and not by a click: the reaction hangs on the state, not on the
    // mouse. Otherwise a 7 that is no longer visible would go on counting in the score.
    intercourse->setChecked(false);
    EXPECT_EQ(slider(panel, C::SliderDRS)->value(), 0);
    EXPECT_EQ(panel.progressBar(C::SliderDRS)->value(), 0);

    // "AZZERA" puts every answer and total back.
    QTest::mouseClick(panel.Command16, Qt::LeftButton);
    EXPECT_EQ(idm->value(), 0);
    EXPECT_EQ(panel.label(L::lbIPETOT)->text(), QStringLiteral("0,00"));
    // A value-initialised ChartRowValues has zero in each row, so a row left behind by the reset
    // would be caught.
    EXPECT_EQ(panel.GraficoVenn->rows(), ChartRowValues{});
}

TEST_F(AssessmentPanelTest, ControlsCarryTheSystemsNamesAndWorkFromTheKeyboard) {
    frmDolore panel(context());
    ASSERT_TRUE(load(panel));
    panel.show();

    // Walks the Control enumeration by number, which needs its values to run from 0 to
    // kControlCount - 1 without a gap.
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const auto control = static_cast<Control>(i);
        QWidget* widget = panel.control(control);
        // Left before the null check, so these need no widget of their own; the exam items are
        // read further down as children of ListaIS.
        if (controlKind(control) == ControlKind::ListItem || control == C::listaPannelliDoloreIta) {
            continue;
        }
        ASSERT_NE(widget, nullptr) << controlName(control).toStdString();
        EXPECT_EQ(widget->objectName(), controlName(control));
        EXPECT_EQ(widget->accessibleDescription(), controlName(control));
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << controlName(control).toStdString();
        // Tab focus is one bit of the policy: strong and wheel focus contain it, click focus alone
        // does not.
        EXPECT_NE(widget->focusPolicy() & Qt::TabFocus, 0) << controlName(control).toStdString();
    }
    EXPECT_EQ(panel.control(C::SliderIDM)->accessibleName(), QStringLiteral("Dolore Mestruale (IDM)"));
    EXPECT_EQ(panel.control(C::hsvm2)->accessibleName(), QStringLiteral("Cisti ovarica"));
    // Index 3 is RM both here and in the exam list below. Check box and list item are paired by
    // position, so the two orders have to change together.
    EXPECT_EQ(panel.chkStrumenti[3]->objectName(), QStringLiteral("chkStrumenti(3)"));
    EXPECT_EQ(panel.chkStrumenti[3]->accessibleDescription(), QStringLiteral("chkStrumenti(3)"));
    EXPECT_EQ(panel.chkStrumenti[3]->accessibleName(), QStringLiteral("RM - Risonanza Magnetica: risultato positivo"));
    // The visit frame has index 3 in the stack, the same place as in the selector, where the first
    // entry is 0.
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("picvisita")), panel.pannelli->widget(3));

    // The value labels are read with their values.
    QAccessibleInterface* index = QAccessible::queryAccessibleInterface(panel.label(L::lbIPETOT));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->text(QAccessible::Name), QStringLiteral("0,00"));
    EXPECT_EQ(index->text(QAccessible::Description), QStringLiteral("lbIPETOT"));

    // The exam list's items are its accessible children in the system's order.
    ASSERT_TRUE(panel.sheet().selectSubPanel(u"VM"));
    QAccessibleInterface* exams = QAccessible::queryAccessibleInterface(panel.ListaIS);
    ASSERT_NE(exams, nullptr);
    QStringList names;
    for (int i = 0; i < exams->childCount(); ++i) {
        names << exams->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("CA-125"), QStringLiteral("ECO - Ecografia"),
                                  QStringLiteral("CA-19.9"), QStringLiteral("RM - Risonanza Magnetica"),
                                  QStringLiteral("RX/TC - Tomografia computerizzata"), QStringLiteral("Colonscopia")}));

    // The sub-panel arrows step the frames; the selector chooses one.
    QTest::mouseClick(panel.cmdPannelloSuccessivo, Qt::LeftButton);
    EXPECT_EQ(panel.pannelli->currentWidget()->objectName(), QStringLiteral("PICsvaita"));
    QTest::mouseClick(panel.cmdPannelloPrecedente, Qt::LeftButton);
    QTest::mouseClick(panel.cmdPannelloPrecedente, Qt::LeftButton);
    EXPECT_EQ(panel.pannelli->currentWidget()->objectName(), QStringLiteral("picVIDita"));
    panel.listaPannelliDoloreIta->setCurrentIndex(1);
    EXPECT_EQ(panel.pannelli->currentWidget()->objectName(), QStringLiteral("picIQDITA"));
    // Selector, stack and sheet hold the same choice, so a change made in the selector has to
    // reach the other two.
    EXPECT_EQ(panel.sheet().subPanel(), SubPanel::IQD);

    // A pain-character bar from the keyboard.
    QWidget* hs2 = panel.control(C::hs2);
    hs2->setFocus();
    // Three steps up and one down leave 2. A quarter of that is the 0,50 shown, just as 6 on hs3
    // gives 1,5 in the stored tracing below.
    QTest::keyClick(hs2, Qt::Key_Right);
    QTest::keyClick(hs2, Qt::Key_Right);
    QTest::keyClick(hs2, Qt::Key_Right);
    QTest::keyClick(hs2, Qt::Key_Left);
    EXPECT_EQ(panel.progressBar(C::hs2)->value(), 2);
    EXPECT_EQ(panel.label(L::lbCDD)->text(), QStringLiteral("0,50"));
}

// Two controls hold one exam: the list says that it is chosen, the check box beside it that its
// result is positive. The box is enabled only while its item is selected.
TEST_F(AssessmentPanelTest, ExamsAreChosenInTheListAndTheirResultsBeside) {
    frmDolore panel(context());
    ASSERT_TRUE(load(panel));
    panel.show();
    panel.listaPannelliDoloreIta->setCurrentIndex(3);

    QCheckBox* ca125 = panel.chkStrumenti[0];
    EXPECT_FALSE(ca125->isEnabled());
    // A chosen exam without a positive result counts against the score with -2,50, and ticking it
    // turns the same amount positive. An exam not chosen gives 0,00, so a negative result is not
    // the same as no exam.
    panel.ListaIS->item(0)->setSelected(true);
    EXPECT_TRUE(ca125->isEnabled());
    EXPECT_EQ(panel.label(L::lbIS)->text(), QStringLiteral("-2,50"));
    EXPECT_EQ(panel.label(L::lbIStot)->text(), QStringLiteral("10,00"));
    QTest::mouseClick(ca125, Qt::LeftButton, {}, QPoint(6, ca125->height() / 2));
    EXPECT_TRUE(ca125->isChecked());
    EXPECT_EQ(panel.label(L::lbIS)->text(), QStringLiteral("2,50"));
    EXPECT_EQ(panel.label(L::lbIStot)->text(), QStringLiteral("20,00"));
    // Deselecting the exam turns its result off.
    panel.ListaIS->item(0)->setSelected(false);
    // The tick goes away with the selection; kept, it would stand for a positive result of an exam
    // that is not chosen.
    EXPECT_FALSE(ca125->isChecked());
    EXPECT_FALSE(ca125->isEnabled());
    EXPECT_EQ(panel.label(L::lbIS)->text(), QStringLiteral("0,00"));
}

// Goes through the checks of the register command in their order on one panel: score, date, date
// against the first interview, then the storing. Each click must stop at the check meant, so each
// step adds just what the one before lacked.
TEST_F(AssessmentPanelTest, ANewTracingIsCheckedThenStoredWithItsChartFiles) {
    insertPatient(db(), kTracingPatient, QStringLiteral("ROSMAR34"), QDate(2024, 2, 10));
    // The row exists before the panel opens and holds no score yet. Registering fills this same
    // row, which is why the id taken here serves for the stored columns checked below.
    const qint64 id = insertTracing(db(), kTracingPatient, 1, QStringLiteral("ROSMAR34"));
    frmDolore panel(context(), TracingMode::NewFirstTracing, {kTracingPatient, 1});
    ASSERT_TRUE(load(panel));
    panel.show();
    EXPECT_EQ(panel.cmdRegistraQO->text(), QStringLiteral("REGISTRA"));
    EXPECT_TRUE(panel.cmdRegistraQO->isVisible());
    EXPECT_TRUE(panel.dtTracciato->isEnabled());
    EXPECT_EQ(panel.dtTracciato->displayText(), QStringLiteral("__/__/____"));
    EXPECT_EQ(panel.txtPaziente->text(), QStringLiteral("ROSMAR34"));
    EXPECT_TRUE(panel.txtPaziente->isReadOnly());
    EXPECT_EQ(panel.txtPaziente->toolTip(), QStringLiteral("N.Paz. : 1540021"));
    EXPECT_EQ(panel.lbNumeroPazienteSpia->text(), QStringLiteral("1540021"));
    EXPECT_EQ(panel.txtOrdinaleFollowUp->text(), QStringLiteral("1"));

    // Nothing scored: refused.
    QTest::mouseClick(panel.cmdRegistraQO, Qt::LeftButton);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed);
    EXPECT_EQ(m_presenter->calls()[0].text, QStringLiteral("ATTENZIONE, Valore di Varenta non calcolato!"));

    // Scored, no date: refused.
    slider(panel, C::SliderIDM)->setValue(8);
    slider(panel, C::hs3)->setValue(6);
    slider(panel, C::hsvm2)->setValue(5);
    m_presenter->clearCalls();
    QTest::mouseClick(panel.cmdRegistraQO, Qt::LeftButton);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_TRUE(m_presenter->calls()[0].text.startsWith(QStringLiteral("Desolato, ma non è possibile registrare")));

    // Dated before the first interview: the physician is asked; NO stops.
    panel.dtTracciato->setFocus();
    // The input mask holds the slashes, so from the first position the eight digits fall into
    // their places. home(false) moves the cursor there without selecting anything.
    panel.dtTracciato->home(false);
    QTest::keyClicks(panel.dtTracciato, QStringLiteral("09022024"));
    EXPECT_EQ(panel.dtTracciato->displayText(), QStringLiteral("09/02/2024"));
    m_presenter->clearCalls();
    // The date typed is one day before the interview date given to insertPatient. That leads to a
    // question and not to a refusal, so it is the queued NO that stops the storing.
    m_presenter->queueAnswer(kAnswerNo);
    QTest::mouseClick(panel.cmdRegistraQO, Qt::LeftButton);
    ASSERT_EQ(calls(Kind::YesNo).size(), 1);
    EXPECT_TRUE(calls(Kind::YesNo)[0].text.startsWith(QStringLiteral("AVVISO AL MEDICO!\r\n\r\n")));
    EXPECT_TRUE(storedColumn(db(), id, QStringLiteral("QO")).isNull());
    // A QDialog starts with result 0, so this tells that the panel has not been accepted.
    EXPECT_EQ(panel.result(), 0);

    // Confirmed: stored, the notice, the panel closes.
    m_presenter->clearCalls();
    m_presenter->queueAnswer(kAnswerOk);
    // Read before the click. The index stored must equal this rounded text and not a finer number
    // behind it, and the level is derived from the same rounded value, so the row agrees with what
    // was on the screen.
    const QString shownIndex = panel.label(L::lbIPETOT)->text();
    QTest::mouseClick(panel.cmdRegistraQO, Qt::LeftButton);
    ASSERT_EQ(calls(Kind::TimedNotice).size(), 1);
    EXPECT_EQ(calls(Kind::TimedNotice)[0].text, QStringLiteral("\r\nAggiornamento tracciato registrato con successo!"));
    EXPECT_EQ(calls(Kind::TimedNotice)[0].durationMs, 1111);
    EXPECT_EQ(panel.result(), QDialog::Accepted);
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("QO")).toDouble(), scoreTextValue(shownIndex));
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("IDM")).toInt(), 8);
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("DataTracciato")).toString(), QStringLiteral("2024-02-09"));
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("LivelloQO")).toInt(), indexLevel(scoreTextValue(shownIndex)));

    // The two chart files in grafiqo under the system folder, and their bytes in the row.
    const QString radial = home() + QStringLiteral("/SYSTEM/grafiqo/1-1540021.GGB");
    const QString group = home() + QStringLiteral("/SYSTEM/grafiqo/1-1540021.GGV");
    QFile radialFile(radial);
    ASSERT_TRUE(radialFile.open(QIODevice::ReadOnly));
    // The row must hold the very bytes of the radial file, so they are read once here and compared
    // with GrafoBase below. For the group chart the path in the row is compared, in the system's
    // own notation.
    const QByteArray radialBytes = radialFile.readAll();
    EXPECT_TRUE(radialBytes.contains("<svg")) << radialBytes.left(80).toStdString();
    // The radial chart waited hidden behind the group chart: it is drawn at the size of the place they share.
    const QSize place = panel.GraficoVenn->size();
    EXPECT_TRUE(
        radialBytes.contains(QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(place.width()).arg(place.height()).toUtf8()))
        << radialBytes.left(300).toStdString();
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("GrafoBase")).toByteArray(), radialBytes);
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("fileGrafoVenn")).toString(), QDir::toNativeSeparators(group));
    EXPECT_TRUE(QFileInfo(group).isFile());
}

// Four panels in turn on the same registry: the first registers, the second reopens and updates,
// the third reads again, and the last takes the second tracing. Each gets its state from the row,
// so what a panel shows after opening was truly stored.
TEST_F(AssessmentPanelTest, AStoredTracingReopensWithItsOwnTotalsAndUpdatesToTheSameValues) {
    insertPatient(db(), kTracingPatient, QStringLiteral("ROSMAR34"), QDate(2024, 2, 10));
    // The second tracing is inserted right after this one and so has the id that follows, on which
    // the last check relies with id + 1.
    const qint64 id = insertTracing(db(), kTracingPatient, 1, QStringLiteral("ROSMAR34"));
    insertTracing(db(), kTracingPatient, 2, QStringLiteral("ROSMAR34"));
    {
        // No pain intensity: the stored pain total has the pain-character total folded in.
        frmDolore first(context(), TracingMode::NewFirstTracing, {kTracingPatient, 1});
        ASSERT_TRUE(load(first));
        slider(first, C::hs3)->setValue(6);
        slider(first, C::hsvm2)->setValue(5);
        slider(first, C::SliderFisico)->setValue(15);
        // The panel is not shown, so the date is set as text and registerTracing called directly,
        // in place of typing and clicking.
        first.dtTracciato->setText(QStringLiteral("05/03/2024"));
        first.registerTracing();
        ASSERT_EQ(first.result(), QDialog::Accepted);
    }
    // hs3 at 6 gives 1,5 out of 80 / 7, that is 13,125 and rounded 13,13. Half of the rounded
    // total is 6,565, which fits the 6,57 stored; half of 13,125 would round to 6,56.
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("DOLTOTALE")).toDouble(), 6.57);
    const double registeredIndex = storedColumn(db(), id, QStringLiteral("QO")).toDouble();
    const int registeredLevel = storedColumn(db(), id, QStringLiteral("LivelloQO")).toInt();
    // Drops the messages of the first registration, so the later check that no question was asked
    // covers the reopened tracing only.
    m_presenter->clearCalls();

    frmDolore stored(context(), TracingMode::OpenStored, {kTracingPatient, 1});
    ASSERT_TRUE(load(stored));
    stored.show();
    EXPECT_EQ(stored.cmdRegistraQO->text(), QStringLiteral("AGGIORNA"));
    EXPECT_FALSE(stored.dtTracciato->isEnabled());
    EXPECT_EQ(stored.dtTracciato->displayText(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(stored.txtPaziente->text(), QStringLiteral("ROSMAR34"));
    EXPECT_EQ(slider(stored, C::hs3)->value(), 6);
    EXPECT_EQ(stored.progressBar(C::SliderFisico)->value(), 15);
    EXPECT_EQ(stored.label(L::lbCDDtot)->text(), QStringLiteral("13,13 "));
    // The stored totals, index and level, not a rebuild from the raw values (which would lose the folded pain total).
    EXPECT_EQ(stored.label(L::lbIQDStot)->text(), QStringLiteral("6,57 "));
    EXPECT_EQ(scoreTextValue(stored.label(L::lbIPETOT)->text()), registeredIndex);
    EXPECT_EQ(stored.lbLivelloQO->text(), indexLevelText(registeredLevel));
    // Row 3 of the chart holds the pain-character value 1,5 and not its total 13,13.
    EXPECT_EQ(stored.visibleChart()->rows()[3], 1.5);
    // The newest comes first, so item 0 is follow-up 2; a tracing without a date is listed as n.r.
    EXPECT_EQ(stored.ListaFUP->count(), 2);
    EXPECT_EQ(stored.ListaFUP->item(0)->text(), QStringLiteral("2 - n.r."));
    EXPECT_EQ(stored.ListaFUP->item(1)->text(), QStringLiteral("1 - 05/03/2024"));
    EXPECT_FALSE(stored.PicFollowUp->isVisible());
    // The follow-up radial window shows each follow-up's own chart under its line, and nothing where there is none.
    QStringList captions;
    QList<ChartRowValues> charts;
    int hidden = 0;
    {
        // The window is within reach only while the click below runs, so its captions and rows are
        // copied out here and checked afterwards. A panel of another class is simply rejected and
        // leaves the lists empty.
        const ScopedModalPanelHook radials([&](QDialog& panel) {
            if (auto* window = qobject_cast<FrmFUPRadianti*>(&panel)) {
                for (int i = 0; i < FrmFUPRadianti::kChartCount; ++i) {
                    const auto slot = static_cast<std::size_t>(i);
                    if (window->OQGraph[slot]->isHidden()) {
                        ++hidden;
                        continue;
                    }
                    captions << window->lbEtichetta[slot]->text();
                    charts << window->OQGraph[slot]->rows();
                }
            }
            return static_cast<int>(QDialog::Rejected);
        });
        QTest::mouseClick(stored.Command19, Qt::LeftButton);
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("2 - n.r."), QStringLiteral("1 - 05/03/2024")}));
    // The two lines of ListaFUP take two of the window's charts, and the others stay hidden.
    EXPECT_EQ(hidden, 2);
    ASSERT_EQ(charts.size(), 2);
    EXPECT_EQ(charts[0], ChartRowValues{}); // the follow-up never registered: nothing to draw
    EXPECT_EQ(charts[1], stored.visibleChart()->rows());
    const QString shownIndex = stored.label(L::lbIPETOT)->text();
    // A registered tracing opens its surgery panel over itself.
    QTest::mouseClick(stored.Command6, Qt::LeftButton);
    ASSERT_EQ(m_opener->panels(), QStringList{QStringLiteral("surgery")});
    EXPECT_EQ(m_opener->openings()[0].owner, &stored);
    EXPECT_EQ(m_opener->openings()[0].tracing.patientNumber, kTracingPatient);
    EXPECT_EQ(m_opener->openings()[0].tracing.ordinal, 1);

    // "AGGIORNA" without changes, twice: the values shown are stored, and stay.
    stored.registerTracing();
    ASSERT_EQ(stored.result(), QDialog::Accepted);
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("DOLTOTALE")).toDouble(), 6.57);
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("QO")).toDouble(), registeredIndex);
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("LivelloQO")).toInt(), registeredLevel);
    // One more panel reads the row again: the index after the update must read as it did before
    // it.
    frmDolore again(context(), TracingMode::OpenStored, {kTracingPatient, 1});
    ASSERT_TRUE(load(again));
    EXPECT_EQ(again.label(L::lbIPETOT)->text(), shownIndex);
    EXPECT_TRUE(calls(Kind::YesNo).isEmpty()); // a stored tracing's date is never questioned

    // The second tracing was never registered (no date): it opens to be dated and registered.
    frmDolore undated(context(), TracingMode::OpenStored, {kTracingPatient, 2});
    ASSERT_TRUE(load(undated));
    EXPECT_EQ(undated.cmdRegistraQO->text(), QStringLiteral("REGISTRA"));
    EXPECT_TRUE(undated.dtTracciato->isEnabled());
    EXPECT_EQ(undated.dtTracciato->displayText(), QStringLiteral("__/__/____"));
    slider(undated, C::SliderIDP)->setValue(4);
    undated.dtTracciato->setText(QStringLiteral("06/03/2024"));
    undated.registerTracing();
    ASSERT_EQ(undated.result(), QDialog::Accepted);
    EXPECT_EQ(storedColumn(db(), id + 1, QStringLiteral("DataTracciato")).toString(), QStringLiteral("2024-03-06"));
}

// The conflict is found when storing and not when opening: both panels load the same unscored row,
// and the one that stores second is stopped. It can then keep its answers unstored or take over
// the row as it stands.
TEST_F(AssessmentPanelTest, ATracingStoredElsewhereSinceItOpenedIsNotOverwrittenAndCanBeReloaded) {
    insertPatient(db(), kTracingPatient, QStringLiteral("ROSMAR34"), QDate(2024, 2, 10));
    const qint64 id = insertTracing(db(), kTracingPatient, 1, QStringLiteral("ROSMAR34"));
    frmDolore panel(context(), TracingMode::NewFirstTracing, {kTracingPatient, 1});
    // Loaded before the other panel stores, so this one works from the row as it was without a
    // score.
    ASSERT_TRUE(load(panel));
    {
        // Another workstation registers the same tracing meanwhile.
        frmDolore other(context(), TracingMode::NewFirstTracing, {kTracingPatient, 1});
        ASSERT_TRUE(load(other));
        slider(other, C::hs3)->setValue(6);
        other.dtTracciato->setText(QStringLiteral("05/03/2024"));
        other.registerTracing();
        ASSERT_EQ(other.result(), QDialog::Accepted);
    }
    // The reference for both halves of the test: unchanged after the refused attempt, different
    // after the update that follows the reload.
    const QVariant theirs = storedColumn(db(), id, QStringLiteral("QO"));
    m_presenter->clearCalls();

    // Here: nothing is stored; the panel says why and, answered [NO], keeps what the physician scored.
    slider(panel, C::SliderIDP)->setValue(4);
    panel.dtTracciato->setText(QStringLiteral("06/03/2024"));
    m_presenter->queueAnswer(kAnswerNo);
    panel.registerTracing();
    EXPECT_NE(panel.result(), QDialog::Accepted);
    ASSERT_EQ(calls(Kind::YesNo).size(), 1);
    EXPECT_EQ(calls(Kind::YesNo)[0].title, QStringLiteral("tracciato modificato da un'altra postazione"));
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("QO")), theirs);
    EXPECT_EQ(storedColumn(db(), id, QStringLiteral("DataTracciato")).toString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(slider(panel, C::SliderIDP)->value(), 4);

    // [SI]: the tracing as it is stored now, which an update from there stores.
    m_presenter->queueAnswer(kAnswerOk);
    panel.registerTracing();
    // The other panel's 6 is in and the 4 for IDP is gone. The panel has turned from a new tracing
    // into a stored one, hence AGGIORNA and the stored date.
    EXPECT_EQ(slider(panel, C::hs3)->value(), 6);
    EXPECT_EQ(slider(panel, C::SliderIDP)->value(), 0);
    EXPECT_EQ(panel.cmdRegistraQO->text(), QStringLiteral("AGGIORNA"));
    EXPECT_EQ(panel.dtTracciato->displayText(), QStringLiteral("05/03/2024"));
    slider(panel, C::hs3)->setValue(7);
    // No answer is queued and the storing goes through: the reload also renewed the state with
    // which the row is compared.
    panel.registerTracing();
    EXPECT_EQ(panel.result(), QDialog::Accepted);
    EXPECT_NE(storedColumn(db(), id, QStringLiteral("QO")), theirs);
}

TEST_F(AssessmentPanelTest, ATracingThatIsNotThereOrCannotBeReadIsNotShown) {
    {
        // No row was inserted for this key, so the read works but finds nothing: a timed notice is
        // told and the panel is rejected.
        frmDolore missing(context(), TracingMode::OpenStored, {kTracingPatient, 4});
        EXPECT_EQ(openModalPanel(missing), QDialog::Rejected);
        ASSERT_EQ(m_presenter->calls().size(), 1);
        EXPECT_EQ(m_presenter->calls()[0].kind, Kind::TimedNotice);
        EXPECT_EQ(m_presenter->calls()[0].text, QStringLiteral("impossibile aprire tracciato!"));
    }
    m_presenter->clearCalls();
    // With the table gone the read itself fails. That is told apart from a tracing not found: a
    // red panel with the patient number in place of the brief notice.
    ASSERT_TRUE(db().exec(QStringLiteral("DROP TABLE Tracciati")));
    frmDolore broken(context(), TracingMode::NewFollowUp, {kTracingPatient, 2});
    EXPECT_EQ(openModalPanel(broken), QDialog::Rejected);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed);
    EXPECT_TRUE(m_presenter->calls()[0].text.startsWith(QStringLiteral("ACCESSO DATI AL TRACCIATO [1540021] NON "
                                                                       "RIUSCITO\r\n")));
}

TEST_F(AssessmentPanelTest, TreatmentsOpenOnlyOnARegisteredTracingThePainQuestionnaireAlways) {
    insertPatient(db(), kTracingPatient, QStringLiteral("ROSMAR34"), QDate(2024, 2, 10));
    // Tracing 1 is given a date and tracing 2 is not, so the cases below have one that is
    // registered and one still to be registered.
    insertTracing(db(), kTracingPatient, 1, QStringLiteral("ROSMAR34"), QDate(2024, 3, 5));
    insertTracing(db(), kTracingPatient, 2, QStringLiteral("ROSMAR34"));
    // Compared whole, line breaks and brackets included, so a change of the wording has to be made
    // here too.
    const QString firstRegistration =
        QStringLiteral("Spiacente, prima registrazione tracciato\r\n\r\nLa compilazione dei pannelli accessori "
                       "[Trattamenti], [Chirurgia] e []Studio ASRM] è possibile solo dopo la registrazione della "
                       "scheda tracciato.\r\n\r\nRegistrate il punteggio dall'intervista quindi, una volta "
                       "assegnato un follow-up potrete riaprire il tracciato e aggiornarlo");
    // The simulation has an empty key. Command18 opens the questionnaire in all three cases; given
    // only tells whether the tracing goes along with it.
    const struct {
        const char* what;
        TracingMode mode;
        TracingKey tracing;
        bool treatments; // Command21 opens the treatments
        bool given;      // Command18 gives the tracing to the questionnaire
    } cases[] = {
        {"simulation", TracingMode::Simulation, {}, false, false},
        {"new follow-up", TracingMode::NewFollowUp, {kTracingPatient, 2}, false, false},
        {"stored tracing", TracingMode::OpenStored, {kTracingPatient, 1}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_presenter->clearCalls();
        m_opener->clear();
        // The simulation uses the constructor without mode and key, so the panel is made on the
        // heap to let one pointer take either form.
        std::unique_ptr<frmDolore> panel = c.mode == TracingMode::Simulation
                                               ? std::make_unique<frmDolore>(context())
                                               : std::make_unique<frmDolore>(context(), c.mode, c.tracing);
        ASSERT_TRUE(load(*panel));
        QTest::mouseClick(panel->Command21, Qt::LeftButton);
        if (c.treatments) {
            ASSERT_EQ(m_opener->panels(), QStringList{QStringLiteral("treatments")});
            EXPECT_EQ(m_opener->openings()[0].tracing.patientNumber, kTracingPatient);
            EXPECT_EQ(m_opener->openings()[0].tracing.ordinal, 1);
            EXPECT_EQ(m_opener->openings()[0].owner, panel.get());
            EXPECT_TRUE(m_presenter->calls().isEmpty());
        } else {
            EXPECT_TRUE(m_opener->panels().isEmpty());
            ASSERT_EQ(calls(Kind::OkPanel).size(), 1);
            EXPECT_EQ(calls(Kind::OkPanel)[0].colourCode, kColourGreen);
            EXPECT_EQ(calls(Kind::OkPanel)[0].title, QStringLiteral("Controllo di integrità follow-up"));
            EXPECT_EQ(calls(Kind::OkPanel)[0].text, firstRegistration);
        }
        // Emptied between the two clicks, since panels() would otherwise still list the treatments
        // opened by the first.
        m_opener->clear();
        QTest::mouseClick(panel->Command18, Qt::LeftButton);
        ASSERT_EQ(m_opener->panels(), QStringList{QStringLiteral("pain")});
        EXPECT_EQ(m_opener->openings()[0].withTracing, c.given);
        // Without a tracing handed over, the ordinal recorded is 0.
        EXPECT_EQ(m_opener->openings()[0].tracing.ordinal, c.given ? 1 : 0);
    }

    // A registered tracing whose patient box says it is a simulation refuses with the simulation notice.
    m_presenter->clearCalls();
    m_opener->clear();
    frmDolore stored(context(), TracingMode::OpenStored, {kTracingPatient, 1});
    ASSERT_TRUE(load(stored));
    // The word inside a longer text is enough, and it outweighs the tracing being registered:
    // nothing opens, and the answer is a timed notice instead of the first-registration panel.
    stored.txtPaziente->setText(QStringLiteral("Prova di SIMULAZIONE"));
    QTest::mouseClick(stored.Command21, Qt::LeftButton);
    EXPECT_TRUE(m_opener->panels().isEmpty());
    ASSERT_EQ(calls(Kind::TimedNotice).size(), 1);
    EXPECT_EQ(calls(Kind::TimedNotice)[0].text,
              QStringLiteral("Modalità simulazione\r\n\r\nGestione dati non disponibile, grazie"));
    EXPECT_EQ(calls(Kind::TimedNotice)[0].durationMs, 2222);
}

TEST_F(AssessmentPanelTest, AFailedStoreTellsTheGraveErrorAndKeepsThePanelOpen) {
    // No patient is inserted, so there is no interview date with which to question the tracing's
    // date, and the store error is the one message expected.
    const qint64 id = insertTracing(db(), kTracingPatient, 1, QStringLiteral("ROSMAR34"));
    frmDolore panel(context(), TracingMode::NewFirstTracing, {kTracingPatient, 1});
    ASSERT_TRUE(load(panel));
    slider(panel, C::SliderIDP)->setValue(9);
    panel.dtTracciato->setText(QStringLiteral("05/03/2024"));
    // Made after loading, so that reading works and only the update fails. RAISE(ABORT) undoes the
    // statement and hands its text to the caller, and the message shown must repeat that text.
    ASSERT_TRUE(db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Tracciati "
                                         "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END")));
    panel.registerTracing();
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed);
    EXPECT_TRUE(m_presenter->calls()[0].text.startsWith(
        QStringLiteral("ERRORE GRAVE DURANTE LA PERSISTENZA DEL TRACCIATO QO NEL DATABASE\r\n\r\n")));
    EXPECT_TRUE(m_presenter->calls()[0].text.contains(QStringLiteral("disco pieno")));
    // The answer is still on the panel and the row still without an index, so another attempt can
    // be made without scoring the patient again.
    EXPECT_NE(panel.result(), QDialog::Accepted);
    EXPECT_EQ(slider(panel, C::SliderIDP)->value(), 9);
    EXPECT_TRUE(storedColumn(db(), id, QStringLiteral("QO")).isNull());
}

TEST_F(AssessmentPanelTest, SavedWeightsRescoreTheOpenTracingAtOnce) {
    frmDolore panel(context());
    ASSERT_TRUE(load(panel));
    slider(panel, C::SliderFisico)->setValue(15);
    // 15 days x 10 / 30 = 5, times the weight 1,5 is 7,5, and over three answers 2,50.
    EXPECT_EQ(panel.label(L::LbLDD)->text(), QStringLiteral("2,50"));

    QStringList opened;
    // Runs inside the click on Command9 below. The cast to a reference throws on a dialog of
    // another class, so a wrong panel fails the test instead of being passed over.
    const ScopedModalPanelHook hook([&opened](QDialog& dialog) {
        opened << dialog.objectName();
        auto& grid = dynamic_cast<frmSettingPesiQO&>(dialog);
        EXPECT_EQ(grid.windowTitle(), QStringLiteral("QO: pesi indicatori"));
        EXPECT_EQ(grid.shownRows().rowCount(), static_cast<int>(kWeightCount));
        // Typed into the coloured column of the row pLimitazioneFisica, then "AGGIORNA".
        for (int row = 0; row < grid.shownRows().rowCount(); ++row) {
            // The row is looked up by its key, so the test does not depend on the order of the
            // grid.
            if (grid.shownRows().item(row, WeightsTableModel::Indicatore)->text() ==
                QStringLiteral("pLimitazioneFisica")) {
                grid.shownRows().item(row, WeightsTableModel::Peso)->setText(QStringLiteral("3"));
            }
        }
        QTest::mouseClick(grid.Command2, Qt::LeftButton);
        // 0 is also the code of a rejected dialog, and the tracing is rescored all the same: what
        // counts is what the grid stored, not how it closed.
        return 0;
    });
    QTest::mouseClick(panel.Command9, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("frmSettingPesiQO")});
    ASSERT_FALSE(m_presenter->calls().isEmpty());
    EXPECT_EQ(m_presenter->calls()[0].text,
              QStringLiteral("Attenzione\r\n\r\nLa matrice di controllo dei pesi delle variabili del modello è "
                             "modificabile solo al medico"));
    // Read afresh from the registry, so the weight is known to be stored and not merely held by
    // the open panel.
    EXPECT_EQ(LoadIndicatorWeights(db())[Weight::pLimitazioneFisica], 3.0);
    // 15 days x 10 / 30 x 3 = 15; over three answers 5,00; the tooltip shows the new weight.
    EXPECT_EQ(panel.label(L::LbLDD)->text(), QStringLiteral("5,00"));
    // The maximum moves with the weight: the full 30 days now add 30 instead of 15, so 35 / 3
    // becomes 50 / 3, and 5 out of 50 / 3 is 30,00.
    EXPECT_EQ(panel.label(L::lbLDDtot)->text(), QStringLiteral("30,00 "));
    EXPECT_EQ(panel.control(C::SliderFisico)->toolTip(), QStringLiteral("Peso indicatore = 3"));
}

TEST_F(AssessmentPanelTest, WeightsThatCannotBeReadAreTheDefaultsWithTheSystemsNotices) {
    // Dropped before the panel is made, so that its own loading meets the missing table.
    ASSERT_TRUE(db().exec(QStringLiteral("DROP TABLE PesiIndicatori")));
    frmDolore panel(context());
    ASSERT_TRUE(load(panel));
    // Missing weights do not stop the panel: three messages come, but load still succeeds and the
    // scoring goes on with the defaults. A tracing that cannot be read rejects the panel instead.
    ASSERT_EQ(m_presenter->calls().size(), 3);
    EXPECT_TRUE(m_presenter->calls()[0].text.startsWith(QStringLiteral("ACCESSO DATI NON RIUSCITO\r\n")));
    EXPECT_TRUE(m_presenter->calls()[1].text.startsWith(QStringLiteral("Non è stato possibile collegare")));
    EXPECT_TRUE(m_presenter->calls()[2].text.startsWith(QStringLiteral("Non è stato possibile trovare")));
    EXPECT_EQ(panel.sheet().weights(), IndicatorWeights());
}

TEST_F(AssessmentPanelTest, ChartButtonsActOnTheVisibleChart) {
    frmDolore panel(context());
    ASSERT_TRUE(load(panel));
    panel.show();
    slider(panel, C::SliderIDP)->setValue(6);

    // Group chart first; the switch shows the radial chart in front, a second press hides it again.
    EXPECT_EQ(panel.visibleChart(), panel.GraficoVenn);
    QTest::mouseClick(panel.Command4, Qt::LeftButton);
    QTest::mouseClick(panel.Command5, Qt::LeftButton);
    // Just the chart in front is changed: further down the radial chart still has the linear
    // scale, though the group chart was set to percent here.
    EXPECT_EQ(panel.GraficoVenn->lineStyle(), kLineStyleLines);
    EXPECT_EQ(panel.GraficoVenn->scale(), ChartScale::Percent);
    QTest::mouseClick(panel.Command20, Qt::LeftButton);
    EXPECT_EQ(panel.visibleChart(), panel.GraficoRadiante);
    // The group chart stays visible behind the radial one, so isVisible does not tell which of the
    // two is in front; visibleChart does.
    EXPECT_TRUE(panel.GraficoVenn->isVisible());
    // The radial chart comes to the front with the current rows; while it is in front the group chart behind it
    // waits, and takes them when it comes back.
    EXPECT_EQ(panel.GraficoRadiante->rows()[1], 6.0);
    slider(panel, C::SliderIDP)->setValue(5);
    QTest::mouseClick(panel.Command4, Qt::LeftButton);
    EXPECT_EQ(panel.GraficoRadiante->lineStyle(), kLineStyleLines);
    EXPECT_EQ(panel.GraficoRadiante->scale(), ChartScale::Linear);
    EXPECT_EQ(panel.GraficoRadiante->rows()[1], 5.0);

    QTest::mouseClick(panel.Command7, Qt::LeftButton);
    ASSERT_EQ(m_desktop.clipboardPictures.size(), 1);
    // The picture goes out in two forms, as pixels in the chart's own size and as SVG, so the
    // program that pastes it can take either.
    EXPECT_EQ(m_desktop.clipboardPictures[0].image.size(), panel.GraficoRadiante->size());
    EXPECT_TRUE(m_desktop.clipboardPictures[0].svg.contains("<svg"));
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].text,
              QStringLiteral("Immagine disponibile in clipboard\r\n\r\nUsate incolla in un contenitore grafico"));

    QStringList opened;
    // Returns at once for each panel, so the three clicks only show which panel a button opens, by
    // name and in order.
    const ScopedModalPanelHook hook([&opened](QDialog& dialog) {
        opened << dialog.objectName();
        return 0;
    });
    QTest::mouseClick(panel.Command8, Qt::LeftButton);
    QTest::mouseClick(panel.Command14, Qt::LeftButton);
    QTest::mouseClick(panel.Command10, Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("frmSaveImage"), QStringLiteral("FrmModelloDolore"),
                                   QStringLiteral("frmSettingPesiQO")}));
    QTest::mouseClick(panel.Command20, Qt::LeftButton);
    EXPECT_EQ(panel.visibleChart(), panel.GraficoVenn);
    EXPECT_EQ(panel.GraficoVenn->rows()[1], 5.0);

    // Without follow-ups the follow-up radial window is not opened: a notice and a beep.
    m_presenter->clearCalls();
    // The hook is still in place, so a radial window opened here would make the list four long.
    QTest::mouseClick(panel.Command19, Qt::LeftButton);
    EXPECT_EQ(opened.size(), 3);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].text, QStringLiteral("\r\nSPIACENTE NON CI SONO FOLLOWUP"));
    EXPECT_EQ(m_presenter->calls()[0].durationMs, 2222);
    EXPECT_EQ(m_desktop.beeps, 1);

    // The physician's validation: a refusal beeps.
    m_presenter->clearCalls();
    // No answer is queued, which the presenter treats as a refusal; hence the second beep.
    QTest::mouseClick(panel.Command15, Qt::LeftButton);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].title, QStringLiteral("VALIDAZIONE MEDICO"));
    EXPECT_EQ(m_presenter->calls()[0].text,
              QStringLiteral("ATTENZIONEDati e informazioni relative al pannello \r\n[VISITA MEDICA / DIAGNOSTICA]\r\n"
                             "Saranno registrate permanentemente e non potranno più essere aggiornate per questo "
                             "caso!\r\n\r\nCONFERMATE"));
    EXPECT_EQ(m_desktop.beeps, 2);
}

TEST_F(AssessmentPanelTest, TheModelPanelsDocumentsAndAnimatedSimulation) {
    FrmModelloDolore model(context());
    model.load();
    EXPECT_EQ(model.windowTitle(), QStringLiteral("Modello dell'Varenta (QO)"));
    ASSERT_EQ(model.Combo1->count(), 3);
    EXPECT_EQ(model.Combo1->itemText(2), QStringLiteral("RMM per Microbiolgia sperimentale"));

    // The factory's documents are opened with their application; a missing one is told with its full path.
    for (int entry = 0; entry < FrmModelloDolore::kDocumentCount; ++entry) {
        // Looked at before one of them is removed below: each entry of the list must have its
        // document in the factory tree.
        EXPECT_TRUE(QFileInfo(model.documentPath(entry)).isFile()) << model.documentPath(entry).toStdString();
    }
    // A combo box emits activated for a choice made by the user and not when its index is set from
    // code, so the signal is sent by hand.
    emit model.Combo1->activated(1);
    EXPECT_EQ(m_desktop.openedDocuments, QStringList{home() + QStringLiteral("/SYSTEM/templates/RMMOQ.pdf")});
    ASSERT_TRUE(QFile::remove(model.documentPath(0)));
    emit model.Combo1->activated(0);
    // Still one: the missing document was not passed on to be opened, and a beep with a red panel
    // came in its place.
    EXPECT_EQ(m_desktop.openedDocuments.size(), 1);
    EXPECT_EQ(m_desktop.beeps, 1);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed);
    EXPECT_EQ(m_presenter->calls()[0].text,
              QStringLiteral("Spiacente, ma il file ") + QDir::toNativeSeparators(model.documentPath(0)) +
                  QStringLiteral(" non sembra trovarsi nella sua posizione\r\n\r\nContattate gli autori o collegatevi "
                                 "sul loro sito web, grazie"));

    // "SIMULAZIONE": twenty rounds, one per tick of the timer, then it stops.
    QTest::mouseClick(model.Command3, Qt::LeftButton);
    // The first round runs with the click, before any tick, so nineteen ticks are left to reach
    // 20.
    EXPECT_EQ(model.roundsRun(), 1);
    EXPECT_TRUE(model.TimerSimulazione.isActive());
    EXPECT_EQ(model.TimerSimulazione.interval(), 222);
    // 25 ticks against the 19 needed: the six after the stop must add no round. They are called by
    // hand, so the test need not wait 222 ms for each.
    for (int tick = 0; tick < 25; ++tick) {
        model.simulationTick(); // one tick of TimerSimulazione
    }
    EXPECT_EQ(model.roundsRun(), 20);
    EXPECT_FALSE(model.TimerSimulazione.isActive());
    EXPECT_GE(model.Slider->value(), 1);
    EXPECT_EQ(model.pbSlider->value(), model.Slider->value());
    // The values that the rounds leave are not fixed here, so the checks go by relation: the label
    // repeats its bar, and the total is the mean of the two bars, for 6 and 3 for instance 4,50.
    EXPECT_EQ(model.lbPunteggioScroll->text(), QString::number(model.hscroll->value()) + QStringLiteral(",00"));
    EXPECT_EQ(scoreTextValue(model.lbTotIndicatore->text()), (model.Slider->value() + model.hscroll->value()) / 2.0);
}

TEST_F(AssessmentPanelTest, ValueLabelsAreReadAsTheValuesTheyShowWithTheirCaptionsAsLabels) {
    frmDolore panel(context());
    ASSERT_TRUE(load(panel));
    panel.show();
    // What reads as the labels of a control (a group box's title labels what it holds, too).
    const auto captionsOf = [](QAccessibleInterface* read) {
        QStringList captions;
        // relations gives pairs of an object and its relation. Filtered by Label it yields the
        // objects that label this control, and their own accessible names are the captions.
        for (const auto& [caption, relation] : read->relations(QAccessible::Label)) {
            captions << caption->text(QAccessible::Name);
        }
        return captions;
    };
    // The totals are labelled by the section lines of List5. Their text is read from the list, so
    // a new wording there needs no change here; the pain and pain-character totals share section
    // 0.
    const auto section = [&panel](int row) { return panel.List5->item(row)->text(); };
    const std::pair<QLabel*, QString> values[] = {
        {panel.label(L::lbSVAitaValore), QStringLiteral("IDM-IDP-DRS :")},
        {panel.label(L::lbCDD), QStringLiteral("CDD :")},
        {panel.label(L::LbLDD), QStringLiteral("LDD :")},
        {panel.label(L::LBspa), QStringLiteral("SPA :")},
        {panel.label(L::lbVM), QStringLiteral("VM :")},
        {panel.label(L::lbIS), QStringLiteral("IS :")},
        {panel.label(L::lbVMIS), QStringLiteral("VM-IS :")},
        {panel.label(L::lbIQDStot), section(0)},
        {panel.label(L::lbCDDtot), section(0)},
        {panel.label(L::lbLDDtot), section(1)},
        {panel.label(L::lbSPATOT), section(2)},
        {panel.label(L::lbVMtot), section(3)},
        {panel.label(L::lbIStot), section(4)},
        {panel.label(L::lbIPETOT), QStringLiteral("Varenta :")},
        {panel.lbLivelloQO, QStringLiteral("Varenta :")},
    };
    // A change, so that the values are not their first texts.
    slider(panel, C::SliderIDM)->setValue(6);
    slider(panel, C::hsvm2)->setValue(4);
    for (const auto& [value, caption] : values) {
        const std::string name = value->objectName().toStdString();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(value);
        ASSERT_NE(read, nullptr) << name;
        EXPECT_FALSE(value->text().isEmpty()) << name;
        EXPECT_EQ(read->text(QAccessible::Name), value->text()) << name;
        EXPECT_EQ(read->text(QAccessible::Description), value->objectName()) << name;
        // Looks for the caption among several, as the title of a surrounding group box comes back
        // as a label too.
        EXPECT_TRUE(captionsOf(read).contains(caption)) << name << ": " << captionsOf(read).join(u'|').toStdString();
    }
    EXPECT_NE(panel.label(L::lbSVAitaValore)->text(), QStringLiteral("0,00"));
    QAccessibleInterface* mean = QAccessible::queryAccessibleInterface(panel.label(L::lbIPETOTOmbra));
    EXPECT_EQ(mean->text(QAccessible::Name), panel.label(L::lbIPETOTOmbra)->text());
    // The table above names only some of the labels; this asks the whole panel for one whose
    // reading differs from the text it shows.
    EXPECT_TRUE(labelsNotReadAsShown(panel).isEmpty()) << labelsNotReadAsShown(panel).join(u'\n').toStdString();
}

TEST_F(AssessmentPanelTest, AClosedTracingPanelLeavesNoObjectBehind) {
    // The panel as a user goes through it: both charts in front in turn, their line style and scale stepped (which
    // rebuild their series and axes), an answer changed.
    const auto openUseAndClose = [this] {
        // A local of the lambda, so the panel is destroyed at the end of each round and before the
        // survivors are counted.
        frmDolore panel(context());
        ASSERT_TRUE(load(panel));
        panel.show();
        slider(panel, C::SliderIDM)->setValue(7);
        // Command4 and Command5 act on the chart in front, so the pair is clicked once for each
        // chart, with Command20 in between and again at the end to come back to the group chart.
        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
                 panel.Command4, panel.Command5, panel.Command20, panel.Command4, panel.Command5, panel.Command20}) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // Lets queued events run while the panel still lives, so that work merely pending is not
        // taken for something left behind.
        QCoreApplication::processEvents();
        panel.close();
    };
    openUseAndClose(); // the first time makes what the process keeps for good (styles, fonts, timers)
    // Taken between two equal rounds: it knows what the first one left for good, so only what the
    // second adds can be reported.
    const LiveObjects live;
    openUseAndClose();
    EXPECT_EQ(live.survivors(), QStringList()) << "objects that nobody owns outlive the panel";
}

// After a change of frame the next Tab enters the new frame at its first control, whatever had the
// focus. If the focus was inside the old frame, it moves there at once; without a change the usual
// order holds.
TEST_F(AssessmentPanelTest, SubPanelsHaveTheirKeysAndTabGoesIntoTheOneBroughtToTheFront) {
    frmDolore panel(context());
    ASSERT_TRUE(load(panel));
    panel.show();
    // Without an active window QApplication has no focus widget, and the Tab keys below are sent
    // to exactly that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    const auto frame = [&panel] { return panel.pannelli->currentWidget()->objectName(); };
    const auto focused = [] {
        // No focus gives an empty name, so a lost focus fails the comparison instead of reading a
        // null pointer.
        return QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName() : QString();
    };
    // Goes to whichever widget has the focus, as a real key does, so each call walks on from where
    // the last one ended.
    const auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };

    // The keys are told in the selector's tooltips.
    EXPECT_TRUE(panel.listaPannelliDoloreIta->toolTip().contains(QStringLiteral("Alt+3 : Disfunzioni indotte")))
        << panel.listaPannelliDoloreIta->toolTip().toStdString();
    // The keys count from 1 and the selector's entries from 0, so entry 3 is Alt+4.
    EXPECT_EQ(panel.listaPannelliDoloreIta->itemData(3, Qt::ToolTipRole).toString(),
              QStringLiteral("Valutazione medica (Alt+4)"));

    // Alt+4 from a button of the bottom row: the visit frame, and Tab goes to its first bar.
    panel.Command16->setFocus();
    // Sent to the panel itself, as the key has to work from anywhere in it. The focus was outside
    // the frame that goes away, so it stays on Command16 and only the next Tab enters the new
    // frame.
    QTest::keyClick(&panel, Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(frame(), QStringLiteral("picvisita"));
    EXPECT_EQ(focused(), QStringLiteral("Command16"));
    tab();
    EXPECT_EQ(focused(), QStringLiteral("hsvm1"));

    // Alt+2 from inside the visit frame: the focus goes with the frame to its first bar, and Tab on from there.
    tab();
    ASSERT_EQ(focused(), QStringLiteral("hsvm2"));
    // Here the focus stands in the frame being hidden and cannot stay there, so it moves at once
    // without waiting for a Tab.
    QTest::keyClick(&panel, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(frame(), QStringLiteral("picIQDITA"));
    EXPECT_EQ(focused(), QStringLiteral("hs1"));
    tab();
    EXPECT_EQ(focused(), QStringLiteral("hs2"));

    // The selector chosen from the keyboard: the next Tab goes into the frame it shows.
    panel.listaPannelliDoloreIta->setFocus();
    // From entry 1 down to entry 2; the focus is not pulled into the frame by the choice, it takes
    // the Tab below to go there.
    QTest::keyClick(panel.listaPannelliDoloreIta, Qt::Key_Down);
    EXPECT_EQ(frame(), QStringLiteral("picVIDita"));
    tab();
    EXPECT_EQ(focused(), QStringLiteral("chkAA"));

    // The arrow buttons likewise; without a change Tab goes on as usual.
    panel.cmdPannelloPrecedente->setFocus();
    // Space presses the focused button: from frame 2 back to frame 1.
    QTest::keyClick(panel.cmdPannelloPrecedente, Qt::Key_Space);
    EXPECT_EQ(frame(), QStringLiteral("picIQDITA"));
    tab();
    EXPECT_EQ(focused(), QStringLiteral("hs1"));
    // The jump into the frame holds for one Tab after a change. The frame has not changed since,
    // so Tab takes the ordinary path: the button, the selector, the other button, then the first
    // bar.
    panel.cmdPannelloPrecedente->setFocus();
    tab();
    EXPECT_EQ(focused(), QStringLiteral("listaPannelliDoloreIta"));
    tab();
    EXPECT_EQ(focused(), QStringLiteral("cmdPannelloSuccessivo"));
    tab();
    EXPECT_EQ(focused(), QStringLiteral("hs1")) << "the frame shown follows its selector";
    QTest::keyClick(&panel, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(frame(), QStringLiteral("PICsvaita"));
    EXPECT_EQ(focused(), QStringLiteral("SliderIDM"));
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so both are sent.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), QStringLiteral("cmdPannelloSuccessivo"))
        << "Shift+Tab goes back from the frame to its selector";
}

} // namespace
