// The writer lock held for a whole piece of work.
#include "db/WriterLock.h"

#include "core/platform/FileLock.h"
#include "db/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace {

// Pairs an operating-system lock with a process-wide list of the files locked here, which heldHere
// searches. The list is shared by all threads, so one mutex guards each access to it. A file is
// listed only after its lock is taken and is taken off the list before the lock is released, so an
// entry means that the lock is held.
QMutex& heldMutex() {
    static QMutex mutex;
    return mutex;
}

QStringList& heldFiles() {
    static QStringList files;
    return files;
}

// Relative and absolute spellings of one path give the same entry.
QString key(const QString& databaseFile) {
    return QFileInfo(databaseFile).absoluteFilePath();
}

} // namespace

WriterLock::WriterLock(QString databaseFile) : m_file(std::move(databaseFile)) {}

WriterLock::~WriterLock() {
    unlock();
}

Status WriterLock::lock(int timeoutMs) {
    if (m_lock) {
        return Status::success();
    }
    auto lock = std::make_unique<FileLock>(writerLockFile(m_file));
    if (Status held = lock->lockExclusive(timeoutMs); !held) {
        // The prefix "busy: " is six characters long, so "busy: import (pid 42)" leaves "import
        // (pid 42)" for the busy text. Errors of another form are returned unchanged.
        const QString holder = held.error().startsWith(QLatin1String("busy: ")) ? held.error().mid(6) : QString();
        return Status::failure(holder.isEmpty() ? held.error() : busyText(m_file, holder));
    }
    m_lock = std::move(lock);
    const QMutexLocker guard(&heldMutex());
    heldFiles().append(key(m_file));
    return Status::success();
}

void WriterLock::unlock() {
    if (!m_lock) {
        return;
    }
    {
        const QMutexLocker guard(&heldMutex());
        heldFiles().removeOne(key(m_file));
    }
    m_lock.reset();
}

bool WriterLock::heldHere(const QString& databaseFile) {
    const QMutexLocker guard(&heldMutex());
    return heldFiles().contains(key(databaseFile));
}

QString WriterLock::busyText(const QString& databaseFile, const QString& holder) {
    return QStringLiteral("%1 is busy: %2 is writing to it; try again when it has finished")
        .arg(QDir::toNativeSeparators(databaseFile), holder);
}
