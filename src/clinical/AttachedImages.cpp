// Attaching still pictures to a tracing.
#include "clinical/AttachedImages.h"

#include "core/ConfigFile.h"
#include "core/IniFile.h"
#include "db/Database.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUuid>
#include <algorithm>

namespace {

// Given to each copy before its bytes are written. The picture folder gets the same set plus the
// owner's execute bit.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr qint64 kMegabyte = 1024 * 1024;

// A positive whole number from the configuration, or the default.
qint64 configuredNumber(const IniFile& ini, const char* key, qint64 fallback) {
    // Missing or non-numeric text leaves ok false and gives the default. Zero and negative numbers
    // give it too, so a "0" in the configuration does not mean "no limit".
    bool ok = false;
    const qint64 value =
        ini.value(QString::fromLatin1(kPictureLimitsSection), QString::fromLatin1(key)).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// Runs inside the transaction of attachImages, so the check and the rows written after it belong
// to one unit.
Result<bool> tracingExists(Database& db, const TracingKey& tracing) {
    Statement query = db.prepare(
        QStringLiteral("SELECT count(*) FROM Tracciati WHERE NumeroPaziente = ?1 AND OrdinaleFollowup = ?2"));
    // The conditions stop at the first that fails. A count(*) yields one row even when nothing
    // matches, so a step without a row is a database error and not an absent tracing.
    if (!query.isValid() || !query.bindInt(1, tracing.patientNumber) || !query.bindInt(2, tracing.ordinal) ||
        query.step() != Statement::Step::Row) {
        return failedStatement<bool>(query, db);
    }
    return query.columnInt64(0).value_or(0) > 0;
}

// The name the program gives a copy: case, tracing, slot, a unique part and the decoded format's suffix.
QString copyName(const TracingKey& tracing, int slot, const QString& format) {
    // Patient 12, tracing 0, slot 3 and format "png" give "12-0-3-", 16 hexadecimal digits and
    // ".png". The unique part is drawn anew on each call, so a repeated attempt does not meet the
    // name of an earlier one.
    return QStringLiteral("%1-%2-%3-%4.%5")
        .arg(tracing.patientNumber)
        .arg(tracing.ordinal)
        .arg(slot)
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(16), format);
}

// Writes the bytes into the folder under the partial form of the name, readable by the owner only; the path.
Result<QString> writePartialCopy(const QByteArray& bytes, const QString& folder, const QString& name) {
    // The copy keeps its partial name until its row has been committed; attachImages then renames
    // it.
    const QString target = QDir(folder).filePath(partialPictureName(name));
    QFile file(target);
    // NewOnly makes the open fail rather than overwrite a file of that name. The permissions are
    // narrowed before the first byte goes in, so the content is not exposed in between. A short
    // write counts as a failure, and flush() brings out errors of data still held in QFile's
    // buffer.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.setPermissions(kOwnerOnly) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        // Read before close(), which can reset the error text.
        const QString why = file.errorString();
        file.close();
        QFile::remove(target);
        return Result<QString>::failure(QStringLiteral("%1: la copia non può essere scritta (%2)").arg(target, why));
    }
    file.close();
    return target;
}

// Results are ignored, so a file that is already gone does no harm. Serves both a repeated attempt
// and the clean-up after a final failure.
void removeFiles(const QStringList& files) {
    for (const QString& file : files) {
        QFile::remove(file);
    }
}

} // namespace

// The configuration counts in whole units and PictureLimits in bytes and pixels: MaxMegabyte 20
// gives 20,971,520 bytes, MaxMegapixel 30 gives 30,000,000 pixels. The defaults are divided into
// 50 and 100 first, so they come back unchanged.
PictureLimits configuredPictureLimits() {
    IniFile ini;
    ini.setContent(readConfiguration().plain);
    const PictureLimits defaults;
    return {configuredNumber(ini, "MaxMegabyte", defaults.maxBytes / kMegabyte) * kMegabyte,
            configuredNumber(ini, "MaxMegapixel", defaults.maxPixels / 1'000'000) * 1'000'000};
}

