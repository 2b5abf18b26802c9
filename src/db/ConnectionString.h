// Connection strings of the registry and staff databases: "Data Source=<path>;Password=<password>".
// A value that holds ';', '=', a quote or blanks at either end is written in double quotes with inner double
// quotes doubled; the reader accepts double or single quotes. A connection string holds a secret: it is never
// logged or shown.
#pragma once

#include <QString>
#include <optional>

struct ConnectionInfo {
    QString dataSource;
    QString password;
};

[[nodiscard]] QString makeConnectionString(const QString& dataSource, const QString& password);
// Keys are compared without regard to case and keys other than "Data Source" and "Password" are ignored.
// Nullopt for malformed text or a missing data source; a missing password reads as the empty one.
[[nodiscard]] std::optional<ConnectionInfo> parseConnectionString(const QString& text);

// The path of a database file in the system folder: folder, separator, file name; the existing part of the path
// is matched without regard to case.
[[nodiscard]] QString databaseFilePath(const QString& systemFolder, const QString& fileName);
// The connection string of a database in the system folder, the password being the configured (enciphered)
// value deciphered with the text cipher and its default key.
[[nodiscard]] QString BuildConnectionString(const QString& systemFolder, const QString& fileName,
                                            const QString& encipheredPassword);
