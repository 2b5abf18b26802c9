// Speed of reading a case's follow-up trend from a registry of registry size (100 000 cases, 300 000 tracings),
// and of laying it out over the level bands. Goal on the project's build machine (Release, no sanitizers): reading
// the twelve follow-ups of one case and computing the chart geometry under 2 ms, so that the trend panel opens
// without a wait whatever the registry holds.
#include "assessment/FollowUpTrend.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/TracingTable.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kCases = 100'000;
constexpr int kTracingsPerCase = 3;
constexpr qint64 kFollowedCase = 4242;
constexpr int kFollowUps = 12;

class LargeRegistry {
public:
    LargeRegistry() {
        const QString path = m_dir.filePath(QStringLiteral("qo.cvd"));
        if (!createRegistryDatabase(path, QStringLiteral("bench")).ok() || !m_db.open(path, QStringLiteral("bench"))) {
            return;
        }
        Transaction transaction(m_db);
        TracingRowWriter tracings(m_db);
        for (qint64 patient = 1; patient <= kCases; ++patient) {
            const int count = patient == kFollowedCase ? kFollowUps : kTracingsPerCase;
            for (int ordinal = 1; ordinal <= count; ++ordinal) {
                const Result<qint64> stored = tracings.insert(
                    {{QStringLiteral("NumeroPaziente"), patient},
                     {QStringLiteral("OrdinaleFollowup"), ordinal},
                     {QStringLiteral("CodicePaziente"), QStringLiteral("ROSMAR34")},
                     {QStringLiteral("DataTracciato"), QStringLiteral("2024-03-01")},
                     {QStringLiteral("QO"), static_cast<double>((patient * 7 + ordinal * 13) % 9000) / 100.0}});
                if (!stored) {
                    return;
                }
            }
        }
        m_ready = transaction.commit();
    }

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] Database& db() { return m_db; }

private:
    QTemporaryDir m_dir;
    Database m_db;
    bool m_ready = false;
};

void BM_ReadAndLayOutOneCasesTrend(benchmark::State& state) {
    static LargeRegistry registry;
    if (!registry.ready()) {
        state.SkipWithError("registry not built");
        return;
    }
    for (auto _ : state) {
        const Result<QList<TrendPoint>> trend = loadFollowUpTrend(registry.db(), kFollowedCase);
        if (!trend || trend->size() != kFollowUps) {
            state.SkipWithError("trend not read");
            return;
        }
        benchmark::DoNotOptimize(trendGeometry(*trend, QRectF(0, 0, 640, 420)));
    }
}
BENCHMARK(BM_ReadAndLayOutOneCasesTrend)->Unit(benchmark::kMicrosecond);

} // namespace
