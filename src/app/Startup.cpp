// The entry procedure and its steps.
#include "app/Startup.h"

#include "core/Clock.h"
#include "core/ConfigFile.h"
#include "core/DesktopService.h"
#include "core/Logs.h"
#include "core/MessagePanels.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/Utilities.h"
#include "core/platform/PlatformLayer.h"
#include "db/ConnectionString.h"
#include "db/Database.h"
#include "db/Journal.h"
#include "registry/store/DatabasePasswords.h"
#include "registry/store/RegistryLocation.h"
#include "registry/store/RegistryServer.h"
#include "registry/store/RegistryUpgrade.h"
#include "registry/tables/PictureTable.h"
#include "ui/PanelSupport.h"
#include "ui/WindowHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <optional>

namespace {

// One run of the entry procedure: its options with the defaults filled in.
class EntryProcedure {
public:
    explicit EntryProcedure(const StartupOptions& options)
        : m_screens(options.screens), m_pause(options.pause ? options.pause : uiPause),
          m_connect(options.connectTest ? options.connectTest : ConnectTestDatabase) {}

    // The splash's monitor line and bar.
    void monitor(const QString& text, int progress) {
        if (m_screens != nullptr) {
            m_screens->setSplashMonitor(text, progress);
        }
    }
    void pause(int ms) const { m_pause(ms); }
    // A stage that only narrates.
    void narrate(const QString& text, int progress, int ms) {
        monitor(text, progress);
        pause(ms);
    }

    [[nodiscard]] StartupScreens* screens() const { return m_screens; }
    [[nodiscard]] bool connects(const QString& which, Database& connection) const {
        return m_connect(which, connection);
    }

private:
    StartupScreens* m_screens;
    std::function<void(int)> m_pause;
    ConnectTestHook m_connect;
};

// Where the distributor's logo is looked for: the system folder of the program folder, then the templates folder.
QString findDistributorLogo() {
    const Settings& record = settings();
    if (record.BitMapDistributore.isEmpty()) {
        return {};
    }
    const QString candidates[] = {
        NativePath(installation().systemFolder() + QLatin1Char('\\') + record.BitMapDistributore),
        NativePath(installation().systemFolder() + record.dirTemplates + QLatin1Char('\\') + record.BitMapDistributore),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return {};
}

// ResolveFolders: every folder key made absolute, the working folders created. Ends the program when the
// network volume does not hold the registry.
std::optional<StartupOutcome> ResolveFolders() {
    Settings& record = settings();
    ResolvedFolders& folders = record.folders;
    folders.base = installation().dataBaseFolder(record.VolumeLAN);
    folders.systemFolder = installation().dataSystemFolder(record.VolumeLAN);
    if (!record.VolumeLAN.trimmed().isEmpty() &&
        !QFileInfo(NativePath(folders.systemFolder + QStringLiteral("\\") + record.DBRecords)).isFile()) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ATTENZIONE.") + kBlankLine + QStringLiteral("IL VOLUME DI RETE [") +
                        record.VolumeLAN +
                        QStringLiteral("] RICERCATO DAL PROGRAMMA NON E' RAGGIUNGIUNGIBILE O L'UTENTE NON HA DIRITTI "
                                       "ADEGUATI") +
                        kBlankLine +
                        QStringLiteral("SOLUZIONI : configurare il volume di network nel file di frontiera e/o usare "
                                       "il programma in modalità locale!") +
                        kBlankLine + QStringLiteral("Al momento il programma sarà terminato!"),
                    QStringLiteral("Controllo Congruità Configurazione (CCC)"));
        return StartupOutcome::NetworkUnreachable;
    }

    const auto resolve = [](const QString& parent, const QString& value, bool create) {
        const QString path = NativePath(parent + value);
        if (create) {
            static_cast<void>(MakeFolder(path));
        }
        return path;
    };
    const QString& system = folders.systemFolder;
    folders.dirMultimediale = resolve(system, record.dirMultimediale, true);
    folders.dirSpoolSystema = resolve(system, record.dirSpoolSystema, true);
    folders.dirSkins = resolve(system, record.dirSkins, false);
    folders.dirTemplates = resolve(system, record.dirTemplates, false);
    folders.dirDemo = resolve(system, record.dirDemo, false);
    folders.dirModuliEsterni = resolve(system, record.dirModuliEsterni, false);
    folders.DirLogs = resolve(system, record.DirLogs, false);
    folders.dirHelp = resolve(system, record.dirHelp, false);
    folders.dirTutorial = resolve(system, record.dirTutorial, false);
    folders.dirDati = resolve(QStringLiteral("c:"), record.dirDati, true);
    folders.dirLavoroOngoing = resolve(folders.dirDati, record.dirLavoroOngoing, true);
    folders.dirEditing = resolve(folders.dirDati, record.dirEditing, true);
    folders.dirReporitory = resolve(folders.dirDati, record.dirReporitory, true);
    folders.dirStorage = resolve(folders.dirDati, record.dirStorage, true);
    return std::nullopt;
}

// BuildConnections: the folders, the skin in use, the check of the registry file and the connection strings.
std::optional<StartupOutcome> BuildConnections() {
    if (const std::optional<StartupOutcome> end = ResolveFolders()) {
        return end;
    }
    Settings& record = settings();
    record.skinInUse = record.SkinInUso.isEmpty() ? record.DefaultSkin : record.SkinInUso;
    const QString registryFile = NativePath(record.folders.systemFolder + QLatin1Char('\\') + record.DBRecords);
    // An installation switched to a registry server (qotarn-tool server) opens it in place of the file.
    const RegistryServerConfig server = readRegistryServerConfig();
    if (!server.serverEngine && !QFileInfo(registryFile).isFile()) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("Attentione. database non è presente alla locazione configurata!") + kBlankLine +
                        QStringLiteral("E' anche possibile che : a) il file sia stato accidentalmente spostato, b) il "
                                       "volume di rete abbia un'altra lettera e c) il file di database sia corrotto.") +
                        kBlankLine + QStringLiteral("IN OGNI CASO IL PROGRAMMA SARA' TERMINATO"),
                    QStringLiteral("ERRORE DI SISTEMA"));
        UnloadAllForms();
        return StartupOutcome::RegistryMissing;
    }
    settleDatabasePasswords();
    record.registryConnection =
        server.serverEngine ? registryServerConnection(server)
                            : BuildConnectionString(record.folders.systemFolder, record.DBRecords, record.PWDBRecords);
    record.staffConnection = BuildConnectionString(record.folders.systemFolder, record.DBStaff, record.PWDBStaff);
    return std::nullopt;
}

