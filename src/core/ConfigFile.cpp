// Readers and writers of the configuration file, over the INI layer and the file cipher, in memory.
#include "core/ConfigFile.h"

#include "core/IniFile.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "core/platform/PlatformLayer.h"
#include "crypto/CipherProcedures.h"
#include "crypto/CipherSettings.h"
#include "crypto/clsTwofish.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Moves the configuration between its file and the settings() record, through an INI text held in
// memory. A section reader loads the file and copies its keys into the record; a section writer
// loads the whole file, replaces its own keys and enciphers the result, so that the other sections
// survive. The technician's functions work on the whole text instead, and check it before they
// store it. Whether a path is ciphered is decided only by comparing it with the installation's
// configFile().
bool samePath(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The ciphered configuration is read in memory; any other path is a plain file.
bool isCipheredConfig(const QString& path) {
    return samePath(path, installation().configFile());
}

struct LoadedConfig {
    bool readable = true; // false when the file exists but cannot be read
    bool intact = true;   // false when sys.key exists but does not decipher
};

// Loads the file into ini. A damaged sys.key (or one enciphered with another key) reads as an empty file and is
// marked so that no writer replaces it.
LoadedConfig loadConfig(const QString& path, IniFile& ini) {
    // A plain copy left by a crash of an earlier version is never read, nor left behind.
    QFile::remove(installation().configCopyFile());
    if (!isCipheredConfig(path)) {
        return {ini.load(path), true};
    }
    const ConfigText text = decipherConfigFile(path);
    ini.setContent(text.plain);
    // A file that does not exist gives true twice, so a writer may create it. Unreadable gives
    // {false, true} and DoesNotDecipher {true, false}; both stop a writer, but only the first
    // stops a reader.
    return {text.status != ConfigReadStatus::Unreadable, text.status != ConfigReadStatus::DoesNotDecipher};
}

bool readSection(const char* section, const QString& givenPath) {
    IniFile ini;
    // Only readable is tested: a file that does not decipher leaves ini empty, so the keys take
    // their default values and the result is still true.
    if (!loadConfig(givenPath.isEmpty() ? ConfigSource() : givenPath, ini).readable) {
        return false;
    }
    const QString sectionName = QString::fromUtf8(section);
    Settings& record = settings();
    for (const SettingKey& key : sectionKeys(section)) {
        // key.field is a pointer to a member of Settings, so the table behind sectionKeys() alone
        // decides which fields are filled.
        record.*key.field = ini.value(sectionName, QString::fromUtf8(key.name), QString::fromUtf8(key.defaultValue));
    }
    // Must follow the loop: a value under the written key replaces whatever the loop left in
    // FileLogoTestata, while an empty one leaves the field alone.
    if (sectionName == QLatin1String(kSectionUserProfile)) {
        const QString written = ini.value(sectionName, QString::fromUtf8(kKeyLetterheadLogoWritten));
        if (!written.isEmpty()) {
            record.FileLogoTestata = written;
        }
    }
    return true;
}

bool writeSection(const char* section, const QString& givenPath) {
    const QString path = givenPath.isEmpty() ? ConfigSource() : givenPath;
    IniFile ini;
    // The whole file is loaded although one section changes, because the save below replaces the
    // whole file and would lose whatever was not in ini.
    const LoadedConfig loaded = loadConfig(path, ini);
    if (!loaded.readable || !loaded.intact) {
        return false;
    }
    const QString sectionName = QString::fromUtf8(section);
    const Settings& record = settings();
    for (const SettingKey& key : sectionKeys(section)) {
        ini.setValue(sectionName, QString::fromUtf8(key.name), record.*key.field);
    }
    if (sectionName == QLatin1String(kSectionUserProfile)) {
        // readSection() prefers this key, so an older logo left here would override the new one at
        // the next read.
        ini.setValue(sectionName, QString::fromUtf8(kKeyLetterheadLogoWritten), record.FileLogoTestata);
    }
    // A plain source is saved first, and if that fails sys.key is not touched. Whatever the path,
    // the text then goes enciphered into configFile().
    if (!isCipheredConfig(path) && !ini.save(path)) {
        return false;
    }
    return encipherConfigFile(ini.content(), installation().configFile()).ok();
}

// The reasons a technician's configuration cannot be stored; empty when it can.
QString configurationProblem(const IniFile& ini) {
    const QString structure = QString::fromLatin1(kSectionSystemStructure);
    if (ini.sections().isEmpty()) {
        return QStringLiteral("not a configuration: no [section] line found");
    }
    if (!ini.sections().contains(structure, Qt::CaseInsensitive)) {
        return QStringLiteral("not a whole configuration: the section [%1] is missing").arg(structure);
    }
    QStringList missing;
    QStringList foreign;
    for (const char* key : {kKeyRegistryPassword, kKeyStaffPassword}) {
        const QString name = QString::fromLatin1(key);
        const QString value = ini.value(structure, name);
        if (value.isEmpty()) {
            // The quotes make the trailing space of "PWDBStaff " visible in the message; the space
            // is part of the key.
            missing << QLatin1Char('"') + name + QLatin1Char('"');
        } else if (DecifraTesto(value).isEmpty()) {
            foreign << QLatin1Char('"') + name + QLatin1Char('"');
        }
    }
    // Absent passwords are reported before undecipherable ones. With both absent the message ends
    // in "PWDBRecords" and "PWDBStaff ", joined by the word and.
    if (!missing.isEmpty()) {
        return QStringLiteral("not a whole configuration: [%1] lacks the database password %2")
            .arg(structure, missing.join(QStringLiteral(" and ")));
    }
    if (!foreign.isEmpty()) {
        return QStringLiteral("the database password %1 does not decipher with the cipher key in use "
                              "(QOTARN_CIPHER_KEY when set): encipher it with qotarn-tool text-cipher encrypt")
            .arg(foreign.join(QStringLiteral(" and ")));
    }
    return {};
}

} // namespace

