// The companion file of a reserve copy.
#include "maintenance/CopyCompanion.h"

#include "core/Clock.h"
#include "core/IniFile.h"
#include "crypto/CipherProcedures.h"
#include "crypto/CipherSettings.h"
#include "crypto/clsTwofish.h"
#include "db/Database.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Turns a list of copy descriptions into INI text and back, and keeps that text enciphered on
// disk. Loading reads the whole file, deciphers the buffer and parses it; saving formats,
// enciphers and replaces the file. In between, entries live in memory and are matched by salt, so
// a change made with set or keepOnly reaches the disk only through save. The salt is read from the
// copy file itself, which must therefore exist before its entry can be made.
const QString kSectionPrefix = QStringLiteral("COPIA ");
const QString kKeyPassword = QStringLiteral("PWDBRecords");
const QString kKeyMade = QStringLiteral("Creata");
const QString kRowsPrefix = QStringLiteral("Righe ");
constexpr qsizetype kSaltBytes = 16;

// The salt is part of the section name, so entries stay apart only while their salts differ; set
// replaces an entry of the same salt for that reason.
QByteArray iniText(const QList<CompanionEntry>& entries) {
    IniFile ini;
    for (const CompanionEntry& entry : entries) {
        const QString section = kSectionPrefix + QString::fromLatin1(entry.salt);
        ini.setValue(section, kKeyPassword, entry.encipheredPassword);
        ini.setValue(section, kKeyMade, entry.made);
        for (auto count = entry.counts.cbegin(); count != entry.counts.cend(); ++count) {
            ini.setValue(section, kRowsPrefix + count.key(), QString::number(count.value()));
        }
    }
    return ini.content();
}

// The sections "COPIA <salt>" and their keys; everything else is ignored.
QList<CompanionEntry> parseEntries(const QByteArray& text) {
    QList<CompanionEntry> entries;
    CompanionEntry* current = nullptr;
    for (const QByteArray& rawLine : text.split('\n')) {
        // Trimming also takes off a '\r', so text with Windows line ends parses the same.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString section = line.mid(1, line.size() - 2);
            // Cleared before the prefix is tested: keys under a section of another name are then
            // skipped instead of landing in the entry before it.
            current = nullptr;
            if (section.startsWith(kSectionPrefix)) {
                // Upper case, as databaseSalt returns it, because find and keepOnly compare the
                // bytes exactly.
                entries.append({section.mid(kSectionPrefix.size()).trimmed().toUpper().toLatin1(), {}, {}, {}});
                // Appending can move the list's storage, so this pointer is taken anew after each
                // append and never kept across one.
                current = &entries.last();
            }
            continue;
        }
        // The first '=' separates key from value, so a value that holds further '=' signs stays
        // whole.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (current == nullptr || equals < 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == kKeyPassword) {
            current->encipheredPassword = value;
        } else if (key == kKeyMade) {
            current->made = value;
        } else if (key.startsWith(kRowsPrefix)) {
            // "Righe Pazienti=120" is stored as "Pazienti" with 120; a value that is not a number
            // counts as 0.
            current->counts.insert(key.mid(kRowsPrefix.size()), value.toLongLong());
        }
    }
    return entries;
}

} // namespace

Result<CopyCompanion> CopyCompanion::load(const QString& path) {
    CopyCompanion companion;
    QFile file(path);
    // A missing file is a success without entries, so a first entry can be set and saved without a
    // special case.
    if (!file.exists()) {
        return companion;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Result<CopyCompanion>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    clsTwofish cipher;
    cipher.DecryptByte(bytes, fixedCipherKey());
    // Checked before parsing: the parser ignores what it does not recognise, so undeciphered bytes
    // could otherwise pass for a companion without entries.
    if (cipher.status() != CipherStatus::Ok) {
        return Result<CopyCompanion>::failure(
            QStringLiteral("%1 does not decipher: the file is damaged or made under another cipher key").arg(path));
    }
    companion.m_entries = parseEntries(bytes);
    return companion;
}

Status CopyCompanion::save(const QString& path) const {
    QByteArray bytes = iniText(m_entries);
    clsTwofish cipher;
    cipher.EncryptByte(bytes, fixedCipherKey());
    if (cipher.status() != CipherStatus::Ok) {
        return Status::failure(QStringLiteral("cannot encipher %1: %2").arg(path, cipher.errorText()));
    }
    // QSaveFile writes to a temporary file and takes the place of the old one at commit, so a
    // failed or short write leaves the previous companion as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return Status::failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); // kept by later replacements
    return Status::success();
}

std::optional<CompanionEntry> CopyCompanion::find(const QByteArray& salt) const {
    for (const CompanionEntry& entry : m_entries) {
        if (entry.salt == salt) {
            return entry;
        }
    }
    return std::nullopt;
}

void CopyCompanion::set(const CompanionEntry& entry) {
    for (CompanionEntry& existing : m_entries) {
        if (existing.salt == entry.salt) {
            existing = entry;
            return;
        }
    }
    m_entries << entry;
}

void CopyCompanion::keepOnly(const QList<QByteArray>& salts) {
    // An empty list of salts drops every entry.
    m_entries.removeIf([&salts](const CompanionEntry& entry) { return !salts.contains(entry.salt); });
}

QString companionFile(const QString& copyFile) {
    // "qobak.CVD" gives "qobak.key", the 4 being the length of the suffix; "copy.db" gives
    // "copy.db.key".
    if (copyFile.endsWith(QStringLiteral(".cvd"), Qt::CaseInsensitive)) {
        return copyFile.left(copyFile.size() - 4) + QStringLiteral(".key");
    }
    return copyFile + QStringLiteral(".key");
}

Result<QByteArray> databaseSalt(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Result<QByteArray>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    const QByteArray salt = file.read(kSaltBytes);
    // A read at the end of a file returns fewer bytes without an error, so the length is tested: a
    // file of 10 bytes is refused here.
    if (salt.size() != kSaltBytes) {
        return Result<QByteArray>::failure(QStringLiteral("%1 is too short to be a database").arg(path));
    }
    return salt.toHex().toUpper();
}

Status describeKeptCopy(const QString& copyFile, const QString& password) {
    const Result<QByteArray> salt = databaseSalt(copyFile);
    if (!salt) {
        return salt.status();
    }
    // Holds a failure until the count replaces it; declared outside the block so that it outlives
    // the connection.
    Result<TableCounts> counts = Result<TableCounts>::failure({});
    {
        Database copy;
        if (!copy.open(copyFile, password)) {
            return Status::failure(copy.lastError());
        }
        counts = countTableRows(copy);
    }
    if (!counts) {
        return counts.status();
    }
    const QString path = companionFile(copyFile);
    Result<CopyCompanion> companion = CopyCompanion::load(path);
    // A companion that cannot be read or deciphered does not stop the work: an empty one takes its
    // place, and the save below then leaves this entry alone in the file. One that loads keeps its
    // entries for other salts.
    if (!companion) {
        companion = CopyCompanion();
    }
    companion->set({*salt, CifraTesto(password), generalDateText(now()), *counts});
    return companion->save(path);
}
