// The staff database's schema.
#include "profiles/StaffSchema.h"

// Lists the staff tables and creates a staff file by handing the schema script to the general
// database factory.
QStringList staffTableNames() {
    return {QStringLiteral("Supervisore"), QStringLiteral("ProfiliPersonali"), QStringLiteral("Autore")};
}

Status createStaffDatabase(const QString& path, const QString& password, ExistingFile existing) {
    return createDatabaseFromScript(path, password, staffSchemaScript(), existing);
}
