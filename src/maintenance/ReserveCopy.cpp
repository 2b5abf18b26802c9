// The reserve copy.
#include "maintenance/ReserveCopy.h"

#include "core/Clock.h"
#include "core/platform/PlatformLayer.h"
#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "maintenance/CopyCompanion.h"
#include "maintenance/ImageFolderCopy.h"
#include "maintenance/ServerReserveCopy.h"
#include "registry/tables/PictureTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <optional>

namespace {

constexpr int kLockRetryMs = 250;

Status runStep(const ReserveCopyRequest& request, CopyStep step) {
    return request.beforeStep ? request.beforeStep(step) : Status::success();
}

void removeStaging(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

Result<TableCounts> copyFailed(const QString& destination, const QString& why) {
    return Result<TableCounts>::failure(
        QStringLiteral("reserve copy %1 not made (the previous one is kept): %2").arg(destination, why));
}

QString stagingFileBeside(const QString& target) {
    const QFileInfo info(target);
    return info.absoluteDir().filePath(QStringLiteral(".%1.%2").arg(info.fileName(), randomFileName(8)));
}

void sweepStagingFiles(const QString& target) {
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QStringList leftovers =
        folder.entryList({QStringLiteral(".%1.*").arg(info.fileName())}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : leftovers) {
        QFile::remove(folder.filePath(name));
    }
}

QString reserveCopyLockFile(const QString& copyFile) {
    return copyFile + QStringLiteral(".lock");
}

namespace {

// True while a living process holds the lock.
bool lockHeldByTheLiving(const QString& lockFile) {
    removeAbandonedLockFile(lockFile);
    QLockFile lock(lockFile);
    lock.setStaleLockTime(0); // only a dead holder makes the lock stale, however long a copy takes
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

// The registry file as every program spells it, so that they all name the same locks.
QString registryLockBase(const QString& registryFile) {
    const QFileInfo info(registryFile);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

bool reserveCopyRunning(const QString& copyFile) {
    return lockHeldByTheLiving(reserveCopyLockFile(copyFile));
}

QString registryCopyLockFile(const QString& registryFile) {
    return registryLockBase(registryFile) + QStringLiteral(".copia.lock");
}

QString registryRestoreLockFile(const QString& registryFile) {
    return registryLockBase(registryFile) + QStringLiteral(".ricopertura.lock");
}

bool registryCopyRunning(const QString& registryFile) {
    return lockHeldByTheLiving(registryCopyLockFile(registryFile));
}

bool registryRestoreRunning(const QString& registryFile) {
    return lockHeldByTheLiving(registryRestoreLockFile(registryFile));
}

namespace {

// The copy, under its lock.
Result<TableCounts> makeLockedCopy(const ReserveCopyRequest& request) {
    const QString& destination = request.destination;
    // No other copy to this place runs now: whatever staging file lies here was left by an interrupted one.
    sweepStagingFiles(destination);

    Database source;
    if (!source.open(request.source, request.password)) {
        return copyFailed(destination, source.lastError());
    }
    const QString staging = stagingFileBeside(destination);
    auto dropStaging = qScopeGuard([&staging] { removeStaging(staging); });

    if (Status step = runStep(request, CopyStep::Export); !step) {
        return copyFailed(destination, step.error());
    }
    const Result<TableCounts> counts = exportDatabase(source, staging, request.password, request.progress);
    source.close();
    if (!counts) {
        return copyFailed(destination, counts.error());
    }

    if (Status step = runStep(request, CopyStep::Check); !step) {
        return copyFailed(destination, step.error());
    }
    if (Status proven = verifyDatabaseFile(staging, request.password, *counts); !proven) {
        return copyFailed(destination, proven.error());
    }

    if (Status step = runStep(request, CopyStep::WriteCompanion); !step) {
        return copyFailed(destination, step.error());
    }
    const Result<QByteArray> newSalt = databaseSalt(staging);
    if (!newSalt) {
        return copyFailed(destination, newSalt.error());
    }
    const QString companionPath = companionFile(destination);
    // A companion that does not decipher cannot open any copy: it is replaced.
    Result<CopyCompanion> loaded = CopyCompanion::load(companionPath);
    CopyCompanion companion = loaded ? *loaded : CopyCompanion();
    const Result<QByteArray> oldSalt =
        QFileInfo::exists(destination) ? databaseSalt(destination) : Result<QByteArray>::failure({});
    companion.keepOnly(oldSalt ? QList<QByteArray>{*oldSalt} : QList<QByteArray>{});
    companion.set({*newSalt, CifraTesto(request.password), generalDateText(now()), *counts});
    if (Status saved = companion.save(companionPath); !saved) {
        return copyFailed(destination, saved.error());
    }

    // The attached pictures as they are now, staged beside the copy's own; a registry without any carries none.
    CarriedPictures pictures;
    if (Status staged =
            pictures.stage(request.pictures.isEmpty() ? attachedImageFolder(QFileInfo(request.source).absolutePath())
                                                      : request.pictures,
                           destination);
        !staged) {
        return copyFailed(destination, staged.error());
    }

    if (Status step = runStep(request, CopyStep::Replace); !step) {
        return copyFailed(destination, step.error());
    }
    if (!renameReplacing(staging, destination)) {
        return copyFailed(destination, QStringLiteral("cannot rename %1 over it").arg(staging));
    }
    dropStaging.dismiss();
    if (Status placed = pictures.putInPlace(); !placed) {
        return copyFailed(destination, QStringLiteral("the copy was made without its pictures: ") + placed.error());
    }

    // The old entry only costs room now; a failure to drop it changes nothing for the copy.
    if (runStep(request, CopyStep::PruneCompanion)) {
        companion.keepOnly({*newSalt});
        static_cast<void>(companion.save(companionPath));
    }
    return counts;
}

} // namespace

Result<TableCounts> makeReserveCopy(const ReserveCopyRequest& request) {
    // A second copy of the same registry, or to the same place, waits for the first; a lock whose holder died is
    // taken over. The registry's lock comes first for every copy, so two copies never wait for each other.
    const auto waitFor = [](QLockFile& lock, const QString& lockFile) {
        lock.setStaleLockTime(0);
        while (!lock.tryLock(kLockRetryMs)) {
            if (lock.error() != QLockFile::LockFailedError) {
                return false;
            }
            removeAbandonedLockFile(lockFile);
        }
        return true;
    };
    // A registry on a server has no file to lock, and the program never restores it (the administrator does).
    const bool onServer = Database::isServerUrl(request.source);
    const QString registryLockFile = onServer ? QString() : registryCopyLockFile(request.source);
    QLockFile registryLock(registryLockFile);
    if (!onServer && !waitFor(registryLock, registryLockFile)) {
        return copyFailed(request.destination, QStringLiteral("cannot take the lock %1").arg(registryLockFile));
    }
    const QString lockFile = reserveCopyLockFile(request.destination);
    QLockFile lock(lockFile);
    if (!waitFor(lock, lockFile)) {
        return copyFailed(request.destination, QStringLiteral("cannot take the lock %1").arg(lockFile));
    }
    if (!onServer && registryRestoreRunning(request.source)) {
        const Result<TableCounts> refused =
            copyFailed(request.destination,
                       QStringLiteral("a restore of the registry %1 is running; make the copy once it is over")
                           .arg(request.source));
        if (request.finished) {
            request.finished(refused);
        }
        return refused;
    }
    // The registry's rows and its pictures are copied as one moment: nobody attaches or deletes a picture meanwhile.
    PictureFolderLock picturesLock(
        request.pictures.isEmpty() ? attachedImageFolder(QFileInfo(request.source).absolutePath()) : request.pictures);
    if (Status held = picturesLock.lock(kPictureLockTimeoutMs); !held) {
        const Result<TableCounts> refused = copyFailed(request.destination, held.error());
        if (request.finished) {
            request.finished(refused);
        }
        return refused;
    }
    if (request.started) {
        request.started();
    }
    Result<TableCounts> made = onServer ? dumpServerRegistry(request) : makeLockedCopy(request);
    if (request.finished) {
        request.finished(made);
    }
    return made;
}

Result<CheckedCopy> checkReserveCopy(const QString& copyFile, const QString& installationPassword) {
    const auto refused = [&copyFile](const QString& why) {
        return Result<CheckedCopy>::failure(QStringLiteral("reserve copy %1 refused: %2").arg(copyFile, why));
    };
    if (!QFileInfo(copyFile).isFile()) {
        return refused(QStringLiteral("the file does not exist"));
    }
    const Result<QByteArray> salt = databaseSalt(copyFile);
    if (!salt) {
        return refused(salt.error());
    }
    CheckedCopy checked{installationPassword, {}};
    std::optional<TableCounts> recorded;
    const Result<CopyCompanion> companion = CopyCompanion::load(companionFile(copyFile));
    if (!companion) {
        // What the copy's password and rows are cannot be known: a guess (the installation's password, no row
        // check) could take a damaged copy for a sound one.
        return refused(QStringLiteral("its companion %1 is damaged or was made under another cipher key (%2)")
                           .arg(companionFile(copyFile), companion.error()));
    }
    if (const auto entry = companion->find(*salt)) {
        checked.password = DecifraTesto(entry->encipheredPassword);
        if (checked.password.isEmpty()) {
            return refused(QStringLiteral("its password in %1 does not decipher").arg(companionFile(copyFile)));
        }
        recorded = entry->counts;
    } else if (!companion->entries().isEmpty()) {
        // A companion describes its own copy: one that names only other files belongs to another copy, or is
        // damaged.
        return refused(QStringLiteral("its companion %1 does not describe this file").arg(companionFile(copyFile)));
    }

    Database copy;
    if (!copy.open(copyFile, checked.password)) {
        return refused(copy.lastError());
    }
    const auto integrity = copy.integrityCheck();
    if (!integrity) {
        return refused(QStringLiteral("the file is damaged, it cannot be read whole (%1)").arg(copy.lastError()));
    }
    if (*integrity != QStringList{QStringLiteral("ok")}) {
        return refused(QStringLiteral("the integrity check fails: %1").arg(integrity->value(0).simplified()));
    }
    Result<TableCounts> counts = countTableRows(copy);
    if (!counts) {
        return refused(counts.error());
    }
    if (Status registry = checkRegistryTables(*counts, copyFile); !registry) {
        return refused(registry.error());
    }
    if (recorded && *recorded != *counts) {
        return refused(QStringLiteral("it does not hold the rows it held when it was made"));
    }
    checked.counts = std::move(*counts);
    return checked;
}
