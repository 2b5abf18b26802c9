// A new program folder from the factory tree.
#include "core/ProgramFolder.h"

#include "core/platform/PlatformLayer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSet>
#include <optional>

namespace {

// A relative path of the factory tree that stays inside the folder it is applied to.
bool isSafeRelative(const QString& relative) {
    // Segments are compared whole: "a/../b" is refused, while "a..b" passes. The split knows only
    // the forward slash, so a backslash is refused outright; otherwise "..\x" would count as one
    // harmless segment.
    return !relative.isEmpty() && !QDir::isAbsolutePath(relative) && !relative.contains(QLatin1Char('\\')) &&
           !relative.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Builds the folders named in the list first, because empty ones would not show up among the
// files, then copies the files. It stops at the first failure and leaves what it has already made
// for the caller's staging folder to remove.
bool copyTree(const QString& factoryRoot, const QString& target, QString& error) {
    QFile list(factoryRoot + QLatin1Char('/') + QLatin1String(kFactoryFolderList));
    if (!list.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the factory tree is not available (%1 missing)").arg(list.fileName());
        return false;
    }
    const QStringList folders = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString folder : folders) {
        // Trimming also drops the carriage return of a list saved with CRLF line ends.
        folder = folder.trimmed();
        if (folder.isEmpty()) {
            continue;
        }
        if (!isSafeRelative(folder) || !QDir().mkpath(target + QLatin1Char('/') + folder)) {
            error = QStringLiteral("cannot create the folder %1").arg(folder);
            return false;
        }
    }
    const QDir root(factoryRoot);
    QDirIterator files(factoryRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString relative = root.relativeFilePath(source);
        // Only the list at the root is left out; a file of the same name deeper in the tree has a
        // longer relative path and is copied.
        if (relative == QLatin1String(kFactoryFolderList)) {
            continue;
        }
        const QString destination = target + QLatin1Char('/') + relative;
        // The path is checked before anything is created. The mkpath call covers files whose
        // folder the list does not name.
        if (!isSafeRelative(relative) || !QDir().mkpath(QFileInfo(destination).absolutePath()) ||
            !copyFileReplacing(source, destination)) {
            error = QStringLiteral("cannot copy %1 from the factory tree").arg(relative);
            return false;
        }
    }
    return true;
}

// Moves every entry of staging into target; folders that already exist there are merged without replacing a file.
bool moveEntries(const QString& staging, const QString& target, const QString& last, QString& error) {
    QStringList entries = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // The entry named last goes to the end of the order only when it is really there: A, SYSTEM, Z
    // becomes A, Z, SYSTEM. Any failure before it returns early, so that entry is never moved
    // after an incomplete move.
    if (entries.removeAll(last) > 0) {
        entries.append(last);
    }
    for (const QString& entry : entries) {
        const QString from = staging + QLatin1Char('/') + entry;
        const QString to = target + QLatin1Char('/') + entry;
        // An entry missing from the target moves with one rename, a folder with its whole content.
        if (!QFileInfo::exists(to)) {
            if (!QDir().rename(from, to)) {
                error = QStringLiteral("cannot move %1 into %2").arg(entry, target);
                return false;
            }
            continue;
        }
        if (!QFileInfo(from).isDir() || !QFileInfo(to).isDir()) {
            continue; // an existing file of the user is kept
        }
        // Inside a merged folder no entry needs to come last, and the empty name matches none.
        if (!moveEntries(from, to, {}, error)) {
            return false;
        }
    }
    return true;
}

// removeStaleStagingFolders cuts this five-character ending off again to get from a lock to its
// folder, so the two must change together.
QString lockOf(const QString& folder) {
    return folder + QStringLiteral(".lock");
}

// Six letters and digits for a staging folder's name. Drawn from the system's generator, not from the platform
// layer's, whose sequence a seeded run (tests, demonstrations) must keep for itself.
QString stagingSuffix() {
    // The index runs from 0 to 61 over 62 characters, which gives 62^6, about 57 billion, possible
    // suffixes.
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString suffix;
    for (int i = 0; i < 6; ++i) {
        suffix.append(alphabet.at(QRandomGenerator::global()->bounded(static_cast<int>(alphabet.size()))));
    }
    return suffix;
}

// Hidden and system entries count as content, so a folder holding only a dot file is not taken for
// empty.
bool isEmptyFolder(const QString& path) {
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// ---- staging folders

StagingFolder::StagingFolder(const QString& parent, const QString& prefix) {
    static_cast<void>(removeStaleStagingFolders(parent, prefix));
    const QDir folder(parent);
    // Each attempt draws a new name, so a collision costs one round. When the parent cannot be
    // written all 16 fail, m_path stays empty and isValid() returns false.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = prefix + stagingSuffix();
        // The lock comes first: a folder without a lock is always one whose builder is gone.
        auto lock = std::make_unique<QLockFile>(lockOf(folder.filePath(name)));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            continue;
        }
        if (QFileInfo::exists(folder.filePath(name)) || !folder.mkdir(name)) {
            continue; // the lock goes with the object
        }
        // Set only once both lock and folder exist. Moving the lock into the member keeps it held
        // after the constructor ends.
        m_path = folder.filePath(name);
        static_cast<void>(restrictTreeToOwner(m_path));
        m_lock = std::move(lock);
        return;
    }
}

