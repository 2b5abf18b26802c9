// Speed of the registry database on a registry of 20000 cases with 4 tracings each.
#include "db/ConnectionString.h"
#include "db/Database.h"
#include "db/DatabaseServices.h"
#include "db/Transaction.h"
#include "registry/RegistryBrowser.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/PatientTable.h"
#include "registry/tables/TracingTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// Times four operations on one shared registry: opening the database, searching by surname,
// reading one case's tracings and storing a file in a field. The registry is built on the first
// call of registry(), which each benchmark makes before its timed loop, so filling it is not
// measured. The first three benchmarks open a Database of their own and only read. The last one
// goes through the connection string and writes to the row whose id the filling left in tracingId.
const QString kPassword = QStringLiteral("plumbata");
// Case numbers run from 100000 to 119999; BM_TracingsOfACase wraps its numbers by this count, so
// both must change together.
constexpr int kCases = 20000;
constexpr int kTracingsPerCase = 4;

const char* const kSurnames[] = {"Rossi",   "Russo",  "Ferrari",  "Esposito", "Bianchi",  "Romano", "Colombo",
                                 "Ricci",   "Marino", "Greco",    "Bruno",    "Gallo",    "Conti",  "De Luca",
                                 "Mancini", "Costa",  "Giordano", "Rizzo",    "Lombardi", "Moretti"};

struct Registry {
    QTemporaryDir dir;
    QString file;
    QString connection;
    // Ends as the id of the last tracing inserted, the fourth of case 119999.
    qint64 tracingId = 0;

    Registry() {
        file = dir.filePath(QStringLiteral("qo.cvd"));
        connection = makeConnectionString(file, kPassword);
        if (!createRegistryDatabase(file, kPassword).ok()) {
            std::abort();
        }
        Database db;
        if (!db.open(file, kPassword)) {
            std::abort();
        }
        // One transaction covers all 100000 inserts (20000 cases and 80000 tracings), so the
        // filling pays for one commit instead of one per row.
        Transaction transaction(db);
        PatientRowWriter patients(db);
        TracingRowWriter tracings(db);
        const QDate first(2015, 1, 1);
        for (int i = 0; i < kCases; ++i) {
            // The remainder picks the name and the quotient numbers it, so no surname repeats: i =
            // 25 gives "Romano1". Each name gets 1000 cases.
            const QString surname =
                QString::fromUtf8(kSurnames[i % std::size(kSurnames)]) + QString::number(i / std::size(kSurnames));
            const Result<qint64> patient =
                patients.insert({{QStringLiteral("NumeroPaziente"), 100000 + i},
                                 {QStringLiteral("CognomeInChiaro"), surname},
                                 {QString::fromLatin1(kSurnameKeyColumn), surnameSearchKey(surname)},
                                 {QStringLiteral("Nome"), QStringLiteral("Anna")},
                                 {QStringLiteral("DataRegistrazione"), first.startOfDay().addSecs(3600LL * i)}});
            if (!patient) {
                std::abort();
            }
            for (int t = 1; t <= kTracingsPerCase; ++t) {
                // A case's tracings lie 90 days apart and start later as i grows, over a 3000-day
                // cycle: i = 3001, t = 2 gives day 1 + 180, 1 July 2015.
                const Result<qint64> tracing =
                    tracings.insert({{QStringLiteral("NumeroPaziente"), 100000 + i},
                                     {QStringLiteral("OrdinaleFollowup"), t},
                                     {QStringLiteral("DataTracciato"), first.addDays(i % 3000 + 90 * t)},
                                     {QStringLiteral("QO"), 10.0 + t}});
                if (!tracing) {
                    std::abort();
                }
                tracingId = *tracing;
            }
        }
        if (!transaction.commit()) {
            std::abort();
        }
    }
};

Registry& registry() {
    // Built once and kept until the process exits, when QTemporaryDir removes the folder.
    static Registry made;
    return made;
}

void BM_OpenRegistry(benchmark::State& state) {
    const Registry& r = registry();
    for (auto _ : state) {
        // Declared inside the loop so that every iteration opens afresh; destroying the object is
        // timed too.
        Database db;
        benchmark::DoNotOptimize(db.open(r.file, kPassword));
    }
}
BENCHMARK(BM_OpenRegistry)->Unit(benchmark::kMillisecond);

// The browser's surname search as the user types a three-letter fragment: the count and the first page of the
// patient list, the queries the browser runs.
void BM_SurnameSearch(benchmark::State& state) {
    const Registry& r = registry();
    Database db;
    if (!db.open(r.file, kPassword)) {
        state.SkipWithError("cannot open");
        return;
    }
    PatientListModel search(db);
    // A fixed day keeps the search the same whatever the date of the run.
    const QDate today(2024, 6, 1);
    qint64 rows = 0;
    for (auto _ : state) {
        // Of the surnames above only "Moretti" contains these letters.
        if (!search.select(QStringLiteral("mor"), PatientFilter::None, today)) {
            state.SkipWithError("search");
            return;
        }
        rows += search.totalRows();
    }
    // The sum is divided by the iterations, so the counter shows rows per search.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SurnameSearch)->Unit(benchmark::kMicrosecond);

void BM_TracingsOfACase(benchmark::State& state) {
    const Registry& r = registry();
    Database db;
    if (!db.open(r.file, kPassword)) {
        state.SkipWithError("cannot open");
        return;
    }
    // Prepared once, outside the timing; an iteration only binds, steps and resets.
    Statement tracings =
        db.prepare(QStringLiteral("SELECT * FROM Tracciati WHERE NumeroPaziente = ?1 ORDER BY DataTracciato ASC"));
    qint64 number = 100000;
    for (auto _ : state) {
        (void)tracings.bindInt(1, number);
        // 7919 shares no factor with 20000, so every case is visited before one repeats: 100000,
        // 107919, 115838, then 123757 wraps to 103757.
        number = number + 7919 >= 100000 + kCases ? number + 7919 - kCases : number + 7919;
        while (tracings.step() == Statement::Step::Row) {
            benchmark::DoNotOptimize(tracings.columnDouble("QO"));
        }
        (void)tracings.reset();
    }
}
BENCHMARK(BM_TracingsOfACase)->Unit(benchmark::kMicrosecond);

// One chart stored the way the tracing panel does: a connection of its own, the file read, the row updated.
void BM_SalvaFileInCampo(benchmark::State& state) {
    const Registry& r = registry();
    const QString chart = r.dir.filePath(QStringLiteral("1-100000.GGB"));
    QFile file(chart);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(30 * 1024, 'g')) != 30 * 1024) {
        state.SkipWithError("cannot write the chart");
        return;
    }
    // Closing flushes QFile's buffer, so the timed calls read the whole chart.
    file.close();
    for (auto _ : state) {
        // Each iteration writes the same field of the same row, so the table gains no rows.
        benchmark::DoNotOptimize(SalvaFileInCampo(r.connection, QStringLiteral("Tracciati"),
                                                  QStringLiteral("GrafoBase"), r.tracingId, chart));
    }
}
BENCHMARK(BM_SalvaFileInCampo)->Unit(benchmark::kMillisecond);

} // namespace
