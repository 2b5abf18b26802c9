// The reserve copy of a registry kept on a PostgreSQL server: the server's own dump program (pg_dump, custom format)
// writes the registry's schema, read in one snapshot, into a new file beside the copy; the file is read back whole
// (pg_restore) and must hold every table of the registry with exactly the rows the snapshot held; only then is it
// renamed over the previous copy ("qobak.dump"). The password reaches pg_dump and pg_restore through their own
// environment (PGPASSWORD) or the user's libpq password file, never through their arguments.
//
// Restoring it is the server administrator's work (serverRestoreCommand): the program never replaces a database
// that other workstations are using.
#pragma once

#include "base/Result.h"
#include "maintenance/ReserveCopy.h"
#include "registry/store/RegistryLocation.h"

#include <QString>

// The reserve copy's fixed name for a registry on a server.

// The programs the copy runs; found on the PATH unless set (QOTARN_PG_DUMP / QOTARN_PG_RESTORE name others).
[[nodiscard]] QString pgDumpProgram();
[[nodiscard]] QString pgRestoreProgram();

// The copy of request.source (a server URL without password; request.password the server password or empty) into
// request.destination, with the pictures of request.pictures beside it when it names a folder; the caller holds the
// copy's lock (makeReserveCopy does). The steps Export, Check and Replace
// are announced to request.beforeStep. On failure the previous copy is untouched and nothing of the work is left.
[[nodiscard]] Result<TableCounts> dumpServerRegistry(const ReserveCopyRequest& request);

// The tables a dump holds and their rows, read back through pg_restore (which reads the whole file). Fails when
// pg_restore cannot read it.
[[nodiscard]] Result<TableCounts> readServerDump(const QString& dumpFile);

// What the administrator runs to put the dump back in place of the registry's schema, for the address given (a URL
// without password): one transaction, the schema's objects dropped and made again.
[[nodiscard]] QString serverRestoreCommand(const QString& address, const QString& dumpFile);
