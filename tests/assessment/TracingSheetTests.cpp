// The tracing sheet: group evaluations, totals, index, reset, reactions and what the views are told.
#include "assessment/TracingSheet.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using C = Control;
using L = Label;
using W = Weight;

// One view of the sheet: what it heard through the three signals.
struct View {
    explicit View(const TracingSheet& sheet)
        : controls(&sheet, &TracingSheet::controlChanged), labels(&sheet, &TracingSheet::labelChanged),
          redraws(&sheet, &TracingSheet::chartsRedrawRequested) {}

    // "SliderDRS=1" for each control change, "lbVMtot '16,00 '" for each label change, in the order heard.
    [[nodiscard]] std::vector<QString> heardControls() const {
        std::vector<QString> heard;
        for (const QList<QVariant>& change : controls) {
            heard.push_back(controlName(change.at(0).value<Control>()) + u'=' + QString::number(change.at(1).toInt()));
        }
        return heard;
    }
    [[nodiscard]] std::vector<QString> heardLabels() const {
        std::vector<QString> heard;
        for (const QList<QVariant>& change : labels) {
            heard.push_back(labelName(change.at(0).value<Label>()) + QStringLiteral(" '") + change.at(1).toString() +
                            u'\'');
        }
        return heard;
    }
    void clear() {
        controls.clear();
        labels.clear();
        redraws.clear();
    }

    QSignalSpy controls;
    QSignalSpy labels;
    QSignalSpy redraws;
};

class TracingSheetTest : public ::testing::Test {
protected:
    void SetUp() override { sheet.AzzeraInterfaccia(); }

    // Defaults with some weights changed, then the reset, as the panel does when it opens.
    void useWeights(std::initializer_list<std::pair<Weight, double>> changes) {
        IndicatorWeights weights;
        for (const auto& [weight, value] : changes) {
            weights.set(weight, value);
        }
        sheet.setWeights(weights);
        sheet.AzzeraInterfaccia();
    }

    void set(std::initializer_list<std::pair<Control, int>> values) {
        for (const auto& [control, value] : values) {
            sheet.setValue(control, value);
        }
    }

    void setAll(Control first, Control last, int value) {
        for (auto i = indexOf(first); i <= indexOf(last); ++i) {
            sheet.setValue(static_cast<Control>(i), value);
        }
    }

    // Every answer at full scale, the intercourse check on, no emphasiser, all six exams done and positive.
    void fullScale() {
        setAll(C::hs1, C::hs6, 10);
        set({{C::SliderFisico, 30}, {C::SliderIntellettivo, 10}, {C::SliderSonno, 30}});
        setAll(C::barraAlvo1, C::barraAlvo5, 10);
        setAll(C::HSUREA1, C::HSUREA4, 10);
        set({{C::HSMalditesta, 10}});
        setAll(C::hsvm1, C::hsvm5, 10);
        for (int exam = 0; exam < kExamCount; ++exam) {
            sheet.setChecked(examSelection(exam), true);
            sheet.setChecked(resultCheck(exam), true);
        }
        // The pain intensity last, so that the pain total is its normalised value.
        set({{C::chkRapportiSessuali, 1}, {C::SliderIDM, 10}, {C::SliderIDP, 10}, {C::SliderDRS, 10}});
    }

    [[nodiscard]] QString text(Label label) const { return sheet.text(label); }

    TracingSheet sheet;
};

TEST_F(TracingSheetTest, PainIntensityCountsDrsOnlyWhileTheIntercourseCheckIsOn) {
    set({{C::SliderIDM, 6}, {C::SliderIDP, 4}});
    EXPECT_EQ(text(L::lbSVAitaValore), QStringLiteral("5,00"));
    sheet.setChecked(C::chkRapportiSessuali, true);
    EXPECT_TRUE(sheet.isIntercourseFrameVisible());
    EXPECT_EQ(text(L::lbSVAitaValore), QStringLiteral("3,33"));
    set({{C::SliderDRS, 9}});
    EXPECT_EQ(text(L::lbSVAitaValore), QStringLiteral("6,33"));
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("63,30 "));

    sheet.setChecked(C::chkRapportiSessuali, false);
    EXPECT_EQ(sheet.value(C::SliderDRS), 0);
    EXPECT_EQ(text(L::lbSVAitaValore), QStringLiteral("5,00"));
    sheet.setChecked(C::chkRapportiSessuali, true);
    EXPECT_EQ(sheet.value(C::SliderDRS), 0);
    EXPECT_EQ(text(L::lbSVAitaValore), QStringLiteral("3,33"));
}

