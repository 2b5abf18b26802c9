// How the technician's commands (and the compacting tool) find an installation's registry without a run: the
// configuration of installation() gives the system folder, the file name and the enciphered password. Every cause
// that keeps the registry from opening is named before anybody blames the database file.
#pragma once

#include "base/Result.h"
#include "db/Database.h"

#include <QString>

// Reads the configuration in use into settings(); a one-line reason naming the file when it cannot be used
// (missing, unreadable, damaged, enciphered with another cipher key).
[[nodiscard]] Status loadConfiguration();

struct InstallationRegistry {
    QString file;
    QString connection; // holds the deciphered password: never print it
    QString password;   // deciphered: never print it
};

// The registry of installation(): reads the configuration into settings() (keep the caller's settings around it),
// settles an interrupted password change, and fails, with one line naming the cause, when the configuration cannot
// give the password or the registry file is missing.
[[nodiscard]] Result<InstallationRegistry> locateInstallationRegistry();

class RegistryLocation;

// The registry the installation uses (installationRegistryLocation), opened: the configured server's database when
// the configuration switches the installation to a server (RegistryServer.h), else the file.
[[nodiscard]] Result<Database> openInstallationRegistry();
// The registry at a location, opened; the database's own error when it does not open.
[[nodiscard]] Result<Database> openRegistry(const RegistryLocation& location);
// locateInstallationRegistry, then the registry file opened, whichever engine is configured (what copies between the
// file and the server needs); the database's own error when it does not open.
[[nodiscard]] Result<Database> openInstallationRegistryFile();
