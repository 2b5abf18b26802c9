// The compacting tool: started detached with the password on its standard input (never in any process's command
// line or environment), its outcome read back from the completion file, and the real tool run end to end.
#include "maintenance/CompactingTool.h"

#include "maintenance/CopyCompanion.h"
#include "maintenance/CopyStatus.h"
#include "maintenance/RegistryRestore.h"
#include "maintenance/ReserveCopy.h"
#include "support/MaintenanceTestSupport.h"
#include "support/RecordingDesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QThread>

namespace {

// The path comes from the build as a macro, which must expand to a string literal because
// QStringLiteral adds its prefix to it.
const QString kTool = QStringLiteral(QOTARN_JC_PATH);

using CompactingTool = MaintenanceFolder;

TEST_F(CompactingTool, StartsWithThePasswordOnItsInputOnly) {
    // Programs are recorded here and not run, so this test sees what would be started without the
    // tool doing any work.
    ScopedRecordingDesktop desktop;
    const Result<QString> request = startCompactingTool(kTool, registry(), reserveCopy(), kRegistryPassword);
    ASSERT_TRUE(request.ok()) << request.error().toStdString();
    ASSERT_EQ(desktop.startedPrograms.size(), 1);
    const auto& started = desktop.startedPrograms.first();
    EXPECT_EQ(started.program, kTool);
    // The whole list is compared, so an argument added later fails here even if it holds no
    // password. The request's identifier goes along, which lets the tool write its outcome under
    // the same name the caller will ask for.
    EXPECT_EQ(started.arguments,
              (QStringList{QStringLiteral("-src:") + registry(), QStringLiteral("-dest:") + reserveCopy(),
                           QStringLiteral("-richiesta:") + *request}));
    for (const QString& argument : started.arguments) {
        EXPECT_FALSE(argument.contains(kRegistryPassword)) << argument.toStdString();
    }
    EXPECT_EQ(started.input, kRegistryPassword.toUtf8() + '\n');

    // The completion file already says Requested when the call returns. A tool that dies before
    // writing anything therefore still leaves a trace for the next opening.
    const CopyStatus status = readCopyStatus(copyStatusFile(reserveCopy()));
    EXPECT_EQ(status.state, CopyState::Requested);
    EXPECT_EQ(status.request, *request);
    EXPECT_FALSE(readBytes(copyStatusFile(reserveCopy())).contains(kRegistryPassword.toUtf8()));
}

TEST_F(CompactingTool, AToolThatDoesNotStartIsAFailureAtOnce) {
    ScopedRecordingDesktop desktop;
    // Makes the recording desktop answer that the program could not be started.
    desktop.programsStart = false;
    const Result<QString> request = startCompactingTool(kTool, registry(), reserveCopy(), kRegistryPassword);
    ASSERT_FALSE(request.ok());
    EXPECT_TRUE(request.error().contains(QStringLiteral("cannot be started")));
    const CopyStatus status = readCopyStatus(copyStatusFile(reserveCopy()));
    EXPECT_EQ(status.state, CopyState::Failed);
    EXPECT_TRUE(status.announced); // told by the caller right away, not again at the next opening
    EXPECT_FALSE(unannouncedOutcome(reserveCopy()).has_value());
}

// What the completion file and the copy's lock say about a copy, for the request that started it and for the next
// opening of the panel.
TEST_F(CompactingTool, TheOutcomeComesFromTheCompletionFileAndTheLock) {
    // One row of the table: what the completion file says, whether the lock is held, and what the
    // two readers must answer. An empty answer means nothing to tell yet, and otherwise the bool
    // says whether the copy succeeded.
    struct Case {
        const char* name;
        CopyState state;
        const char* request;
        bool running;
        std::optional<bool> forRequest; // nullopt: not over yet
        std::optional<bool> atOpening;
    };
    // The two readers differ on purpose. A copy asked for but not begun is still awaited by its
    // own request, while at the next opening, with no lock held, it counts as failed. Running with
    // the lock held is not over for either, and Running with the lock free means the tool died.
    // The outcome of T0 says nothing to a caller waiting for T1, but it is still news at the
    // opening.
    const Case cases[] = {
        {"asked for, not begun", CopyState::Requested, "T1", false, std::nullopt, false},
        {"running", CopyState::Running, "T1", true, std::nullopt, std::nullopt},
        {"killed while running", CopyState::Running, "T1", false, false, false},
        {"made", CopyState::Succeeded, "T1", false, true, true},
        {"failed", CopyState::Failed, "T1", false, false, false},
        {"another request's copy", CopyState::Succeeded, "T0", false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyStatus status;
        status.state = c.state;
        status.request = QString::fromLatin1(c.request);
        status.message = QStringLiteral("line of the tool");
        // Each row writes the file anew with the announced mark at its default, which undoes the
        // mark set at the end of the row before.
        ASSERT_TRUE(writeCopyStatus(copyStatusFile(reserveCopy()), status).ok());
        // The lock lives for one round. Its destructor frees it, or the next row would look like a
        // running copy.
        std::optional<QLockFile> lock;
        if (c.running) {
            lock.emplace(reserveCopyLockFile(reserveCopy()));
            ASSERT_TRUE(lock->tryLock(0));
        }
        const std::optional<CopyOutcome> forRequest = requestOutcome(reserveCopy(), QStringLiteral("T1"));
        // Both sides must agree on having an answer before the expected one is dereferenced below.
        ASSERT_EQ(forRequest.has_value(), c.forRequest.has_value());
        if (forRequest) {
            EXPECT_EQ(forRequest->succeeded, *c.forRequest);
        }
        const std::optional<CopyOutcome> atOpening = unannouncedOutcome(reserveCopy());
        ASSERT_EQ(atOpening.has_value(), c.atOpening.has_value());
        if (atOpening) {
            EXPECT_EQ(atOpening->succeeded, *c.atOpening);
            // A finished copy passes on the tool's own line. One that stopped midway has no final
            // line, so the reader puts its fixed sentence in place of the message in the file.
            EXPECT_EQ(atOpening->message,
                      c.state == CopyState::Succeeded || c.state == CopyState::Failed
                          ? QStringLiteral("line of the tool")
                          : QStringLiteral("the compacting tool stopped before the end of the copy"));
            markOutcomeAnnounced(reserveCopy());
            EXPECT_FALSE(unannouncedOutcome(reserveCopy()).has_value());
        }
    }
}

// Every process's command line and environment, read from /proc.
QByteArray everyProcessesArgumentsAndEnvironment() {
    QByteArray all;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Names that are not numbers, such as "self", convert to 0 and are left out.
        if (pid.toInt() > 0) {
            // The arguments in cmdline are separated by null bytes and each is whole, so a search
            // for a complete argument finds it.
            all += readBytes(QStringLiteral("/proc/%1/cmdline").arg(pid));
            all += readBytes(QStringLiteral("/proc/%1/environ").arg(pid));
        }
    }
    return all;
}

// Waits for a process of another program (not a timer of ours) to reach a state.
bool waitFor(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(30000);
    // The condition is looked at before the deadline, so one that already holds returns at once. A
    // false result means 30 seconds went by without it.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

TEST_F(CompactingTool, TheRealToolMakesTheCopyAndNoProcessShowsThePassword) {
    // The process number makes the password differ from the fixture's and from that of a test run
    // going on beside this one, so a hit in /proc could only come from this test.
    const QString password = QStringLiteral("unique-%1").arg(QCoreApplication::applicationPid());
    const QString source = path(QStringLiteral("secret.cvd"));
    makeRegistry(source, password, 12);

    // The test holds the copy's lock, so the tool, once started, waits for it: it is alive with its command line.
    QLockFile held(reserveCopyLockFile(reserveCopy()));
    ASSERT_TRUE(held.tryLock(0));
    const Result<QString> request = startCompactingTool(kTool, source, reserveCopy(), password);
    ASSERT_TRUE(request.ok()) << request.error().toStdString();
    const QByteArray destinationArgument = (QStringLiteral("-dest:") + reserveCopy()).toUtf8();
    // Finding the destination argument proves that the tool is alive and that the scan sees its
    // command line. Without this step the missing password on the next line would prove nothing.
    ASSERT_TRUE(waitFor([&] { return everyProcessesArgumentsAndEnvironment().contains(destinationArgument); }));
    EXPECT_FALSE(everyProcessesArgumentsAndEnvironment().contains(password.toUtf8()));
    EXPECT_FALSE(requestOutcome(reserveCopy(), *request).has_value());
    held.unlock();

    ASSERT_TRUE(waitFor([&] { return requestOutcome(reserveCopy(), *request).has_value(); }));
    const std::optional<CopyOutcome> outcome = requestOutcome(reserveCopy(), *request);
    EXPECT_TRUE(outcome->succeeded) << outcome->message.toStdString();
    // Each of the 12 synthetic cases brings two rows of Tracciati, hence 24.
    EXPECT_EQ(outcome->message, QStringLiteral("reserve copy made: Pazienti 12, Tracciati 24"));
    const Result<CheckedCopy> checked = checkReserveCopy(reserveCopy(), QString());
    ASSERT_TRUE(checked.ok()) << checked.error().toStdString();
    EXPECT_EQ(checked->counts, rowsOf(source, password));
}

TEST_F(CompactingTool, ACopyRunningRefusesARestoreUntilItsToolIsKilled) {
    const QByteArray registryBefore = readBytes(registry());
    // The test holds the copy's lock: the tool, once it holds the registry's copy lock, waits for it.
    QLockFile held(reserveCopyLockFile(reserveCopy()));
    ASSERT_TRUE(held.tryLock(0));
    QProcess tool;
    // The tool is started directly, not through startCompactingTool, because the test needs the
    // process in hand to kill it. It also runs without a request identifier.
    tool.start(kTool, {QStringLiteral("-src:") + registry(), QStringLiteral("-dest:") + reserveCopy()});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write(kRegistryPassword.toUtf8() + '\n');
    ASSERT_TRUE(tool.waitForBytesWritten());
    tool.closeWriteChannel();
    // The restore must not be tried before the tool holds the registry's copy lock, or it would be
    // refused for another reason or not at all.
    ASSERT_TRUE(waitFor([&] { return registryCopyRunning(registry()); }));

    // Even from another copy than the one being made.
    const QString other = path(QStringLiteral("other.cvd"));
    // Nothing here creates other.cvd, so the message expected below also shows that the running
    // copy is noticed before the file to restore is found missing.
    const Result<RestoreReport> refused = restoreRegistryFile({other, registry(), kRegistryPassword, {}});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("a reserve copy of the registry is being made")))
        << refused.error().toStdString();
    EXPECT_EQ(readBytes(registry()), registryBefore);