TEST_F(TracingSheetTest, GroupValuesFromTheirAnswers) {
    // 15 days lost with pLimitazioneFisica 1.5 score 7.5; mean over 3.
    set({{C::SliderFisico, 15}});
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("2,50"));

    // The bowel emphasiser makes a bar at 10 score 15; mean over 10.
    sheet.setChecked(C::chkAA, true);
    set({{C::barraAlvo2, 10}});
    EXPECT_EQ(text(L::LBspa), QStringLiteral("1,50"));
    sheet.setChecked(C::chkAU, true);
    sheet.setChecked(C::chkMDT, true);
    setAll(C::barraAlvo1, C::barraAlvo5, 10);
    setAll(C::HSUREA1, C::HSUREA4, 10);
    set({{C::HSMalditesta, 10}});
    EXPECT_EQ(text(L::LBspa), QStringLiteral("15,00"));
    EXPECT_EQ(text(L::lbSPATOT), QStringLiteral("150,00 ")); // the maximum takes the emphasisers at 1

    set({{C::hsvm1, 10}, {C::hsvm3, 5}});
    EXPECT_EQ(text(L::lbVM), QStringLiteral("3,00"));
    EXPECT_EQ(text(L::lbVMtot), QStringLiteral("24,00 "));

    // The headache kinds are stored, not scored.
    const QString before = text(L::LBspa);
    sheet.setChecked(headacheKind(1), true);
    EXPECT_EQ(text(L::LBspa), before);
}

TEST_F(TracingSheetTest, PulsatingRowIsScoredWithPCostante) {
    set({{C::hs1, 10}});
    const QString raw = text(L::lbCDD);
    const QString total = text(L::lbCDDtot);
    EXPECT_EQ(raw, QStringLiteral("1,67"));

    useWeights({{W::pPulsante, 3}});
    set({{C::hs1, 10}});
    EXPECT_EQ(text(L::lbCDD), raw);
    EXPECT_NE(text(L::lbCDDtot), total);

    useWeights({{W::pCostante, 3}});
    set({{C::hs1, 10}});
    EXPECT_EQ(text(L::lbCDD), QStringLiteral("5,00"));
}

TEST_F(TracingSheetTest, ExamsOffsetEachOtherAndCountOnlyWhenSelected) {
    const auto exam = [this](int i, bool done, bool positive) {
        sheet.setChecked(examSelection(i), done);
        sheet.setChecked(resultCheck(i), positive);
    };
    exam(0, true, true);
    exam(1, true, false);
    EXPECT_EQ(text(L::lbIS), QStringLiteral("0,00"));
    exam(1, true, true);
    EXPECT_EQ(text(L::lbIS), QStringLiteral("5,00"));
    EXPECT_EQ(text(L::lbIStot), QStringLiteral("20,00"));

    // Deselecting an exam turns its result check off and disables it.
    sheet.setChecked(examSelection(1), false);
    EXPECT_FALSE(sheet.isChecked(resultCheck(1)));
    EXPECT_FALSE(sheet.isResultCheckEnabled(1));
    EXPECT_EQ(text(L::lbIS), QStringLiteral("2,50"));
    // A result check of an exam not done counts nothing and is turned off again.
    sheet.setChecked(resultCheck(4), true);
    EXPECT_FALSE(sheet.isChecked(resultCheck(4)));
    EXPECT_EQ(text(L::lbIS), QStringLiteral("2,50"));

    for (int i = 0; i < kExamCount; ++i) {
        exam(i, true, false);
    }
    EXPECT_EQ(text(L::lbIS), QStringLiteral("-15,00"));
    EXPECT_EQ(text(L::lbIStot), QStringLiteral("1,50"));
}

