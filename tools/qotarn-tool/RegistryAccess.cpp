// Finding an installation's registry.
#include "RegistryAccess.h"

#include "core/ConfigFile.h"
#include "core/Installation.h"
#include "registry/db/ConnectionString.h"

#include <QFileInfo>

// Reads the configuration first, because the folder, the file name and the password all come from
// settings(), then returns the registry's path with its connection text, or a one-line reason.
Result<InstallationRegistry> locateInstallationRegistry() {
    if (!ReadSystemStructure()) {
        return Result<InstallationRegistry>::failure(QStringLiteral("cannot read the configuration of ") +
                                                     installation().programFolder());
    }
    const QString folder = installation().dataSystemFolder(settings().VolumeLAN);
    InstallationRegistry registry;
    registry.file = databaseFilePath(folder, settings().DBRecords);
    // isFile() is also false for a folder of that name, so both cases stop here, before the
    // connection text is built.
    if (!QFileInfo(registry.file).isFile()) {
        return Result<InstallationRegistry>::failure(QStringLiteral("registry database not found: ") + registry.file);
    }
    registry.connection = BuildConnectionString(folder, settings().DBRecords, settings().PWDBRecords);
    return registry;
}
