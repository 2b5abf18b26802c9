// qotarn-tool server: switches an installation's registry to a PostgreSQL server database, copies the registry
// between the file and the server, and back.
#include "CommandLine.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "core/Installation.h"
#include "core/platform/PlatformLayer.h"
#include "db/Database.h"
#include "db/Statement.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/store/RegistrySchema.h"
#include "registry/store/RegistryServer.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUrl>
#include <ostream>

namespace {

// Runs one of three jobs on an installation's registry: switching it to a server database, filling
// that database from the registry file, or bringing the rows back into a file. runServerCommand
// checks the options, makes the installation current, loads its configuration and takes the
// instance lock before it hands over to connect, copyFromFile or toFile. Those three start from
// the stored server settings and end with an exit code. Where the configuration changes, it is
// written after the tables, grants or copied file are ready, so an earlier failure leaves the
// installation on the registry it had.
constexpr const char* kServerUsage =
    "Usage: qotarn-tool server --home DIR --url postgresql://USER@HOST:PORT/DB [--sslmode MODE] [--program-role ROLE]\n"
    "       qotarn-tool server --home DIR --copy-from-file\n"
    "       qotarn-tool server --home DIR --to-file\n\n"
    "--url            checks the connection to the server database, makes the registry's tables in it when it is\n"
    "                 empty (or checks the tables of one already made) and switches the installation to it\n"
    "                 (section [SERVER REGISTRO] of the configuration). The password is never taken from the\n"
    "                 command line: libpq reads it from the user's password file (~/.pgpass or PGPASSFILE).\n"
    "                 --sslmode is passed to libpq (verify-full checks the server's certificate and name).\n"
    "                 --program-role: USER (the administrator, who owns the tables) grants ROLE what the program\n"
    "                 does - reading and writing the registry's tables, and only reading and adding to the audit\n"
    "                 trail - prints each grant, and the installation logs in as ROLE.\n"
    "--copy-from-file copies every row of the installation's registry file into the configured server database,\n"
    "                 which must hold no case yet: all or nothing, the row counts compared. The file is kept.\n"
    "--to-file        copies the server registry back into a new registry file that replaces the configured one\n"
    "                 (kept beside it as <file>.prima-del-server) and switches the installation back to the file.\n"
    "QO-TARN must not be running on the folder. Without --home, QOTARN_HOME is used.\n";

const QString kUrl = QStringLiteral("url");
const QString kSslMode = QStringLiteral("sslmode");
const QString kCopyFromFile = QStringLiteral("copy-from-file");
const QString kToFile = QStringLiteral("to-file");
const QString kProgramRole = QStringLiteral("program-role");

// Works on a local copy of the settings: the installation does not switch until
// writeRegistryServerConfig stores that copy, near the end of either branch.
int connect(const CommandLine& line, ToolStreams& io) {
    RegistryServerConfig config = readRegistryServerConfig();
    config.serverEngine = true;
    // The URL and the SSL mode are both replaced by what this command line gives, so a mode stored
    // by an earlier run is not carried over.
    config.url = line.value(kUrl);
    config.sslMode = line.value(kSslMode);
    Database db;
    if (Status opened = openRegistryServer(config, db); !opened) {
        return line.fail(io, opened.error());
    }
    // Counts the tables of the current schema whatever their names. With 0 the registry's tables
    // are made; with 3 unrelated tables nothing is made and checkRegistrySchema decides.
    Statement tables = db.prepare(
        QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"));
    if (tables.step() != Statement::Step::Row) {
        return line.fail(io, tables.errorText());
    }
    if (tables.columnInt64(0).value_or(0) == 0) {
        if (Status made = createRegistrySchemaOnServer(db); !made) {
            return line.fail(io, made.error());
        }
        io.out << "registry tables made on " << printable(db.path()) << '\n';
    } else if (Status checked = checkRegistrySchema(db); !checked) {
        return line.fail(io, checked.error());
    } else {
        io.out << "registry tables checked on " << printable(db.path()) << '\n';
    }
    if (line.isSet(kProgramRole)) {
        // The role's own connection is tried before anything is granted, then its reading after: the grants and
        // the switch are made together, or neither.
        const QString role = line.value(kProgramRole);
        // The copy keeps the engine flag and the SSL mode; only the URL is changed to log in as
        // the role. db stays connected as the URL's own user, who gives the grants and can take
        // them back.
        RegistryServerConfig asRole = config;
        asRole.url = serverUrlForRole(config.url, role);
        {
            // The inner block closes this trial connection before the grants are made; a second
            // one is opened after them.
            Database asProgram;
            if (Status opened = openRegistryServer(asRole, asProgram); !opened) {
                return line.fail(
                    io, QStringLiteral("cannot connect as %1: %2; nothing was granted").arg(role, opened.error()));
            }
        }
        // The returned list is kept because it serves twice: undo passes it to revokeProgramRole,
        // and it is printed once the switch has succeeded.
        const Result<QStringList> grants = grantProgramRole(db, role);
        if (!grants) {
            return line.fail(io, grants.error());
        }
        // Used for the failures after the grants. It returns the exit code of line.fail, so a
        // caller can return its result directly, and the message says whether the revoke worked
        // too.
        const auto undo = [&](const QString& why) {
            const Status revoked = revokeProgramRole(db, *grants);
            return line.fail(
                io, why + (revoked ? QStringLiteral("; the grants were taken back, nothing changed")
                                   : QStringLiteral("; the grants could not be taken back: ") + revoked.error()));
        };
        // A connection made now: one made before the grants would not see the schema it was not allowed to use.
        Database asProgram;
        if (Status opened = openRegistryServer(asRole, asProgram); !opened) {
            return undo(QStringLiteral("cannot connect as %1: %2").arg(role, opened.error()));
        }
        // An aggregate without grouping gives one row even on an empty table, so anything but a
        // row here is an error, such as a missing right to read, and not a registry without
        // patients.
        Statement read = asProgram.prepare(QStringLiteral("SELECT count(*) FROM Pazienti"));
        if (read.step() != Statement::Step::Row) {
            return undo(QStringLiteral("%1 cannot read the registry: %2").arg(role, statementError(read, asProgram)));
        }
        read = Statement();
        // From here the settings are the role's, so the stored URL logs in as the role and not as
        // the user who made the grants.
        config = asRole;
        if (Status written = writeRegistryServerConfig(config); !written) {
            return undo(written.error());
        }
        // Printed after the configuration is written, so the list appears only for grants that
        // stay in force.
        for (const QString& grant : *grants) {
            io.out << printable(grant) << '\n';
        }
    } else if (Status written = writeRegistryServerConfig(config); !written) {
        return line.fail(io, written.error());
    }
    io.out << "the installation now uses the registry on the server\n";
    return 0;
}

// The configuration is read but not written here: copying the rows does not change which registry
// the installation uses.
int copyFromFile(const CommandLine& line, ToolStreams& io) {
    const RegistryServerConfig config = readRegistryServerConfig();
    Result<Database> file = openInstallationRegistryFile();
    if (!file) {
        return line.fail(io, file.error());
    }
    Database server;
    if (Status opened = openRegistryServer(config, server); !opened) {
        return line.fail(io, opened.error());
    }
    // The source comes first and the destination second; toFile calls the same function with the
    // two the other way round.
    if (Status copied = copyRegistry(*file, server); !copied) {
        return line.fail(io, copied.error());
    }
    io.out << "registry copied from " << printable(file->path()) << " to " << printable(server.path()) << '\n';
    return 0;
}

// The order matters: the rows go into a staged file, the earlier file is copied aside, the staged
// one takes its place, and only then does the configuration leave the server.
int toFile(const CommandLine& line, ToolStreams& io) {
    RegistryServerConfig config = readRegistryServerConfig();
    Database server;
    if (Status opened = openRegistryServer(config, server); !opened) {
        return line.fail(io, opened.error());
    }
    // Gives both the path and the password of the configured file. The new file is made with the
    // same password, so the installation's existing settings still open it.
    const Result<InstallationRegistry> located = locateInstallationRegistry();
    if (!located) {
        return line.fail(io, located.error());
    }
    // The staged file lies in the same folder as the registry, which keeps the later rename within
    // one file system.
    const QString staged = located->file + QStringLiteral(".dal-server");
    // Clears what an interrupted run may have left. The result is not looked at because normally
    // there is nothing to remove.
    QFile::remove(staged);
    if (Status made = createRegistryDatabase(staged, located->password); !made) {
        return line.fail(io, made.error());
    }
    {
        // This scope ends before the rename below, so the new database is no longer held open by
        // then; Windows can refuse to rename an open file.
        Database file;
        if (!file.open(staged, located->password)) {
            return line.fail(io, file.lastError());
        }
        if (Status copied = copyRegistry(server, file); !copied) {
            // The object is still alive inside this scope, so it is closed by hand before its file
            // is removed.
            file.close();
            QFile::remove(staged);
            return line.fail(io, copied.error());
        }
    }
    // The earlier file is kept by a copy, and the new one renamed over it in one step: a kill at any moment leaves
    // a registry file in place.
    const QString kept = located->file + QStringLiteral(".prima-del-server");
    // The second step runs only if the first succeeded: when the earlier file cannot be copied
    // aside, the configured one is not touched and the staged one is removed.
    if (!copyFileReplacing(located->file, kept) || !renameReplacing(staged, located->file)) {
        QFile::remove(staged);
        return line.fail(io, QStringLiteral("cannot put the copied registry in place: %1").arg(located->file));
    }
    // Only the engine flag is cleared. The URL and the SSL mode are written back as they were
    // read.
    config.serverEngine = false;
    if (Status written = writeRegistryServerConfig(config); !written) {
        return line.fail(io, written.error());
    }
    io.out << "registry copied from " << printable(server.path()) << " to " << printable(located->file)
           << "; the earlier file is kept as " << printable(kept) << '\n';
    return 0;
}

} // namespace

// Mistakes in the command line are refused first, before an installation is looked up, locked or
// changed.
int runServerCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("server", QString::fromUtf8(kServerUsage));
    line.addHomeOption();
    line.addOption(kUrl, QStringLiteral("URL"));
    line.addOption(kSslMode, QStringLiteral("MODE"));
    line.addOption(kProgramRole, QStringLiteral("ROLE"));
    line.addOption(kCopyFromFile);
    line.addOption(kToFile);
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    // Counts the modes given: none makes 0 and --url with --to-file makes 2, and both are refused.
    // The dispatch at the end relies on exactly one being set.
    const int modes = (line.isSet(kUrl) ? 1 : 0) + (line.isSet(kCopyFromFile) ? 1 : 0) + (line.isSet(kToFile) ? 1 : 0);
    if (modes != 1 || !line.positional().isEmpty()) {
        return line.usageError(io, QStringLiteral("give one of --url, --copy-from-file and --to-file"));
    }
    if (line.isSet(kProgramRole) && !line.isSet(kUrl)) {
        return line.usageError(io, QStringLiteral("--program-role goes with --url"));
    }
    const QString url = line.value(kUrl);
    // These are the two URL schemes libpq accepts. The comparison is case-sensitive.
    if (line.isSet(kUrl) && !url.startsWith(QLatin1String("postgresql://")) &&
        !url.startsWith(QLatin1String("postgres://"))) {
        return line.usageError(io, QStringLiteral("--url must be a postgresql:// URL"));
    }
    // connect stores the URL in the configuration, so a password inside it would be stored as
    // well. A URL that begins with USER:PW@ gives a size of 2 here and is refused.
    if (line.isSet(kUrl) && QUrl(url).password().size() > 0) {
        return line.usageError(io, QStringLiteral("the URL must not hold a password: put it in the password file"));
    }
    const std::optional<Installation> found = line.existingInstallation(io);
    if (!found) {
        return 1;
    }
    // Named locals, so that they last until the command returns. They are destroyed in reverse
    // order: the lock goes first, then the restorer, and the scoped installation last.
    const ScopedInstallation scoped{*found};
    const SettingsRestorer restorer;
    if (Status loaded = loadConfiguration(); !loaded) {
        return line.fail(io, loaded.error());
    }
    QLockFile lock(installation().instanceLockFile());
    // By default QLockFile takes a lock older than 30 seconds as stale. With 0, age alone does not
    // break the lock of a program that has been open for hours.
    lock.setStaleLockTime(0);
    // A wait of 0 makes the attempt return at once. LockFailedError means that another process
    // holds the lock.
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        return line.fail(io, QStringLiteral("QO-TARN or another command is using %1: close it first; nothing changed")
                                 .arg(installation().programFolder()));
    }
    if (line.isSet(kUrl)) {
        return connect(line, io);
    }
    // Exactly one mode is set at this point, so what is neither --url nor --copy-from-file is
    // --to-file.
    return line.isSet(kCopyFromFile) ? copyFromFile(line, io) : toFile(line, io);
}
