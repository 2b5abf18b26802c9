// Advisory file locks: flock(2) on POSIX systems, LockFileEx on Windows.
#include "core/platform/FileLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kRetryMs = 10;

QString& holderNameSlot() {
    static QString name;
    return name;
}

int openLockFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
#ifdef Q_OS_WIN
    return ::_open(native.constData(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
#endif
}

void closeLockFile(int handle) {
#ifdef Q_OS_WIN
    ::_close(handle);
#else
    ::close(handle);
#endif
}

// One try; true when this handle now holds the lock.
bool tryLock(int handle) {
#ifdef Q_OS_WIN
    OVERLAPPED whole{};
    return LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(handle)),
                      LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) != 0;
#else
    int done = -1;
    do {
        done = ::flock(handle, LOCK_EX | LOCK_NB);
    } while (done != 0 && errno == EINTR);
    return done == 0;
#endif
}

// True when the open file is still the one at path: a holder removes the file as it lets the lock go, and a waiter
// that locked the removed file holds nothing.
bool stillAtPath(int handle, const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(handle);
    Q_UNUSED(path);
    return true;
#else
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle, &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
#endif
}

void writeHolder(int handle, const QByteArray& text) {
#ifdef Q_OS_WIN
    ::_chsize(handle, 0);
    ::_lseek(handle, 0, SEEK_SET);
    static_cast<void>(::_write(handle, text.constData(), static_cast<unsigned>(text.size())));
#else
    static_cast<void>(::ftruncate(handle, 0));
    static_cast<void>(::pwrite(handle, text.constData(), static_cast<size_t>(text.size()), 0));
#endif
}

} // namespace

FileLock::FileLock(QString path) : m_path(std::move(path)) {}

FileLock::~FileLock() {
    unlock();
}

Status FileLock::lockExclusive(int timeoutMs) {
    if (isLocked()) {
        return Status::success();
    }
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int handle = openLockFile(m_path);
        if (handle < 0) {
            return Status::failure(QStringLiteral("cannot open the lock %1").arg(m_path));
        }
        if (tryLock(handle)) {
            if (stillAtPath(handle, m_path)) {
                m_handle = handle;
                break;
            }
            closeLockFile(handle); // the holder removed it as it let go: take the file now at the path
            continue;
        }
        closeLockFile(handle);
        if (deadline.hasExpired()) {
            return Status::failure(QStringLiteral("busy: %1").arg(holderOf(m_path)));
        }
        QThread::msleep(kRetryMs);
    }
    writeHolder(m_handle,
                QStringLiteral("%1 (pid %2)\n").arg(holderName()).arg(QCoreApplication::applicationPid()).toUtf8());
    return Status::success();
}

void FileLock::unlock() {
    if (!isLocked()) {
        return;
    }
    // The file goes while the lock is still held (nobody else can have it then), so that no lock file is left
    // behind; a waiter that opened it meanwhile sees it is no longer at the path and opens the new one.
#ifndef Q_OS_WIN
    static_cast<void>(::unlink(QFile::encodeName(m_path).constData()));
#endif
    closeLockFile(m_handle);
    m_handle = -1;
}

QString FileLock::holderOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("another program");
    }
    const QString holder = QString::fromUtf8(file.read(512)).trimmed();
    return holder.isEmpty() ? QStringLiteral("another program") : holder;
}

void FileLock::setHolderName(const QString& name) {
    holderNameSlot() = name;
}

QString FileLock::holderName() {
    const QString& name = holderNameSlot();
    if (!name.isEmpty()) {
        return name;
    }
    return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationName() : QStringLiteral("a program");
}
