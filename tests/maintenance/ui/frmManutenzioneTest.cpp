// The maintenance panel: it opens only over a registry with data, shows its statistics, announces a reserve copy
// only when the tool made it, and restores the registry from the reserve copy (or a copy the user chooses) only
// after the question, telling a failure and changing nothing then.
#include "maintenance/ui/frmManutenzione.h"

#include "core/Settings.h"
#include "db/Database.h"
#include "maintenance/CopyStatus.h"
#include "maintenance/ReserveCopy.h"
#include "maintenance/ServerReserveCopy.h"
#include "maintenance/SyntheticRegistry.h"
#include "registry/store/RegistrySchema.h"
#include "support/EngineFixture.h"
#include "support/MaintenanceTestSupport.h"
#include "support/PanelTest.h"
#include "ui/ControlNames.h"

#include <QAccessible>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>

namespace {

using Kind = ScriptedPresenter::Kind;

// Compared whole with the text shown, so the \r\n line breaks and the space after the question
// mark count too.
const QString kRestoreQuestion = QStringLiteral(
    "ATTENZIONE\r\n\r\nQUESTA RICHIESTA IMPLICA LA SOSTITUZIONE DELLA COPIA DATABASE ATTUALMENTE IN USO CON L'ULTIMA "
    "COPIA DI RISERVA DISPONIBILE\r\n\r\nCONFERMATE ? ");
// Shown after a successful restore, both from the reserve copy and from a file the user chose.
const QString kRestored = QStringLiteral("RICOPERTURA EFFETTUATA, IL PROGRAMMA DEVE ESSERE RILANCIATA\r\n\r\nLA "
                                         "ISTANZA ATTUALMENTE IN USO VERRA' TERMINATA, GRAZIE");

// How the panel tells the end of a copy the tool left in its completion file.
struct ToldOutcome {
    // Names the case in the trace of a failed check.
    const char* name;
    // The state the test writes in the completion file, in place of the tool.
    CopyState state;
    // The kind of message expected: a notice that closes by itself for a success, a panel to be
    // confirmed for a failure.
    Kind told;
    const char* text; // the beginning of the text told
};

// A registry of five synthetic cases (two tracings each) in the system folder, the reserve copy beside it.
class MaintenancePanel : public PanelTest {
protected:
    [[nodiscard]] QString registryPassword() const override { return kRegistryPassword; }
    // Five cases with two tracings each give the 5 and the 10 that the statistics test expects.
    void fillRegistry(Database& registry) override {
        const Status added = insertSyntheticCases(registry, {5, 2, 64});
        ASSERT_TRUE(added.ok()) << added.error().toStdString();
    }

    // A path in the registry's folder.
    [[nodiscard]] QString path(const QString& name) const { return inSystem(name); }
    [[nodiscard]] QString registry() const { return registryFile(); }
    // The test names the copy by itself, and this has to be the name the panel uses: the -dest:
    // argument and the completion file are both looked up through it.
    [[nodiscard]] QString reserveCopy() const { return path(QStringLiteral("qobak.cvd")); }

