// Loading a stored tracing into the sheet and storing the sheet's scores.
#include "assessment/ScoreMath.h"
#include "assessment/ScoreText.h"
#include "assessment/TracingSheet.h"
#include "registry/tables/TracingRow.h"
#include "support/QtPrinters.h"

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

TEST_F(TracingLoadTest, EvaluationsAreHeldBackWhileLoadingAndTheStoredTotalsStand) {
    // The stored raw pain-character value disagrees with its bars: loading keeps the stored one, and the stored
    // limitations total stands even though its raw value would normalise to 30.
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(
        makeRow({{u"CDDPulsante", 10}, {u"CDD", 2.0}, {u"LDDTOTALE", 55.0}, {u"LDD", 3.5}}));
    EXPECT_EQ(sheet.value(C::hs1), 10);
    EXPECT_EQ(text(L::lbCDD), QStringLiteral("2,00"));
    EXPECT_EQ(text(L::lbCDDtot), QStringLiteral("17,50 ")); // not stored: the normalised pain character
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("3,50"));
    EXPECT_EQ(text(L::lbLDDtot), QStringLiteral("55,00 "));
    // The next change recomputes from there.
    sheet.setValue(C::SliderIntellettivo, 3);
    EXPECT_EQ(text(L::LbLDD), QStringLiteral("1,00"));
    EXPECT_EQ(text(L::lbLDDtot), QStringLiteral("8,57 "));
}

// A registered sheet and the row it stores, made by a sequence of answers.
struct Registered {
    const char* name;
    std::function<void(TracingSheet&)> answer;
};

class ReopenedTracingTest : public ::testing::TestWithParam<Registered> {};

