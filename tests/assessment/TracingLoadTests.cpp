// Loading a stored tracing into the sheet and storing the sheet's scores.
#include "QtPrinters.h"
#include "assessment/TracingRow.h"
#include "assessment/TracingSheet.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace {

using C = Control;
using L = Label;
using W = Weight;

TracingRow makeRow(std::initializer_list<std::pair<const char16_t*, QVariant>> fields) {
    TracingRow row;
    for (const auto& [column, value] : fields) {
        row.setValue(QStringView(column), value);
    }
    return row;
}

class TracingLoadTest : public ::testing::Test {
protected:
    void SetUp() override { sheet.AzzeraInterfaccia(); }
    [[nodiscard]] QString text(Label label) const { return sheet.text(label); }
    TracingSheet sheet;
};

TEST(TracingRow, ColumnsAreFoundWithoutRegardToCase) {
    TracingRow row;
    row.setValue(u"OrdinaleFollowup", 2);
    row.setValue(u"ordinalefollowUP", 3);
    row.setValue(u"LDDAttivitàFisica", 12);
    EXPECT_EQ(row.value(u"OrdinaleFollowUp").toInt(), 3);
    EXPECT_EQ(row.value(u"LDDATTIVITÀFISICA").toInt(), 12);
    EXPECT_EQ(row.columns().size(), 2);
    EXPECT_TRUE(row.columns().contains(QStringLiteral("OrdinaleFollowup")));
    EXPECT_TRUE(row.value(u"IDM").isNull());
    EXPECT_TRUE(isTracciatiColumn(u"vmdorabilitàpelvica"));
    EXPECT_FALSE(isTracciatiColumn(u"VMDolorabilitàPelvica"));
}

TEST_F(TracingLoadTest, NullFieldsOfANeverRegisteredRowLoadAsZeroAndFalse) {
    // A sheet with answers everywhere, then the row created for a new case.
    for (std::size_t i = 0; i < indexOf(C::listaPannelliDoloreIta); ++i) {
        sheet.setValue(static_cast<Control>(i), 30);
    }
    TracingRow row = makeRow({{u"NumeroPaziente", 154}, {u"OrdinaleFollowup", 1}, {u"IDM", QVariant()}});
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(row);

    for (std::size_t i = 0; i < indexOf(C::listaPannelliDoloreIta); ++i) {
        EXPECT_EQ(sheet.value(static_cast<Control>(i)), 0) << controlName(static_cast<Control>(i)).toStdString();
    }
    for (Label label : {L::lbSVAitaValore, L::lbCDD, L::LbLDD, L::LBspa, L::lbVM, L::lbIS, L::lbVMIS}) {
        EXPECT_EQ(text(label), QStringLiteral("0,00")) << labelName(label).toStdString();
    }
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("0,00 "));
    EXPECT_EQ(sheet.storedLevel(), 0);
    EXPECT_FALSE(sheet.isLoading());
    EXPECT_FALSE(sheet.tracingDate().has_value());
}

TEST_F(TracingLoadTest, EvaluationsAreHeldBackWhileLoadingButTotalsFollowTheLoadedValues) {
    // The stored raw pain-character value disagrees with its bars: loading keeps the stored one.
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(
        makeRow({{u"CDDPulsante", 10}, {u"CDD", 2.0}, {u"LDDTOTALE", 55.0}, {u"LDD", 3.5}}));
    EXPECT_EQ(sheet.value(C::hs1), 10);
    EXPECT_EQ(text(L::lbCDD), QStringLiteral("2,00"));
    EXPECT_EQ(text(L::lbCDDtot), QStringLiteral("17,50 "));
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("3,50"));
    EXPECT_EQ(text(L::lbLDDtot), QStringLiteral("30,00 ")); // renormalised, not the stored 55
}