ConfigText decipherConfigFile(const QString& path, const QString& key) {
    ConfigText result;
    result.file = path;
    const QFileInfo info(path);
    // The status is still the Missing it was constructed with, so only the error text is set here.
    if (!info.exists()) {
        result.error = QStringLiteral("%1 not found").arg(path);
        return result;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        result.status = ConfigReadStatus::Unreadable;
        result.error = QStringLiteral("cannot read %1: %2")
                           .arg(path, info.isFile() ? file.errorString() : QStringLiteral("not a file"));
        return result;
    }
    QByteArray bytes = file.readAll();
    // readAll() returns no error of its own; without this test a failed read could pass for an
    // empty file, which a writer is allowed to replace.
    if (file.error() != QFileDevice::NoError) {
        result.status = ConfigReadStatus::Unreadable;
        result.error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    // Matches encipherConfigFile(), which writes an empty text without ciphering it, so there is
    // nothing to decipher.
    if (bytes.isEmpty()) {
        result.status = ConfigReadStatus::Ok; // an empty file holds an empty configuration
        return result;
    }
    clsTwofish cipher;
    cipher.DecryptByte(bytes, key.isEmpty() ? fixedCipherKey() : key);
    // plain is filled only after this test, so a caller that ignores the status gets an empty text
    // and not wrongly deciphered bytes.
    if (cipher.status() != CipherStatus::Ok) {
        result.status = ConfigReadStatus::DoesNotDecipher;
        result.error = QStringLiteral("%1 does not decipher: the file is damaged or enciphered with another key than "
                                      "the cipher key in use (QOTARN_CIPHER_KEY when set)")
                           .arg(path);
        return result;
    }
    result.status = ConfigReadStatus::Ok;
    result.plain = bytes;
    return result;
}

ConfigText readConfiguration() {
    const Installation& inst = installation();
    const QString plainOverride = inst.plainConfigFile();
    // An existing override decides the outcome alone: when it cannot be opened the result is
    // Unreadable, with no falling back to sys.key.
    if (!QFileInfo::exists(plainOverride)) {
        ConfigText text = decipherConfigFile(inst.configFile());
        // Only this case needs another message, because here neither file was found; the other
        // errors already name the file at fault.
        if (text.status == ConfigReadStatus::Missing) {
            text.error = QStringLiteral("no configuration in %1: %2 not found (nor the plain override sys.sys)")
                             .arg(inst.systemFolder(), inst.configFile());
        }
        return text;
    }
    ConfigText result;
    result.file = plainOverride;
    QFile file(plainOverride);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ConfigReadStatus::Unreadable;
        result.error = QStringLiteral("cannot read %1: %2").arg(plainOverride, file.errorString());
        return result;
    }
    result.plain = file.readAll();
    result.status = ConfigReadStatus::Ok;
    return result;
}