// Checks run from the cheapest to the dearest: existence, kind, file size, header, full decoding.
// The result carries the bytes that were decoded, so attachImages need not open the user's file a
// second time, when it might have changed.
Result<CheckedPicture> checkPicture(const QString& file, const PictureLimits& limits) {
    using Checked = Result<CheckedPicture>;
    const QString shown = QDir::toNativeSeparators(file);
    QFile in(file);
    if (!in.exists()) {
        // A name that is not UTF-8 text reaches the program with its unreadable bytes replaced.
        if (file.contains(QChar::ReplacementCharacter)) {
            return Checked::failure(QStringLiteral("%1: il nome del file non è testo leggibile (UTF-8): rinominate il "
                                                   "file e ripetete")
                                        .arg(shown));
        }
        return Checked::failure(QStringLiteral("%1: il file non esiste").arg(shown));
    }
    // A folder passes exists() as well and is refused here.
    if (!QFileInfo(file).isFile()) {
        return Checked::failure(QStringLiteral("%1: non è un file").arg(shown));
    }
    if (in.size() > limits.maxBytes) {
        // The size is rounded up so that the message cannot contradict itself: with a limit of 50
        // MB, a file one byte over is reported as 51 MB, not 50.
        return Checked::failure(QStringLiteral("%1: il file è di %2 MB, oltre il limite di %3 MB")
                                    .arg(shown)
                                    .arg((in.size() + kMegabyte - 1) / kMegabyte)
                                    .arg(limits.maxBytes / kMegabyte));
    }
    if (!in.open(QIODevice::ReadOnly)) {
        return Checked::failure(QStringLiteral("%1: il file non può essere letto (%2)").arg(shown, in.errorString()));
    }
    CheckedPicture picture;
    // One byte more than the limit is asked for. A file of exactly the limit passes, while one
    // that has grown since the size check shows itself by the extra byte, and memory use stays
    // bounded.
    picture.bytes = in.read(limits.maxBytes + 1);
    if (picture.bytes.size() > limits.maxBytes) {
        return Checked::failure(
            QStringLiteral("%1: il file è oltre il limite di %2 MB").arg(shown).arg(limits.maxBytes / kMegabyte));
    }
    // Decoded from the bytes read, which are those that will be copied.
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader sees only a buffer without a file name, so the format comes from the content and
    // a wrong suffix has no influence.
    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        return Checked::failure(
            QStringLiteral("%1: non è un'immagine che il programma sa leggere (%2)").arg(shown, reader.errorString()));
    }
    // Taken from the header without decoding, so a huge picture is refused before its pixels take
    // memory. Some formats give no size here; they are measured after decoding.
    picture.size = reader.size();
    // Widened before multiplying: 50,000 x 50,000 is 2,500,000,000, more than an int holds.
    if (picture.size.isValid() && qint64(picture.size.width()) * picture.size.height() > limits.maxPixels) {
        return Checked::failure(QStringLiteral("%1: l'immagine è di %2 x %3 pixel, oltre il limite di %4 megapixel")
                                    .arg(shown)
                                    .arg(picture.size.width())
                                    .arg(picture.size.height())
                                    .arg(limits.maxPixels / 1'000'000));
    }
    // The whole picture is decoded once, so that a damaged or truncated file is refused now rather than shown as
    // missing later; the reader's allocation limit is raised to what the pixel limit allows for that.
    const int allocationLimit = QImageReader::allocationLimit();
    // The limit is in megabytes, reckoned at eight bytes for each permitted pixel: 100,000,000
    // pixels give 762 + 1 = 763. The upper bound keeps the cast within int, and a larger number
    // already set is kept.
    QImageReader::setAllocationLimit(std::max<int>(
        allocationLimit, static_cast<int>(std::min<qint64>(limits.maxPixels * 8 / kMegabyte + 1, 1 << 20))));
    const QImage decoded = reader.read();
    const QString why = reader.errorString();
    // The limit is static in QImageReader and affects the whole process, so it is put back before
    // either return below.
    QImageReader::setAllocationLimit(allocationLimit);
    if (decoded.isNull()) {
        return Checked::failure(QStringLiteral("%1: l'immagine non può essere letta per intero (%2)").arg(shown, why));
    }
    // The header gave no size, so the pixel limit is applied to the decoded picture instead.
    if (!picture.size.isValid()) {
        picture.size = decoded.size();
        if (qint64(picture.size.width()) * picture.size.height() > limits.maxPixels) {
            return Checked::failure(QStringLiteral("%1: l'immagine è oltre il limite di %2 megapixel")
                                        .arg(shown)
                                        .arg(limits.maxPixels / 1'000'000));
        }
    }
    picture.format = QString::fromLatin1(format).toLower();
    return picture;
}

// Costs a full read and decode. It uses the default limits, so a file accepted here can still be
// refused by attachImages under a stricter configuration.
bool isPictureFile(const QString& path) {
    return checkPicture(path, PictureLimits{}).ok();
}

