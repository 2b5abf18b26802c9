// Engine failures as text.
#include "registry/db/EngineError.h"

#include <QDir>
#include <sqlcipher/sqlite3.h>

// Turns an engine result code into text for the user. Extended codes are cut to the primary code
// in their low byte, so SQLITE_BUSY_RECOVERY, 261, gives 261 & 0xff = 5, which is SQLITE_BUSY.
bool isBusyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

QString engineErrorText(sqlite3* db, int rc) {
    if (isBusyCode(rc)) {
        // The file name is null or empty for an in-memory or temporary database, hence the neutral
        // wording as a fallback.
        const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
        const QString name = file != nullptr && *file != '\0' ? QDir::toNativeSeparators(QString::fromUtf8(file))
                                                              : QStringLiteral("the database file");
        return QStringLiteral("%1 is busy: another program is using it; try again when it has finished").arg(name);
    }
    // Without a connection only the general text of the code can be given.
    if (db != nullptr) {
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
    return QString::fromUtf8(sqlite3_errstr(rc));
}