// The configuration could not be read: the system's message, then what went wrong with the file, so that the
// supervisor learns the cause (a damaged sys.key, one enciphered with another cipher key, an unreadable file).
// Returns the cause for the error log.
QString reportLoaderFailure(const QString& reference) {
    const ConfigText read = readConfiguration();
    const QString cause = read.status == ConfigReadStatus::Ok ? QString() : read.error;
    ShowOkPanel(kColourNone, QStringLiteral("We are sorry, an unexpected system error will stop the program. Please "
                                            "report this message to you supervisor.") +
                                 kBlankLine + QStringLiteral("Error Ref : ") + reference +
                                 (cause.isEmpty() ? QString() : kBlankLine + cause));
    return QStringLiteral("Configurazione non letta ") + reference + (cause.isEmpty() ? QString() : u' ' + cause);
}

struct LoaderResult {
    int status = 0;
    std::optional<StartupOutcome> end;
    // Why the configuration could not be read, for the error log once it is open.
    QString configurationProblem;
    // The connections the tests opened; the run keeps them.
    Database registry;
    Database staff;
};

// RunSettingsLoader: the twelve splash stages, then the settings status.
LoaderResult RunSettingsLoader(EntryProcedure& run) {
    run.monitor(QStringLiteral("Scanning System structure..."), 20);
    // A configuration that does not decipher would read as an empty one: the run would go on silently on the
    // built-in defaults. It counts as a section that cannot be read.
    const ConfigReadStatus configuration = readConfiguration().status;
    if (configuration == ConfigReadStatus::DoesNotDecipher || configuration == ConfigReadStatus::Unreadable ||
        !ReadSystemStructure()) {
        LoaderResult failed;
        failed.configurationProblem =
            reportLoaderFailure(QStringLiteral("[Settings loader: System structure section]"));
        return failed;
    }
    run.pause(100);

    run.monitor(QStringLiteral("Scanning distributor graphic logo..."), 30);
    if (const QString logo = findDistributorLogo(); !logo.isEmpty() && run.screens() != nullptr) {
        static_cast<void>(run.screens()->showSplashLogo(logo));
    }
    run.pause(100);

    run.monitor(QStringLiteral("User interface settings..."), 40);
    if (!ReadInterfaceSettings()) {
        LoaderResult failed;
        failed.configurationProblem = reportLoaderFailure(QStringLiteral("[Settings loader: User front-end section]"));
        return failed;
    }
    run.pause(100);

    run.monitor(QStringLiteral("User personal data information..."), 50);
    if (!ReadUserProfile()) {
        LoaderResult failed;
        failed.configurationProblem =
            reportLoaderFailure(QStringLiteral("[Settings loader: User personal information section]"));
        return failed;
    }
    run.pause(100);

    run.monitor(QStringLiteral("Pubblicazione delle variabili globali..."), 75);
    if (const std::optional<StartupOutcome> end = BuildConnections()) {
        LoaderResult ended;
        ended.end = end;
        return ended;
    }
    run.pause(100);

    // Narration only: nothing is tested here.
    run.narrate(QStringLiteral("Inherited system storage and performace index..."), 55, 400);
    run.narrate(QStringLiteral("cpu FREE/BUSY testing ..."), 65, 100);
    run.narrate(QStringLiteral("Sharing RAM memory resources: test of linearity!"), 75, 0);
    run.narrate(QStringLiteral("Sharing DRIVES identification: test of modality!"), 80, 100);
    run.narrate(QStringLiteral("Sharing DRIVES identification: test of normality!"), 85, 100);
    run.narrate(QStringLiteral("Sharing DRIVES identification: test of coherence!"), 90, 300);

    static_cast<void>(ReadAuthorProfile());
    static_cast<void>(ReadDistributorProfile());

    Settings& record = settings();
    record.folders.systemFolder = AddBackslash(record.folders.systemFolder);
    record.folders.dirDati = AddBackslash(record.folders.dirDati);

    LoaderResult loaded;
    if (!QFileInfo(NativePath(record.folders.systemFolder + record.DBStaff)).isFile()) {
        loaded.status = kStatusNoStaffFile;
    }
    if (!run.connects(QStringLiteral("NELTA"), loaded.registry)) {
        loaded.status = kStatusRegistryFails;
    }
    if (!run.connects(QStringLiteral("Staff"), loaded.staff)) {
        loaded.status = kStatusStaffFails;
    }
    return loaded;
}

