// qotarn-tool export: every tracing of an installation's registry as a CSV file for statistics programs.
#include "CommandLine.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "assessment/StatisticsExport.h"
#include "core/Installation.h"
#include "core/UserOutputPath.h"
#include "db/Database.h"
#include "registry/store/InstallationRegistry.h"

#include <ostream>

namespace {

constexpr const char* kExportUsage =
    "Usage: qotarn-tool export --home DIR [--deidentify] [--spreadsheet-safe] OUT.csv\n\n"
    "Writes every tracing of the installation's registry as one row of OUT.csv (RFC 4180, UTF-8, CR LF): the\n"
    "case's chart fields, the follow-up ordinal and date, the days since the case's first tracing, every answer,\n"
    "raw group value, group total, the index QO and its level LivelloQO. Column names hold only letters, digits\n"
    "and underscore. Numbers are written as stored, with the decimal point; dates as stored (yyyy-MM-dd,\n"
    "a moment yyyy-MM-ddTHH:mm:ss).\n"
    "--deidentify leaves out surname, name, patient code, interviewing physician (MedicoIntervista),\n"
    "annotations and every exact date, and writes a pseudonym instead of the patient number: the same for a\n"
    "case on every export of this installation, made with a secret of the installation (made on first use and\n"
    "kept enciphered in its configuration).\n"
    "--spreadsheet-safe puts an apostrophe before every text cell that begins with =, +, -, @, a tab or a\n"
    "carriage return, so that a spreadsheet shows it as text instead of running it as a formula; leave it out\n"
    "for statistics programs, which would read the apostrophe as part of the value.\n"
    "A NUL character stored in a text is written as U+FFFD (the replacement character).\n"
    "OUT.csv is written whole or not at all; it may not be a file of the installation (its system folder,\n"
    "spia.sys, a reserve copy's files), however it is named (links and .. are followed).\n"
    "On a terminal, the progress is shown on standard error.\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

const QString kDeidentify = QStringLiteral("deidentify");
const QString kSpreadsheetSafe = QStringLiteral("spreadsheet-safe");

} // namespace

// Settles the arguments, the installation, the registry and the output path in that order, and
// only then writes. The file itself is produced by writeStatisticsFile; this function chooses its
// options and shows the progress.
int runExportCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("export", QString::fromUtf8(kExportUsage));
    line.addHomeOption();
    line.addOption(kDeidentify);
    line.addOption(kSpreadsheetSafe);
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    // Exactly one output file is accepted. When there are more, the message names the second one,
    // the first that is too many.
    if (line.positional().size() != 1) {
        return line.usageError(io, line.positional().isEmpty()
                                       ? QStringLiteral("no output file given")
                                       : QStringLiteral("unexpected argument '%1'").arg(line.positional().at(1)));
    }
    const std::optional<Installation> found = line.existingInstallation(io);
    // existingInstallation was given the streams, so this exit adds no message of its own.
    if (!found) {
        return 1;
    }
    // Must come before openInstallationRegistry, which works on the current installation. The
    // database is declared after this scope and the restorer, so it is destroyed before either of
    // them when the function returns.
    const ScopedInstallation scoped{*found};
    const SettingsRestorer restorer;
    const QString outPath = line.positional().first();
    Result<Database> opened = openInstallationRegistry();
    if (!opened) {
        return line.fail(io, opened.error());
    }
    // Checked once the configuration is read, so that the system folder of a network volume counts too.
    if (const Status allowed = checkUserOutputPath(*found, outPath); !allowed) {
        return line.fail(io, allowed.error() + QStringLiteral("; nothing was written"));
    }
    Database& registry = opened.value();
    StatisticsExportOptions options;
    options.deidentify = line.isSet(kDeidentify);
    options.spreadsheetSafe = line.isSet(kSpreadsheetSafe);
    // The secret is asked for only when pseudonyms are needed, since asking can create one and
    // store it in the configuration. A plain export therefore does not cause that change.
    if (options.deidentify) {
        const Result<QByteArray> secret = installationPseudonymSecret();
        if (!secret) {
            return line.fail(io, secret.error());
        }
        options.pseudonymSecret = *secret;
    }
    // On a terminal, one line redrawn in place as the cases are written; the line is ended before anything else is
    // printed after it.
    int shownPercent = -1;
    // Redraws only when the whole percentage changes, which keeps a large export from flooding the
    // terminal. The division drops the fraction: 1 of 3 cases shows 33%, and with 1000 cases the
    // counts 10 to 19 all give 1% and draw once. A count of 0 is shown as 100%, which also avoids
    // dividing by zero. Both captures are references to objects that outlive the export call.
    const auto progress = [&io, &shownPercent](qint64 done, qint64 count) {
        const int percent = count > 0 ? static_cast<int>(done * 100 / count) : 100;
        if (percent != shownPercent) {
            shownPercent = percent;
            // The carriage return moves back to the start of the line so that the new text covers
            // the old. The flush is needed because no newline is sent that could push the text
            // out.
            io.err << "\rexporting: " << done << '/' << count << " cases (" << percent << "%)";
            io.err.flush();
        }
        return true;
    };
    // Off a terminal an empty callback is passed, so shownPercent stays at -1 and redirected error
    // output gets no progress text.
    const Result<qint64> written = writeStatisticsFile(
        registry, outPath, options, io.errIsTerminal ? StatisticsProgress(progress) : StatisticsProgress());
    // Comes before the result is tested, so that an error message also starts on a line of its
    // own.
    if (shownPercent >= 0) {
        io.err << '\n';
    }
    if (!written) {
        return line.fail(io, written.error());
    }
    io.out << *written << (options.deidentify ? " tracings exported, de-identified, to " : " tracings exported to ")
           << printable(outPath) << '\n';
    return 0;
}
