// The restore.
#include "maintenance/RegistryRestore.h"

#include "core/Clock.h"
#include "core/ConfigFile.h"
#include "core/Installation.h"
#include "core/Settings.h"
#include "core/platform/PlatformLayer.h"
#include "db/ConnectionString.h"
#include "db/Database.h"
#include "db/EngineError.h"
#include "db/Journal.h"
#include "db/WriterLock.h"
#include "maintenance/CopyCompanion.h"
#include "maintenance/ImageFolderCopy.h"
#include "maintenance/ReserveCopy.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/tables/PictureTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <optional>

namespace {

Status runStep(const RestoreRequest& request, RestoreStep step) {
    return request.beforeStep ? request.beforeStep(step) : Status::success();
}

const QString kCopyRunning = QStringLiteral("a reserve copy of the registry is being made; restore once it is over");

Result<RestoreReport> restoreFailed(const QString& why) {
    return Result<RestoreReport>::failure(
        QStringLiteral("registry not restored, the registry in use is unchanged: %1").arg(why));
}

} // namespace

QString preRestoreCopyName(const QString& registryFile, const QDateTime& moment) {
    const QFileInfo info(registryFile);
    const QString stem = QStringLiteral("%1_prericopertura_%2")
                             .arg(info.completeBaseName(), moment.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QDir folder = info.absoluteDir();
    QString name = folder.filePath(stem + QStringLiteral(".cvd"));
    for (int n = 2; QFileInfo::exists(name); ++n) {
        name = folder.filePath(QStringLiteral("%1_%2.cvd").arg(stem).arg(n));
    }
    return name;
}

Status describeKeptCopies(const QString& registryFile, const QString& password) {
    const QFileInfo info(registryFile);
    const QStringList kept = info.absoluteDir().entryList(
        {QStringLiteral("%1_prericopertura_*.cvd").arg(info.completeBaseName())}, QDir::Files, QDir::Name);
    for (const QString& name : kept) {
        const QString copy = info.absoluteDir().filePath(name);
        const Result<QByteArray> salt = databaseSalt(copy);
        const Result<CopyCompanion> companion = CopyCompanion::load(companionFile(copy));
        if (!salt || (companion && companion->find(*salt))) {
            continue;
        }
        Database probe;
        if (!probe.open(copy, password)) {
            continue; // not this password's: nothing to record for it
        }
        probe.close();
        if (Status described = describeKeptCopy(copy, password); !described) {
            return described;
        }
    }
    return Status::success();
}

Result<RestoreReport> restoreRegistryFile(const RestoreRequest& request) {
    // The registry's restore lock first, then the copies' locks (ReserveCopy.h): a copy of this registry, or one
    // being written into the file to restore, refuses the restore.
    const QString restoreLockFile = registryRestoreLockFile(request.registryFile);
    removeAbandonedLockFile(restoreLockFile);
    QLockFile restoreLock(restoreLockFile);
    restoreLock.setStaleLockTime(0);
    if (!restoreLock.tryLock(0)) {
        return restoreFailed(restoreLock.error() == QLockFile::LockFailedError
                                 ? QStringLiteral("another restore of the registry is running")
                                 : QStringLiteral("cannot take the lock %1").arg(restoreLockFile));
    }
    if (registryCopyRunning(request.registryFile) || reserveCopyRunning(request.copyFile)) {
        return restoreFailed(kCopyRunning);
    }
    // Nobody writes the registry from here to the rename: a writer at work (the program, an import, a password
    // change) refuses the restore, and every writer after waits for it.
    WriterLock writer(request.registryFile);
    if (Status held = writer.lock(kBusyTimeoutMs); !held) {
        return restoreFailed(held.error());
    }
    const Result<CheckedCopy> checked = checkReserveCopy(request.copyFile, request.registryPassword);
    if (!checked) {
        return restoreFailed(checked.error());
    }
    // A live journal beside the registry would be played back into the restored file by the engine: it is played
    // back into the registry it belongs to first; a dead one is only removed.
    if (QFileInfo::exists(request.registryFile)) {
        if (Status settled = settleJournal(request.registryFile, request.registryPassword); !settled) {
            return restoreFailed(settled.error());
        }
    } else {
        QFile::remove(journalFile(request.registryFile));
    }
    sweepStagingFiles(request.registryFile);
    const QString staging = stagingFileBeside(request.registryFile);
    auto dropStaging = qScopeGuard([&staging] {
        QFile::remove(staging);
        QFile::remove(staging + QStringLiteral("-journal"));
    });

    if (Status step = runStep(request, RestoreStep::Export); !step) {
        return restoreFailed(step.error());
    }
    {
        Database copy;
        if (!copy.open(request.copyFile, checked->password)) {
            return restoreFailed(copy.lastError());
        }
        const Result<TableCounts> exported = exportDatabase(copy, staging, request.registryPassword);
        if (!exported) {
            return restoreFailed(exported.error());
        }
    }

    if (Status step = runStep(request, RestoreStep::Check); !step) {
        return restoreFailed(step.error());
    }
    if (Status proven = verifyDatabaseFile(staging, request.registryPassword, checked->counts); !proven) {
        return restoreFailed(proven.error());
    }

    // The pictures the copy carries, staged beside the installation's; a copy without any leaves the pictures alone.
    // Nobody attaches or deletes a picture meanwhile.
    const QString carried = carriedImageFolder(request.copyFile);
    const QString images = attachedImageFolder(QFileInfo(request.registryFile).absolutePath());
    PictureFolderLock picturesLock(images);
    if (Status held = picturesLock.lock(kPictureLockTimeoutMs); !held) {
        return restoreFailed(held.error());
    }
    std::optional<QString> stagedImages;
    if (QFileInfo::exists(carried)) {
        const Result<QString> staged = stageFolderCopy(carried, images);
        if (!staged) {
            return restoreFailed(staged.error());
        }
        stagedImages = *staged;
    }
    auto dropImages = qScopeGuard([&stagedImages] {
        if (stagedImages) {
            dropStagedFolder(*stagedImages);
        }
    });

    RestoreReport report{checked->counts, {}, {}};
    if (Status step = runStep(request, RestoreStep::KeepPrevious); !step) {
        return restoreFailed(step.error());
    }
    if (QFileInfo::exists(request.registryFile)) {
        report.previousRegistry = preRestoreCopyName(request.registryFile, now());
        if (!copyFileReplacing(request.registryFile, report.previousRegistry) ||
            !QFile::setPermissions(report.previousRegistry, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            return restoreFailed(QStringLiteral("cannot keep the registry as %1").arg(report.previousRegistry));
        }
        // The kept registry carries what opening it needs, as a reserve copy does: the installation's password may
        // change afterwards (qotarn-tool db passwd), and the kept copy must still open.
        if (Status described = describeKeptCopy(report.previousRegistry, request.registryPassword); !described) {
            QFile::remove(report.previousRegistry);
            return restoreFailed(described.error());
        }
    }

    if (Status step = runStep(request, RestoreStep::Replace); !step) {
        return restoreFailed(step.error());
    }
    if (!renameReplacing(staging, request.registryFile)) {
        return restoreFailed(QStringLiteral("cannot rename %1 over the registry").arg(staging));
    }
    dropStaging.dismiss();
    dropImages.dismiss();
    if (stagedImages) {
        // The pictures replaced stay beside the registry kept, as its own.
        const QString keep =
            report.previousRegistry.isEmpty() ? QString() : carriedImageFolder(report.previousRegistry);
        if (Status placed = putFolderInPlace(*stagedImages, images, keep); !placed) {
            return restoreFailed(QStringLiteral("the registry was restored, its pictures were not: ") + placed.error());
        }
    }
    // Every row of the restored registry should find its picture here.
    Database restored;
    if (restored.open(request.registryFile, request.registryPassword)) {
        if (const Result<QStringList> missing = rowsWithoutPictures(restored, images)) {
            report.picturesMissing = *missing;
        }
    }
    return report;
}

Result<RestoreReport> restoreRegistry(const RunRegistry& run, const QString& copyFile,
                                      const RestoreStepHook& beforeStep) {
    const Result<RegistryAccess> access = registryAccess(run.connection);
    if (!access) {
        return Result<RestoreReport>::failure(access.error());
    }
    // Told before the run's connection is let go; the restore itself looks again under its lock.
    if (registryCopyRunning(access->file) || reserveCopyRunning(copyFile)) {
        return restoreFailed(kCopyRunning);
    }
    // The registry file is replaced under the run's connection otherwise; the staff database is not touched.
    run.close();
    Result<RestoreReport> restored = restoreRegistryFile({copyFile, access->file, access->password, beforeStep});
    const Status reopened = run.reopen();
    if (!restored) {
        return restored;
    }
    if (!reopened) {
        // The restored file was proven with this very password: put the previous registry back all the same.
        run.close();
        const bool putBack = renameReplacing(restored->previousRegistry, access->file);
        static_cast<void>(run.reopen());
        return Result<RestoreReport>::failure(
            QStringLiteral("the restored registry does not open: %1; %2")
                .arg(reopened.error(),
                     putBack ? QStringLiteral("the previous registry is back in use")
                             : QStringLiteral("the previous registry is kept as %1").arg(restored->previousRegistry)));
    }
    return restored;
}

Result<RegistryAccess> registryAccess(const QString& connectionString) {
    const auto info = parseConnectionString(connectionString);
    if (!info || info->password.isEmpty()) {
        return Result<RegistryAccess>::failure(
            QStringLiteral("the registry's connection is not known (configuration not read or password missing)"));
    }
    return RegistryAccess{info->dataSource, info->password};
}

Result<RegistryAccess> configuredRegistryAccess() {
    const Result<InstallationRegistry> registry = locateInstallationRegistry();
    if (!registry) {
        return registry.status();
    }
    return RegistryAccess{registry->file, registry->password};
}
