// Build-time program that assembles the factory installation tree: the folders the configuration names, the
// plain files of the factory sources, the configuration template enciphered from the plain factory configuration
// (with the database passwords enciphered by the text cipher), and the template registry and staff databases
// made from the schema scripts.
//
//   qotarn-make-factory-tree --out DIR --config PLAIN.ini
//                            [--file SOURCE=TREE/PATH]...
// The database password comes from the environment variable QOTARN_FACTORY_DB_PASSWORD.
#include "core/ConfigFile.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/platform/PlatformLayer.h"
#include "crypto/CipherProcedures.h"
#include "profiles/StaffSchema.h"
#include "registry/store/RegistrySchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {

// Keys of STRUTTURA SISTEMA naming folders under the system folder, and under the data root (dirDati).
constexpr const char* kSystemFolderKeys[] = {"dirHelp",         "dirTutorial",      "DirLogs",
                                             "dirMultimediale", "dirModuliEsterni", "dirSkins",
                                             "dirSpoolSystema", "dirTemplates",     "dirDemo"};
constexpr const char* kDataFolderKeys[] = {"dirLavoroOngoing", "dirEditing", "dirReporitory", "dirStorage"};

// Returns the exit code, so that main can report and leave in one statement.
int fail(const QString& message) {
    std::fprintf(stderr, "qotarn-make-factory-tree: %s\n", message.toUtf8().constData());
    return 1;
}

// A folder value of the configuration ("\logs") as a relative path of the tree ("logs").
QString relativeFolder(const QString& value) {
    QString folder = value;
    // Separators are unified first, so the loop below strips leading backslashes too. A trailing
    // separator or a drive letter stays, and main refuses the folder because of it.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (folder.startsWith(QLatin1Char('/'))) {
        folder.remove(0, 1);
    }
    return folder;
}

bool isSafeRelative(const QString& relative) {
    // The colon test catches drive letters such as "C:x" on systems where Qt does not see them as
    // absolute. Only a whole ".." segment is refused: "a/../b" fails, "a..b" passes.
    return !relative.isEmpty() && !QDir::isAbsolutePath(relative) && !relative.contains(QLatin1Char(':')) &&
           !relative.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

struct Options {
    QString out;
    QString config;
    QStringList files; // SOURCE=TREE/PATH
};

// Reads the arguments as name and value pairs, and sets error only when it returns nothing. A
// repeated --out or --config keeps the last value, while each --file adds one more.
std::optional<Options> parseOptions(const QStringList& args, QString& error) {
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& name = args.at(i);
        // Checked before the name is known, so an unknown option in last place is reported as
        // lacking a value.
        if (i + 1 >= args.size()) {
            error = QStringLiteral("%1 needs a value").arg(name);
            return std::nullopt;
        }
        // The increment steps over the value, which is taken as it stands even if it looks like an
        // option.
        const QString& value = args.at(++i);
        if (name == QLatin1String("--out")) {
            options.out = value;
        } else if (name == QLatin1String("--config")) {
            options.config = value;
        } else if (name == QLatin1String("--file")) {
            options.files.append(value);
        } else {
            error = QStringLiteral("unknown option %1").arg(name);
            return std::nullopt;
        }
    }
    if (options.out.isEmpty() || options.config.isEmpty()) {
        error = QStringLiteral("--out and --config are required");
        return std::nullopt;
    }
    return options;
}

} // namespace

