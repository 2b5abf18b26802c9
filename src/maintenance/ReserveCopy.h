// The reserve copy of the registry ("copia di riserva"): made so that the previous copy survives until the new one
// is proven, and checked before a restore trusts it.
//
// Making a copy (the compacting tool, qotarn-tool backup):
//   1. take the copy's lock (NAME.cvd.lock beside it): a second copy to the same place waits for the first;
//   2. export the registry with the database engine into a new file beside the copy (".NAME.cvd.XXXXXXXX"),
//      enciphered with the registry's password: a compacted duplicate, one consistent moment of the registry;
//   3. prove it: it opens with the password, the integrity check passes, every table holds as many rows as the
//      registry held in the export's moment;
//   4. write the new copy's entry into the companion NAME.key (CopyCompanion.h), next to the old copy's;
//   5. rename the new file over NAME.cvd in one step, then drop the old entry from the companion.
// A failure or a kill at any moment leaves NAME.cvd as it was or the new proven copy, each with its entry in the
// companion; leftovers of an interrupted copy are swept by the next one.
#pragma once

#include "core/Result.h"
#include "maintenance/RegistryExport.h"

#include <QString>
#include <functional>

// The reserve copy's fixed name, beside the registry in its system folder.
inline constexpr char kReserveCopyFileName[] = "qobak.cvd";

// The steps of a copy, in order, for the tests' failure injection.
enum class CopyStep { Export, Check, WriteCompanion, Replace, PruneCompanion };
// Called before each step; a failure it returns is taken as that step's failure.
using CopyStepHook = std::function<Status(CopyStep)>;

struct ReserveCopyRequest {
    QString source;      // the registry file
    QString password;    // its password, deciphered
    QString destination; // the copy file (…/qobak.cvd)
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

// The lock a copy holds while it runs, beside the copy file.
[[nodiscard]] QString reserveCopyLockFile(const QString& copyFile);
// True while a copy to this file is being made (its lock is held by a living process).
[[nodiscard]] bool reserveCopyRunning(const QString& copyFile);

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