Status encipherConfigFile(const QByteArray& plain, const QString& path) {
    // The cipher works in place, so it is given a copy and the caller's text stays plain.
    QByteArray bytes = plain;
    if (!bytes.isEmpty()) {
        clsTwofish cipher;
        cipher.EncryptByte(bytes, fixedCipherKey());
        if (cipher.status() != CipherStatus::Ok) {
            return Status::failure(QStringLiteral("cannot encipher %1: %2").arg(path, cipher.errorText()));
        }
    }
    // Written beside the file and renamed over it once complete.
    QSaveFile file(path);
    // The order of the tests matters: after a short write commit() is not reached, and QSaveFile
    // discards its temporary file when it is destroyed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return Status::failure(QStringLiteral("cannot write %1: %2; it is unchanged").arg(path, file.errorString()));
    }
    return Status::success();
}

Status storeConfiguration(const QByteArray& plain) {
    const Installation& inst = installation();
    if (QFileInfo(inst.plainConfigFile()).isFile()) {
        // Start-up enciphers the override again: it must hold the same text.
        IniFile ini;
        ini.setContent(plain);
        // The override goes first, so when it cannot be saved the function ends with sys.key still
        // untouched.
        if (!ini.save(inst.plainConfigFile())) {
            return Status::failure(QStringLiteral("cannot write %1; nothing stored").arg(inst.plainConfigFile()));
        }
    }
    return encipherConfigFile(plain, inst.configFile());
}

QString ConfigSource() {
    const Installation& inst = installation();
    // Asking for the source also deletes a leftover plain copy, before any path is returned.
    QFile::remove(inst.configCopyFile());
    const QString plainOverride = inst.plainConfigFile();
    return QFileInfo(plainOverride).isFile() ? plainOverride : inst.configFile();
}

void DropConfigCopy(const QString& path) {
    // Only the file name counts: a program folder whose path holds ".dat" must not cost the sys.sys override.
    if (QFileInfo(path).fileName().contains(QLatin1String(".dat"), Qt::CaseInsensitive)) {
        QFile::remove(path);
    }
}

bool ReadSystemStructure(const QString& path) {
    return readSection(kSectionSystemStructure, path);
}

bool ReadInterfaceSettings(const QString& path) {
    return readSection(kSectionInterface, path);
}

bool ReadUserProfile(const QString& path) {
    return readSection(kSectionUserProfile, path);
}

bool ReadAuthorProfile(const QString& path) {
    return readSection(kSectionAuthorProfile, path);
}

bool ReadDistributorProfile(const QString& path) {
    return readSection(kSectionDistributorProfile, path);
}

bool WriteInterfaceSettings(const QString& path) {
    return writeSection(kSectionInterface, path);
}

