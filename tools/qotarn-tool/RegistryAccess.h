// How the commands that work on an installation's registry find it: the configuration of the installation in use
// gives the system folder, the file name and the enciphered password.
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

struct InstallationRegistry {
    QString file;
    QString connection; // holds the deciphered password: never print it
};

// The registry of installation(): reads the configuration into settings() (use a SettingsRestorer around it) and
// fails, with one line, when the configuration cannot be read or the registry file is missing.
[[nodiscard]] Result<InstallationRegistry> locateInstallationRegistry();
