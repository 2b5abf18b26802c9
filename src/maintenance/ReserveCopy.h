// The reserve copy of the registry ("copia di riserva"): made so that the previous copy survives until the new one
// is proven, and checked before a restore trusts it.
//
// Making a copy (the compacting tool, qotarn-tool backup):
//   1. take the registry's copy lock (beside the registry), then the copy's lock (NAME.cvd.lock beside the copy): a
//      second copy of the same registry, or to the same place, waits for the first; a restore of the registry
//      running meanwhile refuses the copy (below);
//   2. export the registry with the database engine into a new file beside the copy (".NAME.cvd.XXXXXXXX"),
//      enciphered with the registry's password: a compacted duplicate, one consistent moment of the registry;
//   3. prove it: it opens with the password, the integrity check passes, every table holds as many rows as the
//      registry held in the export's moment;
//   4. write the new copy's entry into the companion NAME.key (CopyCompanion.h), next to the old copy's;
//   5. rename the new file over NAME.cvd in one step, then drop the old entry from the companion.
// A failure or a kill at any moment leaves NAME.cvd as it was or the new proven copy, each with its entry in the
// companion; leftovers of an interrupted copy are swept by the next one.
#pragma once

#include "base/Result.h"
#include "maintenance/RegistryExport.h"
#include "registry/store/RegistryLocation.h"

#include <QString>
#include <functional>

// The steps of a copy, in order, for the tests' failure injection.
enum class CopyStep { Export, Check, WriteCompanion, Replace, PruneCompanion };
// Called before each step; a failure it returns is taken as that step's failure.
using CopyStepHook = std::function<Status(CopyStep)>;

struct ReserveCopyRequest {
    QString source;      // the registry file, or the URL of a registry on a server (ServerReserveCopy.h)
    QString password;    // its password, deciphered (a server's may be empty: the user's libpq password file)
    QString destination; // the copy file (…/qobak.cvd)
    // The folder of attached pictures the copy carries beside it (ImageFolderCopy.h); empty: the one beside the
    // registry file. A registry on a server has its pictures in the workstation's system folder.
    QString pictures;
    ExportProgress progress;
    // Called once the copy's lock is held, when the work really begins, and with the outcome before the lock is
    // released: what they record is never seen with the lock free before the copy is really over.
    std::function<void()> started;
    std::function<void(const Result<TableCounts>&)> finished;
    CopyStepHook beforeStep;
};

// Makes the copy; returns the rows it holds, by table. On failure the previous copy and its companion entry are
// untouched and the error says what failed.
[[nodiscard]] Result<TableCounts> makeReserveCopy(const ReserveCopyRequest& request);

// The failure of a copy to destination, saying why.
[[nodiscard]] Result<TableCounts> copyFailed(const QString& destination, const QString& why);

// The lock a copy holds while it runs, beside the copy file.
[[nodiscard]] QString reserveCopyLockFile(const QString& copyFile);
// True while a copy to this file is being made (its lock is held by a living process).
[[nodiscard]] bool reserveCopyRunning(const QString& copyFile);

// A copy and a restore of the same registry never overlap, whoever runs them (the maintenance panel, the compacting
// tool, qotarn-tool): a copy would read a registry being replaced, a restore could take a copy being written. Every
// copy holds the registry's copy lock for its whole run and a restore holds the registry's restore lock, both in
// the registry's folder (the system folder); each takes its own lock first and then looks at the other's, so two
// that begin together may both refuse, never both run. They are lock files of living processes: the lock of a
// holder that was killed is taken over, never waited for.
[[nodiscard]] QString registryCopyLockFile(const QString& registryFile);    // <registry>.copia.lock
[[nodiscard]] QString registryRestoreLockFile(const QString& registryFile); // <registry>.ricopertura.lock
// True while a copy of the registry is being made.
[[nodiscard]] bool registryCopyRunning(const QString& registryFile);
// True while the registry is being restored.
[[nodiscard]] bool registryRestoreRunning(const QString& registryFile);

struct CheckedCopy {
    QString password; // the copy's own password (deciphered)
    TableCounts counts;
};

// Checks a reserve copy without changing anything: its password is the one its companion records for it, or,
// without a companion entry, the installation's (a copy made by this installation); it must open with it, pass the
// integrity check, hold the registry's tables and, when the companion records them, exactly the rows it held when
// it was made. A truncated, damaged or foreign file fails with a reason.
[[nodiscard]] Result<CheckedCopy> checkReserveCopy(const QString& copyFile, const QString& installationPassword);

// A name beside target for a file being made: ".<target name>.<random letters>".
[[nodiscard]] QString stagingFileBeside(const QString& target);
// Removes the staging files (and their engine journals) left beside target by interrupted work.
void sweepStagingFiles(const QString& target);
