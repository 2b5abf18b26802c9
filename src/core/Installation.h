// The installation object: the program folder and every path derived from it, and the mapping of the
// system's Windows-style paths ("c:\QOTARN", "\system\qo.cvd") onto this file system.
#pragma once

#include <QString>

class Installation {
public:
    Installation() = default;
    // The folder is made absolute; it need not exist yet.
    explicit Installation(const QString& programFolder);

    // The program folder chosen as the program does: the given --home value, else QOTARN_HOME, else the user's
    // application data folder.
    [[nodiscard]] static Installation fromHome(const QString& homeOption);

    [[nodiscard]] bool isNull() const { return m_programFolder.isEmpty(); }
    [[nodiscard]] const QString& programFolder() const { return m_programFolder; }
    // The folder SYSTEM under the program folder (the configuration always lives here, also in network mode).
    [[nodiscard]] QString systemFolder() const;
    [[nodiscard]] QString templatesFolder() const;
    // The base of the data folders: the program folder in local mode (volumeLan blank), else QOTARN on the
    // network volume; and the system folder in use, SYSTEM under that base.
    [[nodiscard]] QString dataBaseFolder(const QString& volumeLan) const;
    [[nodiscard]] QString dataSystemFolder(const QString& volumeLan) const;
    // sys.key, sys.sys, temp.dat, the factory configuration template, and the previous sys.key kept by the
    // technician's store (sys.key.bak).
    [[nodiscard]] QString configFile() const;
    [[nodiscard]] QString plainConfigFile() const;
    [[nodiscard]] QString configCopyFile() const;
    [[nodiscard]] QString configTemplateFile() const;
    [[nodiscard]] QString configBackupFile() const;
    // The single-instance lock of the program, held for a whole run; whatever must not run beside the program
    // (replacing the registry from the technician's tool) takes it too.
    [[nodiscard]] QString instanceLockFile() const;

    // A path the system writes relative to the program folder ("\system\qo.cvd"), made absolute.
    [[nodiscard]] QString path(const QString& relative) const;
    // Any path the system builds: backslashes become separators, a leading drive "C:" stands for the program
    // folder, and every existing component is matched without regard to case (so "\system" finds SYSTEM).
    // A trailing separator is kept.
    [[nodiscard]] QString nativePath(const QString& systemPath) const;

    // True when the folder already holds an installation (a SYSTEM folder in any case).
    [[nodiscard]] bool holdsInstallation() const;

private:
    QString m_programFolder;
};

// The installation of this run; empty until start-up (or a test, or a tool command) sets it.
[[nodiscard]] const Installation& installation();
void setInstallation(const Installation& value);

// installation().nativePath(path): the form every file utility applies to the paths it is given.
[[nodiscard]] QString NativePath(const QString& systemPath);

// Matches every existing component of an absolute path without regard to case; components that do not exist (or
// hold wildcards) are kept as written. Backslashes must already be separators.
[[nodiscard]] QString resolvePathCase(const QString& path);

// Sets the installation for the life of the object and restores the previous one after (tests, tool commands).
class ScopedInstallation {
public:
    explicit ScopedInstallation(const Installation& value);
    ~ScopedInstallation();
    ScopedInstallation(const ScopedInstallation&) = delete;
    ScopedInstallation& operator=(const ScopedInstallation&) = delete;

private:
    Installation m_previous;
};
