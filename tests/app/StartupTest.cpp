// The entry procedure in a temporary program folder, with a scripted presenter, recorded screens and no pauses.
#include "app/Startup.h"

#include "app/WidgetStartupScreens.h"
#include "app/frmIPE.h"
#include "core/Clock.h"
#include "core/ConfigFile.h"
#include "core/Logs.h"
#include "core/Settings.h"
#include "core/platform/PlatformLayer.h"
#include "crypto/CipherProcedures.h"
#include "registry/store/DatabasePasswords.h"
#include "registry/store/RegistrySchema.h"
#include "registry/store/RegistryServer.h"
#include "registry/store/RegistryUpgrade.h"
#include "registry/tables/AuditTrail.h"
#include "support/CaseTestSupport.h"
#include "support/EngineFixture.h"
#include "support/FixedClock.h"
#include "support/ProgramFolderTest.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedPresenter.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QLockFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numeric>
#include <unistd.h>

namespace {

// Stands in for the windows of the start. The calls land in one list in the order they arrive, so
// a test can compare the whole sequence, while the splash texts and progress values go to lists of
// their own and don't clutter it. No window is made, so a start that reaches the menu returns at
// once with the run still going.
class RecordingScreens final : public StartupScreens {
public:
    void showSwitchHelp() override { calls << QStringLiteral("help"); }
    void showSplash() override { calls << QStringLiteral("splash"); }
    void setSplashMonitor(const QString& text, int progress) override {
        monitor << text;
        bar << progress;
    }
    // Keeps the file name without its folder, so the record tells that a logo was shown but not
    // which folder it came from. The answer is true whatever the path, without the image being
    // read.
    bool showSplashLogo(const QString& path) override {
        calls << QStringLiteral("logo ") + QFileInfo(path).fileName();
        return true;
    }
    void closeSplash() override { calls << QStringLiteral("close splash"); }
    // The callback is stored and not called: the run stays open until a test calls onUnloaded,
    // just as it would while a user works in the menu.
    void showMainMenu(AppContext& context, std::function<void()> unloaded) override {
        calls << QStringLiteral("menu");
        menuContext = &context;
        onUnloaded = std::move(unloaded);
    }
    void showSystemSettings(AppContext&) override { calls << QStringLiteral("settings panel"); }

    QStringList calls;
    // Grows together with bar: the text at an index belongs to the progress value at the same
    // index.
    QStringList monitor;
    QList<int> bar;
    // Empty until showMainMenu() has been called; calling it before that throws, so tests first
    // assert the callback itself or the MainMenu outcome.
    std::function<void()> onUnloaded;
    // Borrowed from the session of the run, and not to be followed once that session is gone.
    AppContext* menuContext = nullptr;
};

// Decoding as UTF-8 lets log text with accents, such as "inizio attività", compare equal to the
// literals in the tests.
QString readText(const QString& path) {
    return QString::fromUtf8(readBytes(path));
}

// Replaces the whole file, and the file is closed when the helper returns, so a start that follows
// reads the full content. A failed open is a fatal failure that leaves this helper but not the
// test calling it.
void writeText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The logs that must each carry the first-initialisation header exactly once, however many starts
// follow.
const QStringList kLogNames{QStringLiteral("sys.log"),        QStringLiteral("cattura.log"),
                            QStringLiteral("db.log"),         QStringLiteral("korbaerr.log"),
                            QStringLiteral("korbastaff.log"), QStringLiteral("korbasto.log")};

class StartupTest : public ::testing::Test {
protected:
    // The fixed moment turns up in the expected results: 07/03/2024 09:05:04 in the log headers
    // and 20240307-090504 in the name of the folder for orphaned pictures. The clock it replaces
    // is kept for TearDown().
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_previousClock = setAppClock(std::make_unique<FixedClock>(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4))));
    }
    // The order matters: the session goes first, while the logs, settings, installation and clock
    // it ran with are still in place. Then these process-wide values return to their defaults, so
    // the next test doesn't inherit this one's folder or time.
    void TearDown() override {
        m_result.session.reset();
        CloseLogs();
        settings() = defaultSettings();
        setInstallation(Installation());
        setAppClock(std::move(m_previousClock));
    }

    // One start: the program folder is home()/qotarn, made from the factory tree at the first start.
    StartupResult& start(const QString& commandLine = {}, StartupScreens* screens = nullptr) {
        m_result.session.reset(); // a previous run of the test ended in order
        // Recordings start afresh, so what a test reads belongs to the latest start. The presenter
        // and the desktop are not reset here: a test that starts several times has to clear their
        // records itself where it counts them.
        m_screens = RecordingScreens();
        m_pauses.clear();
        StartupOptions options;
        options.commandLine = commandLine;
        // A test with more than one program folder sets m_programFolder before the start; with the
        // field empty the default folder is used.
        options.installation = Installation(m_programFolder.isEmpty() ? programFolder() : m_programFolder);
        options.screens = screens != nullptr ? screens : &m_screens;
        // Notes the length asked for and returns at once, so the splash timing can be checked
        // without waiting for it.
        options.pause = [this](int ms) { m_pauses << ms; };
        // This hook and the next are empty function objects unless the test has set them, and they
        // stay set for the later starts of the same test.
        options.connectTest = m_connectTest;
        options.folderWritable = m_folderWritable;
        // The new run is complete before its result replaces the old one. Without the reset at the
        // top, the previous session would still hold its instance lock and its run marker while
        // the new start looks at them.
        m_result = RunEntryProcedure(options);
        // A reference to the fixture's own result: the next start overwrites what it refers to. A
        // test that needs two runs at once must copy the session pointer.
        return m_result;
    }

    // Built from m_home alone and not from m_programFolder, so inProgram() and log() keep pointing
    // at the default folder even when start() runs another one.
    [[nodiscard]] QString programFolder() const { return m_home.filePath(QStringLiteral("qotarn")); }
    [[nodiscard]] QString inProgram(const QString& relative) const {
        return programFolder() + QLatin1Char('/') + relative;
    }
    [[nodiscard]] QString log(const QString& name) const { return inProgram(QStringLiteral("SYSTEM/logs/") + name); }

    // The run's configuration, changed by edit and left as the plain override sys.sys.
    void editConfiguration(const std::function<void(QByteArray&)>& edit) {
        Result<QByteArray> plain = ReadPlainConfig();
        ASSERT_TRUE(plain) << plain.error().toStdString();
        QByteArray text = *plain;
        edit(text);
        writeText(inProgram(QStringLiteral("SYSTEM/sys.sys")), text);
    }

    // Declared before m_result and so destroyed after it: the folder is deleted once nothing of
    // the run still uses its files.
    QTemporaryDir m_home;
    // The program folder start() runs; empty for programFolder().
    QString m_programFolder;
    ScopedScriptedPresenter m_presenter;
    ScopedRecordingDesktop m_desktop;
    RecordingScreens m_screens;
    QList<int> m_pauses;
    ConnectTestHook m_connectTest;
    std::function<bool(const QString&)> m_folderWritable;
    // Keeps the latest run alive through its session pointer. Resetting that pointer is how the
    // tests end a run in order, unless a copy of it is held elsewhere.
    StartupResult m_result;