TEST_F(TracingSheetTest, FullScaleTotalsWithTheDefaultWeights) {
    fullScale();
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("100,00 "));
    EXPECT_EQ(text(L::lbCDD), QStringLiteral("11,67"));
    EXPECT_EQ(text(L::lbCDDtot), QStringLiteral("102,11 "));
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("11,67"));
    EXPECT_EQ(text(L::lbLDDtot), QStringLiteral("100,03 "));
    EXPECT_EQ(text(L::lbSPATOT), QStringLiteral("100,00 "));
    EXPECT_EQ(text(L::lbVMtot), QStringLiteral("80,00 "));
    EXPECT_EQ(text(L::lbIStot), QStringLiteral("100,00 "));
}

TEST_F(TracingSheetTest, IndexIsTheWeightedMeanOfTheTotals) {
    // With unit pain-character and limitation answer weights every total reaches 100 except the visit at 80:
    // m = (200 + 200 + 100 + 100 + 80 + 100) / 6 = 130 and QO = 130 x 100 / 133.33.
    useWeights({{W::pTrafittivo, 1}, {W::pCrampiforme, 1}, {W::pLimitazioneFisica, 1}});
    fullScale();
    EXPECT_EQ(text(L::lbIPETOTOmbra), QStringLiteral("130,00 "));
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("97,50 "));
    EXPECT_EQ(sheet.storedLevel(), 2);

    // One positive exam: m = 20 / 6 shown as 3,33, QO = 2.50. One negative exam: 10 / 6 shown as 1,67, QO = 1.25.
    sheet.AzzeraInterfaccia();
    sheet.setChecked(examSelection(2), true);
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("1,25 "));
    sheet.setChecked(resultCheck(2), true);
    EXPECT_EQ(text(L::lbIPETOTOmbra), QStringLiteral("3,33 "));
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("2,50 "));
    EXPECT_EQ(sheet.storedIndex(), 2.5);
    EXPECT_EQ(sheet.storedLevel(), 0);
}

TEST_F(TracingSheetTest, PainTotalFoldsThePainCharacterTotalInAtEachChange) {
    // Unit pain-character weights: the maximum is 10, so a raw value of 5 is a total of 50.
    useWeights({{W::pTrafittivo, 1}, {W::pCrampiforme, 1}});
    set({{C::hs1, 10}, {C::hs2, 10}});
    set({{C::SliderIDM, 10}, {C::SliderIDP, 10}});
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("100,00 "));

    set({{C::hs3, 10}});
    EXPECT_EQ(text(L::lbCDDtot), QStringLiteral("50,00 "));
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("75,00 "));
    set({{C::hs4, 6}});
    EXPECT_EQ(text(L::lbCDDtot), QStringLiteral("60,00 "));
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("67,50 "));

    set({{C::SliderIDM, 9}});
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("95,00 "));
}

TEST_F(TracingSheetTest, ResetPutsEveryAnswerAndTotalBack) {
    fullScale();
    sheet.setChecked(C::chkAA, true);
    sheet.setChecked(headacheKind(2), true);
    sheet.stepSubPanelForward();
    sheet.AzzeraInterfaccia();

    for (std::size_t i = 0; i < kControlCount; ++i) {
        EXPECT_EQ(sheet.value(static_cast<Control>(i)), 0) << controlName(static_cast<Control>(i)).toStdString();
    }
    EXPECT_EQ(sheet.subPanel(), SubPanel::SVA);
    // The pain-character label is reset through "1" and "0"; its total renormalised from it.
    EXPECT_EQ(text(L::lbCDD), QStringLiteral("0"));
    EXPECT_EQ(text(L::lbCDDtot), QStringLiteral("0,00 "));
    for (Label label : {L::lbSVAitaValore, L::LbLDD, L::LBspa, L::lbVM, L::lbIS, L::lbIQDStot, L::lbLDDtot, L::lbSPATOT,
                        L::lbVMtot, L::lbIStot, L::lbIPETOTOmbra, L::lbIPETOT}) {
        EXPECT_EQ(text(label), QStringLiteral("0,00")) << labelName(label).toStdString();
    }
}

