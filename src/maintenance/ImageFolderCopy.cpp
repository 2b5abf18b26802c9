// The attached pictures carried by a reserve copy.
#include "maintenance/ImageFolderCopy.h"

#include "core/platform/PlatformLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

// Replaces a folder of pictures by copying the new content into a staging folder beside it, then
// swapping the two by renames. CarriedPictures drives these steps for one copy: stage first,
// putInPlace after the copy file is in place, and the destructor drops what was staged but never
// used. The staging and set-aside names derive from the destination, so two runs on the same
// destination must not overlap.
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// On Unix a folder needs the execute right before the files in it can be reached.
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

} // namespace

QString carriedImageFolder(const QString& copyFile) {
    return copyFile + QStringLiteral(".immagini");
}

Result<QString> stageFolderCopy(const QString& from, const QString& to) {
    const QString staging = to + QStringLiteral(".nuova");
    // Left by an interrupted copy or restore: nobody else works on this folder now (the caller holds its lock).
    removePath(staging);
    if (!QDir().mkpath(staging) || !QFile::setPermissions(staging, kOwnerFolder)) {
        return Result<QString>::failure(staging + QStringLiteral(": the folder cannot be made"));
    }
    const QDir source(from);
    // Files only, hidden ones included; subfolders are not carried.
    for (const QString& name : source.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = QDir(staging).filePath(name);
        // QFile::copy refuses to overwrite, which the freshly made staging folder allows for. It
        // also brings the source's permissions along, so they are narrowed afterwards.
        if (!QFile::copy(source.filePath(name), target) || !QFile::setPermissions(target, kOwnerFile)) {
            removePath(staging);
            return Result<QString>::failure(source.filePath(name) + QStringLiteral(": cannot be copied into ") +
                                            staging);
        }
    }
    return staging;
}

Status putFolderInPlace(const QString& staging, const QString& to, const QString& keepPreviousAs) {
    const QString previous = keepPreviousAs.isEmpty() ? to + QStringLiteral(".vecchia") : keepPreviousAs;
    // The name must be free, or the rename that moves the current folder aside would fail.
    removePath(previous);
    const bool had = QFileInfo::exists(to);
    if (had && !QDir().rename(to, previous)) {
        removePath(staging);
        return Status::failure(to + QStringLiteral(": cannot be moved aside"));
    }
    if (!QDir().rename(staging, to)) {
        // The old folder goes back only if there was one to move aside.
        if (had) {
            static_cast<void>(QDir().rename(previous, to));
        }
        removePath(staging);
        return Status::failure(staging + QStringLiteral(": cannot be put in place of ") + to);
    }
    if (keepPreviousAs.isEmpty()) {
        removePath(previous);
    }
    return Status::success();
}

void dropStagedFolder(const QString& staging) {
    removePath(staging);
}

CarriedPictures::~CarriedPictures() {
    if (m_staged) {
        dropStagedFolder(*m_staged);
    }
}

Status CarriedPictures::stage(const QString& from, const QString& copyFile) {
    // Set even when there is nothing to stage: putInPlace tells by it "no pictures for this copy"
    // from "stage was never called".
    m_carried = carriedImageFolder(copyFile);
    if (!QFileInfo::exists(from)) {
        return Status::success();
    }
    const Result<QString> staged = stageFolderCopy(from, m_carried);
    if (!staged) {
        return staged.status();
    }
    m_staged = *staged;
    return Status::success();
}

Status CarriedPictures::putInPlace() {
    if (m_carried.isEmpty()) {
        return Status::success(); // nothing was staged for any copy
    }
    if (!m_staged) {
        // The previous copy's pictures must go too, or the new copy would carry files that do not
        // belong to it.
        removePath(m_carried);
        return Status::success();
    }
    // Emptied before the renames, so the destructor has nothing left to drop; putFolderInPlace
    // removes the staging folder itself when it fails.
    const QString staged = *std::exchange(m_staged, std::nullopt);
    return putFolderInPlace(staged, m_carried);
}
