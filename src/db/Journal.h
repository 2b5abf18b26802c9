// The engine's rollback journal beside a database file ("<file>-journal"). A writer killed in the middle of a
// transaction leaves a live journal: the engine plays it back (rolls the file back) the next time the file is opened
// and read. Other leftovers are dead: an empty file, or one whose header the engine has already zeroed (a finished
// transaction of a killed program, a killed password change or copy). A dead journal is harmless to the engine but
// would be taken for a live one by anyone who only looks at the file's presence, so it is removed.
#pragma once

#include "base/Result.h"

#include <QString>

enum class JournalState {
    None, // no journal
    Dead, // empty, or a header the engine no longer plays back
    Live, // a header the engine plays back when the file is next opened
};

[[nodiscard]] QString journalFile(const QString& databaseFile);
[[nodiscard]] JournalState journalState(const QString& databaseFile);

// Removes a dead journal when no writer is at work (the file's writer lock is free); a live one is left for the engine,
// which plays it back when it next opens the file. True when a dead journal was removed. For start-up and checks.
bool removeDeadJournal(const QString& databaseFile);

// Leaves the file without a journal when nobody is writing: a dead journal is removed, a live one is played back by
// opening the file with its password and reading it. Fails, naming the journal, when a live journal stays (a writer
// is at work, or the file does not open with the password). Call it while holding the file's writer lock.
[[nodiscard]] Status settleJournal(const QString& databaseFile, const QString& password);
