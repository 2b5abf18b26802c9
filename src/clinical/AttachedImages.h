// Attaching still pictures to a tracing and removing them (the attached images panel, qotarn-tool attach): which file
// sits in which of the ten slots of which tracing (registry/tables/PictureTable.h keeps the rows and files). A picture
// is taken only when the program can decode it whole and it is within the installation's limits; its copy is named by
// the program (case, tracing, slot, a unique part and the suffix of its decoded format), never after the file the
// user chose, readable by the owner only. Either happens whole or not at all: after a failure there is neither a row
// without its file nor a copy without its row.
#pragma once

#include "base/Result.h"
#include "registry/tables/PictureTable.h"
#include "registry/tables/TracingKey.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class Database;

// How large a picture may be: the file's bytes and the decoded pixels. The configuration's section
// [IMMAGINI ALLEGATE] sets them (MaxMegabyte, MaxMegapixel); these are the defaults.
struct PictureLimits {
    qint64 maxBytes = 50LL * 1024 * 1024;
    qint64 maxPixels = 100'000'000;
};
inline constexpr char kPictureLimitsSection[] = "IMMAGINI ALLEGATE";
// The limits the configuration of installation() sets; the defaults for a value that is missing or no positive
// number.
[[nodiscard]] PictureLimits configuredPictureLimits();

// What a picture file decodes to.
struct CheckedPicture {
    QByteArray bytes;
    QString format; // the decoded format, lower case ("png", "jpeg")
    QSize size;
};
// Reads the file and decodes it whole; refused, with the reason in the user's words, for a file that is missing, too
// large, not decodable (damaged, truncated, not a picture), too many pixels, or whose name is not readable text.
[[nodiscard]] Result<CheckedPicture> checkPicture(const QString& file, const PictureLimits& limits);

// Whether the file is a picture this program can show (within the default limits).
[[nodiscard]] bool isPictureFile(const QString& path);

// Attaches the pictures to the tracing, in order, in its first free slots (1 to 10): checks every file first, then
// copies them into the picture folder and writes their rows in one transaction. Refused, changing nothing, for a
// file checkPicture refuses, a tracing that is not in the registry, or more pictures than free slots. The slots taken.
[[nodiscard]] Result<QList<int>> attachImages(Database& db, const QString& pictureFolder, const TracingKey& tracing,
                                              const QStringList& files, const PictureLimits& limits = {});

// Removes the row with this ID and, once its removal has committed, its copy when it lies in the picture folder. A
// copy already gone does not stop the row's removal.
[[nodiscard]] Status removeImage(Database& db, const QString& pictureFolder, qint64 imageId);
