// The pain classification panel through its widgets: the loading, the scale, the intensity boxes, the rating grid
// and the severity scale reaching the labels and the score, the sheets, printing through the viewer, the reference
// document, and keeping the questionnaire with a registered tracing.
#include "clinical/ui/frmDoloreENG.h"
#include "core/Settings.h"
#include "support/PanelTest.h"
#include "support/RegistryFixture.h"
#include "ui/ControlNames.h"
#include "ui/MaskedDateEdit.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPresenter::Kind;
using L = PainLabel;
// Drives one pain panel per test through its own widgets and compares what the labels, the record,
// the presenter and the desktop report. Each test builds the panel on the fixture's context, loads
// it before touching any control, and shows it where visibility or geometry matters. The score
// flows from the slider and the ticked intensity box into the totals, while the grid and the
// severity lists feed their own marks and descriptions. The second fixture adds a patient and a
// tracing, so a questionnaire can be written by one panel and read back by another. Calls and
// beeps add up within a test, so the expected counts depend on the order of the steps.
constexpr qint64 kPainPatient = 1540021;

// Holds the two readers the tests share: one fetches the text of a label by its enum value, the
// other measures what would be cut on paper. It keeps no state of its own, so the questionnaire
// fixture can derive from it and add rows without disturbing these tests.
class PainClassificationPanelTest : public PanelTest {
protected:
    [[nodiscard]] static QString shown(const frmDoloreENG& panel, PainLabel which) {
        return panel.label(which)->text();
    }

    // The texts the printed page would cut: visible labels and boxes narrower or lower than their text.
    [[nodiscard]] static QStringList cutTexts(const QWidget& panel) {
        QStringList cut;
        for (const QLabel* label : panel.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) {
                continue;
            }
            // A wrapping label is as wide as its box by design, so its height at that width is
            // what can overflow. A label on one line is judged by width alone.
            const bool fits = label->wordWrap() ? label->heightForWidth(label->contentsRect().width()) <=
                                                      label->contentsRect().height()
                                                : label->sizeHint().width() <= label->width();
            if (!fits) {
                cut << label->objectName() + QStringLiteral(": ") + label->text();
            }
        }
        for (const QLineEdit* box : panel.findChildren<QLineEdit*>()) {
            // A line edit scrolls a long text instead of growing, so its size hint would tell
            // nothing and the text itself is measured. The 8 pixels stand for the space round the
            // text: a text 95 pixels wide needs contents of at least 103.
            if (box->isVisible() &&
                box->fontMetrics().horizontalAdvance(box->text()) + 8 > box->contentsRect().width()) {
                cut << box->objectName() + QStringLiteral(": ") + box->text();
            }
        }
        return cut;
    }
};

