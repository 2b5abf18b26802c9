// An advisory lock on a file that the operating system holds for an open file of this process: it goes when the
// holder closes the file or ends, however it ends (killed included), so a dead holder never leaves it stuck and
// nobody waits for a lock whose holder is gone. The lock file exists while the lock is held (a killed holder leaves
// a file that locks nothing and goes with the next holder). The exclusive holder writes who it is into the file, so
// whoever finds the lock taken can say who holds it ("qotarn-tool import (pid 4242)").
//
// Two FileLock objects exclude each other even inside one process (each holds its own open file), as two programs
// do.
#pragma once

#include "base/Result.h"

#include <QString>

class FileLock {
public:
    explicit FileLock(QString path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock, waiting at most timeoutMs for the holder to let it go (0: one try). On failure the error is
    // "busy: <holder>" (or why the lock file cannot be opened).
    [[nodiscard]] Status lockExclusive(int timeoutMs);
    void unlock();
    [[nodiscard]] bool isLocked() const { return m_handle >= 0; }
    [[nodiscard]] const QString& path() const { return m_path; }

    // Who holds the lock at path, as the holder wrote it; "another program" when that cannot be told.
    [[nodiscard]] static QString holderOf(const QString& path);
    // How this process names itself as a holder ("QO-TARN", "qotarn-tool import"); the pid is added. The default
    // is the application's name.
    static void setHolderName(const QString& name);
    [[nodiscard]] static QString holderName();

private:
    QString m_path;
    int m_handle = -1;
};