private:
    std::unique_ptr<Clock> m_previousClock;
};

// The base case of the whole suite: with no program folder yet, one start has to make the tree,
// the databases, the logs and the settings, ask nothing, and leave a run that ends when the menu
// unloads.
TEST_F(StartupTest, FirstStartMakesTheProgramFolderAndEndsAtTheMainMenu) {
    const StartupResult& result = start();
    ASSERT_EQ(result.outcome, StartupOutcome::MainMenu);
    EXPECT_EQ(result.settingsStatus, 0);
    EXPECT_FALSE(result.recoveryRequested);
    EXPECT_TRUE(m_presenter->calls().isEmpty());

    // The run keeps the connections its tests opened, the menu works with them, and the orderly end closes them.
    AppContext& context = result.session->context();
    // The addresses are compared, not the contents: the menu must get the session's own context
    // and not a copy with separate connections. The settings are checked in the same way further
    // down.
    EXPECT_EQ(m_screens.menuContext, &context);
    EXPECT_TRUE(context.registry().isOpen());
    EXPECT_TRUE(context.staff().isOpen());
    EXPECT_EQ(QFileInfo(context.registry().path()).fileName(), QStringLiteral("qo.cvd"));
    EXPECT_EQ(context.installation().programFolder(), programFolder());
    EXPECT_EQ(&context.settings(), &settings());

    for (const char* file :
         {"SYSTEM/qo.cvd", "SYSTEM/sys.key", "SYSTEM/CartiglioInferioreCliente.rtf", "SYSTEM/staff.cvd",
          "SYSTEM/skins/default.skn", "SYSTEM/mm/ok.wav", "dati/sys/event.wav"}) {
        EXPECT_TRUE(QFileInfo(inProgram(QString::fromLatin1(file))).isFile()) << file;
    }
    for (const QString& name : kLogNames) {
        const QString text = readText(log(name));
        // The header is the title line, a rule of 35 underscores and the date line, with CR LF
        // line ends; text after it is left open because some logs already hold more.
        EXPECT_TRUE(text.startsWith(QStringLiteral("LOGGER : PRIMA INIZIALIZZAZIONE\r\n") +
                                    QString(35, QLatin1Char('_')) +
                                    QStringLiteral("\r\nData odierna inizio attività : 07/03/2024 09:05:04\r\n")))
            << name.toStdString();
        // Together with startsWith above this proves that the header stands at the top and isn't
        // repeated further down.
        EXPECT_EQ(text.count(QStringLiteral("LOGGER : PRIMA INIZIALIZZAZIONE")), 1);
    }
    EXPECT_EQ(readText(log(QStringLiteral("sys.log"))).count(QStringLiteral("\r\nIngresso programma\r\n")), 1);
    EXPECT_FALSE(readText(log(QStringLiteral("korbaerr.log"))).contains(QStringLiteral("interruzione")));
    EXPECT_FALSE(QFileInfo::exists(inProgram(QStringLiteral("SYSTEM/temp.dat"))));

    // The splash narrates the twelve stages; the pauses make 1.5 s in all.
    EXPECT_EQ(m_screens.calls,
              (QStringList{QStringLiteral("splash"), QStringLiteral("close splash"), QStringLiteral("menu")}));
    // One text, one bar value and one pause belong to each narrated step, so all three lists have
    // eleven entries.
    EXPECT_EQ(m_screens.monitor.size(), 11);
    EXPECT_EQ(m_screens.monitor.front(), QStringLiteral("Scanning System structure..."));
    EXPECT_EQ(m_screens.monitor.back(), QStringLiteral("Sharing DRIVES identification: test of coherence!"));
    // The bar doesn't simply rise: after 75 it falls back to 55. The exact order is part of what
    // is checked.
    EXPECT_EQ(m_screens.bar, (QList<int>{20, 30, 40, 50, 75, 55, 65, 75, 80, 85, 90}));
    // The entry of 0 is a pause that is asked for without any length. The sum is five times 100,
    // then 400, 100, 0, 100, 100 and 300, which makes 1500.
    EXPECT_EQ(m_pauses, (QList<int>{100, 100, 100, 100, 100, 400, 100, 0, 100, 100, 300}));
    EXPECT_EQ(std::accumulate(m_pauses.begin(), m_pauses.end(), 0), 1500);

    // The settings of the run.
    const Settings& record = settings();
    EXPECT_EQ(record.skinInUse, QStringLiteral("default.skn"));
    EXPECT_EQ(record.folders.systemFolder, inProgram(QStringLiteral("SYSTEM/")));
    EXPECT_EQ(record.folders.dirSkins, inProgram(QStringLiteral("SYSTEM/skins")));
    EXPECT_EQ(record.folders.dirDati, inProgram(QStringLiteral("QOTARN/")));
    // Folders that the start makes by itself, beyond the files listed above.
    EXPECT_TRUE(QFileInfo(inProgram(QStringLiteral("QOTARN/works"))).isDir());
    EXPECT_TRUE(QFileInfo(inProgram(QStringLiteral("SYSTEM/spool"))).isDir());
    EXPECT_FALSE(record.registryConnection.isEmpty());

    // The run is marked until its orderly end, which the menu's unloading brings.
    const QString marker = interruptedRunMarker(installation());
    EXPECT_TRUE(QFileInfo::exists(marker));
    // Fatal on purpose, because calling an empty std::function on the next line would throw.
    ASSERT_TRUE(m_screens.onUnloaded);
    m_screens.onUnloaded();
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// The first start makes an installation with passwords of its own, and a later start finishes a password change
// that a kill interrupted after the registry was re-keyed, and sweeps what killed writers leave.
TEST_F(StartupTest, AStartFinishesAnInterruptedPasswordChangeAndSweepsStrayFiles) {
    start();
    ASSERT_EQ(m_result.settingsStatus, 0);
    // The setting holds the password enciphered, so it is deciphered before its length is
    // measured: a generated password has 32 characters.
    EXPECT_EQ(DecifraTesto(settings().PWDBRecords).size(), 32);
    // The run is ended first, so the password change below doesn't meet a registry that the
    // session still has open.
    m_result.session.reset();

    // The hook lets the change go on while its argument is 0 or 1 and stops it at 2.
    // changeDatabasePassword() then reports failure with the work half done, which is the state a
    // kill would leave.
    setPasswordChangeHook([](int done) { return done < 2; });
    QString error;
    EXPECT_FALSE(changeDatabasePassword(DatabaseKind::Registry, QStringLiteral("nuova password"), error));
    // The hook is process-wide, so it is taken away before the next start has to complete the
    // change.
    setPasswordChangeHook({});
    // Two kinds of remains: the temporary plain settings file and a partly written copy of sys.key
    // with a random suffix. Both must be gone after the next start.
    writeText(inProgram(QStringLiteral("SYSTEM/temp.dat")), "[STRUTTURA SISTEMA]\r\n");
    writeText(inProgram(QStringLiteral("SYSTEM/sys.key.Ab12Cd")), "x");

    start();
    EXPECT_EQ(m_result.settingsStatus, 0);
    // The new password and not the old one: the interrupted change is carried through to its end
    // rather than undone.
    EXPECT_EQ(DecifraTesto(settings().PWDBRecords), QStringLiteral("nuova password"));
    EXPECT_FALSE(QFileInfo::exists(inProgram(QStringLiteral("SYSTEM/temp.dat"))));
    EXPECT_FALSE(QFileInfo::exists(inProgram(QStringLiteral("SYSTEM/sys.key.Ab12Cd"))));
}

// Separates what belongs to the first start from what belongs to every start: after two starts
// sys.log has one header but two entry lines.
TEST_F(StartupTest, SecondStartAppendsOneEntryAndNoHeaders) {
    start();
    start();
    ASSERT_EQ(m_result.outcome, StartupOutcome::MainMenu);
    EXPECT_TRUE(m_presenter->calls().isEmpty()); // the first run ended in order: no interrupted-run question
    const QString system = readText(log(QStringLiteral("sys.log")));
    EXPECT_EQ(system.count(QStringLiteral("LOGGER : PRIMA INIZIALIZZAZIONE")), 1);
    EXPECT_EQ(system.count(QStringLiteral("\r\nIngresso programma\r\n")), 2);
    for (const QString& name : kLogNames) {
        EXPECT_EQ(readText(log(name)).count(QStringLiteral("LOGGER : PRIMA INIZIALIZZAZIONE")), 1);
    }
}

TEST_F(StartupTest, ARegistryMadeBeforeTheUniqueNumbersGetsItsIndexOrTheUserIsTold) {
    // Turns the registry of a fresh start into an older one: the unique index gives way to a plain
    // one, which accepts repeated numbers, and the cases are replaced by the given rows. The run
    // is then ended, so the next start opens the file and upgrades it.
    const auto makeLegacy = [this](const char* rows) {
        Database& registry = start().session->context().registry();
        ASSERT_TRUE(registry.exec(QStringLiteral("DROP INDEX %1; CREATE INDEX IX_Pazienti_NumeroPaziente ON Pazienti "
                                                 "(NumeroPaziente); DELETE FROM Pazienti; %2")
                                      .arg(QString::fromLatin1(kPatientNumberIndex), QString::fromLatin1(rows))))
            << registry.lastError().toStdString();
        m_result.session->end();
        // Drops what was recorded while the old registry was being prepared, so later counts
        // concern the upgrading start alone.
        m_presenter->clearCalls();
    };
    // Asks SQLite's own catalogue for the index by name. A query that fails or gives no row counts
    // as absent.
    const auto indexPresent = [this] {
        Statement query = m_result.session->context().registry().prepare(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?1"));
        EXPECT_TRUE(query.bindText(1, QString::fromLatin1(kPatientNumberIndex)));
        return query.step() == Statement::Step::Row && query.columnInt(0) == 1;
    };

    // Numbers 1 and 2 differ, so the unique index can be built and the user has nothing to be
    // told.
    makeLegacy("INSERT INTO Pazienti (NumeroPaziente) VALUES (1), (2)");
    ASSERT_EQ(start().outcome, StartupOutcome::MainMenu);
    EXPECT_TRUE(m_presenter->calls().isEmpty());
    EXPECT_TRUE(indexPresent());
    m_result.session->end();

    // Cases sharing a number: nothing is changed, the user is told, and the run goes on.
    makeLegacy("INSERT INTO Pazienti (NumeroPaziente) VALUES (7), (7), (8)");
    ASSERT_EQ(start().outcome, StartupOutcome::MainMenu);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed);
    EXPECT_TRUE(m_presenter->calls()[0].text.contains(QLatin1String("the patient numbers 7 are each held by more "
                                                                    "than one case")))
        << m_presenter->calls()[0].text.toStdString();
    EXPECT_FALSE(indexPresent());
    Statement count = m_result.session->context().registry().prepare(QStringLiteral("SELECT count(*) FROM Pazienti"));
    ASSERT_EQ(count.step(), Statement::Step::Row);
    EXPECT_EQ(count.columnInt(0), 3);
}

// The order of the upgrade steps is the point. If the surname key were filled before the trail
// existed, that change to a patient's row would go unrecorded and the trail read below would be
// empty.
TEST_F(StartupTest, ARegistryMadeBeforeTheAuditTrailGetsItBeforeAnyUpgradeWritesRows) {
    {
        Database& registry = start().session->context().registry();
        // An earlier registry: no trail, and a case whose folded surname is still to be filled.
        ASSERT_TRUE(registry.exec(QStringLiteral("DROP TABLE RegistroModifiche; INSERT INTO Pazienti (NumeroPaziente, "
                                                 "CognomeInChiaro) VALUES (5, 'Rossi')")))
            << registry.lastError().toStdString();
        m_result.session->end();
        m_presenter->clearCalls();
    }
    ASSERT_EQ(start().outcome, StartupOutcome::MainMenu);
    EXPECT_TRUE(m_presenter->calls().isEmpty());
    const Result<QList<AuditEntry>> trail = readAuditTrail(m_result.session->context().registry());
    ASSERT_TRUE(trail.ok()) << trail.error().toStdString();
    // The inserted case itself leaves no entry, because it was added while there was no trail. The
    // one entry is therefore the upgrade's own change.
    ASSERT_EQ(trail->size(), 1) << "the surname key filled by the upgrade";
    EXPECT_EQ(trail->first().numeroPaziente, 5);
    // Old and new value of the column: the key was null and became the surname folded to lower
    // case, so 'Rossi' gives "rossi".
    EXPECT_EQ(trail->first().campi, QStringLiteral("{\"CognomeRicerca\":[null,\"rossi\"]}"));
}

// Every start looks at the pictures: rows of older versions get paths relative to the picture folder, a copy whose row
// was committed gets its final name, and a file no row names is moved aside, never deleted.
TEST_F(StartupTest, AStartSettlesThePicturesAgainstTheirRows) {
    const QString folder = inProgram(QStringLiteral("SYSTEM/immagini"));
    {
        Database& registry = start().session->context().registry();
        ASSERT_TRUE(QDir().mkpath(folder));
        writeText(folder + QStringLiteral("/5-1-1-aaaaaaaaaaaaaaaa.png"), "older version's");
        // The row inserted below already names this picture without ".parziale", which is how the
        // start can tell that the copy was committed and lacks nothing but the rename.
        writeText(folder + QStringLiteral("/5-1-2-bbbbbbbbbbbbbbbb.png.parziale"), "committed, not yet renamed");
        writeText(folder + QStringLiteral("/5-1-3-cccccccccccccccc.png"), "no row");
        // The first path is written with the folder in front, as older versions stored it, and the
        // second as a bare file name, the form in use now.
        ASSERT_TRUE(registry.exec(
            QStringLiteral("INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, OrdinaleImmagine, "
                           "PathImmagine) VALUES (5, 1, 1, '%1/5-1-1-aaaaaaaaaaaaaaaa.png'), "
                           "(5, 1, 2, '5-1-2-bbbbbbbbbbbbbbbb.png')")
                .arg(folder)))
            << registry.lastError().toStdString();
        m_result.session->end();
    }
    ASSERT_EQ(start().outcome, StartupOutcome::MainMenu);
    // Two names are left in sorted order: the provisional suffix is gone and the picture without a
    // row is no longer here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("5-1-1-aaaaaaaaaaaaaaaa.png"),
                                                                QStringLiteral("5-1-2-bbbbbbbbbbbbbbbb.png")}));
    // The folder for orphans is named after the moment of the start, which the fixed clock makes
    // predictable.
    EXPECT_TRUE(QFileInfo::exists(
        inProgram(QStringLiteral("SYSTEM/immagini-orfane/20240307-090504/5-1-3-cccccccccccccccc.png"))));
    Statement stored = m_result.session->context().registry().prepare(
        QStringLiteral("SELECT PathImmagine FROM ImmaginiAllegate ORDER BY OrdinaleImmagine"));
    ASSERT_EQ(stored.step(), Statement::Step::Row);
    // The folder prefix has been cut off the stored path, so the row would stay valid if the
    // program folder were moved.
    EXPECT_EQ(stored.columnText(0), QStringLiteral("5-1-1-aaaaaaaaaaaaaaaa.png"));
}

