// Benchmarks of the tracing panel, rendered offscreen with the factory skin. Goals on the project's build machine
// (Release, no sanitizers): one slider step until the labels, totals, index and radial chart are repainted under
// 4 ms, so that a drag never drops a frame; opening the panel on a stored tracing until it is shown under 150 ms.
#include "assessment/TracingSheet.h"
#include "assessment/TracingStore.h"
#include "assessment/ui/TracingChart.h"
#include "assessment/ui/frmDolore.h"
#include "context/AppContext.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/TracingTable.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr qint64 kPatient = 1540021;

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Lets the pending repaints of the offscreen window happen.
void paintPending() {
    for (int round = 0; round < 3; ++round) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// A registry in a temporary folder with one stored tracing, and a context over it.
class Registry {
public:
    Registry() : m_context(Installation(m_dir.path()), settings()) {
        const QString path = m_dir.filePath(QStringLiteral("qo.cvd"));
        Database db;
        if (!createRegistryDatabase(path, QStringLiteral("bench")).ok() || !db.open(path, QStringLiteral("bench"))) {
            return;
        }
        m_context.adoptConnections(std::move(db), Database());
        static_cast<void>(
            insertTracing(m_context.registry(), {{QStringLiteral("NumeroPaziente"), kPatient},
                                                 {QStringLiteral("OrdinaleFollowup"), 1},
                                                 {QStringLiteral("CodicePaziente"), QStringLiteral("ROSMAR34")}}));
        TracingSheet sheet;
        sheet.AzzeraInterfaccia();
        sheet.setChecked(Control::chkRapportiSessuali, true);
        for (Control control :
             {Control::SliderIDM, Control::SliderDRS, Control::hs2, Control::hs5, Control::SliderFisico,
              Control::barraAlvo3, Control::HSUREA2, Control::hsvm1, Control::hsvm4}) {
            sheet.setValue(control, 6);
        }
        sheet.setChecked(examSelection(1), true);
        sheet.setChecked(resultCheck(1), true);
        TracingRegistration registration{{}, QDate(2024, 3, 5), QStringLiteral("bench"), "<svg/>", "<svg/>"};
        sheet.storeScoresInto(registration.scores);
        const Result<QList<TracingRow>> rows = PuntaADOControlloTracciato(m_context.registry(), kPatient, 1);
        if (rows && !rows->isEmpty()) {
            static_cast<void>(
                AssegnaRecordSetDelTracciatoPuntato(m_context.registry(), m_dir.path(), rows->front(), registration));
        }
    }
    [[nodiscard]] AppContext& context() { return m_context; }

private:
    QTemporaryDir m_dir;
    AppContext m_context;
};

void sliderStep(benchmark::State& state, Control control) {
    Registry registry;
    frmDolore panel(registry.context(), TracingMode::OpenStored, {kPatient, 1});
    panel.load();
    panel.switchCharts(); // the radial chart in front
    panel.sheet().setValue(Control::listaPannelliDoloreIta,
                           static_cast<int>(control == Control::SliderIDP ? SubPanel::SVA : SubPanel::VM));
    panel.show();
    paintPending();
    PaintCounter chartPaints;
    panel.GraficoRadiante->viewport()->installEventFilter(&chartPaints);
    auto* slider = qobject_cast<QAbstractSlider*>(panel.control(control));
    int value = 3;
    for (auto _ : state) {
        value = value == 3 ? 4 : 3;
        slider->setValue(value);
        paintPending();
    }
    state.counters["chartPaintsPerStep"] = benchmark::Counter(chartPaints.paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(sliderStep, SliderIDP, Control::SliderIDP)->Unit(benchmark::kMillisecond);
// A visit bar: raw value, total, index and the chart's VM and VM-IS axes.
BENCHMARK_CAPTURE(sliderStep, hsvm2, Control::hsvm2)->Unit(benchmark::kMillisecond);

void openStoredTracing(benchmark::State& state) {
    Registry registry;
    for (auto _ : state) {
        frmDolore panel(registry.context(), TracingMode::OpenStored, {kPatient, 1});
        PanelOpenOk() = true;
        panel.load();
        panel.show();
        paintPending();
        benchmark::DoNotOptimize(panel.isVisible());
        state.PauseTiming();
        panel.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(openStoredTracing)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The panel as the program shows it: the factory skin from the tree linked into this program.
    settings().folders.dirSkins = QStringLiteral(":/factory/SYSTEM/skins");
    settings().skinInUse = QStringLiteral("default.skn");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
