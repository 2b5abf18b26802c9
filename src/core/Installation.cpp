// The installation object and the mapping of the system's paths onto this file system.
#include "core/Installation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Derives the program's paths from one folder and translates Windows-style paths into ones this
// file system accepts. path() puts the object's own folder in front of a relative path and hands
// it to nativePath(), which converts separators, maps drive C: outside Windows, cleans the result
// and has resolvePathCase() match absolute paths against the disk. The free function NativePath()
// does the same with the current installation, a static that setInstallation() and
// ScopedInstallation replace.
Installation& currentInstallation() {
    static Installation value;
    return value;
}

bool hasWildcard(const QString& part) {
    return part.contains(QLatin1Char('*')) || part.contains(QLatin1Char('?'));
}

// The entry of dir whose name equals part without regard to case, or an empty text.
QString findEntryIgnoringCase(const QString& dir, const QString& part) {
    // Sorting by name makes the choice repeatable when a folder holds several names that differ
    // only in case: the first in that order is taken.
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(part, Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    return {};
}

} // namespace

// An empty folder is kept empty because QDir would turn it into the current directory, and
// isNull() would then be false.
Installation::Installation(const QString& programFolder)
    : m_programFolder(programFolder.isEmpty() ? QString() : QDir::cleanPath(QDir(programFolder).absolutePath())) {}

Installation Installation::fromHome(const QString& homeOption) {
    if (!homeOption.isEmpty()) {
        return Installation(homeOption);
    }
    const QString fromEnvironment = qEnvironmentVariable("QOTARN_HOME");
    if (!fromEnvironment.isEmpty()) {
        return Installation(fromEnvironment);
    }
    return Installation(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString Installation::systemFolder() const {
    return path(QStringLiteral("\\SYSTEM"));
}

// The local base comes from this object, but a network volume is mapped by the free NativePath(),
// thus by the current installation. A volume "N:" gives "N:\QOTARN" before mapping.
QString Installation::dataBaseFolder(const QString& volumeLan) const {
    const QString volume = volumeLan.trimmed();
    return volume.isEmpty() ? m_programFolder : NativePath(volume + QStringLiteral("\\QOTARN"));
}

QString Installation::dataSystemFolder(const QString& volumeLan) const {
    return NativePath(dataBaseFolder(volumeLan) + QStringLiteral("\\SYSTEM"));
}

QString Installation::templatesFolder() const {
    return path(QStringLiteral("\\SYSTEM\\templates"));
}

QString Installation::configFile() const {
    return path(QStringLiteral("\\SYSTEM\\sys.key"));
}

QString Installation::plainConfigFile() const {
    return path(QStringLiteral("\\SYSTEM\\sys.sys"));
}

QString Installation::configCopyFile() const {
    return path(QStringLiteral("\\SYSTEM\\temp.dat"));
}

QString Installation::configTemplateFile() const {
    return path(QStringLiteral("\\SYSTEM\\templates\\sys.key.stampo"));
}

QString Installation::instanceLockFile() const {
    return path(QStringLiteral("\\SYSTEM\\qotarn.lock"));
}

QString Installation::path(const QString& relative) const {
    QString joined = relative;
    joined.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without this separator a relative "SYSTEM" would be glued to the last folder name: "/srv/q"
    // would become "/srv/qSYSTEM".
    if (!joined.startsWith(QLatin1Char('/'))) {
        joined.prepend(QLatin1Char('/'));
    }
    return nativePath(m_programFolder + joined);
}

QString Installation::nativePath(const QString& systemPath) const {
    QString result = systemPath;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
#ifndef Q_OS_WIN
    // Drive C: of the system is the program folder here; on Windows it stays the real drive.
    const bool driveC = result.size() >= 2 && result.at(1) == QLatin1Char(':') &&
                        result.at(0).toUpper() == QLatin1Char('C') && !m_programFolder.isEmpty();
    // With the program folder "/srv/q", "c:\data" becomes "/srv/q//data", and cleanPath() below
    // removes the double separator. A bare "C:" becomes "/srv/q/" and keeps that final separator.
    if (driveC) {
        result = m_programFolder + QLatin1Char('/') + result.mid(2);
    }
#endif
    if (result.isEmpty()) {
        return result;
    }
    // cleanPath() and resolvePathCase() both drop a final separator, so it is noted here and put
    // back at the end. The root "/" already ends with one and gets no second.
    const bool trailingSeparator = result.endsWith(QLatin1Char('/'));
    result = QDir::cleanPath(result);
    if (QDir::isAbsolutePath(result)) {
        result = resolvePathCase(result);
    }
    if (trailingSeparator && !result.endsWith(QLatin1Char('/'))) {
        result += QLatin1Char('/');
    }
    return result;
}

bool Installation::holdsInstallation() const {
    // The null test must come first: with an empty program folder, systemFolder() would point at
    // "/SYSTEM" in the root.
    return !isNull() && QFileInfo(systemFolder()).isDir();
}

// Rebuilds the path from the left, so each component is looked up in the folder already resolved.
// If only "/srv/SYSTEM" exists, "/srv/system/new/File" becomes "/srv/SYSTEM/new/File".
QString resolvePathCase(const QString& path) {
    if (!QDir::isAbsolutePath(path)) {
        return path;
    }
    const QStringList parts = path.split(QLatin1Char('/'));
    // parts[0] is empty for a root "/" and holds the drive ("C:") on Windows.
    QString current = parts.first();
    bool resolving = true;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part.isEmpty()) {
            continue;
        }
        QString chosen = part;
        if (resolving) {
            const QString dir = current.isEmpty() ? QStringLiteral("/") : current + QLatin1Char('/');
            // The exact spelling is tried first; it wins over other spellings and spares listing
            // the folder.
            if (!QFileInfo::exists(dir + part)) {
                const QString found = hasWildcard(part) ? QString() : findEntryIgnoringCase(dir, part);
                if (found.isEmpty()) {
                    // Nothing below a missing or wildcard component can be matched, so the
                    // remaining parts are copied as written without touching the disk.
                    resolving = false;
                } else {
                    chosen = found;
                }
            }
        }
        current += QLatin1Char('/') + chosen;
    }
    return current.isEmpty() ? QStringLiteral("/") : current;
}

const Installation& installation() {
    return currentInstallation();
}

void setInstallation(const Installation& value) {
    currentInstallation() = value;
}

QString NativePath(const QString& systemPath) {
    return installation().nativePath(systemPath);
}

// The previous value is copied before the body replaces it. Nested scopes must end in reverse
// order, or an outer value would be restored too early.
ScopedInstallation::ScopedInstallation(const Installation& value) : m_previous(installation()) {
    setInstallation(value);
}

ScopedInstallation::~ScopedInstallation() {
    setInstallation(m_previous);
}