// Every file is checked before the folder or the database is touched, which keeps a refusal free
// of traces. Copies are then written under partial names, their rows committed, and the names made
// final last. The bytes of all the pictures stay in memory until the end.
Result<QList<int>> attachImages(Database& db, const QString& pictureFolder, const TracingKey& tracing,
                                const QStringList& files, const PictureLimits& limits) {
    using Slots = Result<QList<int>>;
    QList<CheckedPicture> pictures;
    for (const QString& file : files) {
        Result<CheckedPicture> checked = checkPicture(file, limits);
        if (!checked) {
            return checked.status();
        }
        pictures.append(std::move(*checked));
    }
    if (!QDir().mkpath(pictureFolder)) {
        return Slots::failure(pictureFolder + QStringLiteral(": la cartella non può essere creata"));
    }
    // Without the owner's execute bit the folder could not be entered. Applied to a folder that
    // existed before, too.
    QFile::setPermissions(pictureFolder, kOwnerOnly | QFileDevice::ExeOwner);
    // The check-up of the folder waits: it would take a copy written here, before its row, for an orphan.
    PictureFolderLock lock(pictureFolder);
    // The lock object lives to the end of the function, so the renames after the commit are
    // covered as well.
    if (Status held = lock.lock(kPictureLockTimeoutMs); !held) {
        return held;
    }
    QStringList partials;
    QStringList names;
    // The body can be run again from the start, so it keeps nothing from an earlier run except the
    // lists it clears first.
    const Result<QList<int>> taken = retryingWrite(db, [&]() -> Slots {
        removeFiles(std::exchange(partials, {}));
        names.clear();
        Transaction transaction(db);
        if (!transaction.isActive()) {
            return Slots::failure(db.lastError());
        }
        const Result<bool> exists = tracingExists(db, tracing);
        if (!exists) {
            return exists.status();
        }
        if (!*exists) {
            return Slots::failure(QStringLiteral("il tracciato %1 del paziente %2 non è nel registro")
                                      .arg(tracing.ordinal)
                                      .arg(tracing.patientNumber));
        }
        const Result<QList<AttachedImage>> present = attachedImages(db, pictureFolder, tracing);
        if (!present) {
            return present.status();
        }
        // With slots 1, 2 and 4 taken, the free ones are 3 and 5 to 10, and two pictures go into 3
        // and 5.
        QList<int> free;
        for (int slot = 1; slot <= kImageSlots; ++slot) {
            if (std::none_of(present->cbegin(), present->cend(),
                             [slot](const AttachedImage& image) { return image.slot == slot; })) {
                free << slot;
            }
        }
        // This also guarantees that free[i] exists for every picture in the loop below.
        if (pictures.size() > free.size()) {
            return Slots::failure(QStringLiteral("il tracciato ha %1 posti liberi su %2 per %3 immagini")
                                      .arg(free.size())
                                      .arg(kImageSlots)
                                      .arg(pictures.size()));
        }
        QList<int> used;
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            const int slot = free[i];
            const QString name = copyName(tracing, slot, pictures[i].format);
            const Result<QString> partial = writePartialCopy(pictures[i].bytes, pictureFolder, name);
            if (!partial) {
                return partial.status();
            }
            // Noted before the row is inserted, so that a failed insert still gets the copy
            // removed. A copy that fails to be written is removed by writePartialCopy itself.
            partials << *partial;
            names << name;
            pictureStepDone(PictureStep::CopyWritten);
            // The row holds the final name, not the partial one the file has at this moment.
            if (const Result<qint64> written = insertPictureRow(db, tracing, slot, name); !written) {
                return written.status();
            }
            pictureStepDone(PictureStep::RowWritten);
            used << slot;
        }
        if (!transaction.commit()) {
            return Slots::failure(db.lastError());
        }
        return used;
    });
    // Failures inside the body end here, whichever step they come from; the partial copies of the
    // last run are deleted.
    if (!taken) {
        removeFiles(partials);
        return taken;
    }
    // The rows are in: the copies take their names (a failure here is finished by the folder's check-up).
    pictureStepDone(PictureStep::AttachCommitted);
    // Both lists were filled in pairs, so the same index gives a copy and its final name.
    for (qsizetype i = 0; i < partials.size(); ++i) {
        QFile::rename(partials[i], QDir(pictureFolder).filePath(names[i]));
    }
    return taken;
}

// Works in the opposite order to attaching: the row is deleted, the copy set aside, the
// transaction committed, and only then is the removal of the copy finished.
Status removeImage(Database& db, const QString& pictureFolder, qint64 imageId) {
    PictureFolderLock lock(pictureFolder);
    if (Status held = lock.lock(kPictureLockTimeoutMs); !held) {
        return held;
    }
    return retryingWrite(db, [&]() -> Status {
        // Declared before the transaction and therefore destroyed after it: on an early return the
        // transaction ends first, then the files are dealt with.
        PictureRemoval files;
        Transaction transaction(db);
        if (!transaction.isActive()) {
            return Status::failure(db.lastError());
        }
        // Asked first so that an ID without a row is reported to the user instead of passing as a
        // deletion of nothing.
        Statement query = db.prepare(QStringLiteral("SELECT count(*) FROM ImmaginiAllegate WHERE ID = ?1"));
        if (!query.isValid() || !query.bindInt(1, imageId) || query.step() != Statement::Step::Row) {
            return failedStatement<bool>(query, db).status();
        }
        if (query.columnInt64(0).value_or(0) == 0) {
            return Status::failure(QStringLiteral("l'immagine allegata %1 non è più nel registro").arg(imageId));
        }
        // Releases the finished query, so it is no longer open during the deletion and the commit.
        query = Statement();
        const Result<QStringList> named = deletePictureRows(db, pictureFolder, QStringLiteral("ID = ?1"), {imageId});
        if (!named) {
            return named.status();
        }
        if (Status aside = files.setAside(*named); !aside) {
            return aside;
        }
        if (!transaction.commit()) {
            return Status::failure(db.lastError()); // the copy is put back
        }
        // Reached only after the commit; before it, the copy must remain recoverable.
        files.finish();
        return Status::success();
    });
}
