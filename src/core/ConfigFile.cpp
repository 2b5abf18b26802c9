// Readers and writers of the configuration file, over the INI layer and the file cipher.
#include "core/ConfigFile.h"

#include "core/IniFile.h"
#include "core/Installation.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "crypto/CipherSettings.h"
#include "crypto/clsTwofish.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

struct PlainCopy {
    QString path;
    bool intact = true; // false when sys.key exists but does not decipher
};

// The plain file of the configuration, deciphering sys.key when there is no sys.sys. A damaged sys.key (or one
// enciphered with another key) leaves no copy: its keys read as their defaults and no writer may replace it.
PlainCopy openPlainCopy() {
    const Installation& inst = installation();
    const QString copy = inst.configCopyFile();
    QFile::remove(copy); // a copy left by a crash is never read, nor left behind
    const QString plainOverride = inst.plainConfigFile();
    if (QFileInfo(plainOverride).isFile()) {
        return {plainOverride, true};
    }
    const QString key = inst.configFile();
    const QFileInfo keyInfo(key);
    if (!keyInfo.isFile() || keyInfo.size() == 0) {
        return {copy, true};
    }
    // A wrong key or damaged data deciphers all the same, with an invalid size descriptor.
    clsTwofish cipher;
    if (!cipher.DecryptFile(key, copy, true, fixedCipherKey(), false) || cipher.status() != CipherStatus::Ok) {
        QFile::remove(copy);
        return {copy, false};
    }
    return {copy, true};
}

// Enciphers the plain file into sys.key; the cipher writes beside it and renames over it once the new content
// is complete, so sys.key is replaced atomically or not at all.
bool encipherIntoConfig(const QString& plainPath) {
    clsTwofish cipher;
    return cipher.EncryptFile(plainPath, installation().configFile(), true, fixedCipherKey(), false);
}

bool readSection(const char* section, const QString& givenPath) {
    const QString path = givenPath.isEmpty() ? ConfigSource() : givenPath;
    IniFile ini;
    const bool loaded = ini.load(path);
    DropConfigCopy(path);
    if (!loaded) {
        return false;
    }
    const QString sectionName = QString::fromUtf8(section);
    Settings& record = settings();
    for (const SettingKey& key : sectionKeys(section)) {
        record.*key.field = ini.value(sectionName, QString::fromUtf8(key.name), QString::fromUtf8(key.defaultValue));
    }
    if (sectionName == QLatin1String(kSectionUserProfile)) {
        const QString written = ini.value(sectionName, QString::fromUtf8(kKeyLetterheadLogoWritten));
        if (!written.isEmpty()) {
            record.FileLogoTestata = written;
        }
    }
    return true;
}

bool writeSection(const char* section, const QString& givenPath) {
    const PlainCopy copy = givenPath.isEmpty() ? openPlainCopy() : PlainCopy{givenPath, true};
    const auto dropCopy = qScopeGuard([&copy] { DropConfigCopy(copy.path); });
    if (!copy.intact) {
        return false;
    }
    IniFile ini;
    if (!ini.load(copy.path)) {
        return false;
    }
    const QString sectionName = QString::fromUtf8(section);
    const Settings& record = settings();
    for (const SettingKey& key : sectionKeys(section)) {
        ini.setValue(sectionName, QString::fromUtf8(key.name), record.*key.field);
    }
    if (sectionName == QLatin1String(kSectionUserProfile)) {
        ini.setValue(sectionName, QString::fromUtf8(kKeyLetterheadLogoWritten), record.FileLogoTestata);
    }
    return ini.save(copy.path) && encipherIntoConfig(copy.path);
}

} // namespace

QString ConfigSource() {
    return openPlainCopy().path;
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
    ShowOkPanel(kColourRed,
                QStringLiteral("Attention error occurred while updating User profile in NELTA configuration template"
                               "\r\n\r\n"
                               "Please report to author Err. # ; 2093/34 on SYS.SYS"));
    return false;
}

bool WriteConfigValue(const QString& file, const QString& section, const QString& key, const QString& value) {
    IniFile ini;
    if (!ini.load(file)) {
        return false;
    }
    ini.setValue(section, key, value);
    return ini.save(file);
}

bool EncipherPlainOverride() {
    const QString plainOverride = installation().plainConfigFile();
    if (!QFileInfo(plainOverride).isFile()) {
        return true;
    }
    return encipherIntoConfig(plainOverride);
}

std::optional<QByteArray> ReadPlainConfig(QString& error) {
    const PlainCopy copy = openPlainCopy();
    const auto dropCopy = qScopeGuard([&copy] { DropConfigCopy(copy.path); });
    if (!copy.intact) {
        error = QStringLiteral("%1 does not decipher: the file is damaged or enciphered with another key")
                    .arg(installation().configFile());
        return std::nullopt;
    }
    QFile file(copy.path);
    if (!file.exists()) {
        error =
            QStringLiteral("no configuration in %1 (neither sys.key nor sys.sys)").arg(installation().systemFolder());
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(copy.path, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

bool StorePlainConfig(const QByteArray& plain, QString& error) {
    IniFile ini;
    ini.setContent(plain);
    if (ini.sections().isEmpty()) {
        error = QStringLiteral("not a configuration: no [section] line found; nothing stored");
        return false;
    }
    const Installation& inst = installation();
    const QString target = QFileInfo(inst.plainConfigFile()).isFile() ? inst.plainConfigFile() : inst.configCopyFile();
    const auto dropCopy = qScopeGuard([&target] { DropConfigCopy(target); });
    if (!ini.save(target)) {
        error = QStringLiteral("cannot write %1; nothing stored").arg(target);
        return false;
    }
    if (!encipherIntoConfig(target)) {
        error = QStringLiteral("cannot encipher into %1; it is unchanged").arg(inst.configFile());
        return false;
    }
    return true;
}