bool WriteUserProfile(const QString& path) {
    if (writeSection(kSectionUserProfile, path)) {
        return true;
    }
    // Reached when the source could not be read or deciphered as well as when a write failed; the
    // settings record keeps its values in each case.
    ShowOkPanel(kColourRed,
                QStringLiteral("Attention error occurred while updating User profile in NELTA configuration template"
                               "\r\n\r\n"
                               "Please report to author Err. # ; 2093/34 on SYS.SYS"));
    return false;
}

bool WriteConfigValue(const QString& file, const QString& section, const QString& key, const QString& value) {
    IniFile ini;
    const LoadedConfig loaded = loadConfig(file, ini);
    // Loading a file that does not decipher leaves ini empty, so going on would replace the whole
    // configuration with this single value.
    if (!loaded.readable || !loaded.intact) {
        return false;
    }
    ini.setValue(section, key, value);
    // The source ConfigSource() names may be sys.key itself: it stays ciphered.
    return isCipheredConfig(file) ? encipherConfigFile(ini.content(), file).ok() : ini.save(file);
}

bool EncipherPlainOverride() {
    const QString plainOverride = installation().plainConfigFile();
    if (!QFileInfo(plainOverride).isFile()) {
        return true;
    }
    QFile file(plainOverride);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The bytes are enciphered as they stand, without passing through IniFile, and the override
    // stays on disk, so later reads still prefer it.
    return encipherConfigFile(file.readAll(), installation().configFile()).ok();
}

Result<QByteArray> ReadPlainConfig() {
    QFile::remove(installation().configCopyFile());
    ConfigText text = readConfiguration();
    // Stricter than the section readers: a file that does not decipher is a failure here, not an
    // empty configuration that could be edited and stored back.
    if (text.status != ConfigReadStatus::Ok) {
        return Result<QByteArray>::failure(text.error);
    }
    return text.plain;
}

Status StorePlainConfig(const QByteArray& plain) {
    IniFile ini;
    ini.setContent(plain);
    // Checked before any file is touched, so a refused text leaves both the configuration and its
    // backup as they were.
    if (const QString problem = configurationProblem(ini); !problem.isEmpty()) {
        return Status::failure(problem + QStringLiteral("; nothing stored"));
    }
    const Installation& inst = installation();
    const QString key = inst.configFile();
    // The backup must precede the store, which replaces sys.key. On a first store there is no
    // sys.key, and the copy is skipped.
    if (QFileInfo::exists(key) && !copyFileReplacing(key, inst.configBackupFile())) {
        return Status::failure(QStringLiteral("cannot keep the previous configuration as %1; nothing stored")
                                   .arg(inst.configBackupFile()));
    }
    return storeConfiguration(ini.content());
}

int removeStrayConfigFiles(const Installation& where) {
    // A null installation has no folders to search.
    if (where.isNull()) {
        return 0;
    }
    int removed = 0;
    if (QFile::remove(where.configCopyFile())) {
        ++removed;
    }
    // The temporaries of a replacement in one step: the file's name and six letters or digits.
    const QString targets[] = {where.configFile(), where.plainConfigFile(), where.configTemplateFile()};
    for (const QString& target : targets) {
        const QFileInfo info(target);
        // The name is escaped so that its dots match only dots, and the pattern is anchored at
        // both ends: "sys.key.a1B2c3" matches, "sys.key.bak" has too few letters, and
        // "sys.key.stampo.a1B2c3" matches only for the template.
        const QRegularExpression temporary(QLatin1Char('^') + QRegularExpression::escape(info.fileName()) +
                                           QStringLiteral("\\.[A-Za-z0-9]{6}$"));
        // Hidden and system files are listed too, since entryList() would otherwise pass over
        // them.
        const QStringList names = QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            // sys.key.stampo is the configuration template's name, never a temporary.
            if (name.contains(temporary) && !name.endsWith(QLatin1String(".stampo")) &&
                QFile::remove(info.absolutePath() + QLatin1Char('/') + name)) {
                // Counted only once the removal has succeeded; a file that cannot be deleted is
                // passed over and the search goes on.
                ++removed;
            }
        }
    }
    return removed;
}
