// The rASRM staging panel driven through its cells: totals and stages at the published limits, a row's one choice,
// RESET, reopening a stored staging (with and without its cells), storing on AGGIORNA and CHIUDI but not on Esc,
// the pictures' animation, and its other buttons.
#include "clinical/ui/FRMendometriosi.h"

#include "support/PanelTest.h"
#include "support/RegistryFixture.h"
#include "ui/ControlNames.h"
#include "ui/MaskedDateEdit.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace registry_rows;
using Kind = ScriptedPresenter::Kind;

constexpr qint64 kStagingPatient = 3310029;

int rowOf(const QString& control) {
    const auto rows = asrmRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].control == control) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

class StagingPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        insertPatient(db(), kStagingPatient, QStringLiteral("VERANN29"), QDate(2024, 2, 10));
        m_id = insertTracing(db(), kStagingPatient, 1, QStringLiteral("VERANN29"), QDate(2024, 3, 5));
    }

    // The panel as the surgery panel opens it, without the pauses of the pictures' animation.
    std::unique_ptr<FRMendometriosi> open() {
        auto panel = std::make_unique<FRMendometriosi>(context(), TracingKey{kStagingPatient, 1}, QDate(2024, 4, 2));
        EXPECT_TRUE(load(*panel));
        return panel;
    }
    // Clicks the cell named as the system names it ("LB44(0)").
    static void press(FRMendometriosi& panel, const QString& name) {
        auto* cell = panel.findChild<QPushButton*>(name);
        ASSERT_NE(cell, nullptr) << name.toStdString();
        QTest::mouseClick(cell, Qt::LeftButton);
    }
    [[nodiscard]] QVariant column(const QString& name) { return storedColumn(db(), m_id, name); }

    ScopedPauseHook m_pauses{[this](int ms) { m_paused << ms; }};
    QList<int> m_paused;
    qint64 m_id = 0;
};

TEST_F(StagingPanelTest, CellsMakeTheTotalAndTheTotalTheStage) {
    auto panel = open();
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("ASRM ENDOMETRIOSIS CLASSIFICATION"));
    EXPECT_EQ(panel->txtPaziente->text(), QStringLiteral("VERANN29"));
    EXPECT_TRUE(panel->txtPaziente->isReadOnly());
    EXPECT_EQ(panel->DataASRM->date(), QDate(2024, 4, 2));
    EXPECT_EQ(panel->lbTotal->text(), QString());
    EXPECT_EQ(panel->TXTvALUTAZINE->text(), QStringLiteral("stage 1"));

    m_paused.clear();
    press(*panel, QStringLiteral("LB44(0)"));
    press(*panel, QStringLiteral("LB77(1)"));
    EXPECT_EQ(panel->lbTotal->text(), QStringLiteral("44"));
    EXPECT_EQ(panel->TXTvALUTAZINE->text(), QStringLiteral("stage 4a"));
    EXPECT_EQ(panel->shownPicture(), 5);
    EXPECT_EQ(panel->PicStage->accessibleName(), QStringLiteral("stage 4a"));
    // Each new total ran through pictures 1 to 5 with a pause of 10 ms after each.
    EXPECT_EQ(m_paused, QList<int>(10, 10));
    QPushButton* chosen = panel->findChild<QPushButton*>(QStringLiteral("LB44(0)"));
    EXPECT_TRUE(chosen->isChecked());
    EXPECT_TRUE(chosen->styleSheet().contains(QStringLiteral("rgb(192,0,0)")));
    EXPECT_EQ(panel->CalcoloTotaleASRM(), 44);

    // Another cell of the row moves the choice; the chosen one again takes its value away.
    press(*panel, QStringLiteral("LB44(1)"));
    EXPECT_FALSE(chosen->isChecked());
    EXPECT_TRUE(chosen->styleSheet().contains(QStringLiteral("rgb(0,0,192)")));
    EXPECT_EQ(panel->lbTotal->text(), QStringLiteral("56"));
    press(*panel, QStringLiteral("LB77(1)"));
    EXPECT_EQ(panel->lbTotal->text(), QStringLiteral("16"));
    EXPECT_EQ(panel->TXTvALUTAZINE->text(), QStringLiteral("stage 3"));
    // "4*" counts 4.
    press(*panel, QStringLiteral("lb666(0)"));
    EXPECT_EQ(panel->lbTotal->text(), QStringLiteral("20"));

    // The published limits.
    const std::pair<const char*, const char*> limits[] = {{"5", "stage 1"},  {"6", "stage 2"},  {"15", "stage 2"},
                                                          {"16", "stage 3"}, {"40", "stage 3"}, {"41", "stage 4a"},
                                                          {"0", "stage 1"},  {"", "stage 1"}};
    for (const auto& [total, stage] : limits) {
        panel->matrix().setTotalText(QString::fromLatin1(total));
        EXPECT_EQ(panel->TXTvALUTAZINE->text(), QString::fromLatin1(stage)) << total;
    }

    // RESET: no cell, total 0, stage 1.
    panel->matrix().setTotalText(QStringLiteral("44"));
    panel->Command1->click();
    EXPECT_FALSE(panel->matrix().anyChosen());
    EXPECT_FALSE(chosen->isChecked());
    EXPECT_EQ(panel->lbTotal->text(), QStringLiteral("0"));
    EXPECT_EQ(panel->TXTvALUTAZINE->text(), QStringLiteral("stage 1"));
    EXPECT_EQ(panel->shownPicture(), 1);
}