    // Killed before its end, the tool holds nothing back.
    tool.kill();
    ASSERT_TRUE(tool.waitForFinished());
    // The killed tool had no chance to remove its lock file. The lock of a dead process must not
    // count as a running copy.
    EXPECT_FALSE(registryCopyRunning(registry()));
    // The copy made next goes to the same reserve copy, whose lock the test still holds.
    held.unlock();
    ASSERT_TRUE(copyRegistry(registry(), kRegistryPassword, reserveCopy()).ok());
    const Result<RestoreReport> restored = restoreRegistryFile({reserveCopy(), registry(), kRegistryPassword, {}});
    EXPECT_TRUE(restored.ok()) << restored.error().toStdString();
}

struct JcRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool to its end with the given bytes as its whole input. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value.
JcRun runJc(const QStringList& arguments, const QByteArray& input) {
    QProcess tool;
    tool.start(kTool, arguments);
    EXPECT_TRUE(tool.waitForStarted());
    tool.write(input);
    // Closing the channel gives the tool the end of its input. With empty input it would otherwise
    // go on waiting for a password.
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(60000));
    return {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}

TEST_F(CompactingTool, TheToolRefusesAPasswordOnItsCommandLineAndReportsFailures) {
    const QStringList files{QStringLiteral("-src:") + registry(), QStringLiteral("-dest:") + reserveCopy()};
    const JcRun onCommandLine = runJc(files + QStringList{QStringLiteral("-w") + kRegistryPassword}, {});
    // Exit code 2 means the call itself was refused and no copy was tried. Code 1, further down,
    // means a copy was tried and failed.
    EXPECT_EQ(onCommandLine.exitCode, 2);
    EXPECT_TRUE(onCommandLine.err.contains("never from the command line"));
    EXPECT_EQ(runJc(files, {}).exitCode, 2); // no password at all
    EXPECT_FALSE(QFile::exists(reserveCopy()));

    // The line may end in CR LF: were the CR taken as part of the password, the registry would not
    // open.
    const JcRun made = runJc(files, kRegistryPassword.toUtf8() + "\r\n");
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains("JC: 100%"));
    const QByteArray copy = readBytes(reserveCopy());

    const JcRun wrong = runJc(files, "not the password\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("the previous one is kept"));
    // A failed copy leaves the earlier one as it was, byte for byte, while the completion file
    // beside it now tells of the failure.
    EXPECT_EQ(readBytes(reserveCopy()), copy);
    const CopyStatus status = readCopyStatus(copyStatusFile(reserveCopy()));
    EXPECT_EQ(status.state, CopyState::Failed);
    EXPECT_TRUE(status.message.contains(QStringLiteral("wrong password")));
}

} // namespace
