// The restore ("ricopertura"): the registry in use replaced by a reserve copy, so that nothing is lost whatever
// moment it stops at.
//
//   0. hold the registry's restore lock for the whole restore and refuse while a copy of the registry is being
//      made, or the copy to restore is being written (ReserveCopy.h);
//   1. check the copy (ReserveCopy.h: opens, integrity check, registry tables, rows its companion records) before
//      anything is touched: a copy that does not check is refused and nothing changes;
//   2. export it with the database engine into a new file beside the registry, enciphered with the installation's
//      own registry password (so the configuration, which holds that password enciphered, opens the restored
//      registry unchanged, also on a new installation restoring another one's copy);
//   3. prove that file (opens, integrity check, the copy's row counts);
//   4. keep the registry it replaces as a dated pre-restore copy in the same folder
//      ("qo_prericopertura_yyyyMMdd_HHmmss.cvd");
//   5. rename the new file over the registry in one step.
// A failure or a kill at any moment leaves the old registry in place, or the proven restored one.
#pragma once

#include "base/Result.h"
#include "maintenance/RegistryExport.h"

#include <QDateTime>
#include <QString>
#include <functional>

enum class RestoreStep { Export, Check, KeepPrevious, Replace };
// Called before each step; a failure it returns is taken as that step's failure.
using RestoreStepHook = std::function<Status(RestoreStep)>;

struct RestoreRequest {
    QString copyFile;
    QString registryFile;     // the registry in use
    QString registryPassword; // the installation's registry password, deciphered
    RestoreStepHook beforeStep;
};

struct RestoreReport {
    TableCounts counts;
    QString previousRegistry; // the dated pre-restore copy; empty when there was no registry to keep
    // The rows of the restored registry whose picture is not in the picture folder (a copy made without them, or
    // pictures lost since): the registry is restored all the same, and the user is told which.
    QStringList picturesMissing;
};

// The restore on files; the registry must not be open anywhere.
[[nodiscard]] Result<RestoreReport> restoreRegistryFile(const RestoreRequest& request);

// The run's registry connection, as the restore inside the program lets it go and takes it back.
struct RunRegistry {
    QString connection;             // its connection string (it holds the password: never shown)
    std::function<void()> close;    // closes the run's connection
    std::function<Status()> reopen; // opens it again from the connection string
};

// The restore inside the program: closes the run's registry connection first, restores, and opens the registry
// again. Success only when the restored registry is open; otherwise the previous registry is in place and open
// again, and the error says what failed.
[[nodiscard]] Result<RestoreReport> restoreRegistry(const RunRegistry& run, const QString& copyFile,
                                                    const RestoreStepHook& beforeStep = {});

// The dated name of the pre-restore copy of a registry file, for the moment given.
[[nodiscard]] QString preRestoreCopyName(const QString& registryFile, const QDateTime& moment);
// Gives every pre-restore copy of the registry that has no companion entry yet (kept by an earlier version) one,
// with the password it opens with, so that it still opens once the registry's password changes. Copies that do not
// open with it are left as they are; the failure names a companion that could not be written.
[[nodiscard]] Status describeKeptCopies(const QString& registryFile, const QString& password);

// The registry in use and its password, read from a connection string; failure when it does not parse.
struct RegistryAccess {
    QString file;
    QString password;
};
[[nodiscard]] Result<RegistryAccess> registryAccess(const QString& connectionString);
// The registry of the current installation() as its configuration names it: the system folder in use, DBRecords,
// and PWDBRecords deciphered. Reads the configuration's structure section into settings() (the technician's tool).
[[nodiscard]] Result<RegistryAccess> configuredRegistryAccess();