// Simulates a crash, since the test cannot kill its own process: the marker's bytes are saved
// while the run is alive, the run ends in order, which removes the marker, and the bytes are then
// put back.
TEST_F(StartupTest, AnInterruptedRunIsNoticedOnceAtTheNextStart) {
    start();
    const QString marker = interruptedRunMarker(installation());
    const QByteArray left = readBytes(marker);
    m_result.session.reset(); // the lock goes with the crashed process...
    writeText(marker, left);  // ...the marker stays
    // Something for the recovery to clear: any file will do, and one that surely exists is copied
    // under a temporary name.
    QFile::copy(inProgram(QStringLiteral("SYSTEM/staff.cvd")), inProgram(QStringLiteral("SYSTEM/spool/x.tmp")));

    // Queued beforehand, because the question is asked and answered inside start().
    m_presenter->queueAnswer(kAnswerOk);
    start();
    ASSERT_EQ(m_presenter->calls().size(), 1);
    // A copy and not a reference, so it stays valid when the presenter's calls are cleared later
    // in the test.
    const ScriptedPresenter::Call question = m_presenter->calls().front();
    EXPECT_EQ(question.kind, ScriptedPresenter::Kind::YesNo);
    EXPECT_EQ(question.colourCode, kColourGreen);
    EXPECT_EQ(question.title, QStringLiteral("OUTSTANDING PREVIOUS PROGRAM SESSION"));
    EXPECT_TRUE(question.text.startsWith(QStringLiteral("Attention:  \r\n\r\nPrevious run of the program did not close "
                                                        "its activity correctly!\r\nTo safely continue")));
    EXPECT_TRUE(m_result.recoveryRequested);
    // Agreeing to the recovery has emptied the spool, the copied file included.
    EXPECT_TRUE(QDir(inProgram(QStringLiteral("SYSTEM/spool"))).isEmpty());
    EXPECT_EQ(
        readText(log(QStringLiteral("korbaerr.log")))
            .count(QStringLiteral("Apertura programma da precedente interruzione ") + programFileName().toUpper()),
        1);

    // No answer is queued for this start, as none should be needed: the recovered run ended in
    // order and took its marker with it.
    m_presenter->clearCalls();
    start(); // the previous run ended in order
    EXPECT_TRUE(m_presenter->calls().isEmpty());
    EXPECT_FALSE(m_result.recoveryRequested);
}