TEST_F(StagingPanelTest, CloseStoresAndReopeningShowsTheStoredStaging) {
    {
        auto panel = open();
        press(*panel, QStringLiteral("LB44(0)"));
        press(*panel, QStringLiteral("LB22(1)"));
        press(*panel, QStringLiteral("LB99(2)"));
        panel->Command3->click(); // CHIUDI stores too
        EXPECT_EQ(panel->result(), QDialog::Accepted);
    }
    EXPECT_EQ(column(QStringLiteral("ASRM")).toDouble(), 24.0);
    EXPECT_EQ(column(QStringLiteral("ASRMstadiazione")).toString(), QStringLiteral("stage 3"));
    EXPECT_EQ(column(QStringLiteral("DataASRM")).toString(), QStringLiteral("2024-04-02"));
    EXPECT_EQ(column(QStringLiteral("CodicePaziente")).toString(), QStringLiteral("VERANN29"));
    EXPECT_EQ(column(QStringLiteral("ASRMcelle")).toString(), QStringLiteral("LB22(1) LB44(0) LB99(2)"));
    EXPECT_EQ(column(QStringLiteral("ASRMendometriosi")).toDouble(), 8.0);
    {
        // Reopened: its cells, total and stage; Esc leaves the row as it was.
        auto panel = open();
        EXPECT_TRUE(panel->cell(rowOf(QStringLiteral("LB44")), 0)->isChecked());
        EXPECT_TRUE(panel->cell(rowOf(QStringLiteral("LB99")), 2)->isChecked());
        EXPECT_EQ(panel->lbTotal->text(), QStringLiteral("24"));
        EXPECT_EQ(panel->TXTvALUTAZINE->text(), QStringLiteral("stage 3"));
        press(*panel, QStringLiteral("LB99(2)"));
        EXPECT_EQ(panel->lbTotal->text(), QStringLiteral("8"));
        panel->show();
        QTest::keyClick(panel.get(), Qt::Key_Escape);
        EXPECT_EQ(panel->result(), QDialog::Rejected);
    }
    EXPECT_EQ(column(QStringLiteral("ASRM")).toDouble(), 24.0);
    EXPECT_TRUE(m_presenter->calls().isEmpty());
}

