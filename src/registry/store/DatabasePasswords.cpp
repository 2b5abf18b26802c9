// The database passwords of an installation: new ones, changes, and the settling of an interrupted change.
#include "registry/store/DatabasePasswords.h"

#include "core/ConfigFile.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "crypto/CipherSettings.h"
#include "crypto/TextCipher.h"
#include "db/ConnectionString.h"
#include "db/Database.h"
#include "db/EngineError.h"
#include "db/WriterLock.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <optional>

namespace {

// Changes the password of an encrypted database together with the configuration that records it,
// in steps that can be settled after an interruption. changeDatabasePassword() stores the new
// value as pending, re-keys the database and then its template, and finally makes the pending
// value current. settleDatabasePassword() finds out which of the two values opens the database and
// completes or undoes the change accordingly. The configuration and settings() hold enciphered
// values; the plain ones are used to open and re-key files. keyNewInstallation() gives a new tree
// random passwords by the same re-keying.
constexpr int kPasswordLength = 32;

// One hook for the whole process, empty until setPasswordChangeHook() sets it.
PasswordChangeHook& changeHook() {
    static PasswordChangeHook hook;
    return hook;
}

const QString& structureSection() {
    static const QString name = QString::fromLatin1(kSectionSystemStructure);
    return name;
}

QString passwordKey(DatabaseKind kind) {
    return QString::fromLatin1(kind == DatabaseKind::Registry ? kKeyRegistryPassword : kKeyStaffPassword);
}

// The pending value has a key of its own beside the current one, so both passwords are on record
// while it is uncertain which of them the file has.
QString pendingKey(DatabaseKind kind) {
    return QString::fromLatin1(kind == DatabaseKind::Registry ? kKeyRegistryPasswordPending : kKeyStaffPasswordPending);
}

QString databaseName(DatabaseKind kind) {
    return kind == DatabaseKind::Registry ? QStringLiteral("registry") : QStringLiteral("staff");
}

// Gives a reference into the settings in memory, to be assigned the enciphered value, not the
// plain password.
QString& settingsPassword(DatabaseKind kind) {
    return kind == DatabaseKind::Registry ? settings().PWDBRecords : settings().PWDBStaff;
}

// The template start-up restores a missing registry from.
QString registryTemplateFile(const Installation& where) {
    return where.path(QStringLiteral("\\SYSTEM\\templates\\qo.cvd.stampo"));
}

// A password value of the configuration deciphered; empty when it does not decipher.
QString plainPassword(const QString& enciphered, const QString& key = {}) {
    return TextCipher(key).decipher(enciphered).value_or(QString());
}

// The database file the configuration names (in the system folder in use, on the network volume in network mode)
// and, for the registry, the template database start-up restores it from.
struct DatabaseFiles {
    QString database;
    QString templateDatabase; // empty when there is none
};

// Takes the paths from the configuration passed in, with the default names where it has no entry.
// The staff database has no template.
DatabaseFiles databaseFiles(const IniFile& ini, DatabaseKind kind) {
    const Installation& inst = installation();
    const Settings defaults = defaultSettings();
    const QString folder = inst.dataSystemFolder(ini.value(structureSection(), QStringLiteral("VolumeLAN")));
    if (kind == DatabaseKind::Staff) {
        return {databaseFilePath(folder, ini.value(structureSection(), QStringLiteral("DBStaff "), defaults.DBStaff)),
                {}};
    }
    // The template belongs to the installation itself, not to the data folder that VolumeLAN
    // selects. When its file is absent the path stays empty, and callers skip the template.
    const QString templateDatabase = registryTemplateFile(inst);
    return {databaseFilePath(folder, ini.value(structureSection(), QStringLiteral("DBRecords"), defaults.DBRecords)),
            QFileInfo(templateDatabase).isFile() ? templateDatabase : QString()};
}

// An empty password counts as a failure without opening the file, because plainPassword() gives an
// empty text for a value that does not decipher.
bool opensWith(const QString& file, const QString& password) {
    Database db;
    return !password.isEmpty() && db.open(file, password);
}

// Opens with the old password and re-keys over the same connection; either failure puts the
// engine's message in error.
bool rekeyFile(const QString& file, const QString& from, const QString& to, QString& error) {
    Database db;
    if (!db.open(file, from) || !db.rekey(to)) {
        error = db.lastError();
        return false;
    }
    return true;
}

// Reads the configuration afresh on each call, so a caller sees what an earlier step has just
// stored.
std::optional<IniFile> configurationInUse(QString& error) {
    const ConfigText text = readConfiguration();
    if (text.status != ConfigReadStatus::Ok) {
        error = text.error;
        return std::nullopt;
    }
    IniFile ini;
    ini.setContent(text.plain);
    return ini;
}

// Applies the edit to the configuration in use, then to its template. A template that does not decipher with the
// key in use (one made under another key) is left alone: restored, it would not be read anyway.
bool editConfigurations(const std::function<void(IniFile&)>& edit, QString& error) {
    std::optional<IniFile> live = configurationInUse(error);
    if (!live) {
        return false;
    }
    // The same edit runs on two separate texts, the live one and the template, so it must not rely
    // on being called once.
    edit(*live);
    if (Status stored = storeConfiguration(live->content()); !stored) {
        error = stored.error();
        return false;
    }
    const QString templateFile = installation().configTemplateFile();
    const ConfigText text = decipherConfigFile(templateFile);
    if (text.status != ConfigReadStatus::Ok) {
        return true;
    }
    IniFile copy;
    copy.setContent(text.plain);
    edit(copy);
    // The live configuration is already stored here, so a failure at this point does not mean that
    // nothing changed.
    if (Status stored = encipherConfigFile(copy.content(), templateFile); !stored) {
        error = stored.error();
        return false;
    }
    return true;
}

// Without a hook no step stops. A hook that returns false ends the change right there, with the
// files and the pending value left as an interruption would leave them.
bool stoppedAfter(int step, QString& error) {
    if (changeHook() && !changeHook()(step)) {
        error = QStringLiteral("stopped after step %1").arg(step);
        return true;
    }
    return false;
}

} // namespace