// Both the registry and its template are removed, since either one would let the start go on. The
// start must then stop with a message, without opening the menu.
TEST_F(StartupTest, AMissingRegistryFileEndsTheProgram) {
    start();
    m_result.session.reset();
    // Without its template the registry file cannot come back.
    QFile::remove(inProgram(QStringLiteral("SYSTEM/qo.cvd")));
    QFile::remove(inProgram(QStringLiteral("SYSTEM/templates/qo.cvd.stampo")));
    start();
    EXPECT_EQ(m_result.outcome, StartupOutcome::RegistryMissing);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    const ScriptedPresenter::Call message = m_presenter->calls().front();
    EXPECT_EQ(message.kind, ScriptedPresenter::Kind::OkPanel);
    EXPECT_EQ(message.colourCode, kColourRed);
    EXPECT_EQ(message.title, QStringLiteral("ERRORE DI SISTEMA"));
    EXPECT_TRUE(message.text.endsWith(QStringLiteral("\r\n\r\nIN OGNI CASO IL PROGRAMMA SARA' TERMINATO")));
    EXPECT_FALSE(m_screens.calls.contains(QStringLiteral("menu")));
    // A start that is broken off here leaves no marker, or the next one would wrongly ask about an
    // interrupted run.
    EXPECT_FALSE(QFileInfo::exists(interruptedRunMarker(installation())));
}