// Opens the panel without a tracing key and checks the starting state the other tests build on:
// level 0 ticked everywhere, all totals at 0, the first severity description filled in, and no
// message from loading.
TEST_F(PainClassificationPanelTest, OpensWithNothingOnTheScaleSheet) {
    frmDoloreENG panel(context(), std::nullopt);
    ASSERT_TRUE(load(panel));
    panel.show();
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("NELTA : McGILL PAIN CLASSIFICATION"));
    EXPECT_EQ(panel.size(), QSize(780, 580));
    EXPECT_EQ(panel.txtPaziente->text(), QStringLiteral("not indicated"));
    EXPECT_EQ(panel.ComboA->currentText(), QStringLiteral("Severe"));
    EXPECT_TRUE(shown(panel, L::lbA)
                    .startsWith(QStringLiteral("Unable to work or carry out normal daily activities "
                                               "for 1 or more full days")));
    EXPECT_EQ(panel.ListanATIONALISATION->currentData().toString(), QStringLiteral("ENG"));
    EXPECT_EQ(panel.listaPannelliDoloreIta->currentData().toString(), QStringLiteral("SVA"));
    EXPECT_EQ(panel.pannelli->currentWidget()->objectName(), QStringLiteral("PICsvaita"));
    EXPECT_TRUE(panel.chkVIDT[0]->isChecked());
    // Level 0 is a real box in the grid, ticked from the start, so a descriptor has a mark even
    // before the user touches it.
    for (int descriptor = 0; descriptor < kPainDescriptorCount; ++descriptor) {
        EXPECT_TRUE(panel.markBox(descriptor, 0)->isChecked()) << descriptor;
    }
    // Each total must show "0" and not an empty text, and the label's name in the failure message
    // tells which one was left out.
    for (L line :
         {L::lbSVAitaValoreTot, L::lbVIDitatot, L::lbIQDStot, L::lbIQDLtot, L::lbIQDitaValoretot, L::lbIQDTotTot}) {
        EXPECT_EQ(shown(panel, line), QStringLiteral("0")) << painLabelName(line).toStdString();
    }
    EXPECT_FALSE(panel.cmdArchivia->isEnabled()) << "nothing to keep it with";
    // The lookup by object name must give the very pointer held in the array. It would give null,
    // and fail here, if the box had been named without its index.
    EXPECT_EQ(panel.findChild<QCheckBox*>(QStringLiteral("chkVIDT(4)")), panel.chkVIDT[4]);
    EXPECT_EQ(panel.chkVIDT[4]->accessibleDescription(), QStringLiteral("chkVIDT(4)"));
    EXPECT_TRUE(unnamedControls(panel).isEmpty()) << unnamedControls(panel).join(u'\n').toStdString();
    EXPECT_TRUE(labelsNotReadAsShown(panel).isEmpty()) << labelsNotReadAsShown(panel).join(u'\n').toStdString();
    EXPECT_TRUE(m_presenter->calls().isEmpty());
}

// Walks through the sheets in a single panel, so each step also proves that the earlier answers
// survive a change of sheet. The total is the slider plus the number of the ticked box: 7 + 3
// shows 10, and 7 + 2 shows 9 at the end.
TEST_F(PainClassificationPanelTest, ScaleAndIntensityMakeTheScoreThroughEverySheet) {
    frmDoloreENG panel(context(), std::nullopt);
    ASSERT_TRUE(load(panel));
    panel.show();

    // The slider set through assistive technology is a move of the user: beep, bar, label.
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(panel.sLIDEbAR);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->valueInterface(), nullptr);
    // The accessible value sets the slider without a mouse or key event. The panel must therefore
    // react to the change of value itself, or assistive technology would move the handle and leave
    // the score behind.
    slider->valueInterface()->setCurrentValue(7);
    EXPECT_EQ(m_desktop.beeps, 1);
    EXPECT_EQ(panel.progressbAR->value(), 7);
    EXPECT_EQ(shown(panel, L::lbSVAitaValore), QStringLiteral("7"));
    EXPECT_EQ(shown(panel, L::lbSVAitaValoreTot), QStringLiteral("7"));

    // A code that isn't in the list gives index -1 and would clear the choice, so the sheet in
    // front is asserted before its boxes are clicked.
    panel.listaPannelliDoloreIta->setCurrentIndex(panel.listaPannelliDoloreIta->findData(QStringLiteral("VID")));
    ASSERT_EQ(panel.pannelli->currentWidget()->objectName(), QStringLiteral("picVIDita"));
    panel.chkVIDT[3]->click();
    EXPECT_EQ(shown(panel, L::lbIQDTotTot), QStringLiteral("10"));
    // Two clicks in a row: box 4 takes over from box 3, then box 2 from box 4. The label must end
    // on 2, with neither a sum of the clicked boxes nor the value of an earlier one.
    panel.chkVIDT[4]->click();
    panel.chkVIDT[2]->click();
    EXPECT_EQ(shown(panel, L::lbVIDita), QStringLiteral("2"));
    EXPECT_FALSE(panel.chkVIDT[4]->isChecked()) << "one box of six";
    // A box clicked again stays the one, its value too.
    panel.chkVIDT[2]->click();
    EXPECT_TRUE(panel.chkVIDT[2]->isChecked());
    EXPECT_EQ(shown(panel, L::lbVIDita), QStringLiteral("2"));

    // The grid's marks are exclusive per descriptor and never move the score.
    panel.listaPannelliDoloreIta->setCurrentIndex(panel.listaPannelliDoloreIta->findData(QStringLiteral("IQD")));
    ASSERT_EQ(panel.pannelli->currentWidget()->objectName(), QStringLiteral("picIQDITA"));
    // Descriptor 4 moves from level 0 to level 3. Descriptor 5 must keep its level 0, which shows
    // that the exclusive group spans one descriptor and not the whole grid.
    panel.markBox(4, 3)->click();
    EXPECT_FALSE(panel.markBox(4, 0)->isChecked());
    EXPECT_TRUE(panel.markBox(5, 0)->isChecked());
    // The record is read as well as the box, because the record could lag behind a widget that
    // looks right.
    EXPECT_EQ(panel.questionnaire().mark(4), 3);
    EXPECT_EQ(panel.markBox(4, 3)->accessibleName(), QStringLiteral("Cramping severe"));

    // The severity scale: each list its own description.
    panel.listaPannelliDoloreIta->setCurrentIndex(panel.listaPannelliDoloreIta->findData(QStringLiteral("BIB")));
    panel.ComboB->setCurrentIndex(panel.ComboB->findText(QStringLiteral("N/A")));
    EXPECT_EQ(shown(panel, L::lbB), QStringLiteral("No sexually active"));
    panel.ComboC->setCurrentIndex(panel.ComboC->findText(QStringLiteral("None")));
    EXPECT_EQ(shown(panel, L::lbC), QStringLiteral("No symptoms"));
    // Read a second time after the choice in ComboC, to show that one list doesn't overwrite the
    // description of another.
    EXPECT_EQ(shown(panel, L::lbB), QStringLiteral("No sexually active"));

    // Back on the scale: everything kept.
    panel.listaPannelliDoloreIta->setCurrentIndex(0);
    EXPECT_EQ(panel.sLIDEbAR->value(), 7);
    // Still 7 + 2: the level 3 marked in the grid has added nothing.
    EXPECT_EQ(shown(panel, L::lbIQDTotTot), QStringLiteral("9"));
    EXPECT_TRUE(panel.chkVIDT[2]->isChecked());
    EXPECT_TRUE(panel.markBox(4, 3)->isChecked());
    // The one beep is the slider's. Changing sheets, clicking boxes and choosing from the lists
    // have added none, and neither has the return to the scale.
    EXPECT_EQ(m_desktop.beeps, 1);
}

