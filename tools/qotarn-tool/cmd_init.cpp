// qotarn-tool init: makes a new program folder from the factory tree built into the tool.
#include "CommandLine.h"
#include "ToolCommand.h"
#include "core/Installation.h"
#include "registry/store/DatabasePasswords.h"

#include <ostream>

namespace {

constexpr const char* kInitUsage =
    "Usage: qotarn-tool init --home DIR\n\n"
    "Makes DIR a new QO-TARN program folder from the factory tree: the SYSTEM folder with its sub-folders,\n"
    "the ciphered configuration sys.key, the empty registry qo.cvd and staff database staff.cvd, the\n"
    "templates, skins and demonstration page. DIR is created when missing. A folder that already holds an\n"
    "installation (a SYSTEM folder) is refused and left untouched.\n"
    "The new installation gets its own random passwords for the registry and the staff database, kept only\n"
    "enciphered in its configuration (and its template); everything made is readable by its owner only.\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

} // namespace

// Validates the arguments and leaves the making of the folder to MakePrivateProgramFolder, the
// function that demo also calls on its staging folder. Here it works directly on the final path.
int runInitCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("init", QString::fromUtf8(kInitUsage));
    line.addHomeOption();
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    if (!line.positional().isEmpty()) {
        return line.usageError(io, QStringLiteral("unexpected argument '%1'").arg(line.positional().first()));
    }
    const QString home = line.home();
    // An empty path is refused before anything is made, so the command never falls back on some
    // folder the user did not name.
    if (home.isEmpty()) {
        return line.fail(io, QStringLiteral("no program folder: give --home DIR or set QOTARN_HOME"));
    }
    QString error;
    // Reports failure through its return value and the reason through error, which is read only in
    // that case.
    if (!MakePrivateProgramFolder(home, error)) {
        return line.fail(io, error);
    }
    // Prints the path as Installation gives it, which need not be spelled as the user typed it.
    io.out << "program folder made: " << printable(Installation(home).programFolder()) << '\n';
    return 0;
}
