// The rows of ImmaginiAllegate and the picture files they name.
#include "registry/tables/PictureTable.h"

#include "db/Database.h"
#include "db/DatabaseServices.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "registry/tables/AuditTrail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <utility>

namespace {

// Keeps the picture rows in the database and the picture files on disk in step, although no
// transaction spans both. A deletion removes the rows and returns the files; these are set aside
// under a second name, then erased once the commit is done or renamed back if it is not. What an
// interrupted process leaves behind is told by the file's suffix and by whether a row still names
// it, and the folder check settles it on that basis. Paths go through one resolver, so rows may
// hold a bare file name or an absolute path. A lock file beside the folder keeps processes that
// take it from working there together.
const QString kPictures = QString::fromLatin1(kPictureTable);
// Both suffixes are added after the whole file name, extension included, so chopping the suffix
// gives back the name the row knows.
constexpr QLatin1String kPartialSuffix(".parziale");
constexpr QLatin1String kRemovedSuffix(".rimosso");

// The canonical path exists only for a folder that is on the disk; for others it comes back empty,
// and the cleaned absolute path stands in. Without that, two different missing folders would
// compare as equal.
QString canonicalFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

// Whether the file is one of the folder's own (a copy the program made there), the links it passes resolved.
bool isInFolder(const QString& file, const QString& folder) {
    const QFileInfo info(file);
    // The file's own parent folder is compared, so a file in a subfolder does not count. The file
    // itself need not exist.
    return !file.isEmpty() && canonicalFolder(info.absolutePath()) == canonicalFolder(folder);
}

// The fields stand in the order of kRowColumns, and readPictureRows() fills them by position.
struct PictureRow {
    qint64 id = 0;
    qint64 patientNumber = 0;
    int ordinal = 0;
    int slot = 0;
    QString stored;
};

// Accepts a query whose preparation failed and reports it, so callers can pass one on unchecked. A
// NULL number becomes 0 and a NULL path an empty string. The path is trimmed here, so a path of
// blanks counts as none.
Result<QList<PictureRow>> readPictureRows(Statement& query, const Database& db) {
    if (!query.isValid()) {
        return failedStatement<QList<PictureRow>>(query, db);
    }
    QList<PictureRow> rows;
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row:
            rows.append({query.columnInt64(0).value_or(0), query.columnInt64(1).value_or(0),
                         query.columnInt(2).value_or(0), query.columnInt(3).value_or(0),
                         query.columnText(4).value_or(QString()).trimmed()});
            continue;
        case Statement::Step::Done:
            return rows;
        case Statement::Step::Error:
            return failedStatement<QList<PictureRow>>(query, db);
        }
    }
}

// Callers add their own WHERE or ORDER BY. The column order is fixed by readPictureRows(), which
// reads them as 0 to 4.
const QString kRowColumns = QStringLiteral(
    "SELECT ID, NumeroPaziente, OrdinaleTracciato, OrdinaleImmagine, PathImmagine FROM ImmaginiAllegate");

// The rows whose file is not there, as the check-up names them.
QStringList missingFiles(const QList<PictureRow>& rows, const QString& pictureFolder) {
    QStringList missing;
    for (const PictureRow& row : rows) {
        // An empty path resolves to an empty string, which never exists, so such a row is listed
        // too. Patient 12, tracing 2, slot 1 without a path gives "12/2 1: (no file)".
        if (!QFileInfo::exists(resolvePicturePath(row.stored, pictureFolder))) {
            missing << QStringLiteral("%1/%2 %3: %4")
                           .arg(row.patientNumber)
                           .arg(row.ordinal)
                           .arg(row.slot)
                           .arg(row.stored.isEmpty() ? QStringLiteral("(no file)") : row.stored);
        }
    }
    return missing;
}

// A folder that is already there counts as made. Missing parents are made as well, but the
// owner-only permissions are set on the last folder alone.
Status makeOwnerFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        return Status::failure(folder + QStringLiteral(": the folder cannot be made"));
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return Status::success();
}

// A static inside the function is made at first use, so the hook can be set or called at any point
// of start-up.
std::function<void(PictureStep)>& stepHook() {
    static std::function<void(PictureStep)> hook;
    return hook;
}

} // namespace

void setPictureStepHook(std::function<void(PictureStep)> hook) {
    stepHook() = std::move(hook);
}

