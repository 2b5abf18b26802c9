// qotarn-tool db: the technician's check of an installation's registry database, and the change of a database
// password.
#include "CommandLine.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "core/Installation.h"
#include "db/Journal.h"
#include "maintenance/RegistryRestore.h"
#include "registry/store/DatabasePasswords.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/store/RegistryCheck.h"
#include "registry/store/RegistryLocation.h"

#include <QLockFile>
#include <ostream>

namespace {

// Offers two services on one installation: a check that goes through the registry and its pictures
// and ends with exit status 1 at the first stage that fails, and a password change made under the
// program's lock. The command function refuses options that belong to the other service and puts
// the installation in force; the helpers then read their own options from the parsed line. In the
// password change the order matters: reserve copies kept earlier must be described while the old
// password is still the configured one.
constexpr const char* kDbUsage =
    "Usage: qotarn-tool db check --home DIR [--repair]\n"
    "       qotarn-tool db passwd --home DIR [--staff] [--stdin]\n\n"
    "check   opens the installation's registry (SYSTEM/qo.cvd, the file the configuration names, or the server\n"
    "        it was switched to) with the configured password, runs the database engine's integrity check,\n"
    "        prints the number of rows of every table of the schema and checks the attached pictures against\n"
    "        their rows: rows whose picture is missing and pictures in SYSTEM/immagini that no row names. A\n"
    "        configuration that cannot be read, a wrong password, a damaged file, a missing table or pictures\n"
    "        that do not match their rows give a one-line error naming the cause, and exit status 1.\n"
    "        --repair moves the pictures without a row into SYSTEM/immagini-orfane/<date-time> (they are never\n"
    "        deleted: each may be a patient's picture).\n"
    "passwd  changes the password of the registry database (of the staff database with --staff) to a new\n"
    "        random one, or to the one read from standard input with --stdin (one line; a password is never\n"
    "        taken from the command line). The database and the registry's template database are re-keyed and\n"
    "        the configuration SYSTEM/sys.key and its template SYSTEM/templates/sys.key.stampo updated, in an\n"
    "        order that a kill at any moment cannot break: the next start (or db check) finishes or undoes an\n"
    "        interrupted change. The password is never printed: it is kept only in the configuration,\n"
    "        enciphered with the text cipher. QO-TARN must not be running on the folder.\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

const QString kStaff = QStringLiteral("staff");
const QString kRepair = QStringLiteral("repair");
const QString kStdin = QStringLiteral("stdin");

// The stages are opening, integrity, tables, reading the pictures and matching them to their rows.
// Nothing goes to standard output before the first three have passed, and the row counts come
// before the pictures, so they are still shown when only the pictures are wrong.
int check(const CommandLine& line, ToolStreams& io) {
    const SettingsRestorer restorer;
    const Result<RegistryLocation> location = installationRegistryLocation();
    if (!location) {
        return line.fail(io, location.error());
    }
    const QString name = location->displayName();
    const QString what = location->onServer() ? QStringLiteral("database") : QStringLiteral("database file");
    // A journal a killed command left dead would be taken for an unfinished write by a restore.
    const bool journalRemoved = !location->onServer() && removeDeadJournal(location->registryFile());
    const bool repair = line.isSet(kRepair);
    // With --repair the pictures are moved inside this call; the lines below only report what was
    // done.
    const RegistryCheckReport report = checkRegistry(*location, repair);
    if (!report.opened) {
        return line.fail(io, report.error);
    }
    if (!report.integrityProblems.isEmpty()) {
        // Only the first problem is quoted and the others are counted: with three problems the
        // message ends in (and 2 more problems). Line breaks inside the quoted text are folded
        // into spaces, which keeps the error on one line.
        const qsizetype more = report.integrityProblems.size() - 1;
        QString message =
            QStringLiteral("%1 %2 is damaged: %3").arg(what, name, report.integrityProblems.first().simplified());
        if (more > 0) {
            message += QStringLiteral(" (and %1 more problems)").arg(more);
        }
        return line.fail(io, message);
    }
    // These tables count as an error, unlike the ones shown further down with a dash, which are
    // made at the next start.
    if (const QStringList missing = report.missingTables(); !missing.isEmpty()) {
        return line.fail(
            io,
            QStringLiteral("%1 %2 lacks the registry tables: %3").arg(what, name, missing.join(QStringLiteral(", "))));
    }
    io.out << "registry database: " << printable(name) << '\n' << "integrity check: ok\n";
    // The journal was removed before the check, but this is told only when the database has
    // passed.
    if (journalRemoved) {
        io.out << "dead journal removed: " << printable(journalFile(location->registryFile())) << '\n';
    }
    // A count that is absent differs from 0: the table is not there yet. Its dash stands in the
    // eighth column, under the last digit of the other counts.
    for (const TableRowCount& count : report.rowCounts) {
        io.out << printable(count.table).leftJustified(18)
               << (count.rows ? QString::number(*count.rows).rightJustified(8)
                              : QStringLiteral("       - (made at the next start)"))
               << '\n';
    }
    // No result here means that the pictures could not be examined at all, which is not the same
    // as finding none wrong; the database lines above remain valid.
    if (!report.pictures) {
        return line.fail(io, QStringLiteral("the attached pictures could not be checked: ") + report.pictureError);
    }
    const PictureCheck& pictures = *report.pictures;
    io.out << "pictures: " << printable(location->pictureFolder()) << '\n';
    for (const QString& finished : pictures.finished) {
        io.out << "picture completed (its row was committed): " << printable(finished) << '\n';
    }
    // When rows may belong to other workstations, a picture that is absent here can exist
    // elsewhere, so the wording is milder and such rows count as 0 in the final error.
    for (const QString& row : pictures.rowsWithoutFiles) {
        io.out << (report.rowsMayNameOtherWorkstations ? "row whose picture is not on this workstation: "
                                                       : "row without its picture: ")
               << printable(row) << '\n';
    }
    // Every such file is listed, moved or not; the ones that were moved also show their new
    // folder.
    for (const QString& file : pictures.filesWithoutRows) {
        io.out << "picture without a row: " << printable(file)
               << (pictures.movedAside.contains(file) ? QStringLiteral(" (moved into %1)").arg(pictures.movedTo)
                                                      : QString())
               << '\n';
    }
    if (!report.sound()) {
        // Files already moved aside no longer count: with five files without a row and three
        // moved, the message says 2 and suggests --repair. When all were moved it says 0 and the
        // hint is left out.
        const qsizetype unmoved = pictures.filesWithoutRows.size() - pictures.movedAside.size();
        return line.fail(io, QStringLiteral("the pictures do not match the rows: %1 rows without their picture, %2 "
                                            "pictures without a row%3")
                                 .arg(report.rowsMayNameOtherWorkstations ? 0 : pictures.rowsWithoutFiles.size())
                                 .arg(unmoved)
                                 .arg(unmoved > 0 ? QStringLiteral(" (--repair moves them aside)") : QString()));
    }
    return 0;
}

// The password given on standard input: its one line, without the line end.
std::optional<QString> readPassword(std::istream& in, QString& error) {
    const QString password = readInputText(in);
    // A line break that is still inside the text means more than one line, and it is refused
    // rather than cut. An empty input is refused too, so a closed or empty pipe cannot set an
    // empty password.
    if (password.isEmpty() || password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r'))) {
        error = QStringLiteral("standard input must hold the new password on one line; nothing changed");
        return std::nullopt;
    }
    return password;
}

// Settles the new password, takes the lock, loads the configuration, describes the kept copies and
// only then re-keys. Each step can end the command, so the call that changes the password stays
// last.
int passwd(const CommandLine& line, ToolStreams& io) {
    const SettingsRestorer restorer;
    const DatabaseKind kind = line.isSet(kStaff) ? DatabaseKind::Staff : DatabaseKind::Registry;
    QString error;
    QString password;
    if (line.isSet(kStdin)) {
        const std::optional<QString> given = readPassword(io.in, error);
        if (!given) {
            return line.fail(io, error);
        }
        password = *given;
    } else {
        password = newDatabasePassword();
    }
    // The program's own lock: a running program keeps connection strings with the old password.
    QLockFile lock(installation().instanceLockFile());
    // Age alone must not free the lock: the program may stay open all day, far beyond the default
    // limit of 30 seconds.
    lock.setStaleLockTime(0);
    // LockFailedError is the code for a lock that someone else holds, and it is the one that stops
    // the command here. The single attempt without waiting gives the answer at once.
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        const InstanceLockHolder holder = instanceLockHolder(installation().instanceLockFile());
        return line.fail(io, holder.program
                                 ? QStringLiteral("QO-TARN is running on %1: close it first; nothing changed")
                                       .arg(installation().programFolder())
                                 : QStringLiteral("busy: %1 is working on %2; nothing changed")
                                       .arg(holder.text, installation().programFolder()));
    }
    // Read once the lock has been tried, and before the access to the registry is taken from the
    // configuration below.
    if (const Status loaded = loadConfiguration(); !loaded) {
        return line.fail(io, loaded.error());
    }
    // Copies kept by earlier restores open with the password in use: they get their companion before it changes.
    if (kind == DatabaseKind::Registry) {
        if (const Result<RegistryAccess> access = configuredRegistryAccess(); access) {
            // The file and password passed here are the ones still configured. A failure ends the
            // command before the re-keying, so no kept copy is left that only a forgotten password
            // could open.
            if (const Status described = describeKeptCopies(access->file, access->password); !described) {
                return line.fail(io, described.error() + QStringLiteral("; nothing changed"));
            }
        }
    }
    // The same error text that readPassword fills is used again here; it is read only when the
    // call returns false.
    if (!changeDatabasePassword(kind, password, error)) {
        return line.fail(io, error);
    }
    // The message tells which database was changed and where the password is kept, but not the
    // password, even when it was generated here.
    io.out << (kind == DatabaseKind::Staff ? "staff" : "registry") << " database password changed"
           << (line.isSet(kStdin) ? "" : " to a new random one") << "; it is kept only in "
           << printable(installation().configFile()) << " (enciphered) and in its template\n";
    return 0;
}

} // namespace

int runDbCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("db", QString::fromUtf8(kDbUsage));
    line.addHomeOption();
    line.addOption(kStaff);
    line.addOption(kStdin);
    line.addOption(kRepair);
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    const QStringList& words = line.positional();
    // The whole list is compared, so a missing word, an unknown one or an extra one after check
    // all end in the usage error.
    const bool isCheck = words == QStringList{QStringLiteral("check")};
    if (!isCheck && words != QStringList{QStringLiteral("passwd")}) {
        return line.usageError(io, QStringLiteral("expected check or passwd"));
    }
    // Options of the other service are refused, not ignored: with db check --stdin a user could
    // otherwise believe that the password sent in had been set.
    if (isCheck && (line.isSet(kStaff) || line.isSet(kStdin))) {
        return line.usageError(io, QStringLiteral("--staff and --stdin belong to db passwd"));
    }
    if (!isCheck && line.isSet(kRepair)) {
        return line.usageError(io, QStringLiteral("--repair belongs to db check"));
    }
    const std::optional<Installation> found = line.existingInstallation(io);
    if (!found) {
        return 1;
    }
    // Declared here, it outlives the settings restorer inside each helper, so the restorer
    // finishes while this installation is still in force.
    const ScopedInstallation scoped{*found};
    return isCheck ? check(line, io) : passwd(line, io);
}
