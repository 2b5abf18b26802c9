// The check of a registry as a whole.
#include "registry/store/RegistryCheck.h"

#include "core/Clock.h"
#include "db/Database.h"
#include "registry/store/RegistryLocation.h"
#include "registry/store/RegistrySchema.h"
#include "registry/store/RegistryUpgrade.h"

#include <QFileInfo>
#include <algorithm>

// Examines an open registry in stages, gathers what it finds in a RegistryCheckReport and leaves
// the verdict to the report. Only a failed opening ends the check early; a failed integrity check,
// count or picture check is recorded and the next stage still runs. The verdicts are computed from
// the report's fields at each call. The overload for a location marks a server's report after the
// shared check has filled it, so soundness is to be asked of the finished report.
bool RegistryCheckReport::sound() const {
    if (!opened || !integrityProblems.isEmpty() || !missingTables().isEmpty() || !pictures) {
        return false;
    }
    const bool rowsWithFiles = pictures->rowsWithoutFiles.isEmpty() || rowsMayNameOtherWorkstations;
    // Files moved aside no longer count against the registry: 3 found and 3 moved passes, 3 found
    // and 2 moved does not, and 0 equals 0 when none was found.
    return rowsWithFiles && pictures->filesWithoutRows.size() == pictures->movedAside.size();
}

QStringList RegistryCheckReport::missingTables() const {
    QStringList missing;
    for (const TableRowCount& count : rowCounts) {
        if (!count.rows && !count.addedByUpgrade) {
            missing << count.table;
        }
    }
    return missing;
}

RegistryCheckReport checkRegistry(const QString& connection, const QString& pictureFolder, bool repair,
                                  const QDateTime& moment) {
    RegistryCheckReport report;
    Database db;
    if (!db.openConnectionString(connection)) {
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

    const QStringList added = tablesAddedByUpgrades();
    for (const QString& table : registryTableNames()) {
        TableRowCount count{table, std::nullopt, added.contains(table)};
        if (const auto name = db.tableName(table)) {
            Statement query =
                db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(Database::quoteIdentifier(*name)));
            // A count that fails leaves rows empty, so missingTables treats an unreadable table
            // like an absent one.
            if (query.step() == Statement::Step::Row) {
                count.rows = query.columnInt64(0);
            }
        }
        report.rowCounts.push_back(count);
    }
    if (db.tableName(QString::fromLatin1(kPictureTable))) {
        const Result<PictureCheck> pictures =
            checkPictureFolder(db, pictureFolder, repair, moment.isValid() ? moment : now());
        if (pictures) {
            report.pictures = *pictures;
        } else {
            report.pictureError = pictures.error();
        }
    }
    return report;
}

RegistryCheckReport checkRegistry(const RegistryLocation& location, bool repair, const QDateTime& moment) {
    RegistryCheckReport report = checkRegistry(location.connection(), location.pictureFolder(), repair, moment);
    report.rowsMayNameOtherWorkstations = location.onServer();
    return report;
}
