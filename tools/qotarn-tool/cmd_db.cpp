// qotarn-tool db: the technician's check of an installation's registry database.
#include "HomeArguments.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "core/ConfigFile.h"
#include "core/Installation.h"
#include "core/Settings.h"
#include "registry/RegistryCheck.h"
#include "registry/db/ConnectionString.h"

#include <QFileInfo>
#include <ostream>

namespace {

void printDbUsage(std::ostream& os) {
    os << "Usage: qotarn-tool db check --home DIR\n\n"
       << "check  opens the installation's registry database (SYSTEM/qo.cvd, or the file the configuration names)\n"
       << "       with the configured password, runs the database engine's integrity check and prints the number\n"
       << "       of rows of its four tables. A wrong password, a damaged file or a missing table gives a one-line\n"
       << "       error and exit status 1.\n"
       << "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";
}

bool acceptsDbWords(const QStringList& words) {
    return words == QStringList{QStringLiteral("check")};
}

int check(ToolStreams& io) {
    const SettingsRestorer restorer;
    if (!ReadSystemStructure()) {
        io.err << "qotarn-tool db check: cannot read the configuration of " << installation().programFolder() << '\n';
        return 1;
    }
    const QString folder = installation().dataSystemFolder(settings().VolumeLAN);
    const QString file = databaseFilePath(folder, settings().DBRecords);
    if (!QFileInfo(file).isFile()) {
        io.err << "qotarn-tool db check: registry database not found: " << file << '\n';
        return 1;
    }
    const RegistryCheckReport report =
        checkRegistry(BuildConnectionString(folder, settings().DBRecords, settings().PWDBRecords));
    if (!report.opened) {
        io.err << "qotarn-tool db check: " << report.error << '\n';
        return 1;
    }
    if (!report.integrityProblems.isEmpty()) {
        const qsizetype more = report.integrityProblems.size() - 1;
        io.err << "qotarn-tool db check: database file " << file
               << " is damaged: " << report.integrityProblems.first().simplified();
        if (more > 0) {
            io.err << " (and " << more << " more problems)";
        }
        io.err << '\n';
        return 1;
    }
    QStringList missing;
    for (const TableRowCount& count : report.rowCounts) {
        if (!count.rows) {
            missing << count.table;
        }
    }
    if (!missing.isEmpty()) {
        io.err << "qotarn-tool db check: database file " << file
               << " lacks the registry tables: " << missing.join(QStringLiteral(", ")) << '\n';
        return 1;
    }
    io.out << "registry database: " << file << '\n' << "integrity check: ok\n";
    for (const TableRowCount& count : report.rowCounts) {
        io.out << count.table.leftJustified(18) << QString::number(*count.rows).rightJustified(8) << '\n';
    }
    return 0;
}

} // namespace

int runDbCommand(const QStringList& args, ToolStreams& io) {
    const auto parsed = parseHomeArguments(args, "db", printDbUsage, acceptsDbWords, io);
    if (const int* exitCode = std::get_if<int>(&parsed)) {
        return *exitCode;
    }
    const QString& home = std::get<HomeArguments>(parsed).home;
    const ScopedInstallation scoped{Installation(home)};
    if (!installation().holdsInstallation()) {
        io.err << "qotarn-tool db: " << installation().programFolder()
               << " holds no installation (no SYSTEM folder); make one with qotarn-tool init\n";
        return 1;
    }
    return check(io);
}
