// How the commands that work on an installation's registry find it: the configuration of the installation in use
// gives the system folder, the file name and the enciphered password. Every cause that keeps the registry from
// opening is named before anybody blames the database file.
#pragma once

#include "core/Result.h"
#include "core/Settings.h"

#include <QString>

// Leaves the process-wide settings as they were, so that a command can run inside another program.
class SettingsRestorer {
public:
    SettingsRestorer() : m_saved(settings()) {}
    ~SettingsRestorer() { settings() = m_saved; }
    SettingsRestorer(const SettingsRestorer&) = delete;
    SettingsRestorer& operator=(const SettingsRestorer&) = delete;

private:
    Settings m_saved;
};

// Reads the configuration in use into settings(); a one-line reason naming the file when it cannot be used
// (missing, unreadable, damaged, enciphered with another cipher key).
[[nodiscard]] Status loadConfiguration();

struct InstallationRegistry {
    QString file;
    QString connection; // holds the deciphered password: never print it
};

// The registry of installation(): reads the configuration into settings() (use a SettingsRestorer around it),
// settles an interrupted password change, and fails, with one line naming the cause, when the configuration cannot
// give the password or the registry file is missing.
[[nodiscard]] Result<InstallationRegistry> locateInstallationRegistry();
