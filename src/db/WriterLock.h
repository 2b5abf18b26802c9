// The writer lock of a database file held for a whole piece of work that must not run beside any other writer of
// the file, in this program or another: a restore (from its checks to its rename), a password change (from its
// checks to its last re-key), making a secret that two programs could each make at once. While it is held, this
// process's own transactions and re-keys of the file go ahead under it (they do not wait for themselves), and every
// other program's wait as they wait for any writer (Transaction.h).
#pragma once

#include "base/Result.h"

#include <QString>
#include <memory>

class FileLock;

class WriterLock {
public:
    explicit WriterLock(QString databaseFile);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // Takes the lock, waiting at most timeoutMs for the writer holding it; the failure says who holds it:
    // "<file> is busy: qotarn-tool import (pid 4242) is writing to it; try again when it has finished".
    [[nodiscard]] Status lock(int timeoutMs);
    void unlock();

    // True while this process holds the writer lock of the file through a WriterLock.
    [[nodiscard]] static bool heldHere(const QString& databaseFile);
    // The text of a writer lock found taken.
    [[nodiscard]] static QString busyText(const QString& databaseFile, const QString& holder);

private:
    QString m_file;
    std::unique_ptr<FileLock> m_lock;
};
