// The database passwords of an installation. Every new installation gets its own random passwords for the
// registry and the staff database, kept only in the configuration (enciphered with the text cipher) and in its
// template; the factory password is left only to installations made before.
//
// Changing a password P into N (changeDatabasePassword) touches up to four files - the configuration in use
// (sys.key, and sys.sys while that override exists), its template sys.key.stampo, the database and, for the
// registry, the template database qo.cvd.stampo - and no two of them change in one step. The order:
//   1. N is stored, enciphered, as the pending value (PWDBRecordsPending, PWDBStaffPending) beside the current
//      one, in the configuration in use and then in its template;
//   2. the database is re-keyed from P to N (one transaction of the engine: afterwards the file opens with P or
//      with N, never with neither);
//   3. the registry's template database is re-keyed from P to N;
//   4. N becomes the current value and the pending value goes, in the configuration and then in its template.
// Whoever opens a database first settles a change that a kill interrupted (settleDatabasePassword): when the
// pending password opens the database, steps 3 and 4 are finished; when only the current one does, the change is
// undone (the pending value goes). A template restored in the meantime settles the same way, so a kill at any
// moment leaves databases that open with the password their configuration holds.
#pragma once

#include "core/Installation.h"
#include "core/ProgramFolder.h"

#include <QString>
#include <functional>

enum class DatabaseKind { Registry, Staff };

// A new database password: 32 letters and digits from the system's secure random source.
[[nodiscard]] QString newDatabasePassword();

// Finishes or undoes an interrupted change of the database's password (nothing when no change is pending), so
// that the configuration in use holds the password that opens the database, and updates the password of
// settings() to it. False, with a one-line reason, when the configuration cannot be read or neither password
// opens the database.
[[nodiscard]] bool settleDatabasePassword(DatabaseKind kind, QString& error);
// Both databases, before their connection strings are built; a failure shows when they are opened.
void settleDatabasePasswords();

// Changes the database's password as described above. The current password must open the database (and the
// template database). error receives a one-line reason on failure, after which the databases open with the
// password the configuration holds. The new password is never shown.
[[nodiscard]] bool changeDatabasePassword(DatabaseKind kind, const QString& newPassword, QString& error);

// Tests stop a change after a step as a kill would: the hook runs after each of steps 1 to 3, and the change
// stops there, without any tidying, when it returns false. An empty hook removes it.
using PasswordChangeHook = std::function<bool(int step)>;
void setPasswordChangeHook(PasswordChangeHook hook);

// The step of MakeProgramFolder that gives a new installation its own passwords: the template registry, the staff
// database and the configuration template are re-keyed from the factory password to new random ones.
[[nodiscard]] bool keyNewInstallation(const Installation& staging, QString& error);
// MakeProgramFolder with that step: how start-up and qotarn-tool init make a program folder.
[[nodiscard]] bool MakePrivateProgramFolder(const QString& folder, QString& error,
                                            const QString& factoryRoot = factoryTreeRoot());