// How long an instance may take between making its lock file and writing who holds it.
constexpr qint64 kLockWritingSeconds = 5;

// A lock file that names no holder (empty or garbage: its instance died between making it and writing it, or the
// power went) and is older than an instance needs to write one cannot belong to a live instance.
bool holderUnknown(QLockFile& lock, const QString& path) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock.getLockInfo(&pid, &host, &application) && pid > 0) {
        return false;
    }
    const QDateTime written = QFileInfo(path).lastModified();
    return written.isValid() && written.secsTo(QDateTime::currentDateTime()) > kLockWritingSeconds;
}

// The single-instance lock: held for the whole run; a lock left by a crashed instance is taken over.
std::unique_ptr<QLockFile> takeInstanceLock(bool& refused) {
    refused = false;
    const QString path = installation().instanceLockFile();
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0); // only a dead holder makes a lock stale, however long the first instance runs
    if (lock->tryLock(0)) {
        return lock;
    }
    if (lock->error() == QLockFile::LockFailedError && holderUnknown(*lock, path) && lock->removeStaleLockFile() &&
        lock->tryLock(0)) {
        return lock;
    }
    // Another instance holds it. Any other error (a folder that cannot be written) cannot tell: go on.
    refused = lock->error() == QLockFile::LockFailedError;
    return nullptr;
}

void refuseSecondInstance() {
    desktopService().beep();
    ShowOkPanel(kColourNone, QStringLiteral("Spiacente!") + kBlankLine +
                                 QStringLiteral("Non è possibile lanciare QO-TARN due volte.") + kBlankLine +
                                 QStringLiteral("Una copia del programma è già presente in memoria; usate il <task "
                                                "manager> o <la barra applicazioni> di MS-Windows per richiamare "
                                                "QO-TARN"));
}

