// qotarn-tool export: every tracing of an installation's registry as a CSV file for statistics programs.
#include "CommandLine.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "assessment/StatisticsExport.h"
#include "core/Installation.h"
#include "registry/InstallationRegistry.h"
#include "registry/db/Database.h"

#include <ostream>

namespace {

constexpr const char* kUsage =
    "Usage: qotarn-tool export --home DIR [--deidentify] OUT.csv\n\n"
    "Writes every tracing of the installation's registry as one row of OUT.csv (RFC 4180, UTF-8, CR LF): the\n"
    "case's chart fields, the follow-up ordinal and date, the days since the case's first tracing, every answer,\n"
    "raw group value, group total, the index QO and its level LivelloQO. Column names hold only letters, digits\n"
    "and underscore. Numbers are written as stored, with the decimal point; dates as stored (yyyy-MM-dd,\n"
    "a moment yyyy-MM-ddTHH:mm:ss).\n"
    "--deidentify leaves out surname, name, patient code, annotations and every exact date, and writes a\n"
    "pseudonym instead of the patient number: the same for a case on every export of this installation, made\n"
    "with a secret of the installation (made on first use and kept enciphered in its configuration).\n"
    "OUT.csv is written whole or not at all. On a terminal, the progress is shown on standard error.\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

const QString kDeidentify = QStringLiteral("deidentify");

} // namespace

int runExportCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("export", QString::fromUtf8(kUsage));
    line.addHomeOption();
    line.addOption(kDeidentify);
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    if (line.positional().size() != 1) {
        return line.usageError(io, line.positional().isEmpty()
                                       ? QStringLiteral("no output file given")
                                       : QStringLiteral("unexpected argument '%1'").arg(line.positional().at(1)));
    }
    const std::optional<Installation> found = line.existingInstallation(io);
    if (!found) {
        return 1;
    }
    const ScopedInstallation scoped{*found};
    const SettingsRestorer restorer;
    Result<Database> opened = openInstallationRegistry();
    if (!opened) {
        return line.fail(io, opened.error());
    }
    Database& registry = opened.value();
    StatisticsExportOptions options;
    options.deidentify = line.isSet(kDeidentify);
    if (options.deidentify) {
        const Result<QByteArray> secret = installationPseudonymSecret();
        if (!secret) {
            return line.fail(io, secret.error());
        }
        options.pseudonymSecret = *secret;
    }
    const QString outPath = line.positional().first();
    // On a terminal, one line redrawn in place as the cases are written; the line is ended before anything else is
    // printed after it.
    int shownPercent = -1;
    const auto progress = [&io, &shownPercent](qint64 done, qint64 count) {
        const int percent = count > 0 ? static_cast<int>(done * 100 / count) : 100;
        if (percent != shownPercent) {
            shownPercent = percent;
            io.err << "\rexporting: " << done << '/' << count << " cases (" << percent << "%)";
            io.err.flush();
        }
        return true;
    };
    const Result<qint64> written = writeStatisticsFile(
        registry, outPath, options, io.errIsTerminal ? StatisticsProgress(progress) : StatisticsProgress());
    if (shownPercent >= 0) {
        io.err << '\n';
    }
    if (!written) {
        return line.fail(io, written.error());
    }
    io.out << *written << (options.deidentify ? " tracings exported, de-identified, to " : " tracings exported to ")
           << outPath << '\n';
    return 0;
}