TEST_F(TracingLoadTest, LoadingRestoresTheIntercourseAnswerAndRecomputesTheIndex) {
    // A row stored as the sheet stores it: pain answers, a pain character, one positive exam.
    TracingSheet registered;
    registered.AzzeraInterfaccia();
    registered.setChecked(C::chkRapportiSessuali, true);
    registered.setValue(C::SliderIDM, 8);
    registered.setValue(C::SliderDRS, 7);
    registered.setValue(C::hs3, 6);
    registered.setChecked(examSelection(3), true);
    registered.setChecked(resultCheck(3), true);
    registered.setChecked(headacheKind(0), true);
    TracingRow row = makeRow({{u"DataTracciato", QDate(2024, 3, 5)}, {u"CodicePaziente", QStringLiteral("ROSMAR45")}});
    registered.storeScoresInto(row);
    EXPECT_EQ(row.value(u"QO").toDouble(), registered.storedIndex());
    EXPECT_EQ(row.value(u"LivelloQO").toInt(), registered.storedLevel());

    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(row);
    for (std::size_t i = 0; i < indexOf(C::listaPannelliDoloreIta); ++i) {
        const auto control = static_cast<Control>(i);
        EXPECT_EQ(sheet.value(control), registered.value(control)) << controlName(control).toStdString();
    }
    for (Label label : {L::lbSVAitaValore, L::lbCDD, L::lbCDDtot, L::lbIS, L::lbIStot}) {
        EXPECT_EQ(text(label), registered.text(label)) << labelName(label).toStdString();
    }
    EXPECT_EQ(sheet.tracingDate(), QDate(2024, 3, 5));
    EXPECT_EQ(sheet.patientCode(), QStringLiteral("ROSMAR45"));

    // The re-run pain evaluation sets the pain total to the normalised pain intensity alone (the stored one had
    // the pain-character total 13,13 folded in: (50 + 13.13) / 2) and the index is recomputed from it.
    EXPECT_EQ(registered.text(L::lbIQDStot), QStringLiteral("31,57 "));
    EXPECT_EQ(registered.text(L::lbIPETOT), QStringLiteral("13,67 "));
    EXPECT_EQ(text(L::lbSVAitaValore), QStringLiteral("5,00"));
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("50,00 "));
    // m = (50 x 2 + 13.13 x 2 + 20) / 6 = 24.38; QO = 24.38 x 100 / 133.33 = 18.285
    EXPECT_EQ(text(L::lbIPETOTOmbra), QStringLiteral("24,38 "));
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("18,29 "));
    EXPECT_EQ(sheet.storedLevel(), 1);

    // Reloading under other weights re-scores the stored raw values with them.
    IndicatorWeights heavier;
    heavier.set(W::pIS, 7);
    TracingSheet rescored;
    rescored.setWeights(heavier);
    rescored.AzzeraInterfaccia();
    rescored.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(row);
    // m = (100 + 26.26 + 20 x 7) / 6 = 44.38; QO = 44.38 x 100 / 233.33
    EXPECT_EQ(rescored.text(L::lbIPETOT), QStringLiteral("19,02 "));
}

TEST_F(TracingLoadTest, StoredValuesAreReadLeniently) {
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(makeRow({
        {u"idm", 15},                  // brought into 0..10
        {u"IDP", QStringLiteral("7")}, // a number as text
        {u"rapportisessuali", 1},      // a stored 1 is true
        {u"SPAAlterazioniAlvoSincronoCiclo", QStringLiteral("True")},
        {u"ISCA125fatto", -1},
        {u"ISCA125Risultato", true},
        {u"SliderFisico", 5},         // not a column: ignored
        {u"LDDAttivitàFisica", 29.6}, // rounded
    }));
    EXPECT_EQ(sheet.value(C::SliderIDM), 10);
    EXPECT_EQ(sheet.value(C::SliderIDP), 7);
    EXPECT_TRUE(sheet.isChecked(C::chkRapportiSessuali));
    EXPECT_TRUE(sheet.isChecked(C::chkAA));
    EXPECT_TRUE(sheet.isResultCheckEnabled(0));
    EXPECT_TRUE(sheet.isChecked(resultCheck(0)));
    EXPECT_EQ(sheet.value(C::SliderFisico), 30);
}

