// The one home of ImmaginiAllegate and of the picture files its rows name. The pictures attached to tracings live as
// files in the folder "immagini" of the system folder, under names the program gives them; a row stores the name of
// its file relative to that folder, so that a registry and its pictures moved together (a reserve copy restored on
// another machine) still find each other. A row written by another program, or by an older version for a file
// outside the folder, keeps its absolute path.
//
// Files and rows change together: a new file is written under a name of its own marked as partial until its row is
// committed (PictureFolderLock serialises the writers of a folder and its check-up), and a deleted row's file goes
// once the deletion has committed, so that a failed write keeps both. The check-up (checkPictureFolder) finds rows
// without files and files without rows; files without rows are moved aside into a dated folder, never deleted, since
// they may be a patient's picture.
#pragma once

#include "base/Result.h"
#include "registry/tables/TracingKey.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class Database;
class QLockFile;

inline constexpr char kPictureTable[] = "ImmaginiAllegate";
inline constexpr int kImageSlots = 10;

// The folder of the attached pictures in a system folder.
[[nodiscard]] QString attachedImageFolder(const QString& systemFolder);

// Where the files that go with a registry's rows live: the tracings' chart files and the attached pictures. A write
// that deletes rows takes their files along.
struct RegistryFiles {
    QString charts;
    QString pictures;
};

struct AttachedImage {
    qint64 id = 0;
    int slot = 0;   // OrdinaleImmagine; rows written by others may hold a number outside 1 to 10
    QString stored; // PathImmagine as stored, trimmed
    QString path;   // the file it names (resolvePicturePath)
};

// The file a stored PathImmagine names: a relative name inside the picture folder; an absolute path into a picture
// folder ("immagini", this installation's or another's: a registry restored from another machine's copy) the file of
// that name here when this folder holds one; any other absolute path as written.
[[nodiscard]] QString resolvePicturePath(const QString& stored, const QString& pictureFolder);
// What a row stores for a file: its name relative to the picture folder when the file is in it; else its path.
[[nodiscard]] QString storedPicturePath(const QString& file, const QString& pictureFolder);

// The rows of the tracing, by slot, with their files resolved in the picture folder.
[[nodiscard]] Result<QList<AttachedImage>> attachedImages(Database& db, const QString& pictureFolder,
                                                          const TracingKey& tracing);

// How many pictures are attached to the case's tracings (to the tracing of this ordinal when it is above 0).
[[nodiscard]] Result<qint64> countAttachedPictures(Database& db, qint64 patientNumber, int ordinal = 0);

// Writes the row of a picture (its file as stored), audited, joining the caller's transaction; its ID.
[[nodiscard]] Result<qint64> insertPictureRow(Database& db, const TracingKey& tracing, int slot, const QString& stored);

// Deletes the picture rows that match `condition` (SQL made by the program over ImmaginiAllegate, values bound),
// audited, joining the caller's transaction; the files of the program's own copies they named, which the caller
// removes with the deletion (PictureRemoval).
[[nodiscard]] Result<QStringList> deletePictureRows(Database& db, const QString& pictureFolder,
                                                    const QString& condition, const QVariantList& values);
// The files of deleted rows, removed with the deletion: set aside (renamed "<name>.rimosso") before the commit, put
// back when the deletion fails or is undone, removed for good once it has committed. A process killed in between
// leaves set-aside files that the check-up settles by the rows: put back when the row is still there (the deletion
// never committed), removed when it is gone (it did).
class PictureRemoval {
public:
    PictureRemoval() = default;
    // Puts back whatever is set aside and not finished.
    ~PictureRemoval();
    PictureRemoval(const PictureRemoval&) = delete;
    PictureRemoval& operator=(const PictureRemoval&) = delete;

    // Sets the files aside; after a failure every file is back.
    [[nodiscard]] Status setAside(const QStringList& files);
    void undo();
    // After the commit: the set-aside files go for good (one that cannot be removed is left to the check-up).
    void finish();

private:
    QStringList m_aside; // the files as they were named before
};

// The steps of the writes of pictures, for the tests that kill a process in the middle of one: called with the step
// just done.
enum class PictureStep { CopyWritten, RowWritten, AttachCommitted, SetAside, DeletionCommitted };
void setPictureStepHook(std::function<void(PictureStep)> hook);
void pictureStepDone(PictureStep step);

// The lock that the writers of a picture folder (attaching, deleting, the reserve copy staging it) and its check-up
// hold, one at a time, so that the check-up never takes a file being written for one without a row. A file beside
// the folder ("immagini.lock").
class PictureFolderLock {
public:
    explicit PictureFolderLock(const QString& pictureFolder);
    ~PictureFolderLock();
    PictureFolderLock(const PictureFolderLock&) = delete;
    PictureFolderLock& operator=(const PictureFolderLock&) = delete;

    // Waits up to timeoutMs for the lock; the failure says who holds it.
    [[nodiscard]] Status lock(int timeoutMs);

private:
    std::unique_ptr<QLockFile> m_lock;
};

// How long a writer waits for the picture folder before it gives up (a reserve copy may hold it for its export).
inline constexpr int kPictureLockTimeoutMs = 30000;

// The name a file being written gets until its row is committed, and the final name it then takes.
[[nodiscard]] QString partialPictureName(const QString& finalName);
[[nodiscard]] bool isPartialPictureName(const QString& name);
// The name of a file set aside by a deletion not yet committed (PictureRemoval).
[[nodiscard]] QString removedPictureName(const QString& name);

// What the check-up of a picture folder found against the registry's rows.
struct PictureCheck {
    qint64 rows = 0;              // rows of ImmaginiAllegate
    QStringList rowsWithoutFiles; // "patient/ordinal slot: stored path" of rows whose file is not there
    QStringList filesWithoutRows; // names in the folder no row names (partial files whose row never came too)
    QStringList finished;         // partial files whose row had been committed: given their final name
    QStringList putBack;          // files set aside by a deletion that never committed: put back
    QStringList removed;          // files set aside by a deletion that committed: removed
    QStringList movedAside;       // files without rows moved into movedTo (repair only)
    QString movedTo;
};

// Checks the picture folder against the rows, and always settles what an interrupted write left (that completes or
// undoes a write by what its transaction did): partial files whose row was committed get their final name, files set
// aside by a deletion are put back or removed (PictureRemoval). With `repair`, files without rows are moved into a
// new folder
// "immagini-orfane/<yyyyMMdd-HHmmss>" of the system folder (the folder's parent). Holds the folder's lock; fails
// when it is busy or a move fails.
[[nodiscard]] Result<PictureCheck> checkPictureFolder(Database& db, const QString& pictureFolder, bool repair,
                                                      const QDateTime& moment);
// The rows whose picture file is not there ("patient/ordinal slot: stored path"), read without the folder's lock.
[[nodiscard]] Result<QStringList> rowsWithoutPictures(Database& db, const QString& pictureFolder);
// The folder files without rows are moved into, for a check-up at `moment`.
[[nodiscard]] QString orphanPictureFolder(const QString& pictureFolder, const QDateTime& moment);

// Turns the absolute paths of rows written by older versions into names relative to the picture folder, where they
// name a file of this folder (resolvePicturePath), in one audited transaction; the rows changed.
[[nodiscard]] Result<int> relativisePicturePaths(Database& db, const QString& pictureFolder);