// The interrupted-run check: true when the user asked for a check-up.
bool checkInterruptedRun(const QString& marker) {
    if (!QFileInfo::exists(marker)) {
        return false;
    }
    QFile::remove(marker);
    WriteLogEntry(appLog(LogId::Error),
                  QStringLiteral("Apertura programma da precedente interruzione ") + programFileName().toUpper(), 7);
    return AskYesNo(kColourGreen,
                    QStringLiteral("Attention:  ") + kBlankLine +
                        QStringLiteral("Previous run of the program did not close its activity correctly!") +
                        QStringLiteral("\r\n") +
                        QStringLiteral("To safely continue you should allow program to verify database integrity and "
                                       "factory settings alignment prior than using it.") +
                        kBlankLine + QStringLiteral("Do you wish the software to check-up system before you start?"),
                    QStringLiteral("OUTSTANDING PREVIOUS PROGRAM SESSION")) == kAnswerOk;
}

// The system folder of the run: the resolved one (on the network volume in network mode), or the local one
// while the folders are not resolved.
QString runSystemFolder() {
    const QString& resolved = settings().folders.systemFolder;
    return resolved.isEmpty() ? installation().systemFolder() : resolved;
}

// Whether a folder may be emptied as the spool: only a folder inside the system folder. A blank dirSpoolSystema
// resolves to the system folder itself and "\.." to the program folder; emptying either would delete the
// registry and the configuration.
bool isInsideSystemFolder(const QString& folder) {
    return QDir::cleanPath(folder).startsWith(QDir::cleanPath(runSystemFolder()) + QLatin1Char('/'));
}

// The marker of a run in progress; it holds nothing but the moment the run began.
void writeRunMarker(const QString& marker) {
    static_cast<void>(WriteTextFile(QStringLiteral("QO-TARN run started ") + generalDateText(now()), marker));
}

// A registry made by an earlier version gets the unique index on the patient number. Cases that already share a
// number keep it (nothing is changed): the user is told, and the run goes on.
void upgradeRegistry(Database& registry) {
    if (!registry.isOpen()) {
        return;
    }
    // Every write is recorded in the audit trail, so its table comes before any upgrade that writes rows.
    if (const Status upgraded = ensureAuditTrail(registry); !upgraded) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + upgraded.error());
    }
    if (const Status upgraded = ensureUniquePatientNumbers(registry); !upgraded) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ATTENZIONE") + kBlankLine +
                        QStringLiteral("Il registro non ha potuto ricevere l'indice che rende unico il numero "
                                       "paziente: nessuna scheda è stata modificata e i nuovi casi riceveranno "
                                       "comunque numeri non ancora usati.") +
                        kBlankLine + upgraded.error(),
                    QStringLiteral("Integrità motore dati"));
    }
    // Registrations write the folded surname the browser searches, so an earlier registry gets its column first.
    if (const Status upgraded = ensureSurnameSearchKeys(registry); !upgraded) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + upgraded.error());
    }
    // The pain questionnaires are kept in a table of their own, which an earlier registry lacks.
    if (const Status upgraded = ensurePainQuestionnaireTable(registry); !upgraded) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + upgraded.error());
    }
    // The staging panel keeps its chosen cells and the endometriosis subtotal beside the total.
    if (const Status upgraded = ensureStagingColumns(registry); !upgraded) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + upgraded.error());
    }
}

// The pictures and their rows: rows of older versions name their files by absolute paths, which a registry moved to
// another machine cannot follow, so they are made relative to the picture folder; then the folder's check-up finishes
// the copies whose rows were committed and moves files without rows aside (an attachment or a deletion killed
// half-way, a reserve copy restored over newer pictures). Every start, since the tool writes pictures too.
void checkUpPictures(Database& registry, const RegistryLocation& location) {
    if (!registry.isOpen() || !QFileInfo::exists(location.pictureFolder())) {
        return;
    }
    if (const Result<int> relative = relativisePicturePaths(registry, location.pictureFolder()); !relative) {
        WriteLogEntry(appLog(LogId::Database), QStringLiteral("Immagini allegate: ") + relative.error(), 1);
    } else if (*relative > 0) {
        WriteLogEntry(appLog(LogId::Database),
                      QStringLiteral("Immagini allegate: %1 percorsi resi relativi alla cartella %2")
                          .arg(*relative)
                          .arg(location.pictureFolder()),
                      1);
    }
    const Result<PictureCheck> check = checkPictureFolder(registry, location.pictureFolder(), true, now());
    if (!check) {
        WriteLogEntry(appLog(LogId::Database), QStringLiteral("Immagini allegate: ") + check.error(), 1);
        return;
    }
    if (!check->finished.isEmpty()) {
        WriteLogEntry(appLog(LogId::Database),
                      QStringLiteral("Immagini allegate completate: ") + check->finished.join(QStringLiteral(", ")), 1);
    }
    if (!check->movedAside.isEmpty()) {
        WriteLogEntry(appLog(LogId::Database),
                      QStringLiteral("Immagini senza riga spostate in %1: %2")
                          .arg(check->movedTo, check->movedAside.join(QStringLiteral(", "))),
                      1);
    }
}

} // namespace

