// The temporary program folder fixture.
#include "support/ProgramFolderTest.h"

#include "core/ConfigFile.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

// Reads and writes whole files for the tests, and sets up the state shared by a run: folder,
// installation, clock and settings. SetUp goes in that order, since the factory configuration is
// read last, over the default settings; TearDown puts the defaults back and releases the clock and
// the installation.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The lines are process number, program name and host name. The host must be this machine, as
// QLockFile looks for the process only then; 99999999 exceeds 2^22 = 4194304.
void writeLockOfAGoneProcess(const QString& path) {
    // Above the kernel's largest process number (pid_max is at most 2^22).
    writeBytes(path, "99999999\nqotarn-tool\n" + QSysInfo::machineHostName().toUtf8() + '\n');
}

void ProgramFolderTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    if (fromFactoryTree()) {
        QString error;
        ASSERT_TRUE(MakeProgramFolder(home(), error)) << error.toStdString();
    } else {
        ASSERT_TRUE(QDir().mkpath(system()));
    }
    m_installation.emplace(Installation(m_dir.path()));
    m_fixedClock.emplace();
    // Unwraps the optional, then the scoped clock; the pointer is valid only until TearDown resets
    // m_fixedClock.
    m_clock = &**m_fixedClock;
    settings() = defaultSettings();
    if (fromFactoryTree()) {
        ASSERT_TRUE(ReadSystemStructure());
    }
}

void ProgramFolderTest::TearDown() {
    settings() = defaultSettings();
    m_fixedClock.reset();
    m_installation.reset();
}

bool ProgramFolderTest::tempCopyExists() const {
    return QFile::exists(inSystem(QStringLiteral("temp.dat")));
}