QString newDatabasePassword() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The terminating null is not part of the alphabet: 26 + 26 + 10 characters leave a size of
    // 62, and bounded(62) gives 0 to 61.
    constexpr quint32 kAlphabetSize = sizeof(kAlphabet) - 1;
    QString password;
    password.reserve(kPasswordLength);
    for (int i = 0; i < kPasswordLength; ++i) {
        // The system generator is used because it is suited to secrets, unlike a seeded one whose
        // sequence can be repeated.
        password += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(kAlphabetSize)]);
    }
    return password;
}

// Can be called at any time: without a pending value it changes nothing and returns true. If it
// fails before the configuration is stored, the pending value stays, and a later call can try
// again.
bool settleDatabasePassword(DatabaseKind kind, QString& error) {
    const std::optional<IniFile> ini = configurationInUse(error);
    if (!ini) {
        return false;
    }
    const QString pending = ini->value(structureSection(), pendingKey(kind));
    const QString current = ini->value(structureSection(), passwordKey(kind));
    if (pending.isEmpty()) {
        return true;
    }
    const DatabaseFiles files = databaseFiles(*ini, kind);
    const QString pendingPlain = plainPassword(pending);
    const QString currentPlain = plainPassword(current);
    QString target;
    QString other;
    // The database decides the direction, since it is re-keyed before its template. Stopped after
    // step 1 it still opens with the current password and the change is undone; stopped after step
    // 2 or 3 it opens with the pending one and the change is completed.
    if (opensWith(files.database, pendingPlain)) {
        target = pending; // re-keyed already: the change goes on
        other = currentPlain;
    } else if (opensWith(files.database, currentPlain)) {
        target = current; // never re-keyed: the change is undone
        other = pendingPlain;
    } else {
        error = QStringLiteral("neither the current nor the pending %1 password of the configuration opens %2")
                    .arg(databaseName(kind), files.database);
        return false;
    }
    const QString targetPlain = plainPassword(target);
    // The template follows the database, and is re-keyed just when it fails with the target
    // password and opens with the other. One that opens with neither is left alone and does not
    // block the settling.
    if (!files.templateDatabase.isEmpty() && !opensWith(files.templateDatabase, targetPlain) &&
        opensWith(files.templateDatabase, other) && !rekeyFile(files.templateDatabase, other, targetPlain, error)) {
        return false;
    }
    const bool stored = editConfigurations(
        [&](IniFile& config) {
            // Setting the password and removing the pending value go into one edit, so the stored
            // text never has the new state by halves.
            config.setValue(structureSection(), passwordKey(kind), target);
            config.remove(structureSection(), pendingKey(kind));
        },
        error);
    if (stored) {
        // The settings in memory follow after the configuration is stored, so they do not run
        // ahead of it.
        settingsPassword(kind) = target;
    }
    return stored;
}