TEST_F(TracingSheetTest, EveryViewHearsEachRealChangeAndNothingElse) {
    View first(sheet);
    View second(sheet);

    // A control set to its value raises nothing; so a reset of a reset sheet only moves SliderDRS through 1.
    sheet.setValue(C::SliderIDM, 0);
    sheet.setValue(C::SliderIDM, -3); // brought into the range: still 0
    EXPECT_TRUE(first.heardControls().empty() && second.heardControls().empty());
    sheet.AzzeraInterfaccia();
    for (const View* view : {&first, &second}) {
        EXPECT_EQ(view->heardControls(), (std::vector<QString>{"SliderDRS=1", "SliderDRS=0"}));
    }

    // The value heard is the one the control took. Each label is heard with its new text.
    first.clear();
    second.clear();
    sheet.setValue(C::hsvm1, 50);
    for (const View* view : {&first, &second}) {
        EXPECT_EQ(view->heardControls(), std::vector<QString>{"hsvm1=10"});
        EXPECT_EQ(view->heardLabels(), (std::vector<QString>{"lbVM '2,00'", "lbVMtot '16,00 '", "lbIPETOTOmbra '2,67 '",
                                                             "lbIPETOT '2,00 '"}));
        EXPECT_EQ(view->redraws.count(), 1);
    }

    // A change that leaves the raw text as it was changes no label: with no pain, counting DRS 0 or not is 0,00.
    first.clear();
    second.clear();
    sheet.setChecked(C::chkRapportiSessuali, true);
    for (const View* view : {&first, &second}) {
        EXPECT_EQ(view->heardControls(), std::vector<QString>{"chkRapportiSessuali=1"});
        EXPECT_TRUE(view->heardLabels().empty());
        EXPECT_EQ(view->redraws.count(), 0);
    }
}

TEST_F(TracingSheetTest, ALabelChangeIsHeardBeforeItsReactionRuns) {
    // When a label is heard, the label computed from it still shows its previous text; the charts are redrawn
    // once the whole chain has run.
    std::vector<QString> heard;
    QObject::connect(&sheet, &TracingSheet::labelChanged, &sheet, [&](Label label, const QString& text) {
        heard.push_back(labelName(label) + QStringLiteral(" '") + text + QStringLiteral("' total '") +
                        sheet.text(L::lbVMtot) + QStringLiteral("' index '") + sheet.text(L::lbIPETOT) + u'\'');
    });
    QObject::connect(&sheet, &TracingSheet::chartsRedrawRequested, &sheet,
                     [&] { heard.push_back(QStringLiteral("charts")); });

    sheet.setValue(C::hsvm1, 10);
    EXPECT_EQ(heard, (std::vector<QString>{
                         "lbVM '2,00' total '0,00' index '0,00'",
                         "lbVMtot '16,00 ' total '16,00 ' index '0,00'",
                         "lbIPETOTOmbra '2,67 ' total '16,00 ' index '0,00'",
                         "lbIPETOT '2,00 ' total '16,00 ' index '2,00 '",
                         "charts",
                     }));
}

