// The shared fixture of the shell tests.
#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>

// Gives each shell test a temporary program folder, a clock stopped at one moment and default
// settings. SetUp swaps the process clock and keeps the old one; TearDown resets the settings and
// puts that clock back before the installation goes.
QDateTime testMoment() {
    return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4));
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void ProgramFolderTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(QDir().mkpath(system()));
    m_installation.emplace(Installation(m_dir.path()));
    auto fixed = std::make_unique<FixedClock>(testMoment());
    // Taken before the move below empties the unique_ptr, so tests can still reach the installed
    // clock.
    m_clock = fixed.get();
    m_previousClock = setAppClock(std::move(fixed));
    settings() = defaultSettings();
}

void ProgramFolderTest::TearDown() {
    settings() = defaultSettings();
    setAppClock(std::move(m_previousClock));
    m_installation.reset();
}

bool ProgramFolderTest::tempCopyExists() const {
    return QFile::exists(inSystem(QStringLiteral("temp.dat")));
}
