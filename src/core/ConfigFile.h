// The configuration file: the ciphered sys.key, the plain override sys.sys, the section readers that fill the
// settings record and the writers that store it back.
//
// The plain configuration never reaches the disk (unless an installer left sys.sys): sys.key is deciphered into
// memory for every read and enciphered from memory for every write, and replaced in one step, so a crash at any
// moment leaves the old or the new configuration. All files are those of the current installation().
#pragma once

#include "base/Result.h"
#include "core/Installation.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The source of the configuration: the path of sys.sys when it exists, else the path of sys.key, which every
// reader and writer deciphers in memory (a missing or undecipherable sys.key reads as an empty file).
[[nodiscard]] QString ConfigSource();
// Deletes a plain copy whose file name contains ".dat" (the transient copy of earlier versions); sys.sys and
// sys.key are left alone.
void DropConfigCopy(const QString& path);

// The section readers: each fills its keys of settings() from the file (empty path = ConfigSource()), a missing
// key taking its built-in default. False when the file exists but cannot be read.
[[nodiscard]] bool ReadSystemStructure(const QString& path = {});
[[nodiscard]] bool ReadInterfaceSettings(const QString& path = {});
[[nodiscard]] bool ReadUserProfile(const QString& path = {});
[[nodiscard]] bool ReadAuthorProfile(const QString& path = {});
[[nodiscard]] bool ReadDistributorProfile(const QString& path = {});

// The section writers: every key of the section from settings() into the file (empty path = ConfigSource()), the
// result enciphered into sys.key. They refuse (false, nothing written) when sys.key exists but cannot be read or
// does not decipher, so that a damaged file or one enciphered with another key is never overwritten.
// The user profile writer shows the system's error panel on failure; the interface writer fails silently.
[[nodiscard]] bool WriteInterfaceSettings(const QString& path = {});
[[nodiscard]] bool WriteUserProfile(const QString& path = {});
// Writes one value into the given file only: a plain file stays plain (no enciphering into sys.key), and sys.key
// itself (the source ConfigSource() names when there is no override) stays ciphered.
[[nodiscard]] bool WriteConfigValue(const QString& file, const QString& section, const QString& key,
                                    const QString& value);

// Start-up: when sys.sys exists, encipher it into sys.key (replacing it). True when there was nothing to do.
[[nodiscard]] bool EncipherPlainOverride();

// The technician's access (qotarn-tool config): the whole plain configuration, and storing an edited one back.
// The store refuses a text that is no whole configuration (no [STRUTTURA SISTEMA] section, or no database
// passwords PWDBRecords and "PWDBStaff " that decipher with the cipher key in use) and keeps the previous sys.key
// as sys.key.bak beside it. A failure carries a one-line reason.
[[nodiscard]] Result<QByteArray> ReadPlainConfig();
[[nodiscard]] Status StorePlainConfig(const QByteArray& plain);

// How a configuration file was read.
enum class ConfigReadStatus {
    Ok,
    Missing,         // neither sys.sys nor sys.key (or the ciphered file asked for does not exist)
    Unreadable,      // the file exists but cannot be read (permissions, not a file)
    DoesNotDecipher, // damaged, or enciphered with another cipher key than the one in use
};

struct ConfigText {
    ConfigReadStatus status = ConfigReadStatus::Missing;
    QByteArray plain; // the plain text, when read
    QString file;     // the file read
    QString error;    // a one-line reason naming the file, when not read
};

// A ciphered configuration file (sys.key, its template) deciphered in memory; key empty = the fixed cipher key.
[[nodiscard]] ConfigText decipherConfigFile(const QString& path, const QString& key = {});
// The configuration in use: sys.sys when it exists, else sys.key deciphered in memory.
[[nodiscard]] ConfigText readConfiguration();
// Enciphers the plain text in memory into the ciphered file, replacing it in one step.
[[nodiscard]] Status encipherConfigFile(const QByteArray& plain, const QString& path);
// Stores a whole configuration as the writers do: into sys.sys too when that override exists, then sys.key.
[[nodiscard]] Status storeConfiguration(const QByteArray& plain);

// The keys of STRUTTURA SISTEMA that hold the database passwords, enciphered with the text cipher, and the keys
// of a password change in progress (see registry/store/DatabasePasswords.h).
inline constexpr char kKeyRegistryPassword[] = "PWDBRecords";
inline constexpr char kKeyStaffPassword[] = "PWDBStaff ";
inline constexpr char kKeyRegistryPasswordPending[] = "PWDBRecordsPending";
inline constexpr char kKeyStaffPasswordPending[] = "PWDBStaffPending";

// Removes what a killed reader or writer of the configuration can leave in the system folder: the plain copy
// temp.dat of earlier versions and the temporaries "sys.key.XXXXXX", "sys.sys.XXXXXX" (and
// "templates/sys.key.stampo.XXXXXX") of an interrupted replacement. Returns the number of files removed.
int removeStrayConfigFiles(const Installation& where);
