// The companion of a reserve copy: what opening the copy needs, carried beside it so that the copy can be restored
// on another installation (a new machine), whose own configuration knows nothing of the copy's password.
//
// Format. NAME.key beside NAME.cvd: the file cipher's container (Twofish, the system's fixed cipher key, as the
// configuration sys.key) around an INI text with one section per copy file it describes:
//
//     [COPIA <32 hexadecimal digits: the first 16 bytes of the copy file, SQLCipher's random salt>]
//     PWDBRecords=<the copy's password, enciphered with the text cipher, as in the configuration>
//     Creata=<dd/MM/yyyy HH:mm:ss>
//     Righe Pazienti=<rows>          (one "Righe <table>" key per table of the copy)
//
// The salt names the copy file itself: every export gets a new one, so an entry can never be taken for another
// copy's. While a new copy replaces an old one, the companion holds both entries (the new one is written first, the
// copy renamed over the old file, then the old entry dropped), so the copy in place always finds its entry,
// whatever moment the work stops at. The password is never in the clear: the text cipher enciphers it inside the
// file cipher's container, both with the installation's fixed key (QOTARN_CIPHER_KEY when set), so a copy is
// restored where the same fixed key is in use.
#pragma once

#include "base/Result.h"
#include "maintenance/RegistryExport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct CompanionEntry {
    QByteArray salt;            // 32 upper-case hexadecimal digits
    QString encipheredPassword; // text cipher, fixed key
    QString made;               // dd/MM/yyyy HH:mm:ss
    TableCounts counts;
};

class CopyCompanion {
public:
    // Reads the companion file; a missing file reads as a companion without entries. Fails when the file exists
    // but does not decipher (damaged, or made under another fixed key).
    [[nodiscard]] static Result<CopyCompanion> load(const QString& path);
    // Replaces the file in one step.
    [[nodiscard]] Status save(const QString& path) const;

    [[nodiscard]] std::optional<CompanionEntry> find(const QByteArray& salt) const;
    // Adds the entry, replacing one of the same salt.
    void set(const CompanionEntry& entry);
    // Drops every entry whose salt is not listed.
    void keepOnly(const QList<QByteArray>& salts);
    [[nodiscard]] const QList<CompanionEntry>& entries() const { return m_entries; }

private:
    QList<CompanionEntry> m_entries;
};

// Gives a registry file kept aside (a pre-restore copy) its companion NAME.key with one entry: its salt, the password
// it opens with (enciphered), the moment and the rows it holds, so that it opens and restores whatever the
// installation's password becomes. Fails when the file does not open with the password or the companion cannot be
// written.
[[nodiscard]] Status describeKeptCopy(const QString& copyFile, const QString& password);

// NAME.key for NAME.cvd (any other name: the name + ".key").
[[nodiscard]] QString companionFile(const QString& copyFile);
// The first 16 bytes of an enciphered database file (its salt) in upper-case hexadecimal.
[[nodiscard]] Result<QByteArray> databaseSalt(const QString& path);