// The folder goes before the lock is released, because a free lock tells other processes that the
// folder is abandoned.
StagingFolder::~StagingFolder() {
    if (!m_path.isEmpty()) {
        static_cast<void>(QDir(m_path).removeRecursively());
    }
    if (m_lock) {
        m_lock->unlock();
    }
}

// To be called only after the folder was renamed away. Clearing the path makes the destructor skip
// the removal, and path() is empty from here on.
void StagingFolder::release() {
    m_path.clear();
    if (m_lock) {
        m_lock->unlock();
    }
}

int removeStaleStagingFolders(const QString& parent, const QString& prefix) {
    const QDir folder(parent);
    // An empty prefix would match every entry of the parent, so nothing is removed for it.
    if (prefix.isEmpty() || !folder.exists()) {
        return 0;
    }
    // A set, because a folder and its lock both lead to the same name: ".qotarn-new-Ab3dE9" and
    // ".qotarn-new-Ab3dE9.lock" give one entry. A lock left without its folder is visited too.
    QSet<QString> names;
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (!entry.startsWith(prefix) || entry.endsWith(QLatin1String(".rmlock"))) {
            continue;
        }
        names.insert(entry.endsWith(QLatin1String(".lock")) ? entry.chopped(5) : entry);
    }
    int removed = 0;
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        // A builder killed between making its lock and writing itself into it leaves an empty lock.
        removeAbandonedLockFile(lockOf(path));
        QLockFile lock(lockOf(path));
        lock.setStaleLockTime(0); // only a builder that no longer runs leaves its folder, however long it builds
        // Failing at once means that a live builder holds the lock, so its folder is skipped.
        if (!lock.tryLock(0)) {
            continue;
        }
        const QFileInfo info(path);
        // exists() follows links and is false for a dangling one; isSymLink() catches that case.
        const bool existed = info.exists() || info.isSymLink();
        const bool gone = !existed || removePath(path);
        // The lock is held until the removal is over, so no second cleaner works on the same name
        // meanwhile. A lock without a folder is cleared here but not counted.
        lock.unlock();
        if (existed && gone) {
            ++removed;
        }
    }
    return removed;
}

QString factoryTreeRoot() {
    return QStringLiteral(":/factory");
}

// The checks come before the first change on disk. After them everything is built in staging,
// whose destructor removes the leftovers on every return, successful or not.
bool MakeProgramFolder(const QString& folder, QString& error, const QString& factoryRoot, const NewFolderStep& step) {
    const Installation target(folder);
    if (target.isNull()) {
        error = QStringLiteral("no program folder given");
        return false;
    }
    if (target.holdsInstallation()) {
        error = QStringLiteral("%1 already holds an installation (folder SYSTEM); nothing changed")
                    .arg(target.programFolder());
        return false;
    }
    if (QFileInfo(target.programFolder()).exists() && !QFileInfo(target.programFolder()).isDir()) {
        error = QStringLiteral("%1 is a file, not a folder").arg(target.programFolder());
        return false;
    }
    // Must be read before mkpath, after which the folder exists in either case. Only a folder made
    // here has its permissions restricted.
    const bool madeHere = !QFileInfo::exists(target.programFolder());
    if (!QDir().mkpath(target.programFolder())) {
        error = QStringLiteral("cannot create the folder %1").arg(target.programFolder());
        return false;
    }
    if (madeHere && !restrictTreeToOwner(target.programFolder())) {
        error = QStringLiteral("cannot make %1 private to its owner").arg(target.programFolder());
        return false;
    }
    const StagingFolder staging(target.programFolder(), QString::fromLatin1(kStagingFolderPrefix));
    if (!staging.isValid()) {
        error = QStringLiteral("cannot write into %1").arg(target.programFolder());
        return false;
    }
    const Installation staged(staging.path());
    // An empty step is skipped. The step runs before the templates are restored, so a file it
    // supplies itself is not replaced by a template.
    if (!copyTree(factoryRoot, staging.path(), error) || (step && !step(staged, error))) {
        return false;
    }
    RestoreFromTemplates(staged);
    // Comes after the step and the restoring so that the files they added are covered as well.
    if (!restrictTreeToOwner(staging.path())) {
        error = QStringLiteral("cannot make the new files private to their owner in %1").arg(target.programFolder());
        return false;
    }
    const QString systemName = QFileInfo(staged.systemFolder()).fileName();
    return moveEntries(staging.path(), target.programFolder(), systemName, error);
}

