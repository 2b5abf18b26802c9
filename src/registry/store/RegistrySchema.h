// The registry database's schema: its script (built into the program from the factory tree), its tables, and the
// making of a new, empty registry file with the factory weights.
#pragma once

#include "db/DatabaseFactory.h"

#include <QString>
#include <QStringList>

// The text of the registry schema script.
[[nodiscard]] QString registrySchemaScript();
// Every table of the registry as the schema script makes them, in the script's order: the one list of what a
// registry holds, which its copies, checks, restores and reserve copies carry whole.
[[nodiscard]] QStringList registryTableNames();
// The tables every registry holds however old it is: those the start-up upgrades add (RegistryUpgrade.h) may be
// missing from a registry or a reserve copy made before them, which is still a registry and gets them at start-up.
[[nodiscard]] QStringList requiredRegistryTableNames();
// Makes a new registry file at path, enciphered with the (deciphered) registry password.
[[nodiscard]] Status createRegistryDatabase(const QString& path, const QString& password,
                                            ExistingFile existing = ExistingFile::Keep);

class Database;

// Makes the registry's tables, indexes and factory weights in an open, empty server database.
[[nodiscard]] Status createRegistrySchemaOnServer(Database& db);
// Checks that an open registry (either engine) holds every table and column of the schema.
[[nodiscard]] Status checkRegistrySchema(Database& db);
