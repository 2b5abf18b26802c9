// Making new database files from schema scripts.
#include "registry/db/DatabaseFactory.h"

#include "registry/db/Database.h"
#include "registry/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace {

// Builds a new enciphered database in a temporary file beside the target and renames it into place
// once the schema script has been committed. A failure on the way therefore leaves a file already
// at the target as it was. The temporary file lies in the same folder so that the last step is a
// plain rename within one file system. The caller's choice about an existing file is checked at
// the start and again decides how the rename is done.
Status failure(const QString& text) {
    return Status::failure(text);
}

} // namespace

Status createDatabaseFromScript(const QString& path, const QString& password, const QString& script,
                                ExistingFile existing) {
    if (password.isEmpty()) {
        return failure(QStringLiteral("a new database needs a password: %1").arg(path));
    }
    const QFileInfo target(path);
    if (target.exists() && existing == ExistingFile::Keep) {
        return failure(QStringLiteral("database file already exists: %1").arg(path));
    }
    if (target.exists() && !target.isFile()) {
        return failure(QStringLiteral("not a file: %1").arg(path));
    }
    const QDir folder = target.absoluteDir();
    if (!folder.exists()) {
        return failure(QStringLiteral("folder not found: %1").arg(folder.path()));
    }

    // Reserves a fresh name beside the target; it is removed again unless renamed into place.
    QTemporaryFile staging(folder.filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!staging.open()) {
        return failure(QStringLiteral("cannot write in folder %1").arg(folder.path()));
    }
    const QString stagingPath = staging.fileName();
    // Closing releases the handle but keeps the file; the object still removes it when it goes out
    // of scope, which cleans up after the early returns below.
    staging.close();

    {
        Database db;
        // The staging file exists with zero bytes, which SQLite takes for an empty database, so
        // ExistingOnly is enough. This inner block ends the connection before the rename, since
        // Windows does not rename a file that is held open.
        if (!db.open(stagingPath, password, Database::OpenMode::ExistingOnly)) {
            return failure(db.lastError());
        }
        Transaction transaction(db);
        // The script runs inside this transaction, so it must not contain a BEGIN of its own:
        // SQLite refuses to nest them.
        if (!transaction.isActive() || !db.exec(script) || !transaction.commit()) {
            return failure(QStringLiteral("cannot make database file %1: %2").arg(path, db.lastError()));
        }
    }

    if (existing == ExistingFile::Keep) {
        // Refuses to replace a file that appeared meanwhile.
        if (!QFile::rename(stagingPath, path)) {
            return failure(QStringLiteral("cannot put database file in place: %1").arg(path));
        }
    } else {
        std::error_code error;
        // Unlike QFile::rename, this replaces an existing target. The UTF-16 form keeps letters
        // outside ASCII intact in the path.
        std::filesystem::rename(std::filesystem::path(stagingPath.toStdU16String()),
                                std::filesystem::path(path.toStdU16String()), error);
        if (error) {
            return failure(QStringLiteral("cannot put database file in place: %1").arg(path));
        }
    }
    return Status::success();
}

Status createDatabaseFromScriptFile(const QString& path, const QString& password, const QString& scriptPath,
                                    ExistingFile existing) {
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        return failure(QStringLiteral("cannot read schema script %1").arg(scriptPath));
    }
    return createDatabaseFromScript(path, password, QString::fromUtf8(scriptFile.readAll()), existing);
}
