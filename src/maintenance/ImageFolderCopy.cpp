// The attached pictures carried by a reserve copy.
#include "maintenance/ImageFolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

} // namespace

QString attachedImageFolder(const QString& systemFolder) {
    return QDir(systemFolder).filePath(QStringLiteral("immagini"));
}

QString carriedImageFolder(const QString& copyFile) {
    return copyFile + QStringLiteral(".immagini");
}

Result<QString> stageFolderCopy(const QString& from, const QString& to) {
    const QString staging = to + QStringLiteral(".nuova");
    // Left by an interrupted copy or restore: nobody else works on this folder now (the caller holds its lock).
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging) || !QFile::setPermissions(staging, kOwnerFolder)) {
        return Result<QString>::failure(staging + QStringLiteral(": the folder cannot be made"));
    }
    const QDir source(from);
    for (const QString& name : source.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = QDir(staging).filePath(name);
        if (!QFile::copy(source.filePath(name), target) || !QFile::setPermissions(target, kOwnerFile)) {
            QDir(staging).removeRecursively();
            return Result<QString>::failure(source.filePath(name) + QStringLiteral(": cannot be copied into ") +
                                            staging);
        }
    }
    return staging;
}

Status putFolderInPlace(const QString& staging, const QString& to, const QString& keepPreviousAs) {
    const QString previous = keepPreviousAs.isEmpty() ? to + QStringLiteral(".vecchia") : keepPreviousAs;
    QDir(previous).removeRecursively();
    const bool had = QFileInfo::exists(to);
    if (had && !QDir().rename(to, previous)) {
        QDir(staging).removeRecursively();
        return Status::failure(to + QStringLiteral(": cannot be moved aside"));
    }
    if (!QDir().rename(staging, to)) {
        if (had) {
            static_cast<void>(QDir().rename(previous, to));
        }
        QDir(staging).removeRecursively();
        return Status::failure(staging + QStringLiteral(": cannot be put in place of ") + to);
    }
    if (keepPreviousAs.isEmpty()) {
        QDir(previous).removeRecursively();
    }
    return Status::success();
}

void dropStagedFolder(const QString& staging) {
    QDir(staging).removeRecursively();
}

CarriedPictures::~CarriedPictures() {
    if (m_staged) {
        dropStagedFolder(*m_staged);
    }
}

Status CarriedPictures::stage(const QString& from, const QString& copyFile) {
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
        QDir(m_carried).removeRecursively();
        return Status::success();
    }
    const QString staged = *std::exchange(m_staged, std::nullopt);
    return putFolderInPlace(staged, m_carried);
}
