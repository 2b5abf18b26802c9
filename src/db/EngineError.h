// The one-line description of a failure of the database engine, shared by the wrapper's classes (not part of the
// library's interface). A file held by another program is told as such, so that the user knows to wait and retry.
#pragma once

#include <QString>

struct sqlite3;

// How long a statement waits for a lock held by another program before it gives up with the "busy" text.
inline constexpr int kBusyTimeoutMs = 2000;

// The engine's message for the result code rc of the connection db (which may be null).
[[nodiscard]] QString engineErrorText(sqlite3* db, int rc);
// True for the codes that mean another connection holds the file.
[[nodiscard]] bool isBusyCode(int rc);
// True for the codes engineErrorText tells in its own words rather than the engine's (busy, file replaced).
[[nodiscard]] bool hasOwnText(int rc);