// Points the viewer settings into the test's own system folder, clicks print, and then reads back
// the files left there together with the desktop's and the presenter's records. Nothing is really
// started: the desktop double notes the program.
TEST_F(PainClassificationPanelTest, PrintHandsThePanelToTheViewerAndCloses) {
    ASSERT_TRUE(QDir().mkpath(inSystem(QStringLiteral("spool"))));
    // The setting is a path with backslashes, yet the file is read back below through the
    // fixture's folder with forward slashes, so the test also covers turning one form into the
    // other. The image is expected beside the command file.
    settings().FileComandoVisualizzatore = QStringLiteral("SYSTEM\\spool\\visualizzatore.cmd");
    settings().ModuleEXEVisualizzatore = QStringLiteral("qotarn-viewer");
    frmDoloreENG panel(context(), std::nullopt);
    ASSERT_TRUE(load(panel));
    panel.show();
    panel.Command2->click();

    // An image that is missing or can't be read has size 0 by 0, so this one comparison covers
    // both that the file was written and that it shows the whole panel.
    EXPECT_EQ(QImage(inSystem(QStringLiteral("spool/immagine.bmp"))).size(), panel.size());
    QFile command(inSystem(QStringLiteral("spool/visualizzatore.cmd")));
    ASSERT_TRUE(command.open(QIODevice::ReadOnly));
    // The line end is part of the comparison: the caption must be the whole value and end in CR
    // LF. The file is opened without text mode, which keeps those bytes as written.
    EXPECT_TRUE(command.readAll().contains("CommentoImmagine1=NELTA - CLASIFICAZIONE DEL DOLORE (italiano)\r\n"));
    ASSERT_EQ(m_desktop.startedPrograms.size(), 1);
    const QList<ScriptedPresenter::Call> notices = m_presenter->callsOf(Kind::TimedNotice);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].text, QStringLiteral("NELTA - CLASIFICAZIONE DEL DOLORE (italiano)"));
    EXPECT_EQ(notices[0].durationMs, 1500) << "the default duration";
    EXPECT_FALSE(panel.isVisible());
}

