// The registry database's schema.
#include "registry/store/RegistrySchema.h"

QStringList registryTableNames() {
    return {QStringLiteral("Pazienti"), QStringLiteral("Tracciati"), QStringLiteral("PesiIndicatori"),
            QStringLiteral("ImmaginiAllegate")};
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
