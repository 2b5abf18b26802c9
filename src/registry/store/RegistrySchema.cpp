// The registry database's schema.
#include "registry/store/RegistrySchema.h"

#include "registry/store/RegistryUpgrade.h"

// Derives the registry's table lists, its creation and its checks from one schema script, so that
// they cannot disagree. The script is parsed for names at the first call and the list kept; the
// required names are a copy without the upgrades' tables.
QStringList registryTableNames() {
    static const QStringList tables = scriptTableNames(registrySchemaScript());
    return tables;
}

QStringList requiredRegistryTableNames() {
    QStringList tables = registryTableNames();
    for (const QString& added : tablesAddedByUpgrades()) {
        tables.removeAll(added);
    }
    return tables;
}

Status createRegistryDatabase(const QString& path, const QString& password, ExistingFile existing) {
    return createDatabaseFromScript(path, password, registrySchemaScript(), existing);
}

Status createRegistrySchemaOnServer(Database& db) {
    return createServerSchemaFromScript(db, registrySchemaScript());
}

Status checkRegistrySchema(Database& db) {
    return checkSchemaAgainstScript(db, registrySchemaScript());
}