TEST_P(ReopenedTracingTest, ShowsWhatWasRegisteredAndStoresItBackUnchanged) {
    TracingSheet registered;
    registered.AzzeraInterfaccia();
    GetParam().answer(registered);
    TracingRow row = makeRow({{u"DataTracciato", QDate(2024, 3, 5)}, {u"CodicePaziente", QStringLiteral("ROSMAR45")}});
    registered.storeScoresInto(row);

    TracingSheet reopened;
    reopened.AzzeraInterfaccia();
    reopened.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(row);
    // Every value as registered (a total reset to "0,00" reads back as a stored 0, "0,00 ").
    for (std::size_t i = 0; i < kLabelCount; ++i) {
        const auto label = static_cast<Label>(i);
        EXPECT_EQ(scoreTextValue(reopened.text(label)), scoreTextValue(registered.text(label)))
            << labelName(label).toStdString() << ": " << registered.text(label).toStdString();
    }
    EXPECT_EQ(reopened.text(L::lbIPETOT), registered.text(L::lbIPETOT));
    for (std::size_t i = 0; i < indexOf(C::listaPannelliDoloreIta); ++i) {
        const auto control = static_cast<Control>(i);
        EXPECT_EQ(reopened.value(control), registered.value(control)) << controlName(control).toStdString();
    }
    EXPECT_EQ(reopened.storedLevel(), registered.storedLevel());
    EXPECT_EQ(reopened.tracingDate(), QDate(2024, 3, 5));
    EXPECT_EQ(reopened.patientCode(), QStringLiteral("ROSMAR45"));

    // "AGGIORNA" without a change writes back the very same values, as many times as it is done.
    TracingRow again;
    reopened.storeScoresInto(again);
    for (const QString& column : again.columns()) {
        EXPECT_EQ(again.value(column), row.value(column)) << column.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ReopenedTracingTest,
    ::testing::Values(
        // The pain-character total folded into the pain total after the intensity: (50 + 13.13) / 2, which a
        // rebuild from the raw values would lose (the index would move from 13.67 to 18.29, into level 1).
        Registered{"folded pain total",
                   [](TracingSheet& s) {
                       s.setChecked(C::chkRapportiSessuali, true);
                       s.setValue(C::SliderIDM, 8);
                       s.setValue(C::SliderDRS, 7);
                       s.setValue(C::hs3, 6);
                       s.setChecked(examSelection(3), true);
                       s.setChecked(resultCheck(3), true);
                       s.setChecked(headacheKind(0), true);
                       EXPECT_EQ(s.text(L::lbIQDStot), QStringLiteral("31,57 "));
                       EXPECT_EQ(s.text(L::lbIPETOT), QStringLiteral("13,67 "));
                   }},
        Registered{"pain character only",
                   [](TracingSheet& s) {
                       s.setValue(C::hs3, 6);   // CDD 1,50, total 13,13 folded into the pain total: 6,57
                       s.setValue(C::hsvm2, 5); // VM 1,00, total 8,00
                       s.setValue(C::SliderSonno, 12);
                       s.setChecked(C::chkAA, true);
                       s.setValue(C::barraAlvo3, 9);
                   }},
        Registered{"twice folded",
                   [](TracingSheet& s) {
                       s.setValue(C::SliderIDP, 10);
                       s.setValue(C::hs1, 4);
                       s.setValue(C::hs2, 9);
                       s.setValue(C::hsvm5, 10);
                   }}),
    [](const ::testing::TestParamInfo<Registered>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(TracingLoadTest, TheNextChangeRecomputesFromTheStoredValues) {
    TracingSheet registered;
    registered.AzzeraInterfaccia();
    registered.setChecked(C::chkRapportiSessuali, true);
    registered.setValue(C::SliderIDM, 8);
    registered.setValue(C::SliderDRS, 7);
    registered.setValue(C::hs3, 6);
    TracingRow row;
    registered.storeScoresInto(row);
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(row);
    ASSERT_EQ(text(L::lbIQDStot), QStringLiteral("31,57 "));

    // A pain-character change folds its new total into the stored pain total: (26.25 + 31.57) / 2.
    sheet.setValue(C::hs3, 10);
    EXPECT_EQ(text(L::lbCDDtot), QStringLiteral("21,88 "));
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("26,73 "));
    // A pain-intensity change sets the pain total back to the normalised intensity.
    sheet.setValue(C::SliderIDM, 10);
    EXPECT_EQ(text(L::lbSVAitaValore), QStringLiteral("5,67"));
    EXPECT_EQ(text(L::lbIQDStot), QStringLiteral("56,70 "));
}

TEST_F(TracingLoadTest, AStoredLevelStaysUntilTheIndexChanges) {
    // 30.00 was level 0 under the older rule; the row keeps its level until the index moves.
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(makeRow({{u"QO", 30.0}, {u"LivelloQO", 0}}));
    EXPECT_EQ(text(L::lbIPETOT), QStringLiteral("30,00 "));
    EXPECT_EQ(sheet.storedLevel(), 0);
    TracingRow stored;
    sheet.storeScoresInto(stored);
    EXPECT_EQ(stored.value(u"QO").toDouble(), 30.0);
    EXPECT_EQ(stored.value(u"LivelloQO").toInt(), 0);
    // Without a stored level, the level of the stored index.
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(makeRow({{u"QO", 30.0}}));
    EXPECT_EQ(sheet.storedLevel(), 1);
    // Any change of the index gives the level of the new index.
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(makeRow({{u"QO", 30.0}, {u"LivelloQO", 0}}));
    sheet.setValue(C::hsvm1, 10);
    EXPECT_NE(text(L::lbIPETOT), QStringLiteral("30,00 "));
    EXPECT_EQ(sheet.storedLevel(), indexLevel(sheet.storedIndex()));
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
    sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(makeRow({{u"LDD", 2.5},
                                                                     {u"LDDTOTALE", 0.0},
                                                                     {u"IDM", 10},
                                                                     {u"ISCA125fatto", true},
                                                                     {u"IS", -2.5},
                                                                     {u"ISTOTALE", 10.0}}));
    EXPECT_EQ(text(L::lbLDDtot), QStringLiteral("0,0 "));
    // The next change of another group counts it 0: the pain total 50 (IDM 10 over two answers), the exams 10;
    // m = (50 x 2 + 0 + 10) / 6.
    sheet.setValue(C::SliderIDM, 9);
    sheet.setValue(C::SliderIDM, 10);
    EXPECT_EQ(text(L::lbIPETOTOmbra), QStringLiteral("18,33 "));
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
