// The configuration file: the ciphered sys.key, the plain override sys.sys and the transient plain copy
// temp.dat, the section readers that fill the settings record and the writers that store it back.
//
// Every write runs the whole cycle decipher -> write plain -> encipher -> delete the plain copy, and sys.key is
// replaced atomically, so a crash at any moment leaves the old or the new configuration. No temp.dat is left
// behind by any call, failed ones included. All files are those of the current installation().
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The plain file to read or write: sys.sys when it exists, else sys.key deciphered into temp.dat (a missing or
// undecipherable sys.key gives the path of a temp.dat that does not exist, which reads as an empty file).
[[nodiscard]] QString ConfigSource();
// Deletes the plain copy when the file name contains ".dat"; sys.sys is left alone.
void DropConfigCopy(const QString& path);

// The section readers: each fills its keys of settings() from the file (empty path = ConfigSource()), a missing
// key taking its built-in default, and drops the plain copy. False when the file exists but cannot be read.
[[nodiscard]] bool ReadSystemStructure(const QString& path = {});
[[nodiscard]] bool ReadInterfaceSettings(const QString& path = {});
[[nodiscard]] bool ReadUserProfile(const QString& path = {});
[[nodiscard]] bool ReadAuthorProfile(const QString& path = {});
[[nodiscard]] bool ReadDistributorProfile(const QString& path = {});

// The section writers: every key of the section from settings() into the file (empty path = ConfigSource()), the
// file enciphered into sys.key, the plain copy dropped. They refuse (false, nothing written) when sys.key exists
// but does not decipher, so that a damaged file or one enciphered with another key is never overwritten.
// The user profile writer shows the system's error panel on failure; the interface writer fails silently.
[[nodiscard]] bool WriteInterfaceSettings(const QString& path = {});
[[nodiscard]] bool WriteUserProfile(const QString& path = {});
// Writes one value into the given plain file only (no enciphering).
[[nodiscard]] bool WriteConfigValue(const QString& file, const QString& section, const QString& key,
                                    const QString& value);

// Start-up: when sys.sys exists, encipher it into sys.key (replacing it). True when there was nothing to do.
[[nodiscard]] bool EncipherPlainOverride();

// The technician's access (qotarn-tool config): the whole plain configuration, and storing an edited one back
// through the writer cycle. error receives a one-line reason on failure.
[[nodiscard]] std::optional<QByteArray> ReadPlainConfig(QString& error);
[[nodiscard]] bool StorePlainConfig(const QByteArray& plain, QString& error);
