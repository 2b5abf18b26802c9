// Where an installation's registry and its parts are, decided in one place: the registry is the enciphered file or a
// database of a PostgreSQL server; its pictures and chart files are in the system folder of the installation's data;
// its reserve copy is qobak.cvd (the file's own export) or qobak.dump (the server's dump); the program restores a
// file, the server's administrator restores a server. Start-up, the panels (through the run's context), the tools
// and the compacting tool read it instead of deciding again.
#pragma once

#include "base/Result.h"
#include "registry/tables/PictureTable.h"

#include <QString>

// The reserve copy's fixed name: beside the registry file, or in the workstation's system folder for a server.
inline constexpr char kReserveCopyFileName[] = "qobak.cvd";
inline constexpr char kServerReserveCopyFileName[] = "qobak.dump";

class RegistryLocation {
public:
    RegistryLocation() = default;
    // The registry opened by `connection` (a file's connection string or a server's URL, as the run keeps it), whose
    // files (pictures, charts) are in `systemFolder`.
    RegistryLocation(QString connection, QString systemFolder);

    [[nodiscard]] bool isNull() const { return m_connection.isEmpty(); }
    [[nodiscard]] bool onServer() const { return m_onServer; }
    // What Database::openConnectionString opens. It holds the password: never shown or logged.
    [[nodiscard]] const QString& connection() const { return m_connection; }
    // The registry file; empty for a server.
    [[nodiscard]] const QString& registryFile() const { return m_file; }
    // The server's address without its password; empty for a file.
    [[nodiscard]] const QString& serverAddress() const { return m_serverAddress; }
    // The password the registry opens with (the file's, or the server's when the configuration holds one: else the
    // user's libpq password file gives it). Never shown or logged.
    [[nodiscard]] const QString& password() const { return m_password; }
    // How the registry is named to a user: the file's path, or "server HOST:PORT/DATABASE".
    [[nodiscard]] QString displayName() const;

    [[nodiscard]] const QString& systemFolder() const { return m_systemFolder; }
    [[nodiscard]] QString pictureFolder() const;
    [[nodiscard]] QString chartFolder() const;
    [[nodiscard]] RegistryFiles files() const;

    // The folder that holds the registry's reserve copy unless the user names another: the file's folder, or the
    // system folder for a server.
    [[nodiscard]] QString registryFolder() const;
    // The reserve copy's file name (kReserveCopyFileName or kServerReserveCopyFileName) in a folder.
    [[nodiscard]] QString reserveCopyIn(const QString& folder) const;
    // What the reserve copy reads: the registry file, or the server's address.
    [[nodiscard]] QString copySource() const { return m_onServer ? m_serverAddress : m_file; }
    // False for a server: a registry shared by the workstations is restored by the server's administrator.
    [[nodiscard]] bool programRestores() const { return !m_onServer; }

private:
    QString m_connection;
    QString m_systemFolder;
    bool m_onServer = false;
    QString m_file;
    QString m_serverAddress;
    QString m_password;
};

// The location of the registry of installation() as its configuration gives it (read into settings(): keep the
// caller's settings around it): the configured server when the configuration switched the installation to one
// (RegistryServer.h), else the file, whose interrupted password change is settled first. Fails, with one line naming
// the cause, when the configuration cannot give the registry or the registry file is missing.
[[nodiscard]] Result<RegistryLocation> installationRegistryLocation();