TEST_F(TracingSheetTest, DraggingTwoControlsCountsOnlyWhenTheDragEnds) {
    QSignalSpy redraws(&sheet, &TracingSheet::chartsRedrawRequested);

    sheet.scrollTo(C::HSMalditesta, 10);
    sheet.scrollTo(C::SliderSonno, 30);
    EXPECT_EQ(sheet.value(C::HSMalditesta), 10);
    EXPECT_EQ(text(L::LBspa), QStringLiteral("0,00"));
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("0,00"));
    sheet.endScroll(C::HSMalditesta);
    sheet.endScroll(C::SliderSonno);
    EXPECT_EQ(text(L::LBspa), QStringLiteral("1,00"));
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("3,33"));

    // A drag may also end with the value set to where the drag left it (a slider's change at release).
    sheet.scrollTo(C::SliderSonno, 15);
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("3,33"));
    sheet.setValue(C::SliderSonno, 15);
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("1,67"));

    // The other controls react while dragged; dragging SliderIntellettivo also redraws the charts.
    sheet.scrollTo(C::hs2, 4);
    EXPECT_EQ(text(L::lbCDD), QStringLiteral("1,00"));
    redraws.clear();
    sheet.scrollTo(C::SliderIntellettivo, 3);
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("2,67"));
    EXPECT_EQ(redraws.count(), 2);
}

TEST_F(TracingSheetTest, GroupWithAllWeightsZeroShowsZeroCommaZeroAndCountsZero) {
    // With zero pain-character weights the reset's "1" already meets the empty range.
    useWeights({{W::pPulsante, 0},
                {W::pCostante, 0},
                {W::pTrafittivo, 0},
                {W::pCrampiforme, 0},
                {W::pBruciore, 0},
                {W::pPesantezza, 0},
                {W::pgonfiore, 0}});
    EXPECT_EQ(text(L::lbCDDtot), QStringLiteral("0,0 "));
    sheet.setChecked(examSelection(0), true);
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("1,25 "));
}

TEST_F(TracingSheetTest, ToolTipsShowTheWeights) {
    useWeights({{W::pPulsante, 2.5}, {W::pAlterazioniUrinarieSincronoCiclo, 1.25}});
    EXPECT_EQ(sheet.toolTip(C::SliderFisico), QStringLiteral("Peso indicatore = 1,5"));
    EXPECT_EQ(sheet.toolTip(C::hs1), QStringLiteral("Peso indicatore = 2,5"));
    EXPECT_EQ(sheet.toolTip(C::hsvm5), QStringLiteral("Peso indicatore = 1"));
    EXPECT_EQ(sheet.toolTip(C::chkAA), QStringLiteral("Enfatizzatore Alvo : 1 x"));
    EXPECT_EQ(sheet.toolTip(C::chkAU), QStringLiteral("Enfatizzatore Urinario : 1,25 x"));
    EXPECT_EQ(sheet.toolTip(C::chkMDT), QStringLiteral("Enfatizzatore mal di testa : 1 x"));
    EXPECT_EQ(sheet.toolTip(L::lbSVAitaValore), QStringLiteral("Peso collezione = 2"));
    EXPECT_EQ(sheet.toolTip(L::lbVM), QStringLiteral("Peso collezione = 1"));
    EXPECT_TRUE(sheet.toolTip(L::lbIS).isEmpty());
    EXPECT_TRUE(sheet.toolTip(C::chkRapportiSessuali).isEmpty());
}

TEST_F(TracingSheetTest, SubPanelSelector) {
    std::vector<SubPanel> forward;
    for (int i = 0; i < 4; ++i) {
        sheet.stepSubPanelForward();
        forward.push_back(sheet.subPanel());
    }
    EXPECT_EQ(forward, (std::vector<SubPanel>{SubPanel::IQD, SubPanel::VID, SubPanel::VM, SubPanel::SVA}));
    std::vector<SubPanel> back;
    for (int i = 0; i < 4; ++i) {
        sheet.stepSubPanelBack();
        back.push_back(sheet.subPanel());
    }
    EXPECT_EQ(back, (std::vector<SubPanel>{SubPanel::VM, SubPanel::VID, SubPanel::IQD, SubPanel::SVA}));

    EXPECT_TRUE(sheet.selectSubPanel(u"VID"));
    EXPECT_EQ(subPanelFrame(sheet.subPanel()), QStringLiteral("picVIDita"));
    EXPECT_FALSE(sheet.selectSubPanel(u"XYZ"));
    EXPECT_EQ(sheet.subPanel(), SubPanel::VID);
}

} // namespace
