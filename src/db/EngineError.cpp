// Engine failures as text.
#include "db/EngineError.h"

#include <QDir>
#include <sqlcipher/sqlite3.h>

bool isBusyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool hasOwnText(int rc) {
    return isBusyCode(rc) || rc == SQLITE_READONLY_DBMOVED;
}

QString engineErrorText(sqlite3* db, int rc) {
    const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    const QString name = file != nullptr && *file != '\0' ? QDir::toNativeSeparators(QString::fromUtf8(file))
                                                          : QStringLiteral("the database file");
    if (isBusyCode(rc)) {
        return QStringLiteral("%1 is busy: another program is using it; try again when it has finished").arg(name);
    }
    if (rc == SQLITE_READONLY_DBMOVED) {
        // A restore (or another program) put a new file in its place while this connection had the old one open:
        // the engine refuses to write into the file that is no longer the registry.
        return QStringLiteral("%1 was replaced while it was open (by a restore?): nothing was written to it; "
                              "open it again and repeat")
            .arg(name);
    }
    if (db != nullptr) {
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
    return QString::fromUtf8(sqlite3_errstr(rc));
}
