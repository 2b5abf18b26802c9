// The still images attached to a tracing.
#include "clinical/AttachedImages.h"

#include "db/Database.h"
#include "db/DatabaseServices.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "registry/tables/AuditTrail.h"
#include "registry/tables/PictureTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUuid>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Copies the files made so far away again (an attachment that did not complete).
void removeCopies(const QStringList& copies) {
    for (const QString& copy : copies) {
        QFile::remove(copy);
    }
}

Result<bool> tracingExists(Database& db, const TracingKey& tracing) {
    Statement query = db.prepare(
        QStringLiteral("SELECT count(*) FROM Tracciati WHERE NumeroPaziente = ?1 AND OrdinaleFollowup = ?2"));
    if (!query.isValid() || !query.bindInt(1, tracing.patientNumber) || !query.bindInt(2, tracing.ordinal) ||
        query.step() != Statement::Step::Row) {
        return Result<bool>::failure(query.errorText().isEmpty() ? db.lastError() : query.errorText());
    }
    return query.columnInt64(0).value_or(0) > 0;
}

// A copy of the file in the folder under a new name, readable by the owner only; its path.
Result<QString> copyIn(const QString& file, const QString& folder, const TracingKey& tracing, int slot) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    const QString name = QStringLiteral("%1-%2-%3-%4%5")
                             .arg(tracing.patientNumber)
                             .arg(tracing.ordinal)
                             .arg(slot)
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(16))
                             .arg(suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
    const QString target = QDir(folder).filePath(name);
    if (!QFile::copy(file, target)) {
        return Result<QString>::failure(file + QStringLiteral(": cannot be copied into ") + folder);
    }
    if (!QFile::setPermissions(target, kOwnerOnly)) {
        QFile::remove(target);
        return Result<QString>::failure(target + QStringLiteral(": its permissions cannot be set"));
    }
    return target;
}

} // namespace

QString imageFolder(const QString& systemFolder) {
    return attachedImageFolder(systemFolder);
}

Result<QList<AttachedImage>> attachedImages(Database& db, const TracingKey& tracing) {
    Statement query = db.prepare(
        QStringLiteral("SELECT ID, OrdinaleImmagine, PathImmagine FROM ImmaginiAllegate WHERE NumeroPaziente = ?1 AND "
                       "OrdinaleTracciato = ?2 ORDER BY OrdinaleTracciato ASC, OrdinaleImmagine ASC, ID ASC"));
    if (!query.isValid()) {
        return Result<QList<AttachedImage>>::failure(db.lastError());
    }
    if (!query.bindInt(1, tracing.patientNumber) || !query.bindInt(2, tracing.ordinal)) {
        return Result<QList<AttachedImage>>::failure(query.errorText());
    }
    QList<AttachedImage> images;
    for (;;) {
        const Statement::Step step = query.step();
        if (step == Statement::Step::Done) {
            return images;
        }
        if (step == Statement::Step::Error) {
            return Result<QList<AttachedImage>>::failure(query.errorText());
        }
        images.append({query.columnInt64(0).value_or(0), query.columnInt(1).value_or(0),
                       query.columnText(2).value_or(QString()).trimmed()});
    }
}

bool isPictureFile(const QString& path) {
    QImageReader reader(path);
    return QFileInfo(path).isFile() && reader.canRead();
}

