// Benchmarks of the tracing sheet model. Goals on the project's build machine (Release, no sanitizers): one
// slider change with all its reactions under 5 microseconds, loading a stored tracing under 50.
#include "assessment/TracingSheet.h"
#include "registry/tables/TracingRow.h"

#include <benchmark/benchmark.h>

namespace {

// Answers in every group, as during a visit.
void answer(TracingSheet& sheet) {
    sheet.AzzeraInterfaccia();
    sheet.setChecked(Control::chkRapportiSessuali, true);
    for (Control control : {Control::SliderIDM, Control::SliderDRS, Control::hs2, Control::hs5, Control::SliderFisico,
                            Control::barraAlvo3, Control::HSUREA2, Control::hsvm1, Control::hsvm4}) {
        sheet.setValue(control, 6);
    }
    sheet.setChecked(examSelection(1), true);
    sheet.setChecked(resultCheck(1), true);
}

// Alternates a slider between two values so that every change runs the evaluation, the total and the index.
// Each listening view connects to the three signals, so the figures also show what telling the views costs.
void sliderChange(benchmark::State& state, Control slider, int views) {
    TracingSheet sheet;
    answer(sheet);
    int heard = 0;
    for (int view = 0; view < views; ++view) {
        QObject::connect(&sheet, &TracingSheet::controlChanged, &sheet, [&heard](Control, int) { ++heard; });
        QObject::connect(&sheet, &TracingSheet::labelChanged, &sheet, [&heard](Label, const QString&) { ++heard; });
        QObject::connect(&sheet, &TracingSheet::chartsRedrawRequested, &sheet, [&heard] { ++heard; });
    }
    int value = 3;
    for (auto _ : state) {
        value = value == 3 ? 4 : 3;
        sheet.setValue(slider, value);
        benchmark::DoNotOptimize(sheet.text(Label::lbIPETOT).constData());
    }
    benchmark::DoNotOptimize(heard);
}
BENCHMARK_CAPTURE(sliderChange, SliderIDP, Control::SliderIDP, 0);
// The pain-character change also folds its total into the pain total: the longest chain.
BENCHMARK_CAPTURE(sliderChange, hs3, Control::hs3, 0);
BENCHMARK_CAPTURE(sliderChange, hs3_twoViews, Control::hs3, 2);
BENCHMARK_CAPTURE(sliderChange, hsvm2, Control::hsvm2, 0);

void loadStoredTracing(benchmark::State& state) {
    // Two stored tracings loaded in turn, so that every load changes the controls and labels.
    TracingRow rows[2];
    for (int i = 0; i < 2; ++i) {
        TracingSheet registered;
        answer(registered);
        registered.setValue(Control::SliderIDP, 2 + 5 * i);
        registered.setValue(Control::hs1, 1 + 7 * i);
        registered.setValue(Control::hsvm5, 9 - 4 * i);
        registered.setChecked(examSelection(4), i == 1);
        registered.storeScoresInto(rows[i]);
        rows[i].setValue(u"NumeroPaziente", 154);
        rows[i].setValue(u"CodicePaziente", QStringLiteral("ROSMAR45"));
    }
    TracingSheet sheet;
    sheet.AzzeraInterfaccia();
    int next = 0;
    for (auto _ : state) {
        sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(rows[next]);
        next ^= 1;
        benchmark::DoNotOptimize(sheet.text(Label::lbIPETOT).constData());
    }
}
BENCHMARK(loadStoredTracing);

} // namespace
