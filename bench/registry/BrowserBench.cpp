// Speed of the registry browser rendered offscreen on a demonstration registry of 100 000 cases (about 350 000
// tracings, 1 to 6 each), made once per run into a temporary folder: opening the browser until its first rows are
// painted, one keystroke of the surname search until the grid is repainted, and selecting a case until its tracings
// and charts are painted. QOTARN_BENCH_CASES sets another number of cases.
#include "assessment/DemoRegistry.h"
#include "core/Settings.h"
#include "registry/AppContext.h"
#include "registry/RegistrySchema.h"
#include "registry/db/Database.h"
#include "registry/ui/frmQODB.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kPassword = QStringLiteral("plumbata");

int caseCount() {
    bool isNumber = false;
    const int cases = qEnvironmentVariableIntValue("QOTARN_BENCH_CASES", &isNumber);
    return isNumber && cases > 0 ? cases : 100000;
}

class DemoRegistryFolder {
public:
    DemoRegistryFolder() : m_context(Installation(m_dir.path()), settings()) {
        const QString file = m_dir.filePath(QStringLiteral("qo.cvd"));
        Database db;
        if (!createRegistryDatabase(file, kPassword).ok() || !db.open(file, kPassword)) {
            std::abort();
        }
        QElapsedTimer made;
        made.start();
        const Result<DemoReport> report = fillDemoRegistry(db, caseCount());
        if (!report) {
            std::fprintf(stderr, "%s\n", qPrintable(report.error()));
            std::abort();
        }
        std::fprintf(stderr, "demonstration registry: %d cases, %d tracings, made in %lld s\n", report->cases,
                     report->tracings, made.elapsed() / 1000);
        m_context.adoptConnections(std::move(db), Database());
    }

    [[nodiscard]] AppContext& context() { return m_context; }

private:
    QTemporaryDir m_dir;
    AppContext m_context;
};

DemoRegistryFolder& registry() {
    static DemoRegistryFolder folder;
    return folder;
}

// Paints the widget as the screen would (offscreen).
void paint(QWidget* widget) {
    benchmark::DoNotOptimize(widget->grab());
}

void openBrowser(benchmark::State& state) {
    AppContext& context = registry().context();
    for (auto _ : state) {
        frmQODB browser(context);
        browser.load();
        if (!browser.CollegaADOControlloPazienti(QString())) {
            state.SkipWithError("no cases");
            return;
        }
        browser.show();
        paint(&browser);
        state.PauseTiming();
        browser.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(openBrowser)->Unit(benchmark::kMillisecond);

// One key at a time of surnames as the physician types them, each followed by the grid's repaint.
void searchKeystroke(benchmark::State& state) {
    frmQODB browser(registry().context());
    browser.load();
    static_cast<void>(browser.CollegaADOControlloPazienti(QString()));
    browser.show();
    const QStringList typed{QStringLiteral("Mar"), QStringLiteral("Èrel"), QStringLiteral("d'al"),
                            QStringLiteral("Rosmo"), QStringLiteral("c")};
    qsizetype word = 0;
    qsizetype length = 0;
    for (auto _ : state) {
        if (length == typed[word].size()) {
            word = (word + 1) % typed.size();
            length = 0;
        }
        const QString fragment = typed[word].left(++length);
        browser.txtFrammento->setText(fragment);
        static_cast<void>(browser.CollegaADOControlloPazienti(fragment));
        paint(browser.GrigliaDati);
    }
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

void selectPatient(benchmark::State& state) {
    frmQODB browser(registry().context());
    browser.load();
    static_cast<void>(browser.CollegaADOControlloPazienti(QString()));
    browser.show();
    int row = 0;
    for (auto _ : state) {
        row = (row + 7) % browser.patients().rowCount();
        browser.GrigliaDati->selectRow(row);
        paint(browser.GrigliaTracciati);
        paint(browser.GraficoRadiante);
        paint(browser.GraficoVenn);
    }
}
BENCHMARK(selectPatient)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registry(); // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