// The counterpart of the test above: with the templates still in place, deleting both the registry
// and sys.key is repaired silently, and the two restored files fit together well enough for status
// 0.
TEST_F(StartupTest, ARemovedRegistryFileComesBackFromItsTemplate) {
    start();
    m_result.session.reset();
    QFile::remove(inProgram(QStringLiteral("SYSTEM/qo.cvd")));
    QFile::remove(inProgram(QStringLiteral("SYSTEM/sys.key")));
    start();
    EXPECT_EQ(m_result.outcome, StartupOutcome::MainMenu);
    EXPECT_EQ(m_result.settingsStatus, 0);
    EXPECT_TRUE(QFileInfo(inProgram(QStringLiteral("SYSTEM/qo.cvd"))).isFile());
    EXPECT_TRUE(QFileInfo(inProgram(QStringLiteral("SYSTEM/sys.key"))).isFile());
}

TEST_F(StartupTest, NetworkVolumeMustHoldTheRegistry) {
    start();
    m_result.session.reset();
    // Only a path so far. The folder isn't created until later, which is what makes the volume
    // unreachable in the first half of the test.
    const QString share = m_home.filePath(QStringLiteral("share"));
    editConfiguration([&share](QByteArray& plain) {
        // Handles a configuration with CR LF line ends, and the next statement one with bare LF.
        // Both match an empty VolumeLAN entry alone, so once one has replaced it the other finds
        // nothing.
        plain.replace("VolumeLAN=\r\n", "VolumeLAN=" + share.toUtf8() + "\r\n");
        plain.replace("VolumeLAN=\n", "VolumeLAN=" + share.toUtf8() + "\n");
    });

    start();
    EXPECT_EQ(m_result.outcome, StartupOutcome::NetworkUnreachable);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    const ScriptedPresenter::Call message = m_presenter->calls().front();
    EXPECT_EQ(message.colourCode, kColourRed);
    EXPECT_EQ(message.title, QStringLiteral("Controllo Congruità Configurazione (CCC)"));
    EXPECT_TRUE(message.text.contains(QStringLiteral("IL VOLUME DI RETE [") + share +
                                      QStringLiteral("] RICERCATO DAL PROGRAMMA NON E' RAGGIUNGIUNGIBILE")));

    // Once the volume holds QOTARN\SYSTEM with the registry, the run works from there.
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("/QOTARN/SYSTEM")));
    // The two databases are enough on the volume; sys.key is not copied, because the configuration
    // is still read from the program folder.
    for (const char* file : {"qo.cvd", "staff.cvd"}) {
        ASSERT_TRUE(QFile::copy(inProgram(QStringLiteral("SYSTEM/") + QLatin1String(file)),
                                share + QStringLiteral("/QOTARN/SYSTEM/") + QLatin1String(file)));
    }
    m_presenter->clearCalls();
    start();
    EXPECT_EQ(m_result.outcome, StartupOutcome::MainMenu);
    EXPECT_EQ(m_result.settingsStatus, 0);
    // The system folder moves to the volume as a whole, so the spool made by the start and the
    // clean-up at the end must follow it there.
    EXPECT_EQ(settings().folders.systemFolder, share + QStringLiteral("/QOTARN/SYSTEM/"));
    EXPECT_TRUE(QFileInfo(share + QStringLiteral("/QOTARN/SYSTEM/spool")).isDir());
    // The work files of the run are those of the system folder in use.
    writeText(share + QStringLiteral("/QOTARN/SYSTEM/jc.bat"), "x");
    writeText(share + QStringLiteral("/QOTARN/SYSTEM/spool/lavoro.tmp"), "x");
    CleanWorkFiles();
    EXPECT_FALSE(QFileInfo::exists(share + QStringLiteral("/QOTARN/SYSTEM/jc.bat")));
    EXPECT_FALSE(QFileInfo::exists(share + QStringLiteral("/QOTARN/SYSTEM/spool/lavoro.tmp")));
}