    // Returned by value, so the list does not grow with later clicks and has to be asked for
    // again.
    [[nodiscard]] QList<ScriptedPresenter::Call> calls() { return m_presenter->calls(); }
    // The count is dereferenced unchecked, so the registry must be open when this is called.
    [[nodiscard]] TableCounts registryRows() { return *countTableRows(db()); }
};

TEST_F(MaintenancePanel, OpensWheneverTheRegistryHoldsACase) {
    QStringList opened;
    // Stands in for the modal display: it records the panel's name and returns at once, so
    // openMaintenancePanel does not wait for a user.
    const ScopedModalPanelHook recordOpening([&opened](QDialog& panel) {
        opened << panel.objectName();
        return 0;
    });
    QWidget menu;
    // Cases whose tracings are not dated yet, or that have none, are worth a reserve copy all the same.
    for (const char* emptying : {"", "UPDATE Tracciati SET DataTracciato = NULL", "DELETE FROM Tracciati"}) {
        SCOPED_TRACE(emptying);
        // The passes work on the same registry and add up: first as filled, then with no tracing
        // dated, then with no tracing left. The patients stay throughout.
        if (*emptying != '\0') {
            ASSERT_TRUE(db().exec(QString::fromLatin1(emptying)));
        }
        opened.clear();
        m_presenter->clearCalls();
        openMaintenancePanel(context(), menu);
        EXPECT_EQ(opened, QStringList{QStringLiteral("frmManutenzione")});
        EXPECT_TRUE(calls().isEmpty());
    }
    // The loop has left five patients and no tracing, hence 5, 0 and an empty date.
    frmManutenzione undated(context());
    undated.load();
    EXPECT_EQ(undated.lbNumeroCasi->text(), QStringLiteral("5"));
    EXPECT_EQ(undated.lbNumeroTracciati->text(), QStringLiteral("0"));
    EXPECT_TRUE(undated.lbUltimaDataTracciato->text().isEmpty());
    m_presenter->clearCalls();
    undated.Command2->click(); // and the copy is made
    ASSERT_EQ(m_desktop.startedPrograms.size(), 1);
    // The running timer is how the panel waits for the end of the copy.
    EXPECT_TRUE(undated.TimerCopia.isActive());

    {
        // With the patients gone as well no case is left, and the panel must refuse to open.
        const char* emptying = "DELETE FROM Pazienti";
        SCOPED_TRACE(emptying);
        ASSERT_TRUE(db().exec(QString::fromLatin1(emptying)));
        opened.clear();
        m_presenter->clearCalls();
        openMaintenancePanel(context(), menu);
        // The hook saw no panel, so the refusal came before the display and not from within it.
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(calls().size(), 1);
        EXPECT_EQ(calls().first().kind, Kind::OkPanel);
        EXPECT_EQ(calls().first().colourCode, kColourRed);
        EXPECT_EQ(calls().first().title, QStringLiteral("Integrità motore dati"));
        EXPECT_EQ(calls().first().text,
                  QStringLiteral("Desolato, non risulta alcuna scheda nel registro\r\n\r\nIl modulo di manutenzione "
                                 "dati e gestione copie di sicurezza è accessibile solo quando il registro contiene "
                                 "dati, grazie"));
        EXPECT_TRUE(PanelOpenOk());
    }
}

TEST_F(MaintenancePanel, ShowsTheStatisticsOfTheRegistry) {
    frmManutenzione panel(context());
    EXPECT_TRUE(load(panel));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Manutenzione e Sicurezza"));
    EXPECT_EQ(panel.lbNumeroCasi->text(), QStringLiteral("5"));
    EXPECT_EQ(panel.lbNumeroTracciati->text(), QStringLiteral("10"));
    EXPECT_EQ(panel.lbUltimaDataCaso->text(), QStringLiteral("01/01/2020 13:00:00"));
    EXPECT_EQ(panel.lbUltimaDataTracciato->text(), QStringLiteral("31/03/2020"));
    // Each figure is read as itself, its caption as its label.
    for (QLabel* value : {panel.lbNumeroCasi, panel.lbUltimaDataCaso}) {
        // Read through the accessibility interface, as a screen reader would: the name is the
        // figure, the description is the object's name, and the caption is reached through a label
        // relation.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(value);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), value->text());
        EXPECT_EQ(read->text(QAccessible::Description), value->objectName());
        const auto labels = read->relations(QAccessible::Label);
        // Both figures share one caption, and each must be tied to it once. The size is asserted
        // first because labels[0] is read next.
        ASSERT_EQ(labels.size(), 1) << value->objectName().toStdString();
        EXPECT_EQ(labels[0].first->text(QAccessible::Name), QStringLiteral("Casi registro"));
    }
    EXPECT_TRUE(labelsNotReadAsShown(panel).isEmpty()) << labelsNotReadAsShown(panel).join(u'\n').toStdString();
    EXPECT_EQ(panel.cmbCentro->accessibleName(), QStringLiteral("Casistiche"));
    EXPECT_EQ(panel.cmbCentro->accessibleDescription(), QStringLiteral("cmbCentro"));
    EXPECT_EQ(unnamedControls(panel), QStringList()) << "every control is known by its name";
    // The ten tracings all carry the same centre, so the list has one entry.
    ASSERT_EQ(panel.cmbCentro->count(), 1);
    EXPECT_EQ(panel.cmbCentro->itemText(0), QStringLiteral("SINTETICO"));
    EXPECT_TRUE(panel.cmbCentro->isEnabled());
    EXPECT_EQ(panel.lbOttimizzazione->text(), QStringLiteral("Ottimizzazione del registro"));
    EXPECT_TRUE(panel.lbSpiegazione->text().endsWith(QStringLiteral("Questo file speculare è chiamato <copia di "
                                                                    "ricerva>")));
    EXPECT_EQ(panel.lbCentroPilota->text(), QStringLiteral("Registro del centro pilota"));
    EXPECT_EQ(panel.Command2->text(), QStringLiteral("copia di riserva"));
    EXPECT_EQ(panel.Command6->text(), QStringLiteral("ricopertura"));
    EXPECT_EQ(panel.Command5->text(), QStringLiteral("CHIUDI"));

    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE Tracciati SET CodiceCliente = NULL")));
    // The statistics are read on loading, so the changed rows need a new panel.
    frmManutenzione withoutCentres(context());
    withoutCentres.load();
    EXPECT_EQ(withoutCentres.cmbCentro->count(), 0);
    // A list with nothing to choose from is disabled.
    EXPECT_FALSE(withoutCentres.cmbCentro->isEnabled());
}

TEST_F(MaintenancePanel, TheReserveCopyIsAnnouncedOnlyWhenTheToolMadeIt) {
    const ToldOutcome cases[] = {
        {"made", CopyState::Succeeded, Kind::TimedNotice, "\r\nPrassi duplicato realizzata..."},
        {"failed", CopyState::Failed, Kind::OkPanel, "COPIA DI RISERVA NON RIUSCITA\r\nno room on the disk"},
    };
    for (const ToldOutcome& c : cases) {
        SCOPED_TRACE(c.name);
        // The presenter and the desktop keep their records from case to case, so both are cleared
        // or the counts below would add up.
        m_presenter->clearCalls();
        m_desktop.startedPrograms.clear();
        frmManutenzione panel(context());
        panel.load();
        panel.Command2->click();

        // One click gives one notice, and the start of the tool is not yet told as a copy made.
        ASSERT_EQ(calls().size(), 1);
        EXPECT_EQ(calls().first().kind, Kind::TimedNotice);
        EXPECT_EQ(calls().first().text, QStringLiteral("\r\nPreparazione copia speculare in corso..."));
        EXPECT_EQ(calls().first().durationMs, 1500);
        ASSERT_EQ(m_desktop.startedPrograms.size(), 1);
        const auto& started = m_desktop.startedPrograms.first();
        EXPECT_TRUE(started.program.endsWith(QStringLiteral("/JC"))) << started.program.toStdString();
        EXPECT_TRUE(started.arguments.contains(QStringLiteral("-src:") + registry()));
        EXPECT_TRUE(started.arguments.contains(QStringLiteral("-dest:") + reserveCopy()));
        // A command line can be read by other processes, so the password must not be among the
        // arguments. The next check finds it on the tool's standard input, ended by a newline.
        EXPECT_FALSE(started.arguments.join(QLatin1Char(' ')).contains(kRegistryPassword));
        EXPECT_EQ(started.input, kRegistryPassword.toUtf8() + '\n');
        EXPECT_TRUE(panel.TimerCopia.isActive());

        // The tool has not begun: nothing is told yet.
        panel.onTimerCopia();
        // Still the one notice from the click, so a copy that has not ended is not announced.
        EXPECT_EQ(calls().size(), 1);

        // The tool's end, as it writes it.
        CopyStatus status = readCopyStatus(copyStatusFile(reserveCopy()));
        // The status left by the start is read back and only its state and message change, so its
        // other fields still belong to this copy.
        status.state = c.state;
        // Set in both cases, but only the failure shows it: the success has a text of its own.
        status.message = QStringLiteral("no room on the disk");
        ASSERT_TRUE(writeCopyStatus(copyStatusFile(reserveCopy()), status).ok());
        // Called directly, so the test does not have to wait for the timer.
        panel.onTimerCopia();
        ASSERT_EQ(calls().size(), 2);
        EXPECT_EQ(calls().last().kind, c.told);
        EXPECT_TRUE(calls().last().text.startsWith(QString::fromUtf8(c.text))) << calls().last().text.toStdString();
        // Once the end is told there is nothing left to wait for.
        EXPECT_FALSE(panel.TimerCopia.isActive());
        // The mark goes into the completion file, so a panel opened later can know that the end
        // was told.
        EXPECT_TRUE(readCopyStatus(copyStatusFile(reserveCopy())).announced);
    }
}

TEST_F(MaintenancePanel, AToolThatCannotStartIsToldAtOnce) {
    m_desktop.programsStart = false;
    frmManutenzione panel(context());
    panel.load();
    panel.Command2->click();
    // The notice that the copy is being prepared comes first, then the failure.
    ASSERT_EQ(calls().size(), 2);
    EXPECT_EQ(calls().last().kind, Kind::OkPanel);
    EXPECT_EQ(calls().last().colourCode, kColourRed);
    EXPECT_TRUE(calls().last().text.startsWith(QStringLiteral("COPIA DI RISERVA NON RIUSCITA\r\nthe compacting tool")));
    // No tool is running, so no end would ever reach a waiting timer.
    EXPECT_FALSE(panel.TimerCopia.isActive());
}

TEST_F(MaintenancePanel, ACopyThatEndedWhileThePanelWasClosedIsToldAtTheNextOpening) {
    const ToldOutcome cases[] = {
        {"made", CopyState::Succeeded, Kind::TimedNotice, "\r\nPrassi duplicato realizzata..."},
        {"failed", CopyState::Failed, Kind::OkPanel, "COPIA DI RISERVA NON RIUSCITA\r\ncannot write"},
        {"killed", CopyState::Running, Kind::OkPanel,
         "COPIA DI RISERVA NON RIUSCITA\r\nthe compacting tool stopped before the end of the copy"},
    };
    for (const ToldOutcome& c : cases) {
        SCOPED_TRACE(c.name);
        CopyStatus status;
        status.state = c.state;
        status.message = QStringLiteral("cannot write");
        // Written before a panel exists, as if the copy had ended while none was open. In the
        // killed case the state is still Running although no tool is at work.
        ASSERT_TRUE(writeCopyStatus(copyStatusFile(reserveCopy()), status).ok());
        // Each opening builds a new panel, so only the file can carry the knowledge that the end
        // was already told.
        for (const int opening : {1, 2}) {
            m_presenter->clearCalls();
            frmManutenzione panel(context());
            ASSERT_TRUE(load(panel));
            if (opening == 2) {
                EXPECT_TRUE(calls().isEmpty()); // told once
                continue;
            }
            ASSERT_EQ(calls().size(), 1);
            EXPECT_EQ(calls().first().kind, c.told);
            // In the killed case the reason is not the message in the file, "cannot write", but a
            // text of its own.
            EXPECT_TRUE(calls().first().text.startsWith(QString::fromUtf8(c.text)))
                << calls().first().text.toStdString();
        }
    }
}

TEST_F(MaintenancePanel, RestoreAsksFirstAndNeedsAReserveCopy) {
    frmManutenzione panel(context());
    panel.load();
    panel.Command6->click(); // answered NO
    // The question comes alone: after a NO, the panel does not even say that there is no reserve
    // copy.
    ASSERT_EQ(calls().size(), 1);
    EXPECT_EQ(calls().first().kind, Kind::YesNo);
    EXPECT_EQ(calls().first().colourCode, kColourRed);
    EXPECT_EQ(calls().first().title, QStringLiteral("INTEGRITA' REGISTRO"));
    EXPECT_EQ(calls().first().text, kRestoreQuestion);

    // No answer was queued for the first click, which counted as NO; this one accepts the next
    // question.
    m_presenter->queueAnswer(kAnswerOk);
    panel.Command6->click();
    // Three in all: the question of the first click, that of the second, and the notice. The panel
    // asks first and looks for the copy afterwards.
    ASSERT_EQ(calls().size(), 3);
    EXPECT_EQ(calls().last().kind, Kind::TimedNotice);
    EXPECT_EQ(calls().last().text, QStringLiteral("Spiacente non esiste una copia di riserva"));
    EXPECT_EQ(calls().last().durationMs, 2888);
    EXPECT_TRUE(db().isOpen());
}

TEST_F(MaintenancePanel, RestoreReplacesTheRegistryThenEndsTheRun) {
    ASSERT_TRUE(copyRegistry(registry(), kRegistryPassword, reserveCopy()).ok());
    // Counted before the two cases are added, so these are the rows the restore has to bring back.
    const TableCounts copied = registryRows();
    addCases(registry(), kRegistryPassword, 2);

    QWidget menu; // every window is unloaded, the menu too: the run is over
    menu.show();
    frmManutenzione panel(context(), &menu);
    panel.load();
    m_presenter->queueAnswer(kAnswerOk);
    panel.Command6->click();

    // The question and the outcome, with nothing told in between.
    ASSERT_EQ(calls().size(), 2);
    EXPECT_EQ(calls().last().kind, Kind::OkPanel);
    EXPECT_EQ(calls().last().colourCode, kColourGreen);
    EXPECT_EQ(calls().last().text, kRestored);
    // The restore closes the run's registry to replace it, so it has to be open again before its
    // rows can be counted.
    ASSERT_TRUE(db().isOpen());
    EXPECT_EQ(registryRows(), copied);
    // The replaced registry is kept under its dated name, which again depends on the fixed moment
    // of the tests.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("qo_prericopertura_20240307_090504.cvd"))));
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(MaintenancePanel, ARestoreThatFailsSaysWhyAndChangesNothing) {
    ASSERT_TRUE(copyRegistry(registry(), kRegistryPassword, reserveCopy()).ok());
    QByteArray damaged = readBytes(reserveCopy());
    // Half a file still exists under the right name, so the panel gets past its search for a copy
    // and the failure comes from the restore itself.
    damaged.truncate(damaged.size() / 2);
    writeBytes(reserveCopy(), damaged);
    const TableCounts before = registryRows();

    QWidget menu;
    menu.show();
    frmManutenzione panel(context(), &menu);
    panel.load();
    m_presenter->queueAnswer(kAnswerOk);
    panel.Command6->click();
    ASSERT_EQ(calls().size(), 2);
    EXPECT_EQ(calls().last().kind, Kind::OkPanel);
    EXPECT_EQ(calls().last().colourCode, kColourRed);
    // Only the beginning is compared: the heading, then the start of the reason the restore gave.
    EXPECT_TRUE(calls().last().text.startsWith(QStringLiteral("RICOPERTURA NON RIUSCITA\r\nregistry not restored")))
        << calls().last().text.toStdString();
    ASSERT_TRUE(db().isOpen());
    EXPECT_EQ(registryRows(), before);
    // The menu stays open because the run goes on, whereas a successful restore closes it.
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(MaintenancePanel, ACopyAndARestoreOfTheRegistryNeverOverlap) {
    // A good copy is in place, so the refusals below cannot be due to a missing one.
    ASSERT_TRUE(copyRegistry(registry(), kRegistryPassword, reserveCopy()).ok());
    const TableCounts before = registryRows();
    const QString restoreRefused = QStringLiteral("RICOPERTURA NON POSSIBILE\r\nUna copia di riserva del registro è in "
                                                  "corso: ripetete la ricopertura quando sarà terminata.");
    // Expects exactly one message, so the calls have to be cleared before the click under test. It
    // also checks that the registry stayed open with the same rows.
    const auto expectRefusal = [this, &before](const QString& text) {
        ASSERT_EQ(calls().size(), 1);
        EXPECT_EQ(calls().first().kind, Kind::OkPanel);
        EXPECT_EQ(calls().first().colourCode, kColourRed);
        EXPECT_EQ(calls().first().text, text);
        ASSERT_TRUE(db().isOpen());
        EXPECT_EQ(registryRows(), before);
    };

    {
        SCOPED_TRACE("the copy this panel asked for has not ended");
        frmManutenzione panel(context());
        panel.load();
        panel.Command2->click();
        // The desktop only records the start, so this copy never ends and the timer keeps running.
        ASSERT_TRUE(panel.TimerCopia.isActive());
        m_presenter->clearCalls();
        panel.Command6->click(); // refused before the question
        expectRefusal(restoreRefused);
        m_presenter->clearCalls();
        // The chooser offers a good copy, so the second button can be refused only because of the
        // copy under way.
        panel.setFileChooser([this](QWidget&) { return reserveCopy(); });
        panel.cmdRicoperturaFile->click();
        expectRefusal(restoreRefused);
    }
    {
        SCOPED_TRACE("another program makes a copy of the registry");
        frmManutenzione panel(context());
        panel.load(); // tells that the copy asked for above never ended
        m_presenter->clearCalls();
        // The panel did not ask for this copy: only the lock file tells it that another program is
        // at work.
        QLockFile copying(registryCopyLockFile(registry()));
        ASSERT_TRUE(copying.tryLock(0));
        panel.Command6->click();
        expectRefusal(restoreRefused);
        // The same panel now asks its question, so the lock is looked at on each click and not
        // once on loading.
        copying.unlock();
        m_presenter->clearCalls();
        panel.Command6->click(); // asked, answered NO
        ASSERT_EQ(calls().size(), 1);
        EXPECT_EQ(calls().first().kind, Kind::YesNo);
    }
    {
        SCOPED_TRACE("another program restores the registry");
        // Starts of the blocks above are still recorded, and this one has to prove that none is
        // added.
        m_desktop.startedPrograms.clear();
        frmManutenzione panel(context());
        panel.load();
        m_presenter->clearCalls();
        QLockFile restoring(registryRestoreLockFile(registry()));
        ASSERT_TRUE(restoring.tryLock(0));
        // The other direction: a copy must not start while the registry is being replaced.
        panel.Command2->click();
        expectRefusal(QStringLiteral("COPIA DI RISERVA NON POSSIBILE\r\nUna ricopertura del registro è in corso: "
                                     "ripetete la copia quando sarà terminata."));
        EXPECT_TRUE(m_desktop.startedPrograms.isEmpty());
        // A refused copy must not leave the panel waiting, or a later restore would be refused as
        // well.
        EXPECT_FALSE(panel.TimerCopia.isActive());
    }
    {
        SCOPED_TRACE("the holders of the locks were killed");
        m_desktop.startedPrograms.clear();
        // A lock file whose holder is gone must not bar the buttons, or one killed program would
        // block copies and restores for good.
        writeAbandonedLock(registryRestoreLockFile(registry()));
        writeAbandonedLock(registryCopyLockFile(registry()));
        frmManutenzione panel(context());
        panel.load();
        m_presenter->clearCalls();
        panel.Command6->click();
        ASSERT_EQ(calls().size(), 1);
        EXPECT_EQ(calls().first().kind, Kind::YesNo);
        // The question above was answered NO, so no restore is under way and the copy may start.
        panel.Command2->click();
        EXPECT_EQ(m_desktop.startedPrograms.size(), 1);
    }
}

TEST_F(MaintenancePanel, CopiesToAndRestoresFromAPlaceTheUserChooses) {
    // A plain folder under the registry's own stands in for a removable disk.
    const QString stick = path(QStringLiteral("usb"));
    ASSERT_TRUE(QDir().mkpath(stick));
    frmManutenzione panel(context());
    panel.load();

    panel.setFolderChooser([](QWidget&) { return QString(); }); // the user cancels: nothing happens
    panel.cmdCopiaCartella->click();
    EXPECT_TRUE(m_desktop.startedPrograms.isEmpty());
    panel.setFolderChooser([&stick](QWidget&) { return stick; });
    panel.cmdCopiaCartella->click();
    ASSERT_EQ(m_desktop.startedPrograms.size(), 1);
    // The user chooses only a folder; the panel adds the file name.
    EXPECT_TRUE(m_desktop.startedPrograms.first().arguments.contains(QStringLiteral("-dest:") + stick +
                                                                     QStringLiteral("/qobak.cvd")));

    const QString copy = stick + QStringLiteral("/qobak.cvd");
    // The start was only recorded, so the test makes the copy that the tool would have made.
    ASSERT_TRUE(copyRegistry(registry(), kRegistryPassword, copy).ok());
    CopyStatus status = readCopyStatus(copyStatusFile(copy)); // the tool's end, as it writes it
    status.state = CopyState::Succeeded;
    ASSERT_TRUE(writeCopyStatus(copyStatusFile(copy), status).ok());
    // The panel must look at the completion file beside the chosen destination, not at the one of
    // the usual reserve copy.
    panel.onTimerCopia();
    // Needed before the restore below, which is refused while a copy is awaited.
    ASSERT_FALSE(panel.TimerCopia.isActive());
    const TableCounts copied = registryRows();
    // One case more than the copy holds, so the restore has something to undo.
    addCases(registry(), kRegistryPassword, 1);
    m_presenter->clearCalls();
    panel.setFileChooser([&copy](QWidget&) { return copy; });
    m_presenter->queueAnswer(kAnswerOk);
    panel.cmdRicoperturaFile->click();
    ASSERT_EQ(calls().size(), 2);
    // The question names the chosen file, with the separators of the platform, so the user sees
    // what will replace the registry.
    EXPECT_TRUE(calls().first().text.contains(QDir::toNativeSeparators(copy)));
    EXPECT_EQ(calls().last().text, kRestored);
    EXPECT_EQ(registryRows(), copied);
}

// The same panel over a registry on the test server: the statistics come from the server, the copy is the server's
// dump made by the real compacting tool, and the restore is left to the server's administrator.
class MaintenancePanelOnServer : public MaintenancePanel {
protected:
    void SetUp() override {
        // Comes first, so that without a test server no panel and no schema is prepared.
        QO_SKIP_WITHOUT_TEST_SERVER();
        // The base still makes a registry file, which the test later uses to show that work on the
        // server leaves it alone.
        MaintenancePanel::SetUp();
        m_schema.emplace();
        ASSERT_TRUE(m_schema->error().isEmpty()) << m_schema->error().toStdString();
        // A connection used only to fill the schema; it ends with SetUp, and the run opens its own
        // below.
        Database maker;
        ASSERT_TRUE(maker.openServer(m_schema->address())) << maker.lastError().toStdString();
        ASSERT_TRUE(createRegistrySchemaOnServer(maker).ok());
        ASSERT_TRUE(insertSyntheticCases(maker, {3, 2, 0}).ok());
        // The run switched to the server, as start-up leaves it for an installation that qotarn-tool server switched.
        context().registry().close();
        // The setting has to change between the close and the opening, since openRegistry connects
        // to what the settings name.
        context().settings().registryConnection = m_schema->url();
        const Status opened = context().openRegistry();
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    }

    [[nodiscard]] QString dump() const { return path(QString::fromLatin1(kServerReserveCopyFileName)); }

    // Optional because it is created in SetUp, only once a test server is known to be there.
    std::optional<ServerSchema> m_schema;
};

TEST_F(MaintenancePanelOnServer, CopiesTheServerWithItsDumpAndLeavesTheRestoreToItsAdministrator) {
    // The bytes of the registry file that the run no longer uses.
    const QByteArray fileBefore = readBytes(registry());
    frmManutenzione panel(context());
    ASSERT_TRUE(load(panel));
    // Three cases with two tracings each, so 3 and 6; the file holds five cases, and a panel still
    // reading it would show 5 and 10.
    EXPECT_EQ(panel.lbNumeroCasi->text(), QStringLiteral("3"));
    EXPECT_EQ(panel.lbNumeroTracciati->text(), QStringLiteral("6"));

    panel.Command2->click();
    ASSERT_EQ(m_desktop.startedPrograms.size(), 1);
    // Kept as a copy, for its arguments and input are used again for the real run.
    const auto started = m_desktop.startedPrograms.first();
    EXPECT_TRUE(started.arguments.contains(QStringLiteral("-src:") + m_schema->url()));
    EXPECT_TRUE(started.arguments.contains(QStringLiteral("-dest:") + dump()));
    // The workstation's pictures go with it.
    EXPECT_TRUE(started.arguments.contains(QStringLiteral("-immagini:") + path(QStringLiteral("immagini"))))
        << started.arguments.join(u' ').toStdString();
    // What the recorded start would have run, run for real.
    QProcess tool;
    // The recorded arguments go to the real tool unchanged, so a mismatch between what the panel
    // asks for and what the tool accepts would show here.
    tool.start(QStringLiteral(QOTARN_JC_PATH), started.arguments);
    ASSERT_TRUE(tool.waitForStarted());
    // The password goes in through standard input, and closing the channel tells the tool that no
    // more will follow.
    tool.write(started.input);
    tool.closeWriteChannel();
    // At most sixty seconds, so a tool that hangs fails the test instead of blocking it.
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // This time the completion file was written by the tool itself and not by the test.
    panel.onTimerCopia();
    EXPECT_EQ(calls().last().kind, Kind::TimedNotice);
    EXPECT_EQ(calls().last().text, QStringLiteral("\r\nPrassi duplicato realizzata..."));
    const Result<TableCounts> held = readServerDump(dump());
    ASSERT_TRUE(held.ok()) << held.error().toStdString();
    // The dump is read back and must hold the same rows as the server, so the success told above
    // is not taken on trust.
    EXPECT_EQ(*held, registryRows());

    // Both restore buttons say how the administrator restores it; nothing is asked, chosen or replaced.
    bool chooserAsked = false;
    // Records that it was called and returns no file, so even a wrong call would restore nothing.
    panel.setFileChooser([&chooserAsked](QWidget&) {
        chooserAsked = true;
        return QString();
    });
    // The second button would normally open the file chooser; over a server it must give the same
    // explanation as the first.
    for (QPushButton* restore : {panel.Command6, panel.cmdRicoperturaFile}) {
        SCOPED_TRACE(restore->objectName().toStdString());
        m_presenter->clearCalls();
        restore->click();
        ASSERT_EQ(calls().size(), 1);
        EXPECT_EQ(calls().first().kind, Kind::OkPanel);
        EXPECT_EQ(calls().first().title, QStringLiteral("INTEGRITA' REGISTRO"));
        const QString& text = calls().first().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("RICOPERTURA DEL REGISTRO SUL SERVER\r\n"))) << text.toStdString();
        // The command is built by the same function the panel's text is expected to use, from the
        // server's address and the path of the dump.
        EXPECT_NE(text.indexOf(serverRestoreCommand(m_schema->url(), dump())), -1) << text.toStdString();
        EXPECT_NE(text.indexOf(QStringLiteral("Ultima copia di riserva di questa postazione: ") + dump()), -1);
    }
    EXPECT_FALSE(chooserAsked);
    EXPECT_TRUE(db().isOpen());
    // The file is still byte for byte what it was before the copy and the two clicks.
    EXPECT_EQ(readBytes(registry()), fileBefore);
}

} // namespace