// Does nothing while no hook is set, so the steps can report themselves unconditionally.
void pictureStepDone(PictureStep step) {
    if (stepHook()) {
        stepHook()(step);
    }
}

QString attachedImageFolder(const QString& systemFolder) {
    return QDir(systemFolder).filePath(QStringLiteral("immagini"));
}

// Gives an empty path for an empty one and otherwise an answer whether or not the file exists;
// callers test for existence. With the folder /dati/immagini, "a.jpg" becomes
// /dati/immagini/a.jpg.
QString resolvePicturePath(const QString& stored, const QString& pictureFolder) {
    const QString path = stored.trimmed();
    if (path.isEmpty()) {
        return {};
    }
    if (QDir::isRelativePath(path)) {
        return QDir::cleanPath(QDir(pictureFolder).filePath(path));
    }
    // A path into a picture folder, this one's or another installation's (the rows of a copy restored here, written
    // by an older version with absolute paths): the copy carried the file here under its name, and that is the one
    // that belongs to this registry even where the other installation's is still on the disk.
    const QFileInfo written(path);
    const QString here = QDir(pictureFolder).filePath(written.fileName());
    // Both tests are needed. With the folder /new/immagini, the stored /old/immagini/a.jpg gives
    // /new/immagini/a.jpg if that file exists, while /foto/a.jpg stays as written even if an a.jpg
    // is here, since its folder has another name. The folder must be passed without a trailing
    // slash, or its last name reads as empty and does not match.
    if (written.dir().dirName() == QFileInfo(pictureFolder).fileName() && QFileInfo::exists(here)) {
        return here;
    }
    return path;
}

// The counterpart of resolvePicturePath(): a file directly in the folder is stored by name alone,
// so its row stays right when the folder moves. Any other file keeps the path as given.
QString storedPicturePath(const QString& file, const QString& pictureFolder) {
    return isInFolder(file, pictureFolder) ? QFileInfo(file).fileName() : file;
}

// Pictures come by slot, and by ID where two share a slot, so the order is stable. Each carries
// both the stored text and the resolved path; a missing file is not left out.
Result<QList<AttachedImage>> attachedImages(Database& db, const QString& pictureFolder, const TracingKey& tracing) {
    Statement query = db.prepare(kRowColumns + QStringLiteral(" WHERE NumeroPaziente = ?1 AND OrdinaleTracciato = ?2 "
                                                              "ORDER BY OrdinaleImmagine ASC, ID ASC"));
    // Binding is tried only on a valid query. An invalid one goes on to readPictureRows(), which
    // turns it into the failure.
    if (query.isValid() && (!query.bindInt(1, tracing.patientNumber) || !query.bindInt(2, tracing.ordinal))) {
        return Result<QList<AttachedImage>>::failure(query.errorText());
    }
    const Result<QList<PictureRow>> rows = readPictureRows(query, db);
    if (!rows) {
        return rows.status();
    }
    QList<AttachedImage> images;
    for (const PictureRow& row : *rows) {
        images.append({row.id, row.slot, row.stored, resolvePicturePath(row.stored, pictureFolder)});
    }
    return images;
}

// An ordinal of 0 or less counts the pictures of all the patient's tracings; a positive one limits
// the count to that tracing.
Result<qint64> countAttachedPictures(Database& db, qint64 patientNumber, int ordinal) {
    Statement query = db.prepare(QStringLiteral("SELECT count(*) FROM ImmaginiAllegate WHERE NumeroPaziente = ?1") +
                                 (ordinal > 0 ? QStringLiteral(" AND OrdinaleTracciato = ?2") : QString()));
    // A count gives one row even when nothing matches, so any other outcome of the step is an
    // error and not a zero.
    if (!query.isValid() || !query.bindInt(1, patientNumber) || (ordinal > 0 && !query.bindInt(2, ordinal)) ||
        query.step() != Statement::Step::Row) {
        return failedStatement<qint64>(query, db);
    }
    return query.columnInt64(0).value_or(0);
}

// Writes the row only: the file is not looked at, and the path is stored as it comes. For a file
// in the picture folder that should be the form storedPicturePath() gives.
Result<qint64> insertPictureRow(Database& db, const TracingKey& tracing, int slot, const QString& stored) {
    return insertAudited(db, kPictures,
                         QStringLiteral("INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, "
                                        "OrdinaleImmagine, PathImmagine) VALUES (?1, ?2, ?3, ?4)"),
                         {tracing.patientNumber, tracing.ordinal, slot, stored});
}