// Damages the databases in turn and checks which status is reported. None of these statuses stops
// the start or asks a question.
TEST_F(StartupTest, SettingsStatusFollowsTheLastFailingTest) {
    start();
    m_result.session.reset();
    const QString registry = inProgram(QStringLiteral("SYSTEM/qo.cvd"));
    const QString staff = inProgram(QStringLiteral("SYSTEM/staff.cvd"));
    // The undamaged bytes of both files, written back before each case so that the damage of one
    // doesn't carry over into the next.
    const QByteArray registryBytes = readBytes(registry);
    const QByteArray staffBytes = readBytes(staff);

    struct Case {
        const char* name;
        std::function<void()> damage;
        int status;
    };
    const Case cases[] = {
        {"registry does not open", [&] { writeText(registry, QByteArray(4096, 'x')); }, kStatusRegistryFails},
        {"staff database does not open", [&] { writeText(staff, QByteArray(4096, 'x')); }, kStatusStaffFails},
        {"staff file and connection missing", [&] { QFile::remove(staff); }, kStatusStaffFails},
        {"both fail",
         [&] {
             writeText(registry, QByteArray(4096, 'x'));
             writeText(staff, QByteArray(4096, 'x'));
         },
         kStatusStaffFails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(registry, registryBytes);
        writeText(staff, staffBytes);
        c.damage();
        m_presenter->clearCalls();
        start();
        EXPECT_EQ(m_result.settingsStatus, c.status);
        EXPECT_EQ(m_result.outcome, StartupOutcome::MainMenu);
        EXPECT_TRUE(m_presenter->calls().isEmpty()); // statuses 11 and 12 ask nothing
    }
}

TEST_F(StartupTest, NoStaffFileAsksWhetherToGoOn) {
    start();
    m_result.session.reset();
    QFile::remove(inProgram(QStringLiteral("SYSTEM/staff.cvd")));
    // A missing file fails its connection too (status 12); here both connections are taken as open, so the
    // missing file alone decides.
    m_connectTest = [](const QString&, Database&) { return true; };

    // The same question is answered once with no and once with yes: no ends the start without a
    // menu, yes goes on to the menu although nobody can log on.
    for (const int answer : {kAnswerNo, kAnswerOk}) {
        m_presenter->clearCalls();
        m_presenter->queueAnswer(answer);
        start();
        EXPECT_EQ(m_result.settingsStatus, kStatusNoStaffFile);
        ASSERT_EQ(m_presenter->calls().size(), 1);
        const ScriptedPresenter::Call question = m_presenter->calls().front();
        EXPECT_EQ(question.kind, ScriptedPresenter::Kind::YesNo);
        EXPECT_EQ(question.colourCode, kColourRed);
        EXPECT_EQ(question.title, QStringLiteral("CRITICAL LACK IN VITAL PROGRAM COMPONENTS"));
        EXPECT_EQ(question.text,
                  QStringLiteral("ATTENTION\r\n\r\nNo staff database file was found, thus it will not be "
                                 "possible to log-on the program\r\n\r\nDo you wish to continue anyway?"));
        EXPECT_EQ(m_result.outcome, answer == kAnswerOk ? StartupOutcome::MainMenu : StartupOutcome::StaffRefused);
        EXPECT_EQ(m_screens.calls.contains(QStringLiteral("menu")), answer == kAnswerOk);
    }
}

// Distinguishes a lock that is really held, which must refuse the start, from remains of a dead
// instance, which must not. The session is ended first so that the program's own lock is free.
TEST_F(StartupTest, ASecondInstanceIsRefusedAndAStaleLockTakenOver) {
    start();
    m_result.session.reset();
    {
        QLockFile first(installation().instanceLockFile());
        // Zero means that the lock never counts as stale because of its age, so it is respected
        // for as long as this process holds it.
        first.setStaleLockTime(0);
        // Zero here means not to wait: the lock must be free at once.
        ASSERT_TRUE(first.tryLock(0));
        start();
        EXPECT_EQ(m_result.outcome, StartupOutcome::SecondInstance);
        EXPECT_EQ(m_desktop.beeps, 1);
        ASSERT_EQ(m_presenter->calls().size(), 1);
        const ScriptedPresenter::Call refusal = m_presenter->calls().front();
        EXPECT_EQ(refusal.kind, ScriptedPresenter::Kind::OkPanel);
        EXPECT_EQ(refusal.colourCode, kColourNone);
        EXPECT_TRUE(refusal.text.startsWith(QStringLiteral("Spiacente!\r\n\r\nNon è possibile lanciare QO-TARN due "
                                                           "volte.\r\n\r\nUna copia del programma")));
        EXPECT_TRUE(m_screens.calls.isEmpty()); // the first instance is left alone: no splash, no logs touched
    }
    // A lock left by an instance that died is no obstacle, nor one whose holder cannot be told (an instance killed
    // between making the lock and writing it, a power cut): empty, garbage, a number that is no process.
    const QByteArray leftovers[] = {
        "2147483600\nshell_ui\n" + QSysInfo::machineHostName().toUtf8() + "\n",
        "",
        "\x01\x02garbage\xff",
        "not a pid\n\n\n",
    };
    for (const QByteArray& leftover : leftovers) {
        const QString lock = installation().instanceLockFile();
        writeText(lock, leftover);
        // Older than the moment it takes an instance to write its lock.
        QFile file(lock);
        // Setting a file time needs an open file. ReadWrite leaves the content as it is, where a
        // plain WriteOnly would empty it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Counted from the real time and not from the test's fixed clock, since the file system
        // and QLockFile go by the system clock.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        m_presenter->clearCalls();
        start();
        // Shown in hexadecimal because some leftovers contain bytes that cannot be printed.
        EXPECT_EQ(m_result.outcome, StartupOutcome::MainMenu) << leftover.toHex().toStdString();
        // Gives up the lock this start has taken over, so the next leftover can be put in its
        // place.
        m_result.session.reset();
    }
}

// First prepares both desks one after the other, each starting on its own file and then being
// switched to the server, and only then runs the two together.
TEST_F(StartupTest, TwoWorkstationsOfOneServerRegistryRunAtTheSameMoment) {
    QO_SKIP_WITHOUT_TEST_SERVER();
    const ServerSchema schema;
    ASSERT_TRUE(schema.error().isEmpty()) << schema.error().toStdString();
    // Two program folders (two desks), each switched to the server as qotarn-tool server switches them; the first
    // brings its file's cases.
    const QString desks[] = {programFolder(), m_home.filePath(QStringLiteral("seconda"))};
    for (const QString& desk : desks) {
        m_programFolder = desk;
        ASSERT_EQ(start().outcome, StartupOutcome::MainMenu);
        // Creating the tables and copying the cases is done once. The second desk just joins the
        // registry that the first has filled, so the cases aren't brought in twice.
        if (desk == desks[0]) {
            Database server;
            ASSERT_TRUE(server.openServer(schema.address())) << server.lastError().toStdString();
            ASSERT_TRUE(createRegistrySchemaOnServer(server).ok());
            const Status copied = copyRegistry(m_result.session->context().registry(), server);
            ASSERT_TRUE(copied.ok()) << copied.error().toStdString();
        }
        // No folder is passed, so the setting goes to the installation of the start just made. It
        // takes effect at that desk's next start.
        ASSERT_TRUE(writeRegistryServerConfig({true, schema.url(), QString(), QString()}).ok());
        m_result.session->end();
    }

    // Both run at once: each desk's single-instance lock is its own.
    m_programFolder = desks[0];
    ASSERT_EQ(start().outcome, StartupOutcome::MainMenu);
    // This second pointer keeps the first desk running. The following start() resets the fixture's
    // pointer alone, which would otherwise end the session.
    const std::shared_ptr<RunSession> first = m_result.session;
    m_programFolder = desks[1];
    m_presenter->clearCalls();
    ASSERT_EQ(start().outcome, StartupOutcome::MainMenu);
    EXPECT_TRUE(m_presenter->calls().isEmpty());
    Database& one = first->context().registry();
    Database& two = m_result.session->context().registry();
    // Makes sure that both really use the server. With two separate files the checks below could
    // pass or fail for the wrong reason.
    ASSERT_EQ(one.engine(), Database::Engine::Server);
    ASSERT_EQ(two.engine(), Database::Engine::Server);

    // What one desk registers the other sees, under a number of its own.
    const qint64 a = registerNamedCase(one, QStringLiteral("Rossi"));
    const qint64 b = registerNamedCase(two, QStringLiteral("Bianchi"));
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
    // Both connections count the same table, so the totals agree only if each sees the case the
    // other has added.
    EXPECT_EQ(rowCount(one, QStringLiteral("Pazienti")), rowCount(two, QStringLiteral("Pazienti")));
    first->end();
}

// Runs each command line as a start of its own and checks the outcome, the screens and the opened
// document together, so a switch that also let the normal start go on would be noticed.
TEST_F(StartupTest, SwitchesAreFoundInAnyCaseAnywhere) {
    struct Case {
        const char* commandLine;
        StartupOutcome outcome;
        QStringList screens;
        bool demoOpened;
    };
    const QStringList normal{QStringLiteral("splash"), QStringLiteral("close splash"), QStringLiteral("menu")};
    const Case cases[] = {
        {"help", StartupOutcome::SwitchHelp, {QStringLiteral("help")}, false},
        {"/HELP", StartupOutcome::SwitchHelp, {QStringLiteral("help")}, false},
        {"?", StartupOutcome::SwitchHelp, {QStringLiteral("help")}, false},
        {"system help", StartupOutcome::SwitchHelp, {QStringLiteral("help")}, false},
        {"tutorial", StartupOutcome::Tutorial, {}, true},
        {"-Tutor -system", StartupOutcome::Tutorial, {}, true},
        {"System",
         StartupOutcome::SystemSettings,
         {QStringLiteral("splash"), QStringLiteral("settings panel"), QStringLiteral("close splash")},
         false},
        {"profiler recovery", StartupOutcome::MainMenu, normal, false},
        {"", StartupOutcome::MainMenu, normal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // start() renews the screens but not the desktop, so the documents opened by an earlier
        // case are cleared here.
        m_desktop.openedDocuments.clear();
        start(QString::fromLatin1(c.commandLine));
        EXPECT_EQ(m_result.outcome, c.outcome);
        EXPECT_EQ(m_screens.calls, c.screens);
        EXPECT_EQ(m_desktop.openedDocuments.size(), c.demoOpened ? 1 : 0);
        if (c.demoOpened) {
            EXPECT_EQ(m_desktop.openedDocuments.front(), inProgram(QStringLiteral("SYSTEM/demo/demo.html")));
        }
        // Demands that no marker exists after the outcomes that end before the menu. For MainMenu
        // the condition is false in any case, as a running program rightly has one.
        EXPECT_FALSE(QFileInfo::exists(interruptedRunMarker(installation())) && c.outcome != StartupOutcome::MainMenu);
    }
}

// Uses the real windows instead of the recorder, because the difference lies in how the menu is
// left: its button removes the work files, closing the window does not, and both end the run in
// order.
TEST_F(StartupTest, ChiudiRemovesWorkFilesTheCloseBoxLeavesThem) {
    // Two files lie in the program folder, one of them with an upper-case extension, and two in
    // the system folder and its spool. workFilesLeft() has to list the same four.
    const auto makeWorkFiles = [this] {
        for (const char* file : {"a.cmx", "B.CDO", "SYSTEM/spool/lavoro.tmp", "SYSTEM/jc.bat"}) {
            writeText(inProgram(QString::fromLatin1(file)), "x");
        }
    };
    const auto workFilesLeft = [this] {
        int left = 0;
        for (const char* file : {"a.cmx", "B.CDO", "SYSTEM/spool/lavoro.tmp", "SYSTEM/jc.bat"}) {
            left += QFileInfo::exists(inProgram(QString::fromLatin1(file))) ? 1 : 0;
        }
        return left;
    };
    // This first start makes the folders that makeWorkFiles() writes into.
    start();
    m_result.session.reset();
    writeText(inProgram(QStringLiteral("keep.txt")), "x"); // not a work file

    for (const bool byChiudi : {true, false}) {
        SCOPED_TRACE(byChiudi ? "CHIUDI" : "close box");
        makeWorkFiles();
        WidgetStartupScreens screens;
        start({}, &screens);
        ASSERT_EQ(m_result.outcome, StartupOutcome::MainMenu);
        EXPECT_EQ(workFilesLeft(), 0); // start-up removes the work files of the previous run
        ASSERT_NE(screens.menu(), nullptr);
        EXPECT_TRUE(screens.menu()->isVisible());
        EXPECT_EQ(screens.splash(), nullptr);

        // Made a second time, because the start has just removed the first set and the way of
        // closing would have nothing to act on.
        makeWorkFiles();
        if (byChiudi) {
            screens.menu()->dxColorBtn2->click();
        } else {
            screens.menu()->close();
        }
        // All or nothing: 0 after the button, and all four still there after the close box.
        EXPECT_EQ(workFilesLeft(), byChiudi ? 0 : 4);
        EXPECT_TRUE(m_result.session->ended());
        EXPECT_FALSE(QFileInfo::exists(interruptedRunMarker(installation())));
        EXPECT_TRUE(QFileInfo::exists(inProgram(QStringLiteral("keep.txt"))));
    }
}

// Both clean-ups are provoked, the recovery during the start and the removal of work files at the
// end, while the spool setting points at a folder full of files the program needs.
TEST_F(StartupTest, ASpoolFolderOutsideTheSystemFolderIsNeverEmptied) {
    start();
    const QString marker = interruptedRunMarker(installation());
    // A blank dirSpoolSystema makes the system folder the spool, "\.." the program folder.
    for (const char* value : {"", "\\.."}) {
        SCOPED_TRACE(value);
        // Has to come before the marker is written below, since ending a run in order removes the
        // marker.
        m_result.session.reset();
        editConfiguration([value](QByteArray& plain) {
            // Finds the entry by its name and replaces the line up to the line feed, whatever
            // value it has. That is why the second pass can change the configuration that the
            // first one has already edited.
            const qsizetype start = plain.indexOf("dirSpoolSystema=");
            ASSERT_GE(start, 0);
            const qsizetype end = plain.indexOf('\n', start);
            plain.replace(start, end - start, QByteArray("dirSpoolSystema=") + value + "\r");
        });
        writeText(marker, "x"); // an interrupted run, whose check-up the user asks for
        m_presenter->queueAnswer(kAnswerOk);
        start();
        // Fatal, because without the main menu there would be no callback to call below.
        ASSERT_EQ(m_result.outcome, StartupOutcome::MainMenu);
        EXPECT_TRUE(m_result.recoveryRequested);
        m_screens.onUnloaded(); // the orderly end, as after "CHIUDI"
        CleanWorkFiles();
        // Databases, configuration, templates and skins: what would be lost if the folder named by
        // the setting were emptied as a spool.
        for (const char* file : {"SYSTEM/qo.cvd", "SYSTEM/staff.cvd", "SYSTEM/sys.key", "SYSTEM/sys.sys",
                                 "SYSTEM/templates/sys.key.stampo", "SYSTEM/skins/default.skn"}) {
            EXPECT_TRUE(QFileInfo(inProgram(QString::fromLatin1(file))).isFile()) << file;
        }
    }
}

// The recorder keeps just the file name of the logo, so the two places are tried one at a time,
// with a start between them where neither holds the file and no logo may appear.
TEST_F(StartupTest, DistributorLogoIsLookedForInTheSystemFolderThenWithTheTemplates) {
    start();
    m_result.session.reset();
    writeText(inProgram(QStringLiteral("SYSTEM/templates/dlogo.img")), "t");
    start();
    EXPECT_TRUE(m_screens.calls.contains(QStringLiteral("logo dlogo.img")));
    m_result.session.reset();
    QFile::remove(inProgram(QStringLiteral("SYSTEM/templates/dlogo.img")));
    start();
    EXPECT_FALSE(m_screens.calls.contains(QStringLiteral("logo dlogo.img")));
    m_result.session.reset();
    writeText(inProgram(QStringLiteral("SYSTEM/dlogo.img")), "s");
    start();
    EXPECT_TRUE(m_screens.calls.contains(QStringLiteral("logo dlogo.img")));
}

TEST_F(StartupTest, AnUnreadableConfigurationIsReportedAndStartUpGoesOn) {
    start();
    m_result.session.reset();
    // A folder stands where the configuration belongs, so the configuration cannot be read.
    ASSERT_TRUE(QFile::remove(inProgram(QStringLiteral("SYSTEM/sys.key"))));
    ASSERT_TRUE(QDir().mkpath(inProgram(QStringLiteral("SYSTEM/sys.key"))));
    start();
    ASSERT_GE(m_presenter->calls().size(), 1);
    const ScriptedPresenter::Call message = m_presenter->calls().front();
    EXPECT_EQ(message.kind, ScriptedPresenter::Kind::OkPanel);
    EXPECT_EQ(message.colourCode, kColourNone);
    EXPECT_TRUE(message.text.startsWith(QStringLiteral(
        "We are sorry, an unexpected system error will stop the program. Please report this message to you "
        "supervisor.\r\n\r\nError Ref : [Settings loader: System structure section]\r\n\r\n")))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QStringLiteral("sys.key"))) << message.text.toStdString();
    EXPECT_EQ(m_result.settingsStatus, 0);
    EXPECT_EQ(m_result.outcome, StartupOutcome::MainMenu);
    // The splash stops after its first text: the stages that depend on the configuration are left
    // out, yet the start still reaches the menu.
    EXPECT_EQ(m_screens.monitor, QStringList{QStringLiteral("Scanning System structure...")});
    // One entry from each of the two starts, so the failed loading doesn't keep the run from being
    // logged.
    EXPECT_EQ(readText(log(QStringLiteral("sys.log"))).count(QStringLiteral("Ingresso programma")), 2);
}

