// qotarn-tool demo: makes a new program folder whose registry holds synthetic demonstration cases.
#include "CommandLine.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "assessment/DemoRegistry.h"
#include "core/Installation.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "registry/store/DatabasePasswords.h"
#include "registry/store/InstallationRegistry.h"

#include <ostream>

namespace {

// Keeps the accepted count well inside the range of int, so the cast to int before
// fillDemoRegistry cannot change it.
constexpr int kMostCases = 1000000;

constexpr const char* kDemoUsage =
    "Usage: qotarn-tool demo --home DIR --cases N [--seed S]\n\n"
    "Makes DIR a new program folder (as init does) and fills its registry with N synthetic cases: invented\n"
    "names, marked as demonstration data in their annotations, each with 1 to 6 dated tracings whose answers\n"
    "are scored by the tracing model, spread over the three index levels. The same seed (default 1) gives the\n"
    "same cases. A folder that already holds an installation is refused and left untouched. The folder is\n"
    "made beside its place and put there only when whole: a demonstration stopped half-way leaves nothing in\n"
    "the way of the next, which removes what it left.\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

// One constant serves both to declare the option and to look it up, so the two spellings cannot
// drift apart.
const QString kCases = QStringLiteral("cases");
const QString kSeed = QStringLiteral("seed");

// A whole number from low to high, or nullopt.
std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high) {
    // toLongLong clears ok for empty text, for stray characters and for numbers beyond 64 bits, so
    // these all end as nullopt just like a value out of range. With low 1 and high 1000000, "250"
    // gives 250, while "0", "1000001" and "12x" give nullopt.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= low && value <= high ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Checks every argument before touching the disk, then does all the work inside the callback given
// to makeProgramFolderBeside. The summary is printed from the report that the callback leaves
// behind, once the folder has been made.
int runDemoCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("demo", QString::fromUtf8(kDemoUsage));
    line.addHomeOption();
    line.addOption(kCases, QStringLiteral("N"));
    line.addOption(kSeed, QStringLiteral("S"));
    // A value from parse ends the command at once with that exit code; nullopt lets it go on.
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    if (!line.positional().isEmpty()) {
        return line.usageError(io, QStringLiteral("unexpected argument '%1'").arg(line.positional().first()));
    }
    const std::optional<qint64> cases = wholeNumber(line.value(kCases), 1, kMostCases);
    if (!cases) {
        return line.fail(io, QStringLiteral("--cases needs a whole number from 1 to %1").arg(kMostCases));
    }
    // The default of 1 applies only when --seed is absent; a seed that is given but unreadable is
    // an error and does not fall back to it. The upper bound is the largest 32-bit unsigned
    // number, so the later cast to quint32 is exact.
    const std::optional<qint64> seed =
        line.isSet(kSeed) ? wholeNumber(line.value(kSeed), 0, 0xFFFFFFFFLL) : std::optional<qint64>(1);
    if (!seed) {
        return line.fail(io, QStringLiteral("--seed needs a whole number from 0 to 4294967295"));
    }
    const QString home = line.home();
    if (home.isEmpty()) {
        return line.fail(io, QStringLiteral("no program folder: give --home DIR or set QOTARN_HOME"));
    }
    // A program folder like any other (private, with its own database passwords), made and filled beside its place
    // and put there only when whole: a demonstration killed half-way leaves no installation in the way of the next.
    std::optional<DemoReport> report;
    // The callback works only on the staging path it receives and never on home. Each early return
    // hands a failure back to makeProgramFolderBeside, whose status is tested below.
    const Status made = makeProgramFolderBeside(home, [&](const QString& staging) {
        QString error;
        if (!MakePrivateProgramFolder(staging, error)) {
            return Status::failure(error);
        }
        // The staging folder must be the current installation before the registry is opened,
        // because openInstallationRegistry takes no path. Locals are destroyed in reverse order,
        // so the database goes first, then the settings restorer, then this scope, all before
        // control returns to makeProgramFolderBeside.
        const ScopedInstallation scoped{Installation(staging)};
        const SettingsRestorer restorer;
        Result<Database> opened = openInstallationRegistry();
        if (!opened) {
            return opened.status();
        }
        const Result<DemoReport> filled =
            fillDemoRegistry(opened.value(), static_cast<int>(*cases), static_cast<quint32>(*seed));
        if (!filled) {
            return Status::failure(filled.error() + QStringLiteral("; nothing was made"));
        }
        // Set only on the path that returns success, so the report can be dereferenced below once
        // a failed status has been ruled out.
        report = *filled;
        return Status::success();
    });
    if (!made) {
        return line.fail(io, made.error());
    }
    // Names the final folder, not the staging one the cases were written in.
    io.out << "demonstration registry made in " << printable(Installation(home).programFolder()) << ": "
           << report->cases << " cases, " << report->tracings << " tracings (level 0: " << report->tracingsPerLevel[0]
           << ", level 1: " << report->tracingsPerLevel[1] << ", level 2: " << report->tracingsPerLevel[2] << ")\n";
    return 0;
}