StartupScreens::~StartupScreens() = default;

bool ConnectTestDatabase(const QString& which, Database& connection) {
    const Settings& record = settings();
    const QString& text = which.compare(QStringLiteral("Staff"), Qt::CaseInsensitive) == 0 ? record.staffConnection
                                                                                           : record.registryConnection;
    if (text.isEmpty()) {
        return false;
    }
    // A journal a killed writer left dead is removed here, where no restore could take it for a live one; a live
    // one is played back by the engine as the connection opens.
    if (const auto info = parseConnectionString(text)) {
        static_cast<void>(removeDeadJournal(info->dataSource));
    }
    return connection.openConnectionString(text);
}

RunSession::RunSession(std::unique_ptr<QLockFile> lock, QString marker, std::unique_ptr<AppContext> context)
    : m_lock(std::move(lock)), m_marker(std::move(marker)), m_context(std::move(context)) {}

RunSession::~RunSession() {
    end();
}

void RunSession::end() {
    if (m_ended) {
        return;
    }
    m_ended = true;
    if (m_context) {
        m_context->closeConnections();
    }
    if (!m_marker.isEmpty()) {
        QFile::remove(m_marker);
    }
    CloseLogs();
    if (m_lock) {
        m_lock->unlock();
    }
}

bool HasSwitch(const QString& commandLine, const QString& name) {
    return commandLine.contains(name, Qt::CaseInsensitive);
}

bool AsksForHelp(const QString& commandLine) {
    return HasSwitch(commandLine, QStringLiteral("?")) || HasSwitch(commandLine, QStringLiteral("HELP"));
}

QString interruptedRunMarker(const Installation& where) {
    return where.path(QStringLiteral("\\spia.sys"));
}

void CleanWorkFiles() {
    const QString program = installation().programFolder();
    if (program.isEmpty()) {
        return;
    }
    DeleteFileIfAny(program + QStringLiteral("/*.cmx"));
    DeleteFileIfAny(program + QStringLiteral("/*.cdo"));
    if (const QString spool = SpoolFolder(); isInsideSystemFolder(spool)) {
        DeleteFileIfAny(spool + QStringLiteral("*.*"));
    }
    DeleteFileIfAny(AddBackslash(runSystemFolder()) + QStringLiteral("jc.bat"));
}

