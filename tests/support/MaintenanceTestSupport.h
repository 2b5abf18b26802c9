// Shared fixture of the maintenance tests: a temporary folder holding a registry of synthetic cases, and the checks
// every test of the copy and the restore makes on what it leaves behind. Its source is compiled into the maintenance
// test binaries (it uses qo_maintenance, which the support library does not link).
#pragma once

#include "maintenance/RegistryExport.h"
#include "support/FixedClock.h"
#include "support/ProgramFolderTest.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline const QString kRegistryPassword = QStringLiteral("plumbata");

class MaintenanceFolder : public ::testing::Test {
protected:
    void SetUp() override;

    [[nodiscard]] QString path(const QString& name) const { return m_dir.filePath(name); }
    [[nodiscard]] QString registry() const { return path(QStringLiteral("qo.cvd")); }
    [[nodiscard]] QString reserveCopy() const { return path(QStringLiteral("qobak.cvd")); }

    // The names of the files in the folder, hidden ones included.
    [[nodiscard]] QStringList files() const;
    // Writes a small file (made with its folder) holding the text.
    void writeFile(const QString& file, const QByteArray& text) const {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
    }
    // The names of the files in a folder (none when it is missing).
    [[nodiscard]] static QStringList filesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;
    ScopedFixedClock m_clock;
};

// A registry file with the password and that many synthetic cases (two tracings each).
void makeRegistry(const QString& file, const QString& password, int cases);
void addCases(const QString& file, const QString& password, int cases);
// The rows of every table; fails the test when the file does not open.
[[nodiscard]] TableCounts rowsOf(const QString& file, const QString& password);
// The file opens with the password, passes the integrity check and holds exactly these rows.
void expectSound(const QString& file, const QString& password, const TableCounts& rows);

// An empty lock file written a minute ago: what a process killed while it was taking a lock leaves behind.
void writeAbandonedLock(const QString& path);

// A reserve copy of the file made as the compacting tool makes it.
[[nodiscard]] Result<TableCounts> copyRegistry(const QString& source, const QString& password,
                                               const QString& destination);

[[nodiscard]] QByteArray fileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);