// Removes the rows but touches no file; the list returned is for the caller to set aside and
// erase. The condition becomes part of the SQL as written, so it must be fixed text with ?1, ?2
// and so on, and the variable parts belong in the values. The same pair is used for the query, the
// audit images and the DELETE, so all three mean the same rows.
Result<QStringList> deletePictureRows(Database& db, const QString& pictureFolder, const QString& condition,
                                      const QVariantList& values) {
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Result<QStringList>::failure(db.lastError());
    }
    Statement query = db.prepare(kRowColumns + QStringLiteral(" WHERE ") + condition);
    for (int i = 0; query.isValid() && i < values.size(); ++i) {
        // SQL parameters count from 1 and the list from 0.
        if (!query.bind(i + 1, values[i])) {
            return Result<QStringList>::failure(query.errorText());
        }
    }
    const Result<QList<PictureRow>> rows = readPictureRows(query, db);
    if (!rows) {
        return rows.status();
    }
    // Lets go of the finished query before the rows it read are deleted.
    query = Statement();
    QStringList files;
    for (const PictureRow& row : *rows) {
        // Only the program's own copies go; a picture another program attached from elsewhere stays where it is.
        const QString file = resolvePicturePath(row.stored, pictureFolder);
        // The files are worked out while the rows can still be read. One that is already gone is
        // left out, so it cannot hold up the deletion.
        if (QFileInfo::exists(file) && isInFolder(file, pictureFolder)) {
            files << file;
        }
    }
    // With nothing to delete there is nothing to audit or commit, and the list is empty.
    if (rows->isEmpty()) {
        return files;
    }
    const Result<QList<RowImage>> before = auditRowsBefore(db, kPictures, condition, values);
    if (!before) {
        return before.status();
    }
    if (Status done = EseguiComandoSQL(db, QStringLiteral("DELETE FROM ImmaginiAllegate WHERE ") + condition, values);
        !done) {
        return done;
    }
    if (Status audited = auditRowsAfter(db, kPictures, *before); !audited) {
        return audited;
    }
    if (!transaction.commit()) {
        return Result<QStringList>::failure(db.lastError());
    }
    return files;
}

// Puts back whatever is still set aside, so a caller that returns early on an error restores the
// files by leaving the scope. After finish() the list is empty and nothing happens.
PictureRemoval::~PictureRemoval() {
    undo();
}

// Renames instead of deleting, because a rename can be reversed if the database step fails. The
// order is setAside(), then the commit, then finish(); erasing before the commit could leave rows
// without their files.
Status PictureRemoval::setAside(const QStringList& files) {
    for (const QString& file : files) {
        // This also covers a file listed twice because two rows name it: after the first rename it
        // is no longer there, and the second mention is passed over.
        if (!QFileInfo::exists(file)) {
            continue;
        }
        // QFile::rename() does not overwrite, so a set-aside file of the same name left from
        // before makes this fail. The files already renamed are then put back, and the caller gets
        // all or nothing.
        if (!QFile::rename(file, removedPictureName(file))) {
            undo();
            return Status::failure(file + QStringLiteral(": cannot be removed"));
        }
        m_aside << file;
    }
    pictureStepDone(PictureStep::SetAside);
    return Status::success();
}

void PictureRemoval::undo() {
    // The list is emptied as it is taken, so a second undo(), or the destructor after it, finds
    // nothing to rename.
    for (const QString& file : std::exchange(m_aside, {})) {
        QFile::rename(removedPictureName(file), file);
    }
}

// To be called only after the commit, as the files cannot be brought back from here on. If the
// process ends before the erasing, the suffixed files remain and checkPictureFolder() removes
// them, since no row names them any more.
void PictureRemoval::finish() {
    pictureStepDone(PictureStep::DeletionCommitted);
    for (const QString& file : std::exchange(m_aside, {})) {
        QFile::remove(removedPictureName(file));
    }
}