// The two databases are settled independently: a failure with the registry does not keep the staff
// database from its turn.
void settleDatabasePasswords() {
    QString ignored;
    static_cast<void>(settleDatabasePassword(DatabaseKind::Registry, ignored));
    static_cast<void>(settleDatabasePassword(DatabaseKind::Staff, ignored));
}

bool changeDatabasePassword(DatabaseKind kind, const QString& newPassword, QString& error) {
    if (newPassword.isEmpty()) {
        error = QStringLiteral("the new password is empty; nothing changed");
        return false;
    }
    // No other writer from the first look at the files to the last re-key: a restore could replace the database
    // under the change, an import could be committing while it is re-keyed.
    std::optional<WriterLock> databaseWriter;
    // Both locks are declared outside the block below, so they are held until the function
    // returns.
    std::optional<WriterLock> templateWriter;
    {
        const std::optional<IniFile> read = configurationInUse(error);
        if (!read) {
            return false;
        }
        const DatabaseFiles locked = databaseFiles(*read, kind);
        databaseWriter.emplace(locked.database);
        if (Status held = databaseWriter->lock(kBusyTimeoutMs); !held) {
            error = held.error() + QStringLiteral("; nothing changed");
            return false;
        }
        if (!locked.templateDatabase.isEmpty()) {
            templateWriter.emplace(locked.templateDatabase);
            if (Status held = templateWriter->lock(kBusyTimeoutMs); !held) {
                error = held.error() + QStringLiteral("; nothing changed");
                return false;
            }
        }
    }
    // A change left over from earlier is settled first; otherwise the new pending value would
    // overwrite the only record of a password the database may already have.
    if (!settleDatabasePassword(kind, error)) {
        return false;
    }
    // Read again because the settling may just have rewritten the configuration, and with it the
    // current password.
    const std::optional<IniFile> ini = configurationInUse(error);
    if (!ini) {
        return false;
    }
    const DatabaseFiles files = databaseFiles(*ini, kind);
    const QString current = plainPassword(ini->value(structureSection(), passwordKey(kind)));
    if (current.isEmpty()) {
        error = QStringLiteral("the configuration holds no %1 password that deciphers with the cipher key in use; "
                               "nothing changed")
                    .arg(databaseName(kind));
        return false;
    }
    if (!QFileInfo(files.database).isFile()) {
        error = QStringLiteral("%1 database not found: %2; nothing changed").arg(databaseName(kind), files.database);
        return false;
    }
    // Both files must open with the current password before anything is written, so a mismatch is
    // found while nothing has changed.
    for (const QString& file : {files.database, files.templateDatabase}) {
        if (!file.isEmpty() && !opensWith(file, current)) {
            error = QStringLiteral("%1 does not open with the configured %2 password; nothing changed")
                        .arg(file, databaseName(kind));
            return false;
        }
    }
    if (newPassword == current) {
        return true;
    }
    const QString enciphered = TextCipher().encipher(newPassword);
    // Tried before any re-keying: if the enciphered value did not decipher to the same password,
    // the configuration could no longer open the re-keyed database.
    if (plainPassword(enciphered) != newPassword) {
        error = QStringLiteral("the text cipher does not give the new password back; nothing changed");
        return false;
    }

    // 1. The pending value beside the current one.
    if (!editConfigurations([&](IniFile& config) { config.setValue(structureSection(), pendingKey(kind), enciphered); },
                            error)) {
        return false;
    }
    if (stoppedAfter(1, error)) {
        return false;
    }
    // 2. and 3. The database, then its template. After a failure the settling finishes or undoes what was done.
    const auto settleAfterFailure = [&]() {
        // The settling gets an error text of its own, so the caller still sees the failure that
        // led to it. The result is false even when the settling carries the change through.
        QString ignored;
        static_cast<void>(settleDatabasePassword(kind, ignored));
        return false;
    };
    if (!rekeyFile(files.database, current, newPassword, error)) {
        return settleAfterFailure();
    }
    if (stoppedAfter(2, error)) {
        return false;
    }
    if (!files.templateDatabase.isEmpty() && !rekeyFile(files.templateDatabase, current, newPassword, error)) {
        return settleAfterFailure();
    }
    if (stoppedAfter(3, error)) {
        return false;
    }
    // 4. The pending value becomes the current one.
    if (!editConfigurations(
            [&](IniFile& config) {
                config.setValue(structureSection(), passwordKey(kind), enciphered);
                config.remove(structureSection(), pendingKey(kind));
            },
            error)) {
        return settleAfterFailure();
    }
    // Reached after the configuration is stored, so connections built from the settings use the
    // new password from here on.
    settingsPassword(kind) = enciphered;
    return true;
}

