// The staff database's schema: its script (built into the program from the factory tree) and the making of a new,
// empty staff file.
#pragma once

#include "db/DatabaseFactory.h"

#include <QString>
#include <QStringList>

[[nodiscard]] QString staffSchemaScript();
// Supervisore, ProfiliPersonali, Autore.
[[nodiscard]] QStringList staffTableNames();
// Makes a new, empty staff file at path, enciphered with the (deciphered) staff password.
[[nodiscard]] Status createStaffDatabase(const QString& path, const QString& password,
                                         ExistingFile existing = ExistingFile::Keep);
