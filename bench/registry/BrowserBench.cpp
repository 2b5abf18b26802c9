// Speed of the registry on its two engines side by side, on one demonstration registry of 100 000 cases (about
// 350 000 tracings, 1 to 6 each) made once per run into a temporary folder and, when QOTARN_BENCH_PG gives a
// PostgreSQL server (a libpq address, e.g. "host=/run/postgresql dbname=postgres"), copied into a schema of its own
// there (dropped at the end): the browser rendered offscreen (opening it until its first rows are painted, one
// keystroke of the surname search until the grid is repainted, selecting a case until its tracings and charts are
// painted), the registration of a case (with its audit rows) and the statistics export of the whole registry. Each
// benchmark runs with argument 0 (the file) and 1 (the server). QOTARN_BENCH_CASES sets another number of cases.
#include "assessment/DemoRegistry.h"
#include "assessment/StatisticsExport.h"
#include "context/AppContext.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "registry/CaseRegistration.h"
#include "registry/store/RegistrySchema.h"
#include "registry/store/RegistryServer.h"
#include "registry/tables/AuditTrail.h"
#include "registry/ui/frmQODB.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

const QString kPassword = QStringLiteral("plumbata");

int caseCount() {
    bool isNumber = false;
    const int cases = qEnvironmentVariableIntValue("QOTARN_BENCH_CASES", &isNumber);
    return isNumber && cases > 0 ? cases : 100000;
}

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

class DemoRegistries {
public:
    DemoRegistries() : m_file(Installation(m_dir.path()), settings()) {
        const QString path = m_dir.filePath(QStringLiteral("qo.cvd"));
        Database db;
        if (!createRegistryDatabase(path, kPassword).ok() || !db.open(path, kPassword)) {
            fail(QStringLiteral("cannot make the registry file"));
        }
        QElapsedTimer made;
        made.start();
        const Result<DemoReport> report = fillDemoRegistry(db, caseCount());
        if (!report) {
            fail(report.error());
        }
        std::fprintf(stderr, "demonstration registry: %d cases, %d tracings, made in %lld s\n", report->cases,
                     report->tracings, made.elapsed() / 1000);
        const QString server = qEnvironmentVariable("QOTARN_BENCH_PG");
        if (!server.isEmpty()) {
            copyToServer(db, server);
        }
        m_file.adoptConnections(std::move(db), Database());
    }
    ~DemoRegistries() {
        if (!m_schema.isEmpty()) {
            m_server.reset();
            Database admin;
            if (admin.openServer(qEnvironmentVariable("QOTARN_BENCH_PG"))) {
                static_cast<void>(admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema)));
            }
        }
    }

    // The file's context (0) or the server's (1); nullptr for the server when there is none.
    [[nodiscard]] AppContext* context(std::int64_t engine) { return engine == 0 ? &m_file : m_server.get(); }

private:
    void copyToServer(Database& file, const QString& server) {
        m_schema = QStringLiteral("qotarn_bench_%1").arg(QCoreApplication::applicationPid());
        Database admin;
        if (!admin.openServer(server) || !admin.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema))) {
            fail(QStringLiteral("cannot make a schema on the server: ") + admin.lastError());
        }
        Database db;
        if (!db.openServer(server + QStringLiteral(" options='-csearch_path=%1'").arg(m_schema))) {
            fail(db.lastError());
        }
        QElapsedTimer copied;
        copied.start();
        if (Status made = createRegistrySchemaOnServer(db); !made) {
            fail(made.error());
        }
        if (Status done = copyRegistry(file, db); !done) {
            fail(done.error());
        }
        std::fprintf(stderr, "copied to the server in %lld s\n", copied.elapsed() / 1000);
        m_server = std::make_unique<AppContext>(Installation(m_dir.path()), settings());
        m_server->adoptConnections(std::move(db), Database());
    }

    QTemporaryDir m_dir;
    AppContext m_file;
    QString m_schema;
    std::unique_ptr<AppContext> m_server;
};

DemoRegistries& registries() {
    static DemoRegistries made;
    return made;
}

// The context of the benchmark's engine; nullptr (and the benchmark skipped) when there is no server.
AppContext* engineContext(benchmark::State& state) {
    AppContext* context = registries().context(state.range(0));
    if (context == nullptr) {
        state.SkipWithError("no server: set QOTARN_BENCH_PG");
    }
    return context;
}

// Paints the widget as the screen would (offscreen).
void paint(QWidget* widget) {
    benchmark::DoNotOptimize(widget->grab());
}

void openBrowser(benchmark::State& state) {
    AppContext* context = engineContext(state);
    if (context == nullptr) {
        return;
    }
    for (auto _ : state) {
        frmQODB browser(*context);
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
BENCHMARK(openBrowser)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One key at a time of surnames as the physician types them, each followed by the grid's repaint.
void searchKeystroke(benchmark::State& state) {
    AppContext* context = engineContext(state);
    if (context == nullptr) {
        return;
    }
    frmQODB browser(*context);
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
BENCHMARK(searchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void selectPatient(benchmark::State& state) {
    AppContext* context = engineContext(state);
    if (context == nullptr) {
        return;
    }
    frmQODB browser(*context);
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
BENCHMARK(selectPatient)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One case and its first tracing, with their audit rows as the chart's REGISTRA stores them (second argument 1), or
// without the audit trail (0), the measure the trail's cost is weighed against.
void registration(benchmark::State& state) {
    AppContext* context = engineContext(state);
    if (context == nullptr) {
        return;
    }
    std::optional<ScopedAuditTrailOffForBenchmark> off;
    if (state.range(1) == 0) {
        off.emplace();
    }
    CaseChart chart;
    chart.nome = QStringLiteral("Maria");
    chart.medicoIntervista = QStringLiteral("dr. Banco");
    chart.dataPrimaIntervista = QDate(2024, 3, 7);
    chart.dataDiNascita = QDate(1988, 5, 17);
    chart.etaPaziente = 36;
    int n = 0;
    for (auto _ : state) {
        chart.cognome = QStringLiteral("Prova%1").arg(++n);
        const Result<RegisteredCase> registered = registerCase(context->registry(), chart);
        if (!registered) {
            state.SkipWithError(qPrintable(registered.error()));
            return;
        }
    }
}
BENCHMARK(registration)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond);

// The statistics export of the whole registry into memory.
void statisticsExport(benchmark::State& state) {
    AppContext* context = engineContext(state);
    if (context == nullptr) {
        return;
    }
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const Result<qint64> rows = writeStatisticsCsv(context->registry(), buffer, {});
        if (!rows) {
            state.SkipWithError(qPrintable(rows.error()));
            return;
        }
        state.counters["rows"] = static_cast<double>(*rows);
    }
}
BENCHMARK(statisticsExport)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registries(); // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
