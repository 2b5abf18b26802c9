// The check of a registry file.
#include "registry/store/RegistryCheck.h"

#include "db/Database.h"
#include "registry/store/RegistrySchema.h"

#include <algorithm>

bool RegistryCheckReport::sound() const {
    return opened && integrityProblems.isEmpty() &&
           std::all_of(rowCounts.begin(), rowCounts.end(), [](const TableRowCount& count) { return count.rows; });
}

RegistryCheckReport checkRegistry(const QString& connectionString) {
    RegistryCheckReport report;
    Database db;
    if (!db.openConnectionString(connectionString)) {
        report.error = db.lastError();
        return report;
    }
    report.opened = true;

    const auto integrity = db.integrityCheck();
    if (!integrity) {
        report.integrityProblems << db.lastError();
    } else if (*integrity != QStringList{QStringLiteral("ok")}) {
        report.integrityProblems = *integrity;
    }

    for (const QString& table : registryTableNames()) {
        TableRowCount count{table, std::nullopt};
        if (const auto name = db.tableName(table)) {
            Statement query =
                db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(Database::quoteIdentifier(*name)));
            if (query.step() == Statement::Step::Row) {
                count.rows = query.columnInt64(0);
            }
        }
        report.rowCounts.push_back(count);
    }
    return report;
}
