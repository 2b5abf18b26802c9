// Speed of the patient chart's services on an open registry: registering one case with its first tracing (goal
// under 5 ms, no key derivation per call), with the audit trail and without it (goal: the trail costs at most 1.3
// times the registration without it), and importing a file of 10 000 cases (goal under 10 s).
#include "db/Database.h"
#include "registry/CaseImport.h"
#include "registry/CaseRegistration.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/AuditTrail.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <optional>

namespace {

const QString kPassword = QStringLiteral("plumbata");

struct OpenRegistry {
    QTemporaryDir dir;
    Database db;

    OpenRegistry() {
        const QString file = dir.filePath(QStringLiteral("qo.cvd"));
        if (!createRegistryDatabase(file, kPassword).ok() || !db.open(file, kPassword)) {
            std::abort();
        }
    }
};

// A surname of its own for case i ("Caso" + letters), so that no file holds homonyms.
QString surnameOf(int i) {
    QString letters;
    do {
        letters.prepend(QChar(u'a' + i % 26));
        i /= 26;
    } while (i > 0);
    return QStringLiteral("Caso") + letters;
}

CaseChart chartOf(int i) {
    CaseChart chart;
    chart.cognome = surnameOf(i);
    chart.nome = QStringLiteral("Maria");
    chart.medicoIntervista = QStringLiteral("Dott.ssa Bianchi");
    chart.dataDiNascita = QDate(1970 + i % 30, 1 + i % 12, 1 + i % 28);
    chart.etaPaziente = QDate::currentDate().year() - chart.dataDiNascita.year();
    chart.dataPrimaIntervista = QDate::currentDate();
    chart.codicePaziente = speakingCode(chart.cognome, chart.nome, chart.etaPaziente);
    chart.annotazioni = QStringLiteral("dismenorrea, dispareunia");
    return chart;
}

// Argument 1: with the audit trail, as the program registers; 0: without it, the measure it is weighed against.
void BM_RegisterCaseWithFirstTracing(benchmark::State& state) {
    const bool audited = state.range(0) != 0;
    std::optional<ScopedAuditTrailOffForBenchmark> off;
    if (!audited) {
        off.emplace();
    }
    state.SetLabel(audited ? "with audit trail" : "without audit trail");
    OpenRegistry registry;
    int i = 0;
    for (auto _ : state) {
        const Result<RegisteredCase> registered = registerCase(registry.db, chartOf(i++));
        if (!registered) {
            state.SkipWithError(registered.error().toUtf8().constData());
            break;
        }
    }
}
BENCHMARK(BM_RegisterCaseWithFirstTracing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ImportTenThousandCases(benchmark::State& state) {
    QByteArray csv = "Cognome,Nome,MedicoIntervista,DataDiNascita,DataPrimaIntervista,p,g,Familiarita,Annotazioni\n";
    for (int i = 0; i < 10000; ++i) {
        const CaseChart chart = chartOf(i);
        csv += (chart.cognome + QStringLiteral(",Maria,Dott.ssa Bianchi,") +
                chart.dataDiNascita.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(",01/02/2024,1,2,0,") +
                QStringLiteral("\"dismenorrea, dispareunia\"\n"))
                   .toUtf8();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto registry = std::make_unique<OpenRegistry>();
        state.ResumeTiming();
        const Result<ImportReport> report = importCases(registry->db, csv, false);
        if (!report || report->imported != 10000) {
            state.SkipWithError(report ? "refused" : report.error().toUtf8().constData());
            break;
        }
        state.PauseTiming();
        registry.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportTenThousandCases)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
