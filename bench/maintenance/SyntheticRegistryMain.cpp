// qotarn-synthetic-registry: appends synthetic cases (marked "SINTETICO", maintenance/SyntheticRegistry.h) to the
// registry of an installation, for measurements and the reliability harness. Never run it on a clinic's registry.
//
//     qotarn-synthetic-registry --home DIR --cases N [--tracings K] [--chart-bytes B]
#include "core/Installation.h"
#include "db/Database.h"
#include "maintenance/RegistryRestore.h"
#include "maintenance/SyntheticRegistry.h"

#include <QCoreApplication>
#include <cstdio>

// Reads name and value pairs from the command line, points the program at the given installation,
// opens its configured registry and inserts the requested synthetic cases. The installation must
// be set before configuredRegistryAccess is called, as that call takes no folder of its own. The
// exit code is 2 for a usage error, 1 when the registry cannot be found, opened or filled, and 0
// on success.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QString home;
    SyntheticRegistry shape;
    const QStringList words = app.arguments().mid(1);
    // Steps over two words at a time. The bound i + 1 keeps a last name without a value from being
    // read past the end, and the odd count is then refused below.
    for (qsizetype i = 0; i + 1 < words.size(); i += 2) {
        const QString& name = words.at(i);
        const QString& value = words.at(i + 1);
        if (name == QLatin1String("--home")) {
            home = value;
        } else if (name == QLatin1String("--cases")) {
            // toInt gives 0 for text that is not a number.
            shape.cases = value.toInt();
        } else if (name == QLatin1String("--tracings")) {
            shape.tracingsPerCase = value.toInt();
        } else if (name == QLatin1String("--chart-bytes")) {
            shape.chartBytes = value.toInt();
        }
    }
    if (home.isEmpty() || words.size() % 2 != 0) {
        std::fputs("usage: qotarn-synthetic-registry --home DIR --cases N [--tracings K] [--chart-bytes B]\n", stderr);
        return 2;
    }
    setInstallation(Installation(home));
    const Result<RegistryAccess> registry = configuredRegistryAccess();
    if (!registry) {
        std::fprintf(stderr, "qotarn-synthetic-registry: %s\n", qPrintable(registry.error()));
        return 1;
    }
    Database db;
    if (!db.open(registry->file, registry->password)) {
        std::fprintf(stderr, "qotarn-synthetic-registry: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    if (const Status added = insertSyntheticCases(db, shape); !added) {
        std::fprintf(stderr, "qotarn-synthetic-registry: %s\n", qPrintable(added.error()));
        return 1;
    }
    std::printf("%d synthetic cases added to %s\n", shape.cases, qPrintable(registry->file));
    return 0;
}
