// Detached start with the input on a pipe.
//
// QProcess::startDetached cannot feed a standard input (it only takes a file name for it), and a QProcess that
// writes to its child and then closes its channel owns the child: it kills it when it is destroyed, so the helper
// would die with the panel or the program. Here the input is written into an anonymous pipe first and its writing
// end closed, so the pipe holds the whole input followed by end of file; the program then starts with the reading
// end as its standard input, through a double fork so that it is adopted by the system and never left as a zombie.
// The pipe never touches the disk and no other process can open it.
#include "core/platform/DetachedProcess.h"

#include <QFile>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr qsizetype kMaxInput = 4096; // PIPE_BUF on every Unix: written whole, never blocking

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

bool makePipe(Fd& read, Fd& write) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    read.reset(fds[0]);
    write.reset(fds[1]);
    return true;
}

// Runs in the forked child before exec: only async-signal-safe calls.
// The report pipe receives the program's id, then (only when the exec fails) the error number.
[[noreturn]] void execChild(int input, int nullDevice, int report, const char* path, char* const* argv) {
    const qint64 id = ::getpid();
    static_cast<void>(::write(report, &id, sizeof id));
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(nullDevice, STDOUT_FILENO) < 0 ||
        ::dup2(nullDevice, STDERR_FILENO) < 0) {
        const int error = errno;
        static_cast<void>(::write(report, &error, sizeof error));
        ::_exit(127);
    }
    // dup2 onto the same number keeps close-on-exec: clear it on the three standard descriptors.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        ::fcntl(fd, F_SETFD, 0);
    }
    ::execve(path, argv, environ);
    const int error = errno;
    static_cast<void>(::write(report, &error, sizeof error));
    ::_exit(127);
}

} // namespace

std::optional<qint64> startDetachedWithInput(const QString& program, const QStringList& arguments,
                                             const QByteArray& input) {
    if (input.size() > kMaxInput || program.isEmpty()) {
        return std::nullopt;
    }
    // Everything the child needs is made before the fork.
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> words{path};
    for (const QString& argument : arguments) {
        words.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    Fd inputRead;
    Fd inputWrite;
    Fd reportRead;
    Fd reportWrite;
    if (!makePipe(inputRead, inputWrite) || !makePipe(reportRead, reportWrite)) {
        return std::nullopt;
    }
    if (!input.isEmpty() && ::write(inputWrite.get(), input.constData(), static_cast<size_t>(input.size())) !=
                                static_cast<ssize_t>(input.size())) {
        return std::nullopt;
    }
    inputWrite.reset(); // the program reads the input, then end of file
    const Fd nullDevice(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (nullDevice.get() < 0) {
        return std::nullopt;
    }

    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        ::setsid(); // away from the starter's session and its terminal signals
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            execChild(inputRead.get(), nullDevice.get(), reportWrite.get(), path.constData(), argv.data());
        }
        ::_exit(grandchild > 0 ? 0 : 1);
    }

    inputRead.reset();
    reportWrite.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    // The program's id, then nothing (the exec succeeded and closed the report's end) or the exec's error.
    qint64 id = 0;
    if (::read(reportRead.get(), &id, sizeof id) != static_cast<ssize_t>(sizeof id)) {
        return std::nullopt;
    }
    int error = 0;
    ssize_t got = 0;
    while ((got = ::read(reportRead.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got != 0) {
        return std::nullopt;
    }
    return id;
}

#else

#include <QProcess>

// Elsewhere the program gets its input through a QProcess that lives on, unowned, until the program ends.
std::optional<qint64> startDetachedWithInput(const QString& program, const QStringList& arguments,
                                             const QByteArray& input) {
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(program, arguments);
    if (!process->waitForStarted()) {
        delete process;
        return std::nullopt;
    }
    process->write(input);
    process->closeWriteChannel();
    return process->processId();
}

#endif
