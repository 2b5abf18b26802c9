// The rules of the staff database.
#include "profiles/StaffProfiles.h"

#include "crypto/CipherProcedures.h"
#include "crypto/CipherSettings.h"
#include "db/Database.h"
#include "db/DbDates.h"

// Names the staff tables and access levels, judges whether a profile is valid, and looks one up by
// alias and password. findProfile takes the table's name from staffTableName, walks the rows in
// rowid order and returns the first match without looking at its expiry. That judgement belongs to
// isValidProfile, so a caller needing both runs the lookup first and passes its result on.
QString staffTableName(StaffTable table) {
    switch (table) {
    case StaffTable::Supervisore:
        return QStringLiteral("Supervisore");
    case StaffTable::ProfiliPersonali:
        return QStringLiteral("ProfiliPersonali");
    case StaffTable::Autore:
        return QStringLiteral("Autore");
    }
    return {};
}

QString AccessLevelName(qint64 level) {
    // The bounds are inclusive and tested upwards, so 100 is "good" and 101 "optimal"; zero and
    // negative levels fall under "min".
    if (level <= 10) {
        return QStringLiteral("min");
    }
    if (level <= 100) {
        return QStringLiteral("good");
    }
    if (level <= 1000) {
        return QStringLiteral("optimal");
    }
    if (level <= 10000) {
        return QStringLiteral("max");
    }
    return QStringLiteral("n.d.");
}

QString AccessLevelName(const QString& storedLevel) {
    bool ok = false;
    // An empty, non-numeric or overflowing text leaves ok false.
    const qint64 level = storedLevel.trimmed().toLongLong(&ok);
    return ok ? AccessLevelName(level) : QStringLiteral("n.d.");
}

bool isValidProfile(const StaffProfile& profile, const QDateTime& now) {
    if (profile.logAlias.trimmed().isEmpty()) {
        return false;
    }
    // Supervisore and Autore rows pass on the alias alone, whatever their expiry text holds.
    if (profile.table != StaffTable::ProfiliPersonali || profile.expirationDate.trimmed().isEmpty()) {
        return true;
    }
    const auto expiry = parseDbDateTime(profile.expirationDate);
    return expiry && *expiry >= now;
}

std::optional<StaffProfile> findProfile(Database& db, StaffTable table, const QString& alias,
                                        const QString& typedPassword) {
    const QString wantedAlias = alias.trimmed();
    const QString wantedPw = CifraTesto(typedPassword, fixedCipherKey());
    // A failed encipherment gives the empty text, which must never match a stored empty password.
    if (wantedAlias.isEmpty() || wantedPw.isEmpty()) {
        return std::nullopt;
    }
    // A table name cannot be bound as a parameter, so it is quoted into the statement's text.
    QString sql =
        QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(Database::quoteIdentifier(staffTableName(table)));
    if (table == StaffTable::Autore) {
        sql += QStringLiteral(" LIMIT 1");
    }
    Statement query = db.prepare(sql);
    // The loop ends on an error as on the last row, so both give nullopt.
    while (query.step() == Statement::Step::Row) {
        const auto text = [&query](const char* column) {
            return query.columnText(column).value_or(QString()).trimmed();
        };
        if (text("LogAlias") != wantedAlias || text("pw") != wantedPw) {
            continue;
        }
        StaffProfile profile;
        profile.table = table;
        profile.logAlias = text("LogAlias");
        profile.pw = text("pw");
        profile.frasePerPassword = text("FrasePerPassword");
        profile.accessLevel = text("AccessLevel");
        profile.expirationDate = text("ExpirationDate");
        return profile;
    }
    return std::nullopt;
}
