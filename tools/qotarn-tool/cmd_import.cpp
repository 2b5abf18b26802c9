// qotarn-tool import: adds cases from a CSV file to an installation's registry, each through the chart's own
// registration, the whole file in one transaction.
#include "CommandLine.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "core/Installation.h"
#include "db/Database.h"
#include "registry/CaseImport.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/store/RegistryUpgrade.h"

#include <QFile>
#include <ostream>

namespace {

constexpr const char* kImportUsage =
    "Usage: qotarn-tool import --home DIR [--allow-homonyms] CASES.csv\n\n"
    "Adds the cases of a CSV file (RFC 4180, UTF-8) to the installation's registry, each registered as the\n"
    "patient chart registers a new case: speaking code, patient number, row identifier, enciphered surname\n"
    "and a first tracing.\n\n"
    "The first line names the columns, in any order and letter case:\n"
    "  required  Cognome, Nome, MedicoIntervista, DataDiNascita\n"
    "  optional  DataPrimaDiagnosiEndometriosi, DataPrimaIntervista (default: today), p, g, a, e (0-99),\n"
    "            Familiarità or Familiarita, Infertilità or Infertilita, CasoControllo (0 or 1), Annotazioni\n"
    "Dates are dd/mm/yyyy; a missing optional column or an empty cell takes the chart's default.\n\n"
    "The whole file goes in one transaction: a bad row (a missing required field, an unreadable or impossible\n"
    "date, an age of 0, a birth date before 01/01/1900 or after today, a control character or a text direction\n"
    "control inside a name or another one-line field, a name of invisible characters only) refuses the file with\n"
    "one line naming its line in the file and the field, and nothing is written. Cases whose surname and name\n"
    "(without regard to case) are those of a stored case or of another row are listed, and the file is refused\n"
    "unless --allow-homonyms is given. Values of the file in messages show their control characters escaped.\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

const QString kAllowHomonyms = QStringLiteral("allow-homonyms");

} // namespace

// Reads the CSV, opens the registry, brings it up to date and hands both to importCases, which
// does the checking and registering. Three outcomes follow: an error, a refusal because of
// homonyms, and an import. The first two exit with 1.
int runImportCommand(const QStringList& args, ToolStreams& io) {
    // The usage text holds accented column names, so it has to be decoded as UTF-8 to print
    // correctly.
    CommandLine line("import", QString::fromUtf8(kImportUsage));
    line.addHomeOption();
    line.addOption(kAllowHomonyms);
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    if (line.positional().size() != 1) {
        return line.usageError(io, QStringLiteral("expected one CSV file"));
    }
    const bool allowHomonyms = line.isSet(kAllowHomonyms);
    const std::optional<Installation> found = line.existingInstallation(io);
    if (!found) {
        return 1;
    }
    // Makes the installation found the current one for the rest of the function;
    // openInstallationRegistry below depends on it.
    const ScopedInstallation scoped{*found};
    const QString csvPath = line.positional().first();
    QFile file(csvPath);
    // The file is opened and read before the registry is, so a wrong path ends the command without
    // the database being opened or upgraded.
    if (!file.open(QIODevice::ReadOnly)) {
        return line.fail(io, QStringLiteral("cannot read %1: %2").arg(csvPath, file.errorString()));
    }
    // The whole file is held in memory, as importCases takes it as one block of bytes.
    const QByteArray csv = file.readAll();

    const SettingsRestorer restorer;
    Result<Database> opened = openInstallationRegistry();
    if (!opened) {
        return line.fail(io, opened.error());
    }
    Database& registry = opened.value();
    // The cases imported are recorded in the audit trail, which a registry made before it lacks.
    if (const Status upgraded = ensureAuditTrail(registry); !upgraded) {
        return line.fail(io, upgraded.error() + QStringLiteral("; nothing was written"));
    }
    // Unlike the step above, a failure here is only noted on standard error and the import goes
    // on. The wording "note" sets it apart from the errors that end the command.
    if (const Status upgraded = ensureUniquePatientNumbers(registry); !upgraded) {
        io.err << "qotarn-tool import: note: " << upgraded.error() << '\n';
    }
    // An error means that the import could not be done; a refusal for homonyms comes back as a
    // valid report with its refused flag set. The two must be tested separately, in this order,
    // since the report can be read only when there is no error.
    const Result<ImportReport> report = importCases(registry, csv, allowHomonyms);
    if (!report) {
        return line.fail(io, report.error() + QStringLiteral("; nothing was written"));
    }
    if (report->refused) {
        // The homonyms go to standard error here because they are the reason for the failure. The
        // same list goes to standard output further down, where the cases were imported all the
        // same.
        for (const QString& homonym : report->homonyms) {
            io.err << "qotarn-tool import: " << printable(homonym) << '\n';
        }
        io.err << "qotarn-tool import: the file was refused for its homonyms and nothing was written (give "
                  "--allow-homonyms to import them)\n";
        return 1;
    }
    // Reached only when the file was not refused. The list is still printed, so that the user can
    // see which of the imported cases share a name; with no homonyms it prints nothing.
    for (const QString& homonym : report->homonyms) {
        io.out << "homonym: " << printable(homonym) << '\n';
    }
    // The count comes from the report and not from the lines of the file.
    io.out << report->imported << " cases imported into " << printable(registry.path()) << '\n';
    return 0;
}
