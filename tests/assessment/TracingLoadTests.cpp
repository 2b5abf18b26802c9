// Loading a stored tracing into the sheet and storing the sheet's scores.
#include "QtPrinters.h"
#include "assessment/TracingRow.h"
#include "assessment/TracingSheet.h"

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

TEST_F(TracingLoadTest, StoringRoundsAndLevels) {
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(makeRow({{u"QO", 15.01}, {u"SPATOTALE", 0.75}}));
    TracingRow stored;
    sheet.storeScoresInto(stored);
    // Nothing changed the pain texts after loading, so the stored index stays.
    EXPECT_EQ(stored.value(u"QO").toDouble(), 15.01);
    EXPECT_EQ(stored.value(u"LivelloQO").toInt(), 1);
    EXPECT_EQ(stored.value(u"SPATOTALE").toDouble(), 0.75);
    EXPECT_EQ(stored.value(u"DOLTOTALE").toDouble(), 0.0);
    EXPECT_EQ(stored.value(u"RapportiSessuali").typeId(), QMetaType::Bool);
    EXPECT_EQ(stored.value(u"IDM").typeId(), QMetaType::Int);
    EXPECT_FALSE(stored.contains(u"VMIS"));
}

} // namespace
