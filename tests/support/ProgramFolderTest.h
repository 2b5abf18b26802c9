// A test fixture: a program folder in a temporary folder, installed as the installation of
// the run, with a fixed clock and fresh settings. The folder holds an empty SYSTEM folder, or, for a fixture that
// needs the whole installation (configuration, templates, documents, the factory registry), is made from the factory
// tree with its configuration read into the settings, as start-up leaves it (the test binary links qo_factory).
#pragma once

#include "core/Installation.h"
#include "core/Settings.h"
#include "support/FixedClock.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

[[nodiscard]] QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// A lock file (QLockFile) as a process that is gone left it: its owner is a process number no process holds.
void writeLockOfAGoneProcess(const QString& path);

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program folder, its SYSTEM folder (created by SetUp) and a path inside the program folder.
    [[nodiscard]] QString home() const { return m_dir.path(); }
    [[nodiscard]] QString system() const { return m_dir.path() + QStringLiteral("/SYSTEM"); }
    [[nodiscard]] QString inSystem(const QString& name) const { return system() + QLatin1Char('/') + name; }
    [[nodiscard]] bool tempCopyExists() const;
    // True for a fixture whose program folder is made from the factory tree.
    [[nodiscard]] virtual bool fromFactoryTree() const { return false; }

    QTemporaryDir m_dir;
    FixedClock* m_clock = nullptr;

private:
    std::optional<ScopedInstallation> m_installation;
    std::optional<ScopedFixedClock> m_fixedClock;
};
