// qotarn-tool audit: the audit trail of an installation's registry (every insert, update and delete of its rows),
// newest first, on standard output or as a CSV file.
#include "CommandLine.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "core/Installation.h"
#include "core/UserOutputPath.h"
#include "db/Database.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/tables/AuditTrail.h"

#include <QSaveFile>
#include <ostream>

namespace {

// Turns the options into a filter, opens the registry of the chosen installation and reads the
// matching entries, then sends them either to a CSV file or, one line each, to standard output.
// The number and the date are judged before the installation is looked for, so a mistyped one
// never opens a database. The installation is put in force before the registry is opened, because
// the opening call takes no argument and works on the one in force. Errors leave through the
// command line object, which gives the exit status.
constexpr const char* kAuditUsage =
    "Usage: qotarn-tool audit --home DIR [--case NUMBER] [--since DATE] [--csv OUT.csv]\n\n"
    "Lists the audit trail of the installation's registry, newest first: every insert, update and delete of a\n"
    "row of Pazienti, Tracciati, ImmaginiAllegate and PesiIndicatori, with its moment, workstation, operating\n"
    "system user, database role (empty on the file engine), table, row ID, operation, the case's patient\n"
    "number where the row has one, and the fields that changed as JSON {\"Column\":[old,new],...}. The\n"
    "surname is shown as stored, enciphered.\n"
    "--case NUMBER  only the changes of the case with this patient number (its history outlives the case)\n"
    "--since DATE   only the changes from this day on (dd/mm/yyyy or yyyy-mm-dd)\n"
    "--csv OUT.csv  writes the listing as OUT.csv (RFC 4180, UTF-8, CR LF) instead, whole or not at all; it may\n"
    "               not be a file of the installation (its system folder, spia.sys, a reserve copy's files).\n"
    "A registry made before the trail has none yet: nothing is listed (and nothing written).\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

const QString kCase = QStringLiteral("case");
const QString kSince = QStringLiteral("since");
const QString kCsv = QStringLiteral("csv");

// The formats are tried in order and the first that gives a real calendar day wins. The day comes
// before the month, so 05/03/2024 is 5 March; 31/02/2024 fits no format and gives nothing.
std::optional<QDate> parseDay(const QString& text) {
    for (const QString& format :
         {QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate day = QDate::fromString(text.trimmed(), format);
        if (day.isValid()) {
            return day;
        }
    }
    return std::nullopt;
}

} // namespace

int runAuditCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("audit", QString::fromUtf8(kAuditUsage));
    line.addHomeOption();
    line.addOption(kCase, QStringLiteral("NUMBER"));
    line.addOption(kSince, QStringLiteral("DATE"));
    line.addOption(kCsv, QStringLiteral("OUT"));
    // A value here ends the command at once with that exit status; an empty optional lets it go
    // on.
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    if (!line.positional().isEmpty()) {
        return line.usageError(io, QStringLiteral("unexpected argument '%1'").arg(line.positional().first()));
    }
    AuditFilter filter;
    if (line.isSet(kCase)) {
        bool isNumber = false;
        // The conversion gives 0 on failure, so only the flag tells a typed 0 from a word. Text
        // such as 12a and numbers beyond 64 bits are refused.
        const qint64 number = line.value(kCase).trimmed().toLongLong(&isNumber);
        if (!isNumber) {
            return line.usageError(io,
                                   QStringLiteral("--case takes a patient number, not '%1'").arg(line.value(kCase)));
        }
        filter.patientNumber = number;
    }
    if (line.isSet(kSince)) {
        // An empty result must be refused below: left in the filter, it would look the same as no
        // --since and list the whole trail.
        filter.since = parseDay(line.value(kSince));
        if (!filter.since) {
            return line.usageError(
                io, QStringLiteral("--since takes a date dd/mm/yyyy or yyyy-mm-dd, not '%1'").arg(line.value(kSince)));
        }
    }
    const std::optional<Installation> found = line.existingInstallation(io);
    if (!found) {
        return 1;
    }
    // Locals are destroyed in reverse order: the registry closes first, then the restorer acts,
    // and the installation is released last. Keep these declarations in this order.
    const ScopedInstallation scoped{*found};
    const SettingsRestorer restorer;
    Result<Database> opened = openInstallationRegistry();
    if (!opened) {
        return line.fail(io, opened.error());
    }
    // This refers into the opened result, which must therefore live until the last use of the
    // registry.
    Database& registry = opened.value();
    const QString csvPath = line.value(kCsv);
    // Checked once the configuration is read, so that the system folder of a network volume counts too.
    if (line.isSet(kCsv)) {
        // The path is refused before the trail is read and before an output file is opened, which
        // is what makes the added words true.
        if (const Status allowed = checkUserOutputPath(*found, csvPath); !allowed) {
            return line.fail(io, allowed.error() + QStringLiteral("; nothing was written"));
        }
    }
    // A registry made before the trail is listed as empty: a listing never writes (the program gives it its table).
    const Result<QList<AuditEntry>> entries = registry.tableName(QString::fromLatin1(kAuditTable))
                                                  ? readAuditTrail(registry, filter)
                                                  : Result<QList<AuditEntry>>(QList<AuditEntry>());
    if (!entries) {
        return line.fail(io, entries.error());
    }
    if (line.isSet(kCsv)) {
        // The bytes go to a temporary file that takes the final name only at commit. An early
        // return drops it, so an existing CSV keeps its old content.
        QSaveFile out(csvPath);
        const QByteArray csv = auditTrailCsv(*entries);
        // The three steps run left to right and stop at the first failure: a write of 900 bytes
        // out of 1000 never reaches the commit.
        if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size() || !out.commit()) {
            return line.fail(
                io, QStringLiteral("cannot write %1: %2; nothing was written").arg(csvPath, out.errorString()));
        }
        io.out << entries->size() << " changes written to " << printable(csvPath) << '\n';
        return 0;
    }
    for (const AuditEntry& entry : *entries) {
        // Builds user@workstation and adds the database role in brackets only when there is one,
        // for example anna@PC2 (clerk).
        QString who = entry.utenteSistema + u'@' + entry.postazione;
        if (!entry.ruoloDatabase.isEmpty()) {
            who += QStringLiteral(" (") + entry.ruoloDatabase + u')';
        }
        // Texts pass through printable before they reach the terminal. A row without a patient
        // number shows a dash, so the fields after it keep their place.
        io.out << printable(entry.momento) << "  " << printable(who) << "  " << printable(entry.tabella) << ' '
               << entry.idRiga << "  " << printable(entry.operazione) << "  case "
               << (entry.numeroPaziente ? QString::number(*entry.numeroPaziente) : QStringLiteral("-")) << "  "
               << printable(entry.campi) << '\n';
    }
    // An empty listing is no error: it prints 0 changes and the exit status is 0.
    io.out << entries->size() << " changes\n";
    return 0;
}