// Cleaning the path drops a trailing slash, so /dati/immagini/ gives /dati/immagini.lock beside
// the folder and not a file inside it, where the folder check would list it as having no row.
PictureFolderLock::PictureFolderLock(const QString& pictureFolder)
    : m_lock(std::make_unique<QLockFile>(QDir::cleanPath(pictureFolder) + QStringLiteral(".lock"))) {
    // Only a living holder keeps it: the lock of a process that was killed is taken over.
    m_lock->setStaleLockTime(0);
}

// Destroying the QLockFile releases the lock, so it is held for as long as this object lives.
PictureFolderLock::~PictureFolderLock() = default;

// Success does not always mean that the lock is held: when the parent folder is missing, nothing
// is taken. A second call on an object that already holds it succeeds at once.
Status PictureFolderLock::lock(int timeoutMs) {
    // Without the folder that would hold the pictures there is nobody to wait for.
    if (!QFileInfo(m_lock->fileName()).absoluteDir().exists()) {
        return Status::success();
    }
    if (m_lock->isLocked() || m_lock->tryLock(timeoutMs)) {
        return Status::success();
    }
    qint64 pid = 0;
    QString host;
    QString application;
    // The holder can be named only when another process has the lock. Other causes, such as a
    // folder that cannot be written to, end in the general message below.
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&pid, &host, &application)) {
        return Status::failure(QStringLiteral("the attached pictures are busy: %1 (process %2) is working on them")
                                   .arg(application)
                                   .arg(pid));
    }
    return Status::failure(QStringLiteral("the lock of the attached pictures cannot be taken: ") + m_lock->fileName());
}

// "a.jpg" becomes "a.jpg.parziale". checkPictureFolder() relies on this form to find the final
// name again.
QString partialPictureName(const QString& finalName) {
    return finalName + kPartialSuffix;
}

bool isPartialPictureName(const QString& name) {
    return name.endsWith(kPartialSuffix);
}

QString removedPictureName(const QString& name) {
    return name + kRemovedSuffix;
}

// Only reads, and takes no lock, so its answer can be out of date if pictures are being added or
// deleted at the same time.
Result<QStringList> rowsWithoutPictures(Database& db, const QString& pictureFolder) {
    Statement query = db.prepare(kRowColumns + QStringLiteral(" ORDER BY ID"));
    const Result<QList<PictureRow>> rows = readPictureRows(query, db);
    if (!rows) {
        return rows.status();
    }
    return missingFiles(*rows, pictureFolder);
}