TEST_F(StagingPanelTest, AnOlderStagingShowsItsTotalUntilTheFirstClick) {
    // Stored before the cells were kept: a total, no cells, no patient code.
    Statement older = db().prepare(QStringLiteral(
        "UPDATE Tracciati SET ASRM = 20, ASRMstadiazione = 'stage 3', CodicePaziente = NULL, DataASRM = '2024-01-09'"));
    ASSERT_TRUE(older.run());
    auto panel = open();
    EXPECT_EQ(panel->txtPaziente->text(), QStringLiteral("n.a."));
    EXPECT_EQ(panel->DataASRM->date(), QDate(2024, 1, 9));
    EXPECT_EQ(panel->lbTotal->text(), QStringLiteral("20"));
    EXPECT_EQ(panel->TXTvALUTAZINE->text(), QStringLiteral("stage 3"));
    EXPECT_FALSE(panel->matrix().anyChosen());
    // Stored as it is: the total no cell explains keeps no subtotal.
    panel->cmdRegistraQO->click();
    EXPECT_EQ(column(QStringLiteral("ASRM")).toDouble(), 20.0);
    EXPECT_EQ(column(QStringLiteral("CodicePaziente")).toString(), QStringLiteral("n.a."));
    EXPECT_TRUE(column(QStringLiteral("ASRMendometriosi")).isNull());

    auto again = open();
    press(*again, QStringLiteral("LB33(1)")); // a 2
    EXPECT_EQ(again->lbTotal->text(), QStringLiteral("2"));
    EXPECT_EQ(again->TXTvALUTAZINE->text(), QStringLiteral("stage 1"));
}

TEST_F(StagingPanelTest, CellsAreNamedFocusableAndPressedFromTheKeyboard) {
    auto panel = open();
    panel->show();
    EXPECT_TRUE(unnamedControls(*panel).isEmpty()) << unnamedControls(*panel).join(u'\n').toStdString();
    QPushButton* cell = panel->findChild<QPushButton*>(QStringLiteral("lb666(1)"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->accessibleName(), QStringLiteral("8*"));
    EXPECT_EQ(cell->accessibleDescription(), QStringLiteral("lb666(1)"));
    EXPECT_EQ(cell->property("Tag").toString(), QStringLiteral("calcolototale"));
    cell->setFocus();
    QTest::keyClick(cell, Qt::Key_Space);
    EXPECT_EQ(panel->lbTotal->text(), QStringLiteral("8"));
    // The total and the stage are read as what they show.
    QAccessibleInterface* total = QAccessible::queryAccessibleInterface(panel->lbTotal);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(QAccessible::Name), QStringLiteral("8"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->TXTvALUTAZINE)->text(QAccessible::Value),
              QStringLiteral("stage 2"));
    // The scroll bar shows the picture of its position, from the keyboard too.
    panel->HScroll1->setFocus();
    QTest::keyClick(panel->HScroll1, Qt::Key_Right);

    EXPECT_EQ(panel->shownPicture(), 3);
    EXPECT_EQ(panel->PicStage->accessibleName(), QStringLiteral("stage 3"));
}

TEST_F(StagingPanelTest, PhotographyPrintAndStillImages) {
    auto panel = open();
    panel->show();
    EXPECT_FALSE(panel->btSlider->isVisible());
    panel->CombolAP->setCurrentIndex(2);
    EXPECT_TRUE(panel->btSlider->isVisible());
    panel->btSlider->click();
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].text, QStringLiteral("Usare il pannello [Chirurgia] per associare immagini..."));
    EXPECT_EQ(m_presenter->calls()[0].durationMs, 2222);
    panel->CombolAP->setCurrentIndex(0);
    EXPECT_FALSE(panel->btSlider->isVisible());

    panel->btShotImage->click();
    ASSERT_EQ(m_opener->panels(), QStringList{QStringLiteral("images")});
    EXPECT_FALSE(m_opener->openings()[0].withTracing);
    EXPECT_EQ(m_opener->openings()[0].title, QStringLiteral("VERANN29 ( 02/04/2024)"));

    // "stampa video": the picture to the viewer, the notice, closed without storing.
    press(*panel, QStringLiteral("LB77(1)"));
    m_presenter->clearCalls();
    panel->Command2->click();
    EXPECT_EQ(panel->result(), QDialog::Rejected);
    ASSERT_EQ(m_presenter->callsOf(Kind::TimedNotice).size(), 1);
    EXPECT_EQ(m_presenter->callsOf(Kind::TimedNotice)[0].text,
              QStringLiteral("ASRM Classification page will be attached to NELTA document"));
    EXPECT_TRUE(column(QStringLiteral("ASRM")).isNull());
}

} // namespace
