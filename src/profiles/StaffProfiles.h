// The rules of the staff database: which profile is valid, the names of the access levels, and finding the profile
// that an alias and a typed password belong to. No panel of the program logs anyone on; these are the rules a
// log-on would follow.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class Database;

enum class StaffTable { Supervisore, ProfiliPersonali, Autore };

[[nodiscard]] QString staffTableName(StaffTable table);

// One profile as stored, every value trimmed of blanks at both ends.
struct StaffProfile {
    StaffTable table = StaffTable::ProfiliPersonali;
    QString logAlias;
    // The password as stored: enciphered with the text cipher and the fixed key.
    QString pw;
    QString frasePerPassword;
    // An integer stored as text.
    QString accessLevel;
    // Empty for no expiry (and in the tables that have no expiry).
    QString expirationDate;
};

// "min" up to 10, "good" 11 to 100, "optimal" 101 to 1000, "max" 1001 to 10000, "n.d." above 10000.
[[nodiscard]] QString AccessLevelName(qint64 level);
// The same for a level stored as text; "n.d." for a text that is not an integer.
[[nodiscard]] QString AccessLevelName(const QString& storedLevel);

// A profile is valid when its alias is not empty and, for staff members, its expiry is empty or not earlier than
// now. An expiry that is not a date makes the profile invalid; a date without time means its midnight.
[[nodiscard]] bool isValidProfile(const StaffProfile& profile, const QDateTime& now);

// The first profile of the table whose alias and password both match: the typed password is enciphered with the
// text cipher and the fixed key and compared with the stored one. Of Autore only the first row counts. Nullopt
// when none matches, when the password cannot be enciphered, or when the table cannot be read.
[[nodiscard]] std::optional<StaffProfile> findProfile(Database& db, StaffTable table, const QString& alias,
                                                      const QString& typedPassword);
