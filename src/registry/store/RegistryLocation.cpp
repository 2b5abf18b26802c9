// Where an installation's registry and its parts are.
#include "registry/store/RegistryLocation.h"

#include "core/Installation.h"
#include "core/Settings.h"
#include "db/ConnectionString.h"
#include "db/Database.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/store/RegistryServer.h"
#include "registry/tables/ChartFiles.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

// Takes a connection apart once and answers from the parts where the registry and its files are. A
// server URL is tried first and a file's connection string second; text that is neither leaves the
// file, the address and the password empty. The other methods choose by that one decision or build
// on the system folder. installationRegistryLocation supplies both inputs and reads the engine
// choice before anything else, since only the file's path settles a password change.
RegistryLocation::RegistryLocation(QString connection, QString systemFolder)
    : m_connection(std::move(connection)), m_systemFolder(std::move(systemFolder)) {
    if (const std::optional<ServerAccess> server = serverAccess(m_connection)) {
        m_onServer = true;
        m_serverAddress = server->address;
        m_password = server->password;
    } else if (const std::optional<ConnectionInfo> file = parseConnectionString(m_connection)) {
        m_file = file->dataSource;
        m_password = file->password;
    }
}

QString RegistryLocation::displayName() const {
    return m_onServer ? serverDisplayName(m_serverAddress) : QDir::toNativeSeparators(m_file);
}

QString RegistryLocation::pictureFolder() const {
    return attachedImageFolder(m_systemFolder);
}

QString RegistryLocation::chartFolder() const {
    // The leading colons reach the free function; without them the name would mean this method,
    // which takes no argument.
    return ::chartFolder(m_systemFolder);
}

RegistryFiles RegistryLocation::files() const {
    return {chartFolder(), pictureFolder()};
}

QString RegistryLocation::registryFolder() const {
    // A location with neither server nor file also falls back to the system folder, since an empty
    // path has no folder of its own.
    return m_onServer || m_file.isEmpty() ? m_systemFolder : QFileInfo(m_file).absolutePath();
}

QString RegistryLocation::reserveCopyIn(const QString& folder) const {
    return QDir(folder).filePath(QString::fromLatin1(m_onServer ? kServerReserveCopyFileName : kReserveCopyFileName));
}

Result<RegistryLocation> installationRegistryLocation() {
    const RegistryServerConfig server = readRegistryServerConfig();
    if (server.serverEngine) {
        // The server's branch loads the configuration itself because the system folder below
        // depends on settings().VolumeLAN.
        if (Status loaded = loadConfiguration(); !loaded) {
            return loaded;
        }
        if (server.url.isEmpty()) {
            return Status::failure(QStringLiteral("no registry server is configured"));
        }
        return RegistryLocation(registryServerConnection(server),
                                installation().dataSystemFolder(settings().VolumeLAN));
    }
    const Result<InstallationRegistry> file = locateInstallationRegistry(); // which loads the configuration
    if (!file) {
        return file.status();
    }
    return RegistryLocation(file->connection, installation().dataSystemFolder(settings().VolumeLAN));
}