// Unlike the previous test, sys.key can be read here but its content makes no sense. The message
// must say so, so that a wrong key can be told from a missing or locked file.
TEST_F(StartupTest, AConfigurationThatDoesNotDecipherIsNamedInTheMessageAndTheErrorLog) {
    start();
    m_result.session.reset();
    // sys.key enciphered with another cipher key than the one in use (or damaged) reads as nothing at all.
    const QByteArray foreign = QByteArray("not a ciphered configuration").repeated(9);
    writeText(inProgram(QStringLiteral("SYSTEM/sys.key")), foreign.left(256));
    m_presenter->clearCalls();
    start();
    ASSERT_GE(m_presenter->calls().size(), 1);
    const QString text = m_presenter->calls().front().text;
    EXPECT_TRUE(text.contains(QStringLiteral("Error Ref : [Settings loader: System structure section]")));
    EXPECT_TRUE(text.contains(QStringLiteral("sys.key"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("decipher"))) << text.toStdString();
    // The same section name appears in the error log as in the message, so a report from a user
    // can be matched to its log line.
    const QString errors = readText(log(QStringLiteral("korbaerr.log")));
    EXPECT_TRUE(errors.contains(QStringLiteral("Configurazione non letta [Settings loader: System structure section]")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("sys.key")));
}

TEST_F(StartupTest, AProgramFolderThatCannotBeMadeIsReported) {
    // An ordinary file where a parent folder is needed: no folder can be created below it,
    // whatever rights the account has.
    writeText(m_home.filePath(QStringLiteral("file")), "x");
    // Fills in the options directly instead of calling start(), and keeps the result in a local
    // variable.
    StartupOptions options;
    options.installation = Installation(m_home.filePath(QStringLiteral("file/qotarn")));
    options.screens = &m_screens;
    options.pause = [](int) {};
    const StartupResult result = RunEntryProcedure(options);
    EXPECT_EQ(result.outcome, StartupOutcome::ProgramFolderFailed);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls().front().colourCode, kColourRed);
    EXPECT_TRUE(m_screens.calls.isEmpty());
}

