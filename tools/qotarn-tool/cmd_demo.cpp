// qotarn-tool demo: makes a new program folder whose registry holds synthetic demonstration cases.
#include "HomeArguments.h"
#include "RegistryAccess.h"
#include "ToolCommand.h"
#include "assessment/DemoRegistry.h"
#include "core/Installation.h"
#include "core/ProgramFolder.h"
#include "registry/db/Database.h"

#include <ostream>

namespace {

constexpr int kMostCases = 1000000;

void printDemoUsage(std::ostream& os) {
    os << "Usage: qotarn-tool demo --home DIR --cases N [--seed S]\n\n"
       << "Makes DIR a new program folder (as init does) and fills its registry with N synthetic cases: invented\n"
       << "names, marked as demonstration data in their annotations, each with 1 to 6 dated tracings whose answers\n"
       << "are scored by the tracing model, spread over the three index levels. The same seed (default 1) gives the\n"
       << "same cases. A folder that already holds an installation is refused and left untouched.\n"
       << "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";
}

bool acceptsNoWords(const QStringList& words) {
    return words.isEmpty();
}

// A whole number from low to high, or nullopt.
std::optional<qint64> wholeNumber(const std::optional<QString>& text, qint64 low, qint64 high) {
    bool ok = false;
    const qint64 value = text ? text->toLongLong(&ok) : 0;
    return ok && value >= low && value <= high ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

int runDemoCommand(const QStringList& arguments, ToolStreams& io) {
    QStringList args = arguments;
    const std::optional<QString> casesText = takeOptionValue(args, QStringLiteral("--cases"));
    const std::optional<QString> seedText = takeOptionValue(args, QStringLiteral("--seed"));
    const auto parsed = parseHomeArguments(args, "demo", printDemoUsage, acceptsNoWords, io);
    if (const int* exitCode = std::get_if<int>(&parsed)) {
        return *exitCode;
    }
    const std::optional<qint64> cases = wholeNumber(casesText, 1, kMostCases);
    if (!cases) {
        io.err << "qotarn-tool demo: --cases needs a whole number from 1 to " << kMostCases << '\n';
        return 1;
    }
    const std::optional<qint64> seed = seedText ? wholeNumber(seedText, 0, 0xFFFFFFFFLL) : std::optional<qint64>(1);
    if (!seed) {
        io.err << "qotarn-tool demo: --seed needs a whole number from 0 to 4294967295\n";
        return 1;
    }
    const QString& home = std::get<HomeArguments>(parsed).home;
    QString error;
    if (!MakeProgramFolder(home, error)) {
        io.err << "qotarn-tool demo: " << error << '\n';
        return 1;
    }
    const ScopedInstallation scoped{Installation(home)};
    const SettingsRestorer restorer;
    const Result<InstallationRegistry> located = locateInstallationRegistry();
    Database registry;
    if (!located || !registry.openConnectionString(located->connection)) {
        io.err << "qotarn-tool demo: " << (located ? registry.lastError() : located.error()) << '\n';
        return 1;
    }
    const Result<DemoReport> report = fillDemoRegistry(registry, static_cast<int>(*cases), static_cast<quint32>(*seed));
    if (!report) {
        io.err << "qotarn-tool demo: " << report.error() << "; the registry of " << installation().programFolder()
               << " was left empty\n";
        return 1;
    }
    io.out << "demonstration registry made in " << installation().programFolder() << ": " << report->cases << " cases, "
           << report->tracings << " tracings (level 0: " << report->tracingsPerLevel[0]
           << ", level 1: " << report->tracingsPerLevel[1] << ", level 2: " << report->tracingsPerLevel[2] << ")\n";
    return 0;
}