// The folder lies beside the picture folder, not in it, so files moved there are not met again by
// the next check. The moment gives each repair its own subfolder, down to the second.
QString orphanPictureFolder(const QString& pictureFolder, const QDateTime& moment) {
    const QString parent = QFileInfo(QDir::cleanPath(pictureFolder)).absolutePath();
    return QDir(parent).filePath(QStringLiteral("immagini-orfane/") +
                                 moment.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

// Compares rows and files in both directions. Interrupted work is completed or reversed even when
// repair is false; repair only decides whether the files that remain without a row are moved away.
Result<PictureCheck> checkPictureFolder(Database& db, const QString& pictureFolder, bool repair,
                                        const QDateTime& moment) {
    PictureFolderLock lock(pictureFolder);
    // The lock is held to the end, since a partial or set-aside file may belong to work another
    // process still has in hand, and it must not be taken for a leftover.
    if (Status held = lock.lock(kPictureLockTimeoutMs); !held) {
        return held;
    }
    Statement query = db.prepare(kRowColumns + QStringLiteral(" ORDER BY ID"));
    const Result<QList<PictureRow>> rows = readPictureRows(query, db);
    if (!rows) {
        return rows.status();
    }
    query = Statement();
    PictureCheck check;
    check.rows = rows->size();
    // The names of the folder's files the rows name.
    QSet<QString> named;
    for (const PictureRow& row : *rows) {
        const QString file = resolvePicturePath(row.stored, pictureFolder);
        // A row that points outside the folder must not vouch for a file in it that happens to
        // have the same name.
        if (isInFolder(file, pictureFolder)) {
            named.insert(QFileInfo(file).fileName());
        }
    }
    const QDir folder(pictureFolder);
    QStringList withoutRows;
    // Hidden and system files are asked for too, or they would stay unnoticed. The list is
    // complete before the loop starts, so the renames below do not disturb it.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (named.contains(name)) {
            continue;
        }
        if (isPartialPictureName(name)) {
            // Its row was committed and the process ended before giving the file its final name: finish it.
            const QString finalName = name.chopped(kPartialSuffix.size());
            // For "a.jpg.parziale" a row must name "a.jpg" and no such file may exist yet. If no
            // row names it, the final file is already there or the rename fails, the partial file
            // is listed as having no row.
            if (named.contains(finalName) && !folder.exists(finalName) &&
                QFile::rename(folder.filePath(name), folder.filePath(finalName))) {
                check.finished << finalName;
                continue;
            }
        } else if (name.endsWith(kRemovedSuffix)) {
            // Set aside by a deletion: its row still there, the deletion never committed; gone, it did.
            const QString original = name.chopped(kRemovedSuffix.size());
            if (named.contains(original)) {
                // The original is never overwritten: if both files exist, the set-aside one goes
                // to the list of files without rows.
                if (!folder.exists(original) && QFile::rename(folder.filePath(name), folder.filePath(original))) {
                    check.putBack << original;
                    continue;
                }
            } else if (QFile::remove(folder.filePath(name))) {
                check.removed << original;
                continue;
            }
        }
        // Whatever no branch above could settle ends up here, including a rename or removal that
        // failed.
        withoutRows << name;
    }
    // Worked out after the loop, so pictures just finished or put back are not reported as
    // missing.
    check.rowsWithoutFiles = missingFiles(*rows, pictureFolder);
    check.filesWithoutRows = withoutRows;
    if (!repair || withoutRows.isEmpty()) {
        return check;
    }
    check.movedTo = orphanPictureFolder(pictureFolder, moment);
    if (Status made = makeOwnerFolder(check.movedTo); !made) {
        return made;
    }
    for (const QString& name : withoutRows) {
        // Stops at the first file that cannot be moved. Those moved before it stay in the new
        // folder, and the caller gets the failure instead of the check's results.
        if (!QFile::rename(folder.filePath(name), QDir(check.movedTo).filePath(name))) {
            return Status::failure(
                QStringLiteral("%1 cannot be moved into %2").arg(folder.filePath(name), check.movedTo));
        }
        check.movedAside << name;
    }
    return check;
}

// Turns absolute paths into bare names where the file exists in this folder, and returns how many
// rows changed. Rows already relative are skipped, so running it again does no harm.
Result<int> relativisePicturePaths(Database& db, const QString& pictureFolder) {
    return retryingWrite(db, [&]() -> Result<int> {
        Transaction transaction(db);
        if (!transaction.isActive()) {
            return Result<int>::failure(db.lastError());
        }
        Statement query = db.prepare(kRowColumns + QStringLiteral(" ORDER BY ID"));
        const Result<QList<PictureRow>> rows = readPictureRows(query, db);
        if (!rows) {
            return rows.status();
        }
        query = Statement();
        AuditRecorder audit(db, kPictures);
        // Counted inside the retried function, so an attempt that is run again starts from 0 and
        // does not add to the count of a failed one.
        int changed = 0;
        for (const PictureRow& row : *rows) {
            if (row.stored.isEmpty() || QDir::isRelativePath(row.stored)) {
                continue;
            }
            // The resolved file is what gets tested, so a path written by another installation is
            // shortened too once its file is found here: /old/immagini/a.jpg becomes "a.jpg".
            const QString file = resolvePicturePath(row.stored, pictureFolder);
            if (!QFileInfo::exists(file) || !isInFolder(file, pictureFolder)) {
                continue; // a picture another program keeps elsewhere, or one that is gone
            }
            // The image of the old path is taken before the update and recorded after it, in the
            // same transaction, so a rollback drops both.
            const Result<std::optional<RowImage>> before = audit.row(row.id, {QStringLiteral("PathImmagine")});
            if (!before) {
                return before.status();
            }
            if (Status done =
                    EseguiComandoSQL(db, QStringLiteral("UPDATE ImmaginiAllegate SET PathImmagine = ?1 WHERE ID = ?2"),
                                     {QFileInfo(file).fileName(), row.id});
                !done) {
                return done;
            }
            if (before->has_value()) {
                if (Status audited = audit.updated(**before); !audited) {
                    return audited;
                }
            }
            ++changed;
        }
        if (!transaction.commit()) {
            return Result<int>::failure(db.lastError());
        }
        return changed;
    });
}
