// qotarn-tool backup and restore: a reserve copy of an installation's registry, in its system folder or in a folder
// the user chooses (a USB stick), made and proven as the compacting tool makes it; and the registry replaced by a
// reserve copy, also one made by another installation, or (restore --check) the copy only checked.
#include "CommandLine.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "core/Installation.h"
#include "core/Settings.h"
#include "core/UserOutputPath.h"
#include "core/platform/PlatformLayer.h"
#include "maintenance/CopyCompanion.h"
#include "maintenance/ImageFolderCopy.h"
#include "maintenance/RegistryRestore.h"
#include "maintenance/ReserveCopy.h"
#include "maintenance/ServerReserveCopy.h"
#include "registry/store/RegistryLocation.h"
#include "registry/tables/PictureTable.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <ostream>

namespace {

// Carries the registry in both directions: one command fills a request with source, password,
// pictures and destination and has a copy made, the other puts a copy in the registry's place or
// only checks it. Both first put the installation in force and find where its registry is, since a
// file and a server differ in the copy's name and in whether it can be restored here. A real
// restore must pass two barriers in order, the test for another restore and the program's lock,
// and it holds that lock until it returns.
constexpr const char* kBackupUsage =
    "Usage: qotarn-tool backup --home DIR [--to FOLDER]\n\n"
    "Makes a reserve copy of the installation's registry: qobak.cvd, exported by the database engine\n"
    "(compacted, enciphered with the registry's password), and its companion qobak.key, which carries\n"
    "what opening the copy needs (the password, enciphered) so that `restore` can bring it back on another\n"
    "installation. Both go into the registry's system folder, or into FOLDER (which may not be in the\n"
    "installation's system folder, however it is named: links and .. are followed). The new copy is proven\n"
    "(opens, integrity check, row counts equal the registry's) before it replaces the previous one; on any\n"
    "failure the previous copy is kept, one line says why and the exit status is 1.\n"
    "An installation whose registry is on a server (qotarn-tool server) gets qobak.dump instead: the server's\n"
    "pg_dump in custom format, its password in pg_dump's environment only, read back whole by pg_restore and\n"
    "proven to hold the rows of one moment of the registry before it replaces the previous dump; the\n"
    "workstation's attached pictures go beside it (qobak.dump.immagini).\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

constexpr const char* kRestoreUsage =
    "Usage: qotarn-tool restore --home DIR [--check] FILE\n\n"
    "Replaces the installation's registry with the reserve copy FILE (a qobak.cvd, with its companion\n"
    "qobak.key beside it when the copy comes from another installation). The copy is checked first (it\n"
    "opens with its password, passes the integrity check, holds the registry's tables and the rows its\n"
    "companion records); a copy that does not check is refused and nothing changes. The restored registry is\n"
    "enciphered with this installation's own password, and the registry it replaces is kept in the system\n"
    "folder as qo_prericopertura_<date>_<time>.cvd. Refused while the program runs on DIR.\n"
    "--check  only checks FILE and prints its rows; nothing changes.\n"
    "A registry on a server is not restored here: the command says what its administrator runs.\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

const QString kTo = QStringLiteral("to");
const QString kCheck = QStringLiteral("check");

// Where the registry of the installation in use is; nothing (the reason printed) when its configuration does not
// give the registry.
std::optional<RegistryLocation> installationRegistry(const CommandLine& line, ToolStreams& io) {
    const Result<RegistryLocation> location = installationRegistryLocation();
    if (!location) {
        // The exit status from fail is dropped on purpose: callers see the empty optional and
        // return 1 themselves.
        static_cast<void>(line.fail(io, location.error()));
        return std::nullopt;
    }
    return *location;
}

// The rows of the registry's tables (the engine's own tables left out).
void printTableCounts(std::ostream& os, const TableCounts& counts) {
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        // The prefix sqlite_ is reserved by SQLite for its internal tables, such as
        // sqlite_sequence, so no table of the registry can be hidden by this test.
        if (!count.key().startsWith(QLatin1String("sqlite_"))) {
            // Names fill 18 columns and counts 8: Pazienti gets ten spaces after it and 1234 four
            // before it. A longer name is not cut, it only pushes its count to the right.
            os << printable(count.key()).leftJustified(18) << QString::number(count.value()).rightJustified(8) << '\n';
        }
    }
}

} // namespace

int runBackupCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("backup", QString::fromUtf8(kBackupUsage));
    line.addHomeOption();
    line.addOption(kTo, QStringLiteral("FOLDER"));
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    if (!line.positional().isEmpty()) {
        return line.usageError(io, QStringLiteral("unexpected argument '%1'").arg(line.positional().first()));
    }
    QString folder = line.value(kTo);
    // An empty value must stop here, because further down an empty folder stands for no --to at
    // all and the copy would go into the registry's own folder unasked.
    if (line.isSet(kTo) && folder.isEmpty()) {
        return line.fail(io, QStringLiteral("--to needs a folder"));
    }
    const std::optional<Installation> found = line.existingInstallation(io);
    if (!found) {
        return 1;
    }
    const ScopedInstallation scoped{*found};
    const SettingsRestorer restorer;
    // A registry on a server is dumped by the server's own program (qobak.dump); the file's copy is qobak.cvd.
    const std::optional<RegistryLocation> registry = installationRegistry(line, io);
    if (!registry) {
        return 1;
    }
    // Without --to the registry's own folder is used and the path check is skipped, since that
    // check is for folders the user names. A named folder must exist before its place is judged;
    // it is not created here.
    if (folder.isEmpty()) {
        folder = registry->registryFolder();
    } else if (!QFileInfo(folder).isDir()) {
        return line.fail(io, QStringLiteral("not a folder: ") + folder);
    } else if (const Status allowed = checkUserOutputPath(*found, folder); !allowed) {
        return line.fail(io, allowed.error() + QStringLiteral("; no copy was made"));
    }

    ReserveCopyRequest request;
    request.source = registry->copySource();
    request.password = registry->password();
    // Only the file name is taken from the location, which knows whether the copy is a file export
    // or a server dump. It is joined to the absolute folder, so a relative --to such as copies
    // gives a full path both in the request and in the printed line.
    request.destination = QDir(folder).absoluteFilePath(QFileInfo(registry->reserveCopyIn(folder)).fileName());
    request.pictures = registry->pictureFolder();
    int shown = 0;
    // The callback holds references to the streams and to the counter of this function, so it may
    // be called only while this function runs.
    request.progress = [&io, &shown](int percent) {
        // Prints at most one line for each ten percent. From 0, a report of 7 is silent and 23
        // prints 20%; the next line then needs at least 30, so 29 is silent and 37 prints 30%. The
        // value 100 is never printed, as the final lines tell the end.
        if (percent >= shown + 10 && percent < 100) {
            shown = percent - percent % 10;
            io.out << "copying: " << shown << "%\n";
            // Without the flush a buffered output would hold the progress back until the copy is
            // over.
            io.out.flush();
        }
    };
    const Result<TableCounts> made = makeReserveCopy(request);
    if (!made) {
        return line.fail(io, made.error());
    }
    io.out << "reserve copy: " << printable(request.destination) << '\n';
    // The companion is named only for a copy that the restore command can bring back itself; for a
    // registry on a server the line is left out.
    if (registry->programRestores()) {
        io.out << "companion:    " << printable(companionFile(request.destination)) << '\n';
    }
    printTableCounts(io.out, *made);
    return 0;
}

int runRestoreCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("restore", QString::fromUtf8(kRestoreUsage));
    line.addHomeOption();
    line.addOption(kCheck);
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    // Exactly one file is accepted, so a second name is refused instead of being passed over.
    if (line.positional().size() != 1) {
        return line.usageError(io, QStringLiteral("expected one reserve copy FILE"));
    }
    const bool checkOnly = line.isSet(kCheck);
    const QString copyFile = line.positional().first();
    const std::optional<Installation> found = line.existingInstallation(io);
    if (!found) {
        return 1;
    }
    const ScopedInstallation scoped{*found};
    const SettingsRestorer restorer;
    const std::optional<RegistryLocation> location = installationRegistry(line, io);
    if (!location) {
        return 1;
    }
    // This comes before --check is looked at, so a registry on a server refuses the check as well.
    // The file is given as an absolute path in the message, so the command shown does not depend
    // on the folder this tool was started in.
    if (!location->programRestores()) {
        return line.fail(
            io, QStringLiteral("the registry of %1 is on a server: restoring it is the work of the "
                               "server's administrator, with the program closed on every workstation: %2")
                    .arg(installation().programFolder(),
                         serverRestoreCommand(location->serverAddress(), QFileInfo(copyFile).absoluteFilePath())));
    }
    const RegistryAccess registry{location->registryFile(), location->password()};
    // Asked before the lock is tried, so that a second restore is told about the first one and not
    // just that the lock is taken. A mere check replaces nothing and skips the question.
    if (!checkOnly && registryRestoreRunning(registry.file)) {
        return line.fail(
            io,
            QStringLiteral("another restore is running on %1; nothing changed").arg(installation().programFolder()));
    }
    // The program's own lock: the registry is never replaced under a running program's connection.
    removeAbandonedLockFile(installation().instanceLockFile());
    QLockFile programLock(installation().instanceLockFile());
    // With 0 the age of a lock never makes it stale. The default of 30 seconds would let the lock
    // of a program that has been open for an hour be taken over.
    programLock.setStaleLockTime(0);
    // With --check the lock is not even tried, so a copy can be checked while the program is open.
    // The wait of 0 means one attempt and an immediate answer.
    if (!checkOnly && !programLock.tryLock(0)) {
        // The lock file also tells who holds it: the program, which the user can close, or another
        // task, which is named in the message.
        const InstanceLockHolder holder = instanceLockHolder(installation().instanceLockFile());
        return line.fail(io, holder.program ? QStringLiteral("the program is running on %1; close it before restoring")
                                                  .arg(installation().programFolder())
                                            : QStringLiteral("busy: %1 is working on %2; nothing changed")
                                                  .arg(holder.text, installation().programFolder()));
    }
    if (checkOnly) {
        // The password of this installation's registry is passed along with the copy, and the
        // function returns before the restoring call is reached.
        const Result<CheckedCopy> checked = checkReserveCopy(copyFile, registry.password);
        if (!checked) {
            return line.fail(io, checked.error());
        }
        io.out << "reserve copy " << printable(copyFile) << ": ok\n";
        printTableCounts(io.out, checked->counts);
        return 0;
    }
    // The lock taken above is still held here and is released only when the function returns, so
    // the program cannot take it while the file is being replaced.
    const Result<RestoreReport> restored = restoreRegistryFile({copyFile, registry.file, registry.password, {}});
    if (!restored) {
        return line.fail(io, restored.error());
    }
    io.out << "registry restored: " << printable(registry.file) << '\n';
    // An empty name means there is no kept registry to report.
    if (!restored->previousRegistry.isEmpty()) {
        io.out << "previous registry kept as: " << printable(restored->previousRegistry) << '\n';
    }
    printTableCounts(io.out, restored->counts);
    // Missing pictures are only warnings: the rows are already restored, so the exit status stays
    // 0.
    for (const QString& row : restored->picturesMissing) {
        io.out << "warning: the restored registry names a picture that is not here: " << printable(row) << '\n';
    }
    return 0;
}