Status makeProgramFolderBeside(const QString& folder, const StagedFolderMaker& make) {
    const Installation target(folder);
    if (target.isNull()) {
        return Status::failure(QStringLiteral("no program folder given"));
    }
    // Evaluated twice, before the work and again after make, since the target may have changed
    // while make was running.
    const auto refusal = [&target]() -> std::optional<QString> {
        const QFileInfo info(target.programFolder());
        if (target.holdsInstallation()) {
            return QStringLiteral("%1 already holds an installation (folder SYSTEM); nothing changed")
                .arg(target.programFolder());
        }
        if (info.exists() && !info.isDir()) {
            return QStringLiteral("%1 is a file, not a folder").arg(target.programFolder());
        }
        return std::nullopt;
    };
    if (const std::optional<QString> refused = refusal()) {
        return Status::failure(*refused);
    }
    const QFileInfo place(target.programFolder());
    const QString parent = place.absolutePath();
    if (!QDir().mkpath(parent)) {
        return Status::failure(QStringLiteral("cannot create the folder %1").arg(parent));
    }
    // For a target /srv/qo the staging folder is /srv/.qo.qotarn-new- plus six characters. The
    // target's name in the prefix limits the stale cleanup to makings of this same target, and the
    // shared parent lets a plain rename finish the work.
    StagingFolder staging(parent, QLatin1Char('.') + place.fileName() + QLatin1String(kStagingFolderPrefix));
    if (!staging.isValid()) {
        return Status::failure(QStringLiteral("cannot write into %1").arg(parent));
    }
    if (Status made = make(staging.path()); !made) {
        return made;
    }
    // What killed makings left inside the target is no part of it.
    static_cast<void>(removeStaleStagingFolders(target.programFolder(), QString::fromLatin1(kStagingFolderPrefix)));
    if (const std::optional<QString> refused = refusal()) {
        return Status::failure(*refused); // made meanwhile by someone else
    }
    // rmdir removes only an empty folder, so if a file appears after the emptiness check it fails
    // and control falls through to the merge below. The cleanup above has to come first, or
    // abandoned staging folders would make the target look occupied.
    if (!QFileInfo::exists(target.programFolder()) ||
        (isEmptyFolder(target.programFolder()) && QDir().rmdir(target.programFolder()))) {
        if (!QDir().rename(staging.path(), target.programFolder())) {
            return Status::failure(
                QStringLiteral("cannot move the new program folder into %1").arg(target.programFolder()));
        }
        // Staging now lives under the target's name, so there is nothing left for the destructor
        // to remove.
        staging.release();
        return Status::success();
    }
    // A folder with files of its own: they stay, and the installation appears in it only when SYSTEM arrives.
    QString error;
    const QString systemName = QFileInfo(Installation(staging.path()).systemFolder()).fileName();
    if (!moveEntries(staging.path(), target.programFolder(), systemName, error)) {
        return Status::failure(error);
    }
    return Status::success();
}

// Works on a staged tree as well as on an installed one. Files already present are never
// overwritten, so a second call after full success returns 0.
int RestoreFromTemplates(const Installation& target) {
    static const char* const kRestored[][2] = {
        {"\\system\\qo.cvd", "\\system\\templates\\qo.cvd.stampo"},
        {"\\system\\sys.key", "\\system\\templates\\sys.key.stampo"},
        {"\\system\\CartiglioInferioreCliente.rtf", "\\system\\templates\\CartiglioInferioreCliente.rtf.stampo"},
    };
    int restored = 0;
    for (const auto& pair : kRestored) {
        const QString file = target.path(QString::fromLatin1(pair[0]));
        const QString templateFile = target.path(QString::fromLatin1(pair[1]));
        // A failed copy is neither reported nor counted; the result lies between 0 and 3.
        if (!QFileInfo::exists(file) && QFileInfo(templateFile).isFile() && copyFileReplacing(templateFile, file)) {
            ++restored;
        }
    }
    return restored;
}
