// The entry procedure of the program and the start-up steps it is made of: the switches, the restoring of
// missing files, the single-instance lock, the splash with the settings loader (folders, connection strings,
// connection tests), the logs, the interrupted-run check, the removal of work files, and the main menu.
//
// The procedure shows nothing by itself: windows go through StartupScreens, messages through the process-wide
// message presenter, pauses through a hook, "now" through the process-wide clock. Tests run it with a scripted
// presenter, recording (or offscreen) screens and no pauses, in a temporary program folder.
#pragma once

#include "context/AppContext.h"
#include "core/Installation.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Database;
class QLockFile;

// Windows shown by start-up.
class StartupScreens {
public:
    virtual ~StartupScreens();
    // The switch help, modally.
    virtual void showSwitchHelp() = 0;
    virtual void showSplash() = 0;
    // The splash's monitor line and progress bar (a negative progress leaves the bar), repainted at once.
    virtual void setSplashMonitor(const QString& text, int progress) = 0;
    // The distributor's logo on the splash; false when the file does not load as a picture.
    virtual bool showSplashLogo(const QString& path) = 0;
    virtual void closeSplash() = 0;
    // The main menu, modeless, working with the run's context; onUnloaded runs once when it is unloaded (the run is
    // then over).
    virtual void showMainMenu(AppContext& context, std::function<void()> onUnloaded) = 0;
    // The host system settings panel, modally, over the splash.
    virtual void showSystemSettings(AppContext& context) = 0;
};

// Tests a database connection: which is "NELTA" (the registry) or "Staff"; true when the connection opened. The
// opened connection is left in connection, and the run keeps it.
using ConnectTestHook = std::function<bool(const QString& which, Database& connection)>;
// Opens the run's connection string of the named database into connection.
[[nodiscard]] bool ConnectTestDatabase(const QString& which, Database& connection);

struct StartupOptions {
    // The program's arguments without this platform's own options (--home DIR and the like), joined by blanks.
    QString commandLine;
    // The program folder; a folder without an installation is made from the factory tree first.
    Installation installation;
    StartupScreens* screens = nullptr;                         // none: nothing is shown (the menu counts as shown)
    std::function<void(int)> pause;                            // empty: uiPause
    ConnectTestHook connectTest;                               // empty: ConnectTestDatabase
    std::function<bool(const QString& folder)> folderWritable; // empty: folderIsWritable
};

enum class StartupOutcome {
    MainMenu,              // the menu is up; the run lasts as long as it
    SwitchHelp,            // the switch help was shown; the program ends
    Tutorial,              // the demonstration page was opened; the program ends
    SecondInstance,        // another instance runs; refused
    ProgramFolderFailed,   // no installation could be made in the program folder
    ProgramFolderReadOnly, // the system folder cannot be written (configuration, logs, lock, databases)
    NetworkUnreachable,    // the network volume of VolumeLAN does not hold the registry
    RegistryMissing,       // the registry database file is not where the configuration says
    StaffRefused,          // no staff database and the user chose not to go on
    SystemSettings,        // the host settings panel was shown; the program ends
};

// What belongs to a run until its orderly end: the single-instance lock, the interrupted-run marker and the
// application context with the open connections.
class RunSession {
public:
    RunSession(std::unique_ptr<QLockFile> lock, QString marker, std::unique_ptr<AppContext> context);
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // The orderly end: closes the connections, removes the marker, closes the logs, releases the lock. Runs once;
    // the destructor runs it when nobody did.
    void end();
    [[nodiscard]] bool ended() const { return m_ended; }
    [[nodiscard]] AppContext& context() const { return *m_context; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_marker;
    std::unique_ptr<AppContext> m_context;
    bool m_ended = false;
};

struct StartupResult {
    StartupOutcome outcome = StartupOutcome::MainMenu;
    int settingsStatus = 0;         // 0, or 10, 11, 12 (RunSettingsLoader)
    bool recoveryRequested = false; // the user asked for a check-up after an interrupted run
    // With the main menu (and the settings panel while it is shown): the run, ended when the menu unloads.
    std::shared_ptr<RunSession> session;
};

// The entry procedure. Sets the installation of the process to options.installation.
[[nodiscard]] StartupResult RunEntryProcedure(const StartupOptions& options);

// True when the switch is in the command line, found anywhere and in any case (so "TUTOR" finds "tutorial").
[[nodiscard]] bool HasSwitch(const QString& commandLine, const QString& name);
[[nodiscard]] bool AsksForHelp(const QString& commandLine);

// The settings status after the loader: 0 all well, 10 no staff database file, 11 the registry does not connect,
// 12 the staff database does not connect (the last failing test wins).
inline constexpr int kStatusNoStaffFile = 10;
inline constexpr int kStatusRegistryFails = 11;
inline constexpr int kStatusStaffFails = 12;

// The interrupted-run marker in the program folder.
[[nodiscard]] QString interruptedRunMarker(const Installation& where);

// Deletes the run's work files: "*.cmx" and "*.cdo" in the program folder, every file of the spool folder (only
// when it lies inside the system folder) and jc.bat in the system folder. Missing files are no error.
void CleanWorkFiles();
