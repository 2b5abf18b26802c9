// Speed of the registry database on a registry of 20000 cases with 4 tracings each.
#include "registry/RegistryQueries.h"
#include "registry/RegistrySchema.h"
#include "registry/db/ConnectionString.h"
#include "registry/db/Database.h"
#include "registry/db/DatabaseServices.h"
#include "registry/db/Transaction.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

const QString kPassword = QStringLiteral("plumbata");
constexpr int kCases = 20000;
constexpr int kTracingsPerCase = 4;

const char* const kSurnames[] = {"Rossi",   "Russo",  "Ferrari",  "Esposito", "Bianchi",  "Romano", "Colombo",
                                 "Ricci",   "Marino", "Greco",    "Bruno",    "Gallo",    "Conti",  "De Luca",
                                 "Mancini", "Costa",  "Giordano", "Rizzo",    "Lombardi", "Moretti"};

struct Registry {
    QTemporaryDir dir;
    QString file;
    QString connection;
    qint64 tracingId = 0;

    explicit Registry(bool withSurnameIndex) {
        file = dir.filePath(QStringLiteral("qo.cvd"));
        connection = makeConnectionString(file, kPassword);
        if (!createRegistryDatabase(file, kPassword).ok()) {
            std::abort();
        }
        Database db;
        if (!db.open(file, kPassword)) {
            std::abort();
        }
        Transaction transaction(db);
        Statement patient = db.prepare(QStringLiteral(
            "INSERT INTO Pazienti (NumeroPaziente, CognomeInChiaro, Nome, DataRegistrazione) VALUES (?1, ?2, ?3, ?4)"));
        Statement tracing = db.prepare(QStringLiteral(
            "INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, DataTracciato, QO) VALUES (?1, ?2, ?3, ?4)"));
        const QDate first(2015, 1, 1);
        for (int i = 0; i < kCases; ++i) {
            const QString surname =
                QString::fromUtf8(kSurnames[i % std::size(kSurnames)]) + QString::number(i / std::size(kSurnames));
            const bool ok = patient.bindInt(1, 100000 + i) && patient.bindText(2, surname) &&
                            patient.bindText(3, QStringLiteral("Anna")) &&
                            patient.bindDateTime(4, first.startOfDay().addSecs(3600LL * i)) && patient.run() &&
                            patient.reset();
            if (!ok) {
                std::abort();
            }
            for (int t = 1; t <= kTracingsPerCase; ++t) {
                const bool stored = tracing.bindInt(1, 100000 + i) && tracing.bindInt(2, t) &&
                                    tracing.bindDate(3, first.addDays(i % 3000 + 90 * t)) &&
                                    tracing.bindDouble(4, 10.0 + t) && tracing.run() && tracing.reset();
                if (!stored) {
                    std::abort();
                }
            }
        }
        tracingId = db.lastInsertRowId();
        if (!withSurnameIndex && !db.exec(QStringLiteral("DROP INDEX IX_Pazienti_CognomeInChiaro"))) {
            std::abort();
        }
        if (!transaction.commit()) {
            std::abort();
        }
    }
};

Registry& registry(bool withSurnameIndex) {
    static Registry indexed(true);
    static Registry plain(false);
    return withSurnameIndex ? indexed : plain;
}

void BM_OpenRegistry(benchmark::State& state) {
    const Registry& r = registry(true);
    for (auto _ : state) {
        Database db;
        benchmark::DoNotOptimize(db.open(r.file, kPassword));
    }
}
BENCHMARK(BM_OpenRegistry)->Unit(benchmark::kMillisecond);

// The browser's surname search as the user types a three-letter fragment; argument 1 = with the surname index.
void BM_SurnameSearch(benchmark::State& state) {
    const Registry& r = registry(state.range(0) == 1);
    Database db;
    if (!db.open(r.file, kPassword)) {
        state.SkipWithError("cannot open");
        return;
    }
    Statement search = db.prepare(QString::fromUtf8(kSurnameSearchSql));
    qint64 rows = 0;
    for (auto _ : state) {
        if (!search.bindText(1, surnameSearchPattern(QStringLiteral("mor")))) {
            state.SkipWithError("bind");
            return;
        }
        while (search.step() == Statement::Step::Row) {
            ++rows;
        }
        (void)search.reset();
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SurnameSearch)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_TracingsOfACase(benchmark::State& state) {
    const Registry& r = registry(true);
    Database db;
    if (!db.open(r.file, kPassword)) {
        state.SkipWithError("cannot open");
        return;
    }
    Statement tracings =
        db.prepare(QStringLiteral("SELECT * FROM Tracciati WHERE NumeroPaziente = ?1 ORDER BY DataTracciato ASC"));
    qint64 number = 100000;
    for (auto _ : state) {
        (void)tracings.bindInt(1, number);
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
    const Registry& r = registry(true);
    const QString chart = r.dir.filePath(QStringLiteral("1-100000.GGB"));
    QFile file(chart);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(30 * 1024, 'g')) != 30 * 1024) {
        state.SkipWithError("cannot write the chart");
        return;
    }
    file.close();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SalvaFileInCampo(r.connection, QStringLiteral("Tracciati"),
                                                  QStringLiteral("GrafoBase"), r.tracingId, chart));
    }
}
BENCHMARK(BM_SalvaFileInCampo)->Unit(benchmark::kMillisecond);

} // namespace