StartupResult RunEntryProcedure(const StartupOptions& options) {
    StartupResult result;
    EntryProcedure run(options);
    StartupScreens* screens = options.screens;
    const QString commandLine = options.commandLine.toUpper();

    setInstallation(options.installation);
    settings() = defaultSettings();
    if (!installation().holdsInstallation()) {
        QString error;
        if (!MakePrivateProgramFolder(installation().programFolder(), error)) {
            ShowOkPanel(kColourRed,
                        QStringLiteral("Impossibile preparare la cartella del programma") + kBlankLine +
                            installation().programFolder() + kBlankLine + error,
                        QStringLiteral("ERRORE DI SISTEMA"));
            result.outcome = StartupOutcome::ProgramFolderFailed;
            return result;
        }
    }
    // Until the settings are read, panels wear the factory skin.
    settings().folders.dirSkins = NativePath(installation().systemFolder() + settings().dirSkins);
    settings().skinInUse = settings().DefaultSkin;

    if (AsksForHelp(commandLine)) {
        if (screens != nullptr) {
            screens->showSwitchHelp();
        }
        result.outcome = StartupOutcome::SwitchHelp;
        return result;
    }

    // A run writes its configuration, logs, lock and databases in the system folder: without it nothing the
    // physician enters could be kept.
    const auto writable = options.folderWritable ? options.folderWritable : folderIsWritable;
    if (!writable(installation().systemFolder())) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("Impossibile scrivere nella cartella di sistema del programma") + kBlankLine +
                        QDir::toNativeSeparators(installation().systemFolder()) + kBlankLine +
                        QStringLiteral("Il programma vi conserva la configurazione, il registro e i file di log: "
                                       "verificate che la cartella non sia di sola lettura e che l'utente abbia i "
                                       "diritti di scrittura.") +
                        kBlankLine + QStringLiteral("Al momento il programma sarà terminato!"),
                    QStringLiteral("ERRORE DI SISTEMA"));
        result.outcome = StartupOutcome::ProgramFolderReadOnly;
        return result;
    }

    static_cast<void>(RestoreFromTemplates(installation()));

    if (HasSwitch(commandLine, QStringLiteral("TUTOR"))) {
        static_cast<void>(
            desktopService().openDocument(installation().path(QStringLiteral("\\system\\demo\\demo.html"))));
        result.outcome = StartupOutcome::Tutorial;
        return result;
    }

    bool refused = false;
    std::unique_ptr<QLockFile> lock = takeInstanceLock(refused);
    if (refused) {
        refuseSecondInstance();
        result.outcome = StartupOutcome::SecondInstance;
        return result;
    }
    // Only the instance that holds the lock sweeps: another one's writer may be using its temporaries right now.
    static_cast<void>(removeStrayConfigFiles(installation()));

    static_cast<void>(EncipherPlainOverride());

    if (screens != nullptr) {
        screens->showSplash();
    }
    LoaderResult loaded = RunSettingsLoader(run);
    result.settingsStatus = loaded.status;
    if (loaded.end) {
        if (screens != nullptr) {
            screens->closeSplash();
        }
        result.outcome = *loaded.end;
        return result;
    }

    StartLogs();
    if (!loaded.configurationProblem.isEmpty()) {
        WriteLogEntry(appLog(LogId::Error), loaded.configurationProblem, 7);
    }

    if (result.settingsStatus == kStatusNoStaffFile &&
        AskYesNo(kColourRed,
                 QStringLiteral("ATTENTION") + kBlankLine +
                     QStringLiteral("No staff database file was found, thus it will not be possible to log-on the "
                                    "program") +
                     kBlankLine + QStringLiteral("Do you wish to continue anyway?"),
                 QStringLiteral("CRITICAL LACK IN VITAL PROGRAM COMPONENTS")) != kAnswerOk) {
        CloseLogs();
        if (screens != nullptr) {
            screens->closeSplash();
        }
        result.outcome = StartupOutcome::StaffRefused;
        return result;
    }

    const QString marker = interruptedRunMarker(installation());
    result.recoveryRequested = checkInterruptedRun(marker);
    writeRunMarker(marker);
    auto context = std::make_unique<AppContext>(installation(), settings());
    context->adoptConnections(std::move(loaded.registry), std::move(loaded.staff));
    upgradeRegistry(context->registry());
    checkUpPictures(context->registry(), context->registryLocation());
    result.session = std::make_shared<RunSession>(std::move(lock), marker, std::move(context));

    if (result.recoveryRequested && isInsideSystemFolder(settings().folders.dirSpoolSystema)) {
        static_cast<void>(checkUpFolder(settings().folders.dirSpoolSystema));
    }
    CleanWorkFiles();

    if (!HasSwitch(commandLine, QStringLiteral("SYSTEM"))) {
        if (screens != nullptr) {
            screens->closeSplash();
            screens->showMainMenu(result.session->context(), [session = std::weak_ptr<RunSession>(result.session)] {
                if (const std::shared_ptr<RunSession> run = session.lock()) {
                    run->end();
                }
            });
        }
        WriteLogEntry(appLog(LogId::System), QStringLiteral("Ingresso programma"), 7);
        result.outcome = StartupOutcome::MainMenu;
        return result;
    }

    if (screens != nullptr) {
        screens->showSystemSettings(result.session->context());
        screens->closeSplash();
    }
    result.session->end();
    result.outcome = StartupOutcome::SystemSettings;
    return result;
}