TEST_F(TracingLoadTest, ALimitationsGroupWithAllWeightsZeroShowsZeroCommaZero) {
    IndicatorWeights weights;
    weights.set(W::pLimitazioneFisica, 0);
    weights.set(W::pLimitazioneIntellettiva, 0);
    weights.set(W::pLimitazioneSonno, 0);
    sheet.setWeights(weights);
    sheet.AzzeraInterfaccia();
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(
        makeRow({{u"LDD", 2.5}, {u"IDM", 10}, {u"ISCA125fatto", true}, {u"IS", -2.5}}));
    EXPECT_EQ(text(L::lbLDDtot), QStringLiteral("0,0 "));
    // The pain total is 50 (IDM 10 over two answers); m = (50 x 2 + 0 + 10) / 6, the "0,0" total counting 0.
    EXPECT_EQ(text(L::lbIPETOTOmbra), QStringLiteral("18,33 "));
}

TEST_F(TracingLoadTest, StoredTotalsGiveWayToTheLoadedRawValues) {
    // Totals and an index stored with raw values they do not follow (a row written by hand, or by an older
    // program): after loading, every total and the index follow from the raw values.
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(makeRow({{u"QO", 15.01},
                                                                     {u"SPATOTALE", 0.75},
                                                                     {u"GINTOTALE", 99.0},
                                                                     {u"DOLTOTALE", 40.0},
                                                                     {u"VM", 4.0},
                                                                     {u"ISCA125fatto", true},
                                                                     {u"IS", -2.5}}));
    EXPECT_EQ(text(L::lbSPATOT), QStringLiteral("0,00 "));
    EXPECT_EQ(text(L::lbVMtot), QStringLiteral("32,00 ")); // 4 x 100 / 12.5
    EXPECT_EQ(text(L::lbIStot), QStringLiteral("10,00"));
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("0,00 "));
    // m = (32 + 10) / 6 = 7.00; QO = 7 x 100 / 133.33 = 5.25
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("5,25 "));

    TracingRow stored;
    sheet.storeScoresInto(stored);
    EXPECT_EQ(stored.value(u"QO").toDouble(), 5.25);
    EXPECT_EQ(stored.value(u"LivelloQO").toInt(), 0);
    EXPECT_EQ(stored.value(u"SPATOTALE").toDouble(), 0.0);
    EXPECT_EQ(stored.value(u"GINTOTALE").toDouble(), 32.0);
    EXPECT_EQ(stored.value(u"DOLTOTALE").toDouble(), 0.0);
    EXPECT_EQ(stored.value(u"RapportiSessuali").typeId(), QMetaType::Bool);
    EXPECT_EQ(stored.value(u"IDM").typeId(), QMetaType::Int);
    EXPECT_FALSE(stored.contains(u"VMIS"));
}

TEST_F(TracingLoadTest, ATracingWithoutPainIntensityReopensWithItsOwnTotalsAndIndex) {
    // No pain intensity, so the re-run pain evaluation writes the 0,00 the label already shows: the pain total and
    // the index must still follow from the loaded values instead of the pain-character total being folded into
    // the stored pain total a second time and the stored index staying.
    TracingSheet registered;
    registered.AzzeraInterfaccia();
    registered.setValue(C::hs3, 6);       // CDD 1,50, its total 13,13 folded into the pain total: 6,57
    registered.setValue(C::hsvm2, 5);     // VM 1,00, total 8,00
    registered.setValue(C::SliderIDM, 0); // nothing
    TracingRow row;
    registered.storeScoresInto(row);
    EXPECT_EQ(row.value(u"DOLTOTALE").toDouble(), 6.57);

    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(row);
    EXPECT_EQ(text(L::lbCDDtot), QStringLiteral("13,13 "));
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("0,00 "));
    // m = (0 x 2 + 13.13 x 2 + 8) / 6 = 5.71; QO = 5.71 x 100 / 133.33 = 4.2825
    EXPECT_EQ(text(L::lbIPETOTOmbra), QStringLiteral("5,71 "));
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("4,28 "));

    // "AGGIORNA" without changes, reopened and registered again: the same values each time.
    TracingRow first;
    sheet.storeScoresInto(first);
    TracingSheet reopened;
    reopened.AzzeraInterfaccia();
    reopened.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(first);
    TracingRow second;
    reopened.storeScoresInto(second);
    for (const QString& column : first.columns()) {
        EXPECT_EQ(second.value(column), first.value(column)) << column.toStdString();
    }
    EXPECT_EQ(first.value(u"DOLTOTALE").toDouble(), 0.0);
    EXPECT_EQ(first.value(u"QO").toDouble(), 4.28);
}