void setPasswordChangeHook(PasswordChangeHook hook) {
    changeHook() = std::move(hook);
}

// Gives the databases of a new tree their own random passwords in place of the factory ones. The
// configuration is written last, so after a failure the staging tree may hold a re-keyed file that
// its configuration does not match.
bool keyNewInstallation(const Installation& staging, QString& error) {
    // The factory tree is enciphered with the system's own key; the new installation uses the key in use.
    const QString templateFile = staging.configTemplateFile();
    QString factoryKey = fixedCipherKey();
    ConfigText text = decipherConfigFile(templateFile, factoryKey);
    // The second key is tried just when the text does not decipher; other failures, such as an
    // unreadable file, are reported at once. The key that worked is kept, because the passwords
    // inside are deciphered with it too.
    if (text.status == ConfigReadStatus::DoesNotDecipher) {
        factoryKey = builtInCipherKey();
        text = decipherConfigFile(templateFile, factoryKey);
    }
    if (text.status != ConfigReadStatus::Ok) {
        error = QStringLiteral("the factory configuration cannot be read: %1").arg(text.error);
        return false;
    }
    IniFile ini;
    ini.setContent(text.plain);
    const Settings defaults = defaultSettings();
    const QString registryTemplate = registryTemplateFile(staging);
    // The staff database is looked for in the staging tree itself, whatever network volume the
    // configuration may name.
    const QString staff = databaseFilePath(staging.systemFolder(),
                                           ini.value(structureSection(), QStringLiteral("DBStaff "), defaults.DBStaff));
    const struct {
        DatabaseKind kind;
        QString file;
    } databases[] = {{DatabaseKind::Registry, registryTemplate}, {DatabaseKind::Staff, staff}};
    for (const auto& database : databases) {
        // The factory password is deciphered with the factory key, while the new one is enciphered
        // below with the key in use.
        const QString factoryPassword =
            plainPassword(ini.value(structureSection(), passwordKey(database.kind)), factoryKey);
        const QString password = newDatabasePassword();
        if (factoryPassword.isEmpty() || !rekeyFile(database.file, factoryPassword, password, error)) {
            error = QStringLiteral("cannot give the new %1 database its own password: %2")
                        .arg(databaseName(database.kind),
                             factoryPassword.isEmpty() ? QStringLiteral("no factory password") : error);
            return false;
        }
        ini.setValue(structureSection(), passwordKey(database.kind), TextCipher().encipher(password));
    }
    if (Status stored = encipherConfigFile(ini.content(), templateFile); !stored) {
        error = stored.error();
        return false;
    }
    return true;
}

// Passes keyNewInstallation() to MakeProgramFolder() as the step that re-keys the new tree.
bool MakePrivateProgramFolder(const QString& folder, QString& error, const QString& factoryRoot) {
    return MakeProgramFolder(folder, error, factoryRoot, keyNewInstallation);
}