Result<QList<int>> attachImages(Database& db, const QString& folder, const TracingKey& tracing,
                                const QStringList& files) {
    using Slots = Result<QList<int>>;
    for (const QString& file : files) {
        if (!isPictureFile(file)) {
            return Slots::failure(file + QStringLiteral(": not a picture this program can show"));
        }
    }
    const Result<bool> exists = tracingExists(db, tracing);
    if (!exists) {
        return Slots::failure(exists.error());
    }
    if (!*exists) {
        return Slots::failure(QStringLiteral("no tracing %1 of patient %2 in the registry")
                                  .arg(tracing.ordinal)
                                  .arg(tracing.patientNumber));
    }
    if (!QDir().mkpath(folder)) {
        return Slots::failure(folder + QStringLiteral(": the folder cannot be made"));
    }
    QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);

    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Slots::failure(db.lastError());
    }
    const Result<QList<AttachedImage>> present = attachedImages(db, tracing);
    if (!present) {
        return Slots::failure(present.error());
    }
    QList<int> free;
    for (int slot = 1; slot <= kImageSlots; ++slot) {
        if (std::none_of(present->cbegin(), present->cend(),
                         [slot](const AttachedImage& image) { return image.slot == slot; })) {
            free << slot;
        }
    }
    if (files.size() > free.size()) {
        return Slots::failure(QStringLiteral("the tracing has %1 free slots of %2 for %3 pictures")
                                  .arg(free.size())
                                  .arg(kImageSlots)
                                  .arg(files.size()));
    }
    QStringList copies;
    QList<int> taken;
    for (int i = 0; i < files.size(); ++i) {
        const int slot = free[i];
        const Result<QString> copy = copyIn(files[i], folder, tracing, slot);
        if (!copy) {
            removeCopies(copies);
            return Slots::failure(copy.error());
        }
        copies << *copy;
        if (const Result<qint64> written = insertAudited(
                db, QStringLiteral("ImmaginiAllegate"),
                QStringLiteral("INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, OrdinaleImmagine, "
                               "PathImmagine) VALUES (?1, ?2, ?3, ?4)"),
                {tracing.patientNumber, tracing.ordinal, slot, QDir::toNativeSeparators(*copy)});
            !written) {
            removeCopies(copies);
            return Slots::failure(written.error());
        }
        taken << slot;
    }
    if (!transaction.commit()) {
        removeCopies(copies);
        return Slots::failure(db.lastError());
    }
    return taken;
}

Status removeImage(Database& db, const QString& folder, qint64 imageId) {
    Transaction transaction(db);
    if (!transaction.isActive()) {
        return Status::failure(db.lastError());
    }
    Statement query = db.prepare(QStringLiteral("SELECT PathImmagine FROM ImmaginiAllegate WHERE ID = ?1"));
    if (!query.isValid() || !query.bindInt(1, imageId)) {
        return Status::failure(db.lastError());
    }
    const Statement::Step step = query.step();
    if (step == Statement::Step::Error) {
        return Status::failure(query.errorText());
    }
    if (step == Statement::Step::Done) {
        return Status::failure(QStringLiteral("the attached image %1 is no longer in the registry").arg(imageId));
    }
    const QString path = QDir::fromNativeSeparators(query.columnText(0).value_or(QString()).trimmed());
    query = Statement();
    const Result<QList<RowImage>> before =
        auditRowsBefore(db, QStringLiteral("ImmaginiAllegate"), QStringLiteral("ID = ?1"), {imageId});
    if (!before) {
        return before.status();
    }
    if (Status done = EseguiComandoSQL(db, QStringLiteral("DELETE FROM ImmaginiAllegate WHERE ID = ?1"), {imageId});
        !done) {
        return done;
    }
    if (Status audited = auditRowsAfter(db, QStringLiteral("ImmaginiAllegate"), *before); !audited) {
        return audited;
    }
    // Only the program's own copies are deleted; a picture attached by another program from elsewhere stays.
    const QFileInfo file(path);
    const bool ours = !path.isEmpty() && file.exists() &&
                      QDir(folder).canonicalPath() == QFileInfo(file.absolutePath()).canonicalFilePath();
    QString aside;
    if (ours) {
        // Set aside until the row's removal is committed, so that either can be undone.
        aside = path + QStringLiteral(".rimosso");
        if (!QFile::rename(path, aside)) {
            return Status::failure(path + QStringLiteral(": cannot be removed"));
        }
    }
    if (!transaction.commit()) {
        if (ours) {
            QFile::rename(aside, path);
        }
        return Status::failure(db.lastError());
    }
    if (ours) {
        QFile::remove(aside);
    }
    return Status::success();
}