// Clicks the same button twice, first with the document absent and then with it present, so the
// difference in outcome comes from the file alone.
TEST_F(PainClassificationPanelTest, LiteratureOpensTheDocumentOrSaysItIsMissing) {
    frmDoloreENG panel(context(), std::nullopt);
    ASSERT_TRUE(load(panel));
    panel.show();
    // A templates folder in the settings goes before the installation's own, which serves when the
    // setting is empty. The test has to choose in the same way as the panel, or it would remove
    // and create the document in a folder the panel doesn't look in.
    const QString folder = context().settings().folders.dirTemplates.isEmpty()
                               ? context().installation().templatesFolder()
                               : context().settings().folders.dirTemplates;
    const QString document = QDir(folder).filePath(QStringLiteral("AimPainEvaluation.pdf"));
    // The result is ignored on purpose: removing a file that isn't there fails, and that is just
    // the state wanted.
    QFile::remove(document);

    panel.Command3->click();
    EXPECT_EQ(m_desktop.beeps, 1);
    EXPECT_TRUE(m_desktop.openedDocuments.isEmpty());
    const QList<ScriptedPresenter::Call> messages = m_presenter->callsOf(Kind::OkPanel);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].colourCode, kColourRed);
    EXPECT_EQ(messages[0].text, QStringLiteral("Sorry, but the file ") + folder + QStringLiteral("/") +
                                    QStringLiteral(" AimPainEvaluation.pdf does not appear to be on the desired "
                                                   "location\r\n\r\nPlease contact the authors, thanks"));
    EXPECT_TRUE(panel.isVisible());

    ASSERT_TRUE(QDir().mkpath(folder));
    QFile pdf(document);
    // Opening for writing creates an empty file. The panel hands over the path without reading the
    // content, so an empty file is enough.
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    panel.Command3->click();
    // The list holds one entry, so the first click has opened nothing, and the path is the full
    // one and not the bare file name.
    EXPECT_EQ(m_desktop.openedDocuments, QStringList{document});
}

// Uses one panel for both ways out. Closing hides it without destroying it, so it can be shown
// again and closed by the button, and neither way may leave a call with the presenter.
TEST_F(PainClassificationPanelTest, EscAndCloseCloseWithoutAQuestion) {
    frmDoloreENG panel(context(), std::nullopt);
    ASSERT_TRUE(load(panel));
    panel.show();
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    panel.show();
    panel.Command1->click();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(m_presenter->calls().isEmpty());
}

// Adds a registered patient with a first tracing, so the panel can be opened with a key and has a
// row to keep its answers with.
class PainQuestionnairePanelTest : public PainClassificationPanelTest {
protected:
    void SetUp() override {
        PainClassificationPanelTest::SetUp();
        // A failed assertion in the base set-up returns from that function alone, so without this
        // check the inserts would run on a fixture that is half built.
        ASSERT_FALSE(HasFatalFailure());
        registry_rows::insertPatient(db(), kPainPatient, QStringLiteral("ROSMAR34"), QDate(2024, 1, 5));
        // The third argument is the ordinal, which together with the patient number makes the key
        // the panels are opened with. The returned row ID is what the panel must find from that
        // key.
        m_id = registry_rows::insertTracing(db(), kPainPatient, 1, QStringLiteral("ROSMAR34"), QDate(2024, 2, 1));
    }

    // Row ID of tracing 1, set afresh for each test.
    qint64 m_id = 0;
};

