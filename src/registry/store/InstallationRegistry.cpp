// Finding an installation's registry.
#include "registry/store/InstallationRegistry.h"

#include "core/ConfigFile.h"
#include "core/IniFile.h"
#include "core/Installation.h"
#include "core/Settings.h"
#include "crypto/CipherProcedures.h"
#include "db/ConnectionString.h"
#include "registry/store/DatabasePasswords.h"
#include "registry/store/RegistryLocation.h"

#include <QFileInfo>

namespace {

// The configured password of the registry, checked before anybody blames the database file.
Status registryPasswordProblem() {
    const QString name = QString::fromLatin1(kKeyRegistryPassword);
    const QString file = readConfiguration().file;
    // An absent password and one that deciphers to nothing get different messages, since each
    // calls for another remedy. Both name the file and the key, never the value. The check reads
    // settings(), so loadConfiguration must have run before it.
    if (settings().PWDBRecords.isEmpty()) {
        return Status::failure(QStringLiteral("%1 holds no database password \"%2\"").arg(file, name));
    }
    if (DecifraTesto(settings().PWDBRecords).isEmpty()) {
        return Status::failure(
            QStringLiteral("the database password \"%1\" in %2 does not decipher with the cipher key in use "
                           "(QOTARN_CIPHER_KEY when set): it was enciphered with another key, or it is damaged")
                .arg(name, file));
    }
    return Status::success();
}

} // namespace

Status loadConfiguration() {
    const ConfigText text = readConfiguration();
    if (text.status != ConfigReadStatus::Ok) {
        return Status::failure(text.error);
    }
    IniFile ini;
    ini.setContent(text.plain);
    const QString structure = QString::fromLatin1(kSectionSystemStructure);
    // Reading can succeed even when the cipher key is the wrong one, and then gives meaningless
    // text. The section, matched without regard to case, is what tells a deciphered configuration
    // from such text.
    if (!ini.sections().contains(structure, Qt::CaseInsensitive)) {
        return Status::failure(
            QStringLiteral("%1 deciphers to no configuration (no [%2] section): it was enciphered with another "
                           "cipher key than the one in use (QOTARN_CIPHER_KEY when set), or it is damaged")
                .arg(text.file, structure));
    }
    // The IniFile above serves the section test alone; ReadSystemStructure does its own loading,
    // and runs only once the text has proved to be a configuration.
    if (!ReadSystemStructure()) {
        return Status::failure(QStringLiteral("cannot read %1").arg(text.file));
    }
    return Status::success();
}

Result<InstallationRegistry> locateInstallationRegistry() {
    if (Status loaded = loadConfiguration(); !loaded) {
        return loaded;
    }
    QString error;
    // Settling needs the loaded settings and may replace the password in them. It therefore stands
    // between loading and the check below: with a password taken earlier, the connection string
    // could carry the one the database no longer opens with.
    if (!settleDatabasePassword(DatabaseKind::Registry, error)) {
        return Status::failure(error);
    }
    if (Status password = registryPasswordProblem(); !password) {
        return password;
    }
    const QString folder = installation().dataSystemFolder(settings().VolumeLAN);
    InstallationRegistry registry;
    registry.file = databaseFilePath(folder, settings().DBRecords);
    // A missing file is reported by its path here, before a connection string exists. A folder of
    // the same name is refused too, because isFile is false for it.
    if (!QFileInfo(registry.file).isFile()) {
        return Status::failure(QStringLiteral("registry database not found: ") + registry.file);
    }
    registry.password = DecifraTesto(settings().PWDBRecords);
    registry.connection = makeConnectionString(registry.file, registry.password);
    return registry;
}

Result<Database> openInstallationRegistry() {
    // The location is worked out again at each call, so the configuration is read anew and
    // settings() with it. A caller that opens several times should keep the location and use
    // openRegistry.
    const Result<RegistryLocation> location = installationRegistryLocation();
    if (!location) {
        return location.status();
    }
    return openRegistry(*location);
}

Result<Database> openRegistry(const RegistryLocation& location) {
    Database registry;
    if (!registry.openConnectionString(location.connection())) {
        return Result<Database>::failure(registry.lastError());
    }
    return registry;
}

Result<Database> openInstallationRegistryFile() {
    const Result<InstallationRegistry> located = locateInstallationRegistry();
    if (!located) {
        return Result<Database>::failure(located.error());
    }
    Database registry;
    if (!registry.openConnectionString(located->connection)) {
        return Result<Database>::failure(registry.lastError());
    }
    return registry;
}