TEST_F(TracingLoadTest, RescoringTakesNewWeightsAtOnce) {
    sheet.setValue(C::SliderFisico, 15); // 7,5 with pLimitazioneFisica 1.5: LDD 2,50, total 21,43
    sheet.setValue(C::hsvm1, 10);
    EXPECT_EQ(text(L::lbLDDtot), QStringLiteral("21,43 "));
    QSignalSpy weightsHeard(&sheet, &TracingSheet::weightsChanged);

    IndicatorWeights weights;
    weights.set(W::pLimitazioneFisica, 3);
    weights.set(W::pVMUteroFisso, 0);
    weights.set(W::pVMCistiOvarica, 0);
    weights.set(W::pVMDouglas, 0);
    weights.set(W::pVMNoduloVaginale, 0);
    weights.set(W::pVMDolorabilitaPelvica, 0);
    sheet.rescore(weights);
    EXPECT_EQ(weightsHeard.count(), 1);
    EXPECT_EQ(sheet.toolTip(C::SliderFisico), QStringLiteral("Peso indicatore = 3"));
    // 15 days score 15; LDD 5,00 against the maximum (1 + 3 + 1) x 10 / 3: 30,00
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("5,00"));
    EXPECT_EQ(text(L::lbLDDtot), QStringLiteral("30,00 "));
    EXPECT_EQ(text(L::lbVMtot), QStringLiteral("0,0 "));
    // m = 30 / 6 = 5.00; QO = 5 x 100 / 133.33
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("3,75 "));
}

TEST_F(TracingLoadTest, GroupsWithAllWeightsZeroShowZeroCommaZeroFromTheReset) {
    IndicatorWeights weights;
    for (Weight w :
         {W::pLimitazioneFisica, W::pLimitazioneIntellettiva, W::pLimitazioneSonno, W::pAlterazioniAlvoSincronoCiclo,
          W::pAlterazioniUrinarieSincronoCiclo, W::pMalDiTesta, W::pVMDouglas, W::pVMCistiOvarica, W::pVMNoduloVaginale,
          W::pVMDolorabilitaPelvica, W::pVMUteroFisso}) {
        weights.set(w, 0);
    }
    sheet.setWeights(weights);
    sheet.AzzeraInterfaccia();
    for (Label total : {L::lbLDDtot, L::lbSPATOT, L::lbVMtot}) {
        EXPECT_EQ(text(total), QStringLiteral("0,0 ")) << labelName(total).toStdString();
    }
    // Answers in those groups change no raw value, so the totals stay; they count 0 in the index.
    sheet.setValue(C::SliderSonno, 20);
    sheet.setValue(C::barraAlvo2, 7);
    sheet.setValue(C::hsvm4, 9);
    sheet.setChecked(examSelection(0), true);
    for (Label total : {L::lbLDDtot, L::lbSPATOT, L::lbVMtot}) {
        EXPECT_EQ(text(total), QStringLiteral("0,0 ")) << labelName(total).toStdString();
    }
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("1,25 "));
}

} // namespace
