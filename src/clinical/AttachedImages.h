// The still images attached to a tracing: the rows of ImmaginiAllegate (which file sits in which of the ten slots of
// which tracing) and the copies of the pictures in the installation's image folder "immagini" under the system
// folder. Attaching copies each picture there under a name of its own, readable by the owner only, and writes its
// row; removing deletes row and copy. Either happens whole or not at all: after a failure there is neither a row
// without its file nor a copied file without its row.
#pragma once

#include "base/Result.h"
#include "registry/tables/TracingKey.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;

inline constexpr int kImageSlots = 10;

struct AttachedImage {
    qint64 id = 0;
    int slot = 0; // OrdinaleImmagine; rows written by others may hold a number outside 1 to 10
    QString path; // PathImmagine, trimmed
};

// The folder of the attached pictures (a reserve copy carries it: maintenance/ImageFolderCopy.h).
[[nodiscard]] QString imageFolder(const QString& systemFolder);

// The rows of the tracing, by ascending OrdinaleTracciato then slot.
[[nodiscard]] Result<QList<AttachedImage>> attachedImages(Database& db, const TracingKey& tracing);

// Whether the file is a picture this program can show.
[[nodiscard]] bool isPictureFile(const QString& path);

// Attaches the pictures to the tracing, in order, in its first free slots (1 to 10): copies them into the image
// folder and writes their rows in one transaction. Refused, changing nothing, for a file that is no picture, a
// tracing that is not in the registry, or more pictures than free slots. The slots taken.
[[nodiscard]] Result<QList<int>> attachImages(Database& db, const QString& folder, const TracingKey& tracing,
                                              const QStringList& files);

// Removes the row with this ID and, when it lies in the image folder, its copy; both or neither. A copy already gone
// does not stop the row's removal.
[[nodiscard]] Status removeImage(Database& db, const QString& folder, qint64 imageId);
