// Benchmarks of the rASRM staging panel, rendered offscreen with the factory skin. Goal on the project's build
// machine (Release, no sanitizers): one click on a matrix cell until the total, the stage text and the stage picture
// are repainted under 16 ms, so that the matrix answers within a frame. The animation that runs through pictures 1
// to 5 with a pause of 10 ms after each (at least 50 ms by design) is measured apart.
#include "clinical/ui/FRMendometriosi.h"
#include "context/AppContext.h"
#include "core/Settings.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/TracingTable.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kPatient = 4410021;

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

void paintPending() {
    for (int round = 0; round < 3; ++round) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// A registry in a temporary folder with one tracing, and a context over it.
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
    }
    [[nodiscard]] AppContext& context() { return m_context; }

private:
    QTemporaryDir m_dir;
    AppContext m_context;
};

void cellClick(benchmark::State& state, bool animation) {
    Registry registry;
    FRMendometriosi panel(registry.context(), TracingKey{kPatient, 1}, QDate(2024, 4, 2));
    panel.setStageAnimation(animation);
    panel.load();
    panel.show();
    paintPending();
    PaintCounter picturePaints;
    panel.PicStage->installEventFilter(&picturePaints);
    // With the 16 of a dense right ovarian adhesion chosen, the right ovary's deep 4 and 20 in turn: every click
    // gives a new total (20, 36), so the stage is set again each time.
    panel.cell(8, 2)->click();
    QPushButton* cells[] = {panel.cell(3, 0), panel.cell(3, 2)};
    int turn = 0;
    for (auto _ : state) {
        cells[turn]->click();
        paintPending();
        turn = 1 - turn;
    }
    benchmark::DoNotOptimize(panel.lbTotal->text());
    state.counters["picturePaintsPerClick"] =
        benchmark::Counter(picturePaints.paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(cellClick, withoutAnimation, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cellClick, withAnimation, true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    settings().folders.dirSkins = QStringLiteral(":/factory/SYSTEM/skins");
    settings().skinInUse = QStringLiteral("default.skn");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
