// Speed of the statistics export of a demonstration registry of 100000 cases (about 350000 tracings, 1 to 6 per
// case): every tracing written to a CSV file, plain and de-identified. Goal: under 10 s each.
#include "assessment/DemoRegistry.h"
#include "assessment/StatisticsExport.h"
#include "db/Database.h"
#include "registry/store/RegistrySchema.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <iostream>

namespace {

// Fills one demonstration registry in a temporary folder on first use, then times
// writeStatisticsFile over it with de-identification off and on. Both benchmarks run through
// exportAll, which shares the registry and writes to the same output path, so the two figures
// differ only by the option. A failure while building the registry ends the process, while a
// failed export only skips its benchmark.
const QString kPassword = QStringLiteral("plumbata");
constexpr int kCases = 100000;

struct Registry {
    QTemporaryDir dir;
    Database db;
    int tracings = 0;

    Registry() {
        const QString file = dir.filePath(QStringLiteral("qo.cvd"));
        if (!createRegistryDatabase(file, kPassword).ok() || !db.open(file, kPassword)) {
            // A constructor has no return value to report failure with, and aborting keeps any
            // benchmark from timing an empty registry.
            std::abort();
        }
        // QOTARN_BENCH_CASES gives a smaller registry for profiling.
        const int cases = qEnvironmentVariableIntValue("QOTARN_BENCH_CASES") > 0
                              ? qEnvironmentVariableIntValue("QOTARN_BENCH_CASES")
                              : kCases;
        const Result<DemoReport> report = fillDemoRegistry(db, cases, 11);
        if (!report) {
            std::cerr << report.error().toStdString() << '\n';
            std::abort();
        }
        tracings = report->tracings;
    }
};

Registry& registry() {
    // Built on the first call, which exportAll makes before its timed loop, so filling the
    // registry is not in the figures.
    static Registry shared;
    return shared;
}

void exportAll(benchmark::State& state, bool deidentify) {
    Registry& fixture = registry();
    const QString out = fixture.dir.filePath(QStringLiteral("statistica.csv"));
    const StatisticsExportOptions options{deidentify, QByteArrayLiteral("bench-secret-0123456789abcdef")};
    qint64 written = 0;
    for (auto _ : state) {
        const Result<qint64> result = writeStatisticsFile(fixture.db, out, options);
        if (!result) {
            state.SkipWithError(result.error().toStdString().c_str());
            return;
        }
        written = *result;
    }
    // Both counters describe the last export: the count it returned and the size of the file it
    // left, in units of 1,000,000 bytes.
    state.counters["tracings"] = static_cast<double>(written);
    state.counters["MB"] = static_cast<double>(QFile(out).size()) / 1e6;
}

void BM_ExportEveryTracing(benchmark::State& state) {
    exportAll(state, false);
}
void BM_ExportEveryTracingDeidentified(benchmark::State& state) {
    exportAll(state, true);
}

} // namespace

BENCHMARK(BM_ExportEveryTracing)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ExportEveryTracingDeidentified)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
