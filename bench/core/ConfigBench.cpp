// Time of the configuration cycle on the factory configuration: reading the five sections at start-up (five
// decipherings of sys.key) and saving the user profile (decipher, write, encipher, replace).
#include "core/ConfigFile.h"
#include "core/Installation.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Builds a program folder under a temporary directory, makes it the current installation, and
// times reading the five configuration sections and writing the user profile there. Both
// benchmarks share one lazily built instance and must check ready() before their loops, since a
// failed set-up is only printed and remembered.
class BenchInstallation {
public:
    BenchInstallation() {
        QString error;
        m_ready = m_dir.isValid() && MakeProgramFolder(m_dir.path() + "/home", error);
        if (!m_ready) {
            std::fprintf(stderr, "bench_shell: %s\n", error.toUtf8().constData());
        }
        setInstallation(Installation(m_dir.path() + "/home"));
    }
    [[nodiscard]] bool ready() const { return m_ready; }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

BenchInstallation& benchInstallation() {
    static BenchInstallation value;
    return value;
}

void BM_ReadAllSections(benchmark::State& state) {
    if (!benchInstallation().ready()) {
        state.SkipWithError("no installation");
        return;
    }
    for (auto _ : state) {
        // The chain stops at the first section that returns false, so the time covers five reads
        // only while each one succeeds.
        const bool ok = ReadSystemStructure() && ReadInterfaceSettings() && ReadUserProfile() && ReadAuthorProfile() &&
                        ReadDistributorProfile();
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ReadAllSections)->Unit(benchmark::kMicrosecond);

void BM_WriteUserProfile(benchmark::State& state) {
    if (!benchInstallation().ready()) {
        state.SkipWithError("no installation");
        return;
    }
    // Set once before timing, so each iteration saves the same profile contents.
    settings().Istituzione = "Policlinico";
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteUserProfile());
    }
}
BENCHMARK(BM_WriteUserProfile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