TEST_F(StartupTest, ASystemFolderThatCannotBeWrittenEndsTheRunWithAClearMessage) {
    start();
    m_result.session.reset();
    // Kept for a byte-by-byte comparison at the end, which shows that the refused start has not
    // rewritten the configuration.
    const QByteArray configuration = readBytes(inProgram(QStringLiteral("SYSTEM/sys.key")));
    QStringList asked;
    // Says no to whatever folder it is asked about and notes it, so the refusal can be tested even
    // under an account that may write anywhere.
    m_folderWritable = [&asked](const QString& folder) {
        asked << folder;
        return false;
    };
    m_presenter->clearCalls();
    start();
    EXPECT_EQ(m_result.outcome, StartupOutcome::ProgramFolderReadOnly);
    // The system folder is asked about once and nothing else is, so the start stops at the first
    // refusal.
    EXPECT_EQ(asked, QStringList{installation().systemFolder()});
    ASSERT_EQ(m_presenter->calls().size(), 1);
    const ScriptedPresenter::Call message = m_presenter->calls().front();
    EXPECT_EQ(message.colourCode, kColourRed);
    EXPECT_TRUE(
        message.text.startsWith(QStringLiteral("Impossibile scrivere nella cartella di sistema del programma")));
    EXPECT_TRUE(message.text.contains(QDir::toNativeSeparators(installation().systemFolder())));
    EXPECT_TRUE(m_screens.calls.isEmpty()); // no splash, no settings read, no lock taken
    // There is no session to end, so a caller has to check the pointer before using it after this
    // outcome.
    EXPECT_FALSE(m_result.session);
    EXPECT_EQ(readBytes(inProgram(QStringLiteral("SYSTEM/sys.key"))), configuration);
}

// Tests the real probe, which the test above replaces by a hook. It needs no program folder and so
// does without the fixture.
TEST(FolderWritable, TellsAFolderThatTakesNewFilesFromOneThatDoesNot) {
    QTemporaryDir dir;
    EXPECT_TRUE(folderIsWritable(dir.path()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty()); // the probe leaves nothing behind
    EXPECT_FALSE(folderIsWritable(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(folderIsWritable(QStringLiteral("/proc/self"))); // read-only for every account, root included
    // Root may write regardless of permission bits, so taking away the write right proves nothing
    // there and the step is left out.
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(folderIsWritable(dir.path()));
        // The owner's write right is given back before QTemporaryDir removes the folder.
        ASSERT_TRUE(QFile::setPermissions(dir.path(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
}

} // namespace
