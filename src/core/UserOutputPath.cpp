// The check of an output path the user named.
#include "core/UserOutputPath.h"

#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <filesystem>
#include <system_error>

namespace {

// Links followed before a loop of links is taken as a dead end (the kernel's own limit).
constexpr int kMostLinks = 40;

// A reserve copy's files, by the names the maintenance gives them.
// A file registry's copy with its companions, and a server registry's dump with its own.
constexpr std::array<const char*, 7> kReserveCopyFiles{
    "qobak.cvd", "qobak.key", "qobak.esito", "qobak.cvd.lock", "qobak.dump", "qobak.dump.esito", "qobak.dump.lock"};

// Handing over UTF-16 leaves the conversion to the native encoding to std::filesystem, so accented
// names need no narrow text in between.
std::filesystem::path nativePathOf(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// The root a path begins with ("" for "/", "C:" for a drive) and the rest.
std::pair<QString, QString> splitRoot(const QString& path) {
    // "C:/a/b" gives "C:" and "/a/b", while "/a/b" gives "" and "/a/b". The rest keeps its leading
    // slash, which the callers drop by splitting with SkipEmptyParts.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
        return {path.left(2), path.mid(2)};
    }
    return {QString(), path};
}

// The slash added to the folder keeps "/x/SYSTEM2/a" from counting as inside "/x/SYSTEM". Both
// arguments must come from resolvedOutputPath: a different separator or an unfollowed link would
// defeat a comparison of plain text.
bool sameOrInside(const QString& path, const QString& folder) {
    return path.compare(folder, Qt::CaseInsensitive) == 0 ||
           path.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive);
}

// The system folders of the installation, resolved: the program folder's, and the network volume's in use.
QStringList systemFolders(const Installation& installation) {
    // The folders go through the same resolution as the output; otherwise a system folder that is
    // itself reached through a link would not match.
    QStringList folders{resolvedOutputPath(installation.systemFolder())};
    const QString volume = settings().VolumeLAN.trimmed();
    if (!volume.isEmpty()) {
        folders << resolvedOutputPath(installation.dataSystemFolder(volume));
    }
    return folders;
}

// The resolved place is added only when it differs from the cleaned absolute path, as when a link
// was followed. Both paths go into one arg call, so a "%2" inside a file name is not taken for a
// placeholder.
QString named(const QString& given, const QString& resolved) {
    const QString shown = QDir::toNativeSeparators(given);
    return QDir::cleanPath(QFileInfo(given).absoluteFilePath()) == resolved
               ? shown
               : QStringLiteral("%1 (which leads to %2)").arg(shown, QDir::toNativeSeparators(resolved));
}

// Expects the resolved form of the given path; the given form serves only the wording of the
// message. With reserveNames off, the reserve copy names are let through, which the folder check
// needs because it passes those very names.
Status refusal(const Installation& installation, const QString& given, const QString& resolved, bool reserveNames) {
    for (const QString& folder : systemFolders(installation)) {
        if (sameOrInside(resolved, folder)) {
            return Status::failure(QStringLiteral("%1 is in the installation's system folder %2, whose files are the "
                                                  "installation's own: choose another place")
                                       .arg(named(given, resolved), QDir::toNativeSeparators(folder)));
        }
    }
    if (resolved.compare(resolvedOutputPath(installation.path(QStringLiteral("\\spia.sys"))), Qt::CaseInsensitive) ==
        0) {
        return Status::failure(QStringLiteral("%1 is the installation's interrupted-run marker: choose another file")
                                   .arg(named(given, resolved)));
    }
    if (reserveNames) {
        // The name is taken after links are followed, so a link called "out.bmp" that leads to
        // "qobak.key" is refused.
        const QString name = QFileInfo(resolved).fileName();
        for (const char* reserved : kReserveCopyFiles) {
            if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0) {
                return Status::failure(
                    QStringLiteral("%1 is named as a file of a reserve copy (%2): choose another name")
                        .arg(named(given, resolved), QLatin1String(reserved)));
            }
        }
    }
    return Status::success();
}

} // namespace

// Places the parts from left to right: resolved is the stretch already walked, pending the parts
// still to place. For "/a/l/f" with l linking to "../b", resolved is "/a" when l is read, pending
// becomes "..", "b", "f", and the result is "/b/f".
QString resolvedOutputPath(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    const auto [root, rest] = splitRoot(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QStringList pending = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved = root; // root alone stands for the root folder
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String(".")) {
            continue;
        }
        if (part == QLatin1String("..")) {
            // Drops the last part but never the root: with only "C:" left, lastIndexOf gives -1
            // and the root's length of 2 keeps the drive.
            resolved.truncate(std::max(resolved.lastIndexOf(QLatin1Char('/')), root.size()));
            continue;
        }
        const QString candidate = resolved + QLatin1Char('/') + part;
        std::error_code error;
        const std::filesystem::path native = nativePathOf(candidate);
        // symlink_status looks at the link itself and not at its target, so a link leading nowhere
        // yet is still followed. Past kMostLinks a link is kept as an ordinary name, which lets
        // pending run out even when links form a loop.
        if (links < kMostLinks && std::filesystem::is_symlink(std::filesystem::symlink_status(native, error))) {
            const std::filesystem::path target = std::filesystem::read_symlink(native, error);
            if (!error) {
                ++links;
                const QString text = QDir::fromNativeSeparators(QString::fromStdU16String(target.generic_u16string()));
                // An absolute target starts again from its own root. A relative one goes on from
                // the folder that holds the link, which resolved still names because candidate has
                // not been taken over. Either way the target's parts go ahead of the remaining
                // ones, so links within the target are followed too.
                if (target.is_absolute()) {
                    const auto [targetRoot, targetRest] = splitRoot(text);
                    resolved = targetRoot;
                    pending = targetRest.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
                } else {
                    pending = text.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
                }
                continue;
            }
        }
        resolved = candidate;
    }
    // A bare root gets its slash back: "" becomes "/" and "C:" becomes "C:/". Other results end
    // without one, as sameOrInside expects of a folder.
    return resolved.size() == root.size() ? resolved + QLatin1Char('/') : resolved;
}

Status checkUserOutputPath(const Installation& installation, const QString& path) {
    if (path.isEmpty()) {
        return Status::failure(QStringLiteral("no output file given"));
    }
    const QString resolved = resolvedOutputPath(path);
    // A path that does not exist yet counts as a file to be written, so its name is checked
    // against the reserve copy names as well.
    if (!QFileInfo(resolved).isDir()) {
        return refusal(installation, path, resolved, true);
    }
    if (Status folder = refusal(installation, path, resolved, false); !folder) {
        return folder;
    }
    for (const char* reserved : kReserveCopyFiles) {
        // Each file is resolved on its own, since it may be a link leading elsewhere even when the
        // folder passed. It is built from the path as given, so the message keeps the user's
        // spelling.
        const QString inside = QDir(path).filePath(QLatin1String(reserved));
        if (Status file = refusal(installation, inside, resolvedOutputPath(inside), false); !file) {
            return file;
        }
    }
    return Status::success();
}