// Writes with one panel and reads with another. The first lives in an inner block and is gone
// before the second is built, so what the second shows has to come from the database.
TEST_F(PainQuestionnairePanelTest, ArchiviaKeepsTheQuestionnaireAndTheTracingShowsItAgain) {
    {
        frmDoloreENG panel(context(), TracingKey{kPainPatient, 1});
        ASSERT_TRUE(load(panel));
        panel.show();
        EXPECT_EQ(panel.txtPaziente->text(), QStringLiteral("ROSMAR34"));
        // Every sheet goes onto the printed page whole: patient, date, descriptions and summary lines.
        panel.ComboA->setCurrentIndex(1);
        panel.ComboB->setCurrentIndex(0);
        panel.ComboC->setCurrentIndex(0);
        for (int sheet = 0; sheet < kPainSheetCount; ++sheet) {
            panel.listaPannelliDoloreIta->setCurrentIndex(sheet);
            // Layout requests wait in the event queue. Without this the labels would be measured
            // with the geometry of the moment before the sheet came to the front.
            QApplication::processEvents();
            EXPECT_TRUE(cutTexts(panel).isEmpty()) << sheet << ": " << cutTexts(panel).join(u'\n').toStdString();
        }
        // Left without a choice on purpose, so that the reading back also covers an unanswered
        // list, which must return as -1 and not as the first entry.
        panel.ComboC->setCurrentIndex(-1);
        EXPECT_EQ(panel.tracingId(), m_id);
        ASSERT_TRUE(panel.cmdArchivia->isEnabled());
        // From here on the answers differ from the starting ones, so a panel that merely started
        // afresh couldn't pass for one that was restored. This move also makes the one beep
        // counted at the end.
        panel.sLIDEbAR->setValue(6);
        panel.chkVIDT[5]->click();
        panel.markBox(0, 2)->click();
        panel.markBox(11, 1)->click();
        panel.ComboA->setCurrentIndex(2);
        panel.ComboB->setCurrentIndex(4);
        // Two days after the tracing's own date, so the date read back can't be mistaken for that
        // of the tracing.
        panel.TDBDate1->setDate(QDate(2024, 2, 3));
        panel.cmdArchivia->click();
        const QList<ScriptedPresenter::Call> notices = m_presenter->callsOf(Kind::TimedNotice);
        // On failure the text of the first call is printed, which would be the database's
        // complaint. With no call at all, value(0) gives an empty one instead of reading past the
        // end.
        ASSERT_EQ(notices.size(), 1) << m_presenter->calls().value(0).text.toStdString();
        EXPECT_TRUE(panel.isVisible()) << "kept, still open to print";
    }
    frmDoloreENG again(context(), TracingKey{kPainPatient, 1});
    ASSERT_TRUE(load(again));
    again.show();
    EXPECT_EQ(again.sLIDEbAR->value(), 6);
    EXPECT_EQ(again.progressbAR->value(), 6);
    EXPECT_TRUE(again.chkVIDT[5]->isChecked());
    EXPECT_FALSE(again.chkVIDT[0]->isChecked());
    EXPECT_TRUE(again.markBox(0, 2)->isChecked());
    // Level 0 was ticked at the start and must give way to the stored level 2. A restore that
    // ticked boxes without clearing the default would leave both.
    EXPECT_FALSE(again.markBox(0, 0)->isChecked());
    EXPECT_TRUE(again.markBox(11, 1)->isChecked());
    EXPECT_EQ(again.ComboA->currentText(), QStringLiteral("Mild"));
    EXPECT_EQ(again.ComboB->currentText(), QStringLiteral("N/A"));
    EXPECT_EQ(again.ComboC->currentIndex(), -1);
    EXPECT_EQ(shown(again, L::lbB), QStringLiteral("No sexually active"));
    EXPECT_EQ(again.TDBDate1->date(), QDate(2024, 2, 3));
    // The total is worked out again from the restored answers: slider 6 plus box 5 gives 11.
    EXPECT_EQ(shown(again, L::lbIQDTotTot), QStringLiteral("11"));
    EXPECT_EQ(m_desktop.beeps, 1) << "showing the kept questionnaire is no move of the user";

    // Another tracing of the case has none kept: the panel starts afresh.
    registry_rows::insertTracing(db(), kPainPatient, 2, QStringLiteral("ROSMAR34"), QDate(2024, 4, 1));
    frmDoloreENG other(context(), TracingKey{kPainPatient, 2});
    ASSERT_TRUE(load(other));
    EXPECT_EQ(other.sLIDEbAR->value(), 0);
    EXPECT_EQ(shown(other, L::lbIQDTotTot), QStringLiteral("0"));
}

} // namespace
