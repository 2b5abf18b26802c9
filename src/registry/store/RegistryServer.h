// The registry on a PostgreSQL server: the configuration section that switches an installation to it, the address
// the program and the tool open, and the all-or-nothing copy of a registry between the file and the server.
//
// Section [SERVER REGISTRO] of the configuration:
//   Motore      "file" (the default: the enciphered file, no server needed) or "server"
//   URLServer   libpq URL of the database, without a password ("postgresql://user@host:5432/registro")
//   SSLMode     libpq sslmode passed through ("verify-full" makes the server's certificate and name checked)
//   PWServer    the server password enciphered with the text cipher, as the file's passwords are; empty when the
//               user's libpq password file (~/.pgpass or PGPASSFILE) gives it
#pragma once

#include "base/Result.h"

#include <QString>
#include <optional>

class Database;

inline constexpr char kServerSection[] = "SERVER REGISTRO";
inline constexpr char kKeyEngine[] = "Motore";
inline constexpr char kKeyServerUrl[] = "URLServer";
inline constexpr char kKeySslMode[] = "SSLMode";
inline constexpr char kKeyServerPassword[] = "PWServer";

struct RegistryServerConfig {
    bool serverEngine = false;
    QString url;
    QString sslMode;
    QString encipheredPassword;
};

// The section as the configuration of installation() holds it; the file engine when it is missing.
[[nodiscard]] RegistryServerConfig readRegistryServerConfig();
// Stores the section into the configuration in use.
[[nodiscard]] Status writeRegistryServerConfig(const RegistryServerConfig& config);
// The address to open: the URL with its sslmode.
[[nodiscard]] QString registryServerAddress(const RegistryServerConfig& config);
// The connection string the program keeps for the run (Database::openConnectionString): the address with the
// deciphered password when the configuration holds one. It holds a secret: never logged or shown.
[[nodiscard]] QString registryServerConnection(const RegistryServerConfig& config);
// The run's server connection (registryServerConnection) parted again into its address and its password, for
// what must pass the password apart (the reserve copy's dump program); nullopt for a connection to a file.
struct ServerAccess {
    QString address;
    QString password;
};
[[nodiscard]] std::optional<ServerAccess> serverAccess(const QString& connection);
// How a server registry is named to a user: "server " and its host(s), port and database, without user or password.
[[nodiscard]] QString serverDisplayName(const QString& url);
// Opens the configured server registry (password deciphered from the configuration, else libpq's password file).
[[nodiscard]] Status openRegistryServer(const RegistryServerConfig& config, Database& db);

// Grants `role` (the role the workstations' programs log in as) what the program does on the registry of the
// server database that `db` is connected to (its current schema): using the schema, reading and writing the
// registry's tables, moving their ID sequences (a copy from the file does), and on the audit trail only reading and
// adding rows, so that no workstation can change or remove what the trail says. The connected role makes the
// grants: the owner of the tables (the administrator). All or nothing; the statements run are returned, for the
// administrator to see.
[[nodiscard]] Result<QStringList> grantProgramRole(Database& db, const QString& role);
// Takes back the grants grantProgramRole made (the statements it returned), in one transaction.
[[nodiscard]] Status revokeProgramRole(Database& db, const QStringList& grants);
// The URL with `role` as its user (in place of the user of its authority or of its "user" parameter).
[[nodiscard]] QString serverUrlForRole(const QString& url, const QString& role);

// Copies every row of every table of the registry (RegistrySchema.h: the pain questionnaires and the audit trail
// too, its IDs and moments kept) from `from` into `to` in one transaction of `to`: `to` must hold no row but its
// factory weights, which are replaced. The row counts of each table are compared before the commit; any difference or
// failure leaves `to` as it was. Row IDs are kept, and the server's ID sequences moved past them; a server's copied
// tables are then vacuumed and analysed (when the connected role owns them). A second copy into the same server
// registry while one runs is refused at once.
[[nodiscard]] Status copyRegistry(Database& from, Database& to);
// The server's advisory lock a copy into a server registry holds for its transaction.
inline constexpr qint64 kRegistryCopyKey = 0x514F2D434F5059; // "QO-COPY"