// Password, configuration and cipher are checked before the output folder is touched, so a failure
// there leaves the previous tree in place. A later failure leaves a partial tree, which the next
// run removes.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<Options> options = parseOptions(app.arguments().mid(1), error);
    if (!options) {
        return fail(error);
    }
    const QString password = qEnvironmentVariable("QOTARN_FACTORY_DB_PASSWORD");
    if (password.isEmpty()) {
        return fail(QStringLiteral("QOTARN_FACTORY_DB_PASSWORD is empty: the databases need a password"));
    }

    IniFile config;
    if (!QFileInfo(options->config).isFile() || !config.load(options->config)) {
        return fail(QStringLiteral("cannot read the factory configuration %1").arg(options->config));
    }
    const QString structure = QString::fromLatin1(kSectionSystemStructure);
    const QString enciphered = CifraTesto(password);
    // The round trip shows that the password can be recovered from the text stored in the
    // configuration; otherwise the databases made below could not be opened with it.
    if (enciphered.isEmpty() || DecifraTesto(enciphered) != password) {
        return fail(QStringLiteral("the text cipher does not give the password back"));
    }
    config.setValue(structure, QStringLiteral("PWDBRecords"), enciphered);
    // Both databases share one password. The space at the end belongs to the key as it is passed
    // here, as in "DBStaff " below.
    config.setValue(structure, QStringLiteral("PWDBStaff "), enciphered);

    // A fresh tree every time, so files removed from the sources leave it too.
    const QString out = QDir(options->out).absolutePath();
    // Deletes everything under --out, so that option must name a folder used for nothing else.
    if (QFileInfo::exists(out) && !QDir(out).removeRecursively()) {
        return fail(QStringLiteral("cannot empty %1").arg(out));
    }
    const QString system = QStringLiteral("SYSTEM");
    const QString data = relativeFolder(config.value(structure, QStringLiteral("dirDati"), QStringLiteral("\\QOTARN")));
    // These are made whatever the folder keys say, because the templates and the staff database
    // are written to fixed paths under SYSTEM below.
    QStringList folders{system, system + QStringLiteral("/templates"), data};
    for (const char* key : kSystemFolderKeys) {
        folders.append(system + QLatin1Char('/') + relativeFolder(config.value(structure, QString::fromLatin1(key))));
    }
    for (const char* key : kDataFolderKeys) {
        folders.append(data + QLatin1Char('/') + relativeFolder(config.value(structure, QString::fromLatin1(key))));
    }
    // Different keys may name the same folder, or one already in the list. Sorting makes the
    // written list independent of the order of the keys and puts a parent before its subfolders.
    folders.removeDuplicates();
    folders.sort();
    for (const QString& folder : folders) {
        // An empty value leaves a path such as "SYSTEM/", so the trailing slash test stops the
        // build instead of quietly accepting the parent folder.
        if (!isSafeRelative(folder) || folder.endsWith(QLatin1Char('/')) ||
            !QDir().mkpath(out + QLatin1Char('/') + folder)) {
            return fail(QStringLiteral("cannot make the folder '%1' named by the factory configuration").arg(folder));
        }
    }
    // Holds the folders' paths relative to the tree, one per line, with a newline after the last.
    QFile list(out + QLatin1Char('/') + QLatin1String(kFactoryFolderList));
    if (!list.open(QIODevice::WriteOnly) ||
        list.write((folders.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0) {
        return fail(QStringLiteral("cannot write %1").arg(list.fileName()));
    }
    list.close();

    for (const QString& pair : options->files) {
        // Splits at the first '=', so a tree path may contain that sign but a source path may not.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString source = pair.left(equals);
        const QString destination = pair.mid(equals + 1);
        const QString target = out + QLatin1Char('/') + destination;
        // The order matters: the pair is checked before anything is created, and the parent folder
        // exists before the copy. A missing '=' gives -1 and an empty source gives 0, so both are
        // refused here.
        if (equals <= 0 || !isSafeRelative(destination) || !QDir().mkpath(QFileInfo(target).absolutePath()) ||
            !copyFileReplacing(source, target)) {
            return fail(QStringLiteral("cannot place %1 in the tree").arg(pair));
        }
    }

    // The configuration template, enciphered in memory: its plain text with the passwords never reaches the disk.
    const QString configTemplate = out + QStringLiteral("/SYSTEM/templates/sys.key.stampo");
    // Must come after the two setValue calls, since content() has to include the enciphered
    // passwords.
    if (const Status stored = encipherConfigFile(config.content(), configTemplate); !stored) {
        return fail(QStringLiteral("cannot encipher the factory configuration: %1").arg(stored.error()));
    }

    // Uses the password enciphered into the configuration above; the two must stay the same for
    // the configuration to open this database.
    const Status registry = createRegistryDatabase(out + QStringLiteral("/SYSTEM/templates/qo.cvd.stampo"), password);
    if (!registry.ok()) {
        return fail(QStringLiteral("registry template: %1").arg(registry.error()));
    }
    const QString staffName = config.value(structure, QStringLiteral("DBStaff "), QStringLiteral("staff.cvd"));
    // isSafeRelative alone would let "sub/staff.cvd" through; the slash test keeps the database
    // directly in SYSTEM, the one folder sure to exist for it.
    if (!isSafeRelative(staffName) || staffName.contains(QLatin1Char('/'))) {
        return fail(QStringLiteral("the staff database name '%1' is not a plain file name").arg(staffName));
    }
    const Status staff = createStaffDatabase(out + QStringLiteral("/SYSTEM/") + staffName, password);
    if (!staff.ok()) {
        return fail(QStringLiteral("staff database: %1").arg(staff.error()));
    }
    return 0;
}
