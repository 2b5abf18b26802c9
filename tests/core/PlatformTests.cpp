// The platform layer's host routines.
#include "core/platform/DetachedProcess.h"
#include "core/platform/PlatformLayer.h"
#include "core/platform/SharedMemoryBlock.h"
#include "support/ProgramFolderTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

using PlatformTest = ProgramFolderTest;

TEST_F(PlatformTest, DriveInformationOfAnExistingFolderAndOfAMissingOne) {
    const std::optional<DriveInfo> drive = driveInformation(home());
    ASSERT_TRUE(drive.has_value());
    EXPECT_EQ(drive->returnValue, 1);
    EXPECT_GT(drive->totalBytes, 0);
    EXPECT_GE(drive->freeBytes, 0);
    EXPECT_LE(drive->freeBytes, drive->totalBytes);
    // The two shares are computed as floating-point numbers, so their sum is compared with a small
    // tolerance.
    EXPECT_NEAR(drive->usedPercent + drive->freePercent, 100.0, 1e-9);
    EXPECT_FALSE(drive->fileSystem.isEmpty());
    EXPECT_GT(drive->maxNameLength, 0);
    EXPECT_TRUE(drive->flags & DriveInfo::kCasePreserved);
    // "C:\" is the program folder's volume here.
    ASSERT_TRUE(driveInformation(NativePath("C:\\")).has_value());
    EXPECT_EQ(driveInformation(NativePath("C:\\"))->rootName, drive->rootName);

    // A missing folder and an empty path both give an empty optional, so callers must test the
    // result before reading its fields.
    EXPECT_FALSE(driveInformation(home() + "/no/such/drive").has_value());
    EXPECT_FALSE(driveInformation({}).has_value());
    EXPECT_FALSE(driveList().isEmpty());
    EXPECT_LE(driveList().size(), 32);
}

TEST(Platform, HostQueriesAnswer) {
    EXPECT_FALSE(processorType().isEmpty());
    // Zero is an accepted answer, so callers must not divide by the speed without a check.
    EXPECT_GE(processorSpeedMHz(), 0);
    const std::optional<VersionInfo> version = queryVersion();
    ASSERT_TRUE(version.has_value());
    EXPECT_GT(version->major, 0);
    const std::optional<MemoryStatus> memory = memoryStatus();
    ASSERT_TRUE(memory.has_value());
    EXPECT_GT(memory->physicalTotal, 0);
    EXPECT_LE(memory->physicalAvailable, memory->physicalTotal);
    EXPECT_GE(memory->loadPercent, 0);
    EXPECT_LE(memory->loadPercent, 100);
}

TEST(Platform, TwoArraysMappedOnOneSharedBlockSeeTheSameMemory) {
    // The process id in the name keeps two test runs on one machine from sharing a block.
    const QString name = QStringLiteral("qotarn-test-%1").arg(QCoreApplication::applicationPid());
    SharedMemoryBlock first(name);
    ASSERT_TRUE(first.allocate(12345)) << first.errorText().toStdString();
    // The system may round a block up, so the size is only bounded from below. 12345 bytes hold
    // 3086 whole 32-bit numbers, which puts index 500 well inside; the span does not check its
    // index, hence the assertion first.
    EXPECT_GE(first.size(), 12345);
    EXPECT_NE(first.address(), 0u);
    std::span<std::int32_t> one = first.int32View();
    ASSERT_GT(one.size(), 500u);
    one[500] = 111222333;

    SharedMemoryBlock second(name);
    // Allocating under a name already in use attaches to the existing block and leaves its
    // contents alone: the number written through the first view is there at once.
    ASSERT_TRUE(second.allocate(12345));
    EXPECT_EQ(second.int32View()[500], 111222333);
    second.int32View()[500] = 7;
    EXPECT_EQ(one[500], 7);

    // Once released, an object offers an empty view. The span taken earlier from the first one
    // points into its mapping, so it must not be used after that object is released.
    second.release();
    EXPECT_FALSE(second.isAllocated());
    EXPECT_TRUE(second.int32View().empty());
    first.release();
    EXPECT_EQ(first.size(), 0);
}

TEST_F(PlatformTest, FolderCheckUpLeavesItEmptyAndUsable) {
    const QString spool = inSystem("spool");
    ASSERT_TRUE(QDir().mkpath(spool + "/sotto"));
    writeBytes(spool + "/a.cmx", "x");
    writeBytes(spool + "/.nascosto", "x");
    writeBytes(spool + "/sotto/b", "x");
    EXPECT_TRUE(checkUpFolder(spool));
    EXPECT_TRUE(QDir(spool).exists());
    // The Hidden filter matters: without it a leftover ".nascosto" would go unnoticed and the
    // folder would pass as empty.
    EXPECT_TRUE(QDir(spool).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // A folder that does not exist is created, so the check-up ends with an empty, usable folder
    // in both cases.
    EXPECT_TRUE(checkUpFolder(inSystem("nuova")));
    EXPECT_TRUE(QDir(inSystem("nuova")).exists());
}

TEST_F(PlatformTest, ADetachedProgramReadsItsInputFromThePipe) {
    const QString out = home() + QStringLiteral("/received.txt");
    // The shell gets the output path as $0. Its cat ends only when the pipe is closed, so the
    // starter must close its end after writing. The text goes to a ".part" file that is renamed
    // when complete, so the wait below cannot see half of it.
    const std::optional<qint64> pid = startDetachedWithInput(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("cat > \"$0.part\" && mv \"$0.part\" \"$0\""), out},
        QByteArrayLiteral("segreto\n"));
    ASSERT_TRUE(pid.has_value());
    EXPECT_GT(*pid, 0);
    // The program runs on its own: wait for it to have written what it read (not a timer of this process).
    const QDeadlineTimer deadline(20000);
    while (!QFile::exists(out) && !deadline.hasExpired()) {
        QThread::msleep(10);
    }
    EXPECT_EQ(readBytes(out), QByteArrayLiteral("segreto\n"));

    // Two refusals reported to the caller: a program that does not exist, and an input of 5000
    // bytes, which is too long even though the program is there.
    EXPECT_FALSE(startDetachedWithInput(home() + QStringLiteral("/missing"), {}, {}).has_value());
    EXPECT_FALSE(startDetachedWithInput(QStringLiteral("/bin/true"), {}, QByteArray(5000, 'x')).has_value());
}
