// The reserve copy (export, proof, companion, rename) and the restore of a registry of 100 000 synthetic cases
// with two tracings each, with and without chart pictures in the tracings.
#include "db/Database.h"
#include "maintenance/RegistryRestore.h"
#include "maintenance/ReserveCopy.h"
#include "maintenance/SyntheticRegistry.h"
#include "registry/store/RegistrySchema.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Builds an encrypted registry per requested shape and times makeReserveCopy and
// restoreRegistryFile on it. The benchmark arguments are the number of cases and the chart bytes,
// and together they select the shared registry. Both benchmarks use copy(), which writes to a
// fixed destination beside the registry, and BM_Restore then puts that copy back over the file it
// came from.
const QString kPassword = QStringLiteral("plumbata");

struct Registry {
    QTemporaryDir dir;
    // The paths are built from dir, so dir must stay declared before them: members are initialized
    // in declaration order.
    QString file = dir.filePath(QStringLiteral("qo.cvd"));
    QString copy = dir.filePath(QStringLiteral("qobak.cvd"));

    Registry(int cases, int chartBytes) {
        // Local to the constructor, so this connection is gone before a copy or a restore works on
        // the file.
        Database db;
        if (!createRegistryDatabase(file, kPassword).ok() || !db.open(file, kPassword) ||
            !insertSyntheticCases(db, {cases, 2, chartBytes}).ok()) {
            std::abort();
        }
    }
};

// One registry per shape for the whole run: making it takes longer than copying it.
Registry& registry(int cases, int chartBytes) {
    static std::map<std::pair<int, int>, std::unique_ptr<Registry>> made;
    // A new shape gets an empty pointer here, which the next lines fill through the reference.
    // Asking again for {100000, 0} finds the registry already made.
    auto& slot = made[{cases, chartBytes}];
    if (!slot) {
        slot = std::make_unique<Registry>(cases, chartBytes);
    }
    return *slot;
}

bool copy(const Registry& source) {
    ReserveCopyRequest request;
    request.source = source.file;
    request.password = kPassword;
    request.destination = source.copy;
    return makeReserveCopy(request).ok();
}

void BM_ReserveCopy(benchmark::State& state) {
    Registry& source = registry(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        if (!copy(source)) {
            state.SkipWithError("the reserve copy failed");
            return;
        }
    }
    state.counters["registry_MB"] = static_cast<double>(QFileInfo(source.file).size()) / 1e6;
    state.counters["copy_MB"] = static_cast<double>(QFileInfo(source.copy).size()) / 1e6;
}
BENCHMARK(BM_ReserveCopy)->Args({100000, 0})->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReserveCopy)->Args({100000, 2048})->Unit(benchmark::kSecond)->Iterations(1);

void BM_Restore(benchmark::State& state) {
    Registry& source = registry(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The copy to restore from is made once, before the loop, so its cost stays out of the restore
    // time.
    if (!copy(source)) {
        state.SkipWithError("the reserve copy failed");
        return;
    }
    for (auto _ : state) {
        const Result<RestoreReport> restored = restoreRegistryFile({source.copy, source.file, kPassword, {}});
        if (!restored) {
            state.SkipWithError("the restore failed");
            return;
        }
        state.PauseTiming();
        // Each restore reports the file of the registry it replaced. Deleting it with the clock
        // stopped keeps these from piling up in the temporary folder over the iterations.
        QFile::remove(restored->previousRegistry);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Restore)->Args({100000, 0})->Unit(benchmark::kSecond)->Iterations(3);

} // namespace
