// A new program folder from the factory tree.
#include "core/ProgramFolder.h"

#include "core/platform/PlatformLayer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A relative path of the factory tree that stays inside the folder it is applied to.
bool isSafeRelative(const QString& relative) {
    return !relative.isEmpty() && !QDir::isAbsolutePath(relative) && !relative.contains(QLatin1Char('\\')) &&
           !relative.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

bool copyTree(const QString& factoryRoot, const QString& target, QString& error) {
    QFile list(factoryRoot + QLatin1Char('/') + QLatin1String(kFactoryFolderList));
    if (!list.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the factory tree is not available (%1 missing)").arg(list.fileName());
        return false;
    }
    const QStringList folders = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString folder : folders) {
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
        if (relative == QLatin1String(kFactoryFolderList)) {
            continue;
        }
        const QString destination = target + QLatin1Char('/') + relative;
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
    if (entries.removeAll(last) > 0) {
        entries.append(last);
    }
    for (const QString& entry : entries) {
        const QString from = staging + QLatin1Char('/') + entry;
        const QString to = target + QLatin1Char('/') + entry;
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
        if (!moveEntries(from, to, {}, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

QString factoryTreeRoot() {
    return QStringLiteral(":/factory");
}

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
    const bool madeHere = !QFileInfo::exists(target.programFolder());
    if (!QDir().mkpath(target.programFolder())) {
        error = QStringLiteral("cannot create the folder %1").arg(target.programFolder());
        return false;
    }
    if (madeHere && !restrictTreeToOwner(target.programFolder())) {
        error = QStringLiteral("cannot make %1 private to its owner").arg(target.programFolder());
        return false;
    }
    QTemporaryDir staging(target.programFolder() + QStringLiteral("/.qotarn-new-XXXXXX"));
    if (!staging.isValid()) {
        error = QStringLiteral("cannot write into %1").arg(target.programFolder());
        return false;
    }
    const Installation staged(staging.path());
    if (!copyTree(factoryRoot, staging.path(), error) || (step && !step(staged, error))) {
        return false;
    }
    RestoreFromTemplates(staged);
    if (!restrictTreeToOwner(staging.path())) {
        error = QStringLiteral("cannot make the new files private to their owner in %1").arg(target.programFolder());
        return false;
    }
    const QString systemName = QFileInfo(staged.systemFolder()).fileName();
    return moveEntries(staging.path(), target.programFolder(), systemName, error);
}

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
        if (!QFileInfo::exists(file) && QFileInfo(templateFile).isFile() && copyFileReplacing(templateFile, file)) {
            ++restored;
        }
    }
    return restored;
}
