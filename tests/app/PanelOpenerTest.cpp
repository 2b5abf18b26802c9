// How panels are opened in the program: the main menu's buttons go to the run's panel opener, and the program's
// opener (AppPanelOpener) opens each real panel modally over the window it is given, in the mode asked, the patient
// chart one at a time.
#include "app/AppPanelOpener.h"
#include "app/MainMenuWiring.h"
#include "app/frmIPE.h"
#include "assessment/ui/StatisticsExportPanel.h"
#include "assessment/ui/frmDolore.h"
#include "clinical/ui/frmDoloreENG.h"
#include "clinical/ui/frmTrattamenti.h"
#include "core/Settings.h"
#include "db/DatabaseServices.h"
#include "registry/ui/frmSchedaPazienteOQ.h"
#include "registry/ui/frmStoriaModifiche.h"
#include "support/CaseTestSupport.h"
#include "support/PanelTest.h"
#include "ui/PanelSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using MainMenuOpenings = PanelTest;

// The fixture's context holds a recording opener. mainMenuActionsFor turns each click into a call
// on it, so no real panel is built here.
TEST_F(MainMenuOpenings, EachButtonAsksTheRunsOpenerOverTheMenu) {
    frmIPE menu({}, mainMenuActionsFor(context()), {});
    const std::pair<QAbstractButton*, const char*> buttons[] = {
        {menu.BTNuovoRecord, "NUOVO CASO"}, {menu.BTDataBank, "REGISTRO"},     {menu.BTeLEARNING, "SIMULAZIONE"},
        {menu.Command2, "manutenzione"},    {menu.Command1, "profilo utente"},
    };
    for (const auto& [button, caption] : buttons) {
        // Checked before the click because a disabled button swallows it, and the failure would
        // then only surface in the list of openings.
        ASSERT_TRUE(button->isEnabled()) << caption;
        QTest::mouseClick(button, Qt::LeftButton); // the colour buttons forward to their hidden commands
    }
    // The expected order is that of the table above. Five clicks with one entry each also rule out
    // a button that opens twice or opens its neighbour's panel.
    EXPECT_EQ(m_opener->panels(), (QStringList{"chart", "browser", "tracing", "maintenance", "profile"}));
    for (const RecordingOpener::Opening& opening : m_opener->openings()) {
        EXPECT_EQ(opening.owner, &menu) << opening.panel.toStdString();
    }
    // Guards the indexing below: entry 0 is the chart, entry 2 the tracing.
    ASSERT_EQ(m_opener->openings().size(), 5);
    EXPECT_EQ(m_opener->openings()[0].chartMode, ChartMode::NewCase);
    EXPECT_EQ(m_opener->openings()[2].tracingMode, TracingMode::Simulation);
}

// The menu takes the name from the settings again only when the opener reports a stored profile; a
// changed setting alone is not enough.
TEST_F(MainMenuOpenings, AStoredProfileShowsItsPhysicianAtOnce) {
    settings().NomeCapo = QStringLiteral("Rossi");
    frmIPE menu({{}, QStringLiteral("Rossi")}, mainMenuActionsFor(context()), {});
    // Typed but not stored: the menu keeps the name it showed.
    m_opener->onOpening = [](const RecordingOpener::Opening&) { settings().NomeCapo = QStringLiteral("Verdi"); };
    menu.Command1->click();
    EXPECT_EQ(menu.LBlicenziatario->text(), QStringLiteral("Medico = Rossi"));
    // From here the opener reports the profile as stored. onOpening runs during the opening, so
    // the new name is already in the settings when the menu refreshes its label.
    m_opener->profileSaved = true;
    m_opener->onOpening = [](const RecordingOpener::Opening&) { settings().NomeCapo = QStringLiteral("Bianchi"); };
    menu.Command1->click();
    EXPECT_EQ(menu.LBlicenziatario->text(), QStringLiteral("Medico = Bianchi"));
}

// The program's opener in the context in place of the recording one. Every modal opening is recorded - the panel's
// name, caption, mode and owner - and answered with m_answer instead of a modal loop.
class AppPanelOpenerTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // A failed ASSERT inside the base SetUp only leaves that function. This check stops here
        // too, before a context that was not fully set up is used.
        ASSERT_FALSE(HasFatalFailure());
        m_opener.reset();
        m_program.emplace(context());
        // The context receives a bare pointer, so m_program must stay alive until TearDown has
        // withdrawn it.
        context().setOpener(&*m_program);
    }

    void TearDown() override {
        // Empty when SetUp stopped early. Otherwise the order matters: withdraw the pointer,
        // destroy the opener, and only then let the base take down the context it was built from.
        if (m_program) {
            context().setOpener(nullptr);
            m_program.reset();
        }
        PanelTest::TearDown();
    }

    struct Shown {
        QString panel;
        QString title;
        QString mode; // the tracing panel's and the chart's, with the case they show
        QWidget* owner = nullptr;
    };

    // Reads the mode off the live panel, so it must be called while the panel still exists, as the
    // modal hook does.
    static QString modeOf(QDialog& panel) {
        if (auto* tracing = qobject_cast<frmDolore*>(&panel)) {
            // Indexed by the enum's numeric value: the names must follow the order of
            // TracingMode's values.
            const char* modes[] = {"NewFirstTracing", "NewFollowUp", "OpenStored", "Simulation"};
            // Patient number and follow-up ordinal follow the mode: patient 7, second follow-up,
            // gives "OpenStored 7/2". Missing values convert to 0, hence "Simulation 0/0".
            return QString::fromLatin1(modes[static_cast<int>(tracing->mode())]) +
                   QStringLiteral(" %1/%2")
                       .arg(tracing->currentRow().value(u"NumeroPaziente").toLongLong())
                       .arg(tracing->currentRow().value(u"OrdinaleFollowup").toInt());
        }
        if (auto* treatments = qobject_cast<frmTrattamenti*>(&panel)) {
            return QStringLiteral("row %1").arg(treatments->tracingId());
        }
        if (auto* pain = qobject_cast<frmDoloreENG*>(&panel)) {
            return pain->txtPaziente->text();
        }
        if (auto* history = qobject_cast<frmStoriaModifiche*>(&panel)) {
            return history->lbCaso->text();
        }
        if (auto* chart = qobject_cast<frmSchedaPazienteOQ*>(&panel)) {
            // A new case has no number yet, so its text ends in the separating space: "NewCase ".
            return (chart->mode() == ChartMode::NewCase ? QStringLiteral("NewCase") : QStringLiteral("ExistingChart")) +
                   u' ' + chart->lbNumeroPaziente->text();
        }
        // Panels without a readable mode give an empty string, which matches the {} entries in the
        // table of openings.
        return {};
    }

    // Rossi Maria, with two dated and scored follow-ups; her patient number.
    qint64 addCaseWithTwoFollowUps() {
        const qint64 number = registerNamedCase(db(), QStringLiteral("Rossi"));
        const auto exec = [this](const QString& sql, const QVariantList& values) {
            const Status done = EseguiComandoSQL(db(), sql, values);
            EXPECT_TRUE(done.ok()) << done.error().toStdString();
        };
        // Relies on registration having already stored the first tracing: that row gets its date
        // and score here, and the next statement adds ordinal 2 for the same patient.
        exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-01-15', QO = 8.5 WHERE NumeroPaziente = ?1"),
             {number});
        exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, CodicePaziente, DataTracciato, "
                            "QO) VALUES (?1, 2, 'ROMAR-36', '2024-03-01', 22.4)"),
             {number});
        return number;
    }

    QList<Shown> m_shown;
    // What every modal opening returns; a test that needs another answer changes it before
    // opening.
    int m_answer = QDialog::Rejected;
    // Copies the texts during the opening, because the panel may be gone by the time the test
    // looks. It is declared after the two members it uses, so it is removed before them.
    ScopedModalPanelHook m_panels{[this](QDialog& panel) {
        m_shown.append({panel.objectName(), panel.windowTitle(), modeOf(panel), panel.parentWidget()});
        return m_answer;
    }};
    // Optional because the opener needs the context, which exists only once the base SetUp has
    // run.
    std::optional<AppPanelOpener> m_program;
    QWidget m_owner;
};

// Each row names an opening, the call that makes it, and the object name and mode text the hook
// should record.
TEST_F(AppPanelOpenerTest, OpensEachPanelModallyOverItsOwnerInTheModeAsked) {
    const qint64 rossi = addCaseWithTwoFollowUps();
    const QString number = QString::number(rossi);
    // The second tracing is the last row inserted, so its id has to be read before anything else
    // writes to the database.
    const qint64 secondTracing = db().lastInsertRowId();
    PanelOpener& opener = context().opener();
    // Lets the tracing rows prove that the dialog's result is passed back. The profile row still
    // expects false: an accepted dialog alone does not count as a stored profile.
    m_answer = QDialog::Accepted;
    // Supplies a path under the test's home in place of asking for one. The former chooser is kept
    // so that it can be put back afterwards.
    const ExportFileChooser previousChooser =
        setExportFileChooser([this](QWidget&, const QString&) { return home() + QStringLiteral("/statistica.csv"); });

    const struct {
        const char* what;
        // Stored now and run later in the loop, each after m_shown has been emptied.
        std::function<void()> open;
        const char* panel;
        QString mode;
    } cases[] = {
        {"simulation", [&] { EXPECT_EQ(opener.openTracing(m_owner, TracingMode::Simulation, {}), QDialog::Accepted); },
         "frmDolore", QStringLiteral("Simulation 0/0")},
        {"stored tracing",
         [&] {
             EXPECT_EQ(opener.openTracing(m_owner, TracingMode::OpenStored, {rossi, 2}), QDialog::Accepted);
         },
         "frmDolore", QStringLiteral("OpenStored %1/2").arg(number)},
        {"new case", [&] { opener.openPatientChart(m_owner, ChartMode::NewCase, 0); }, "frmSchedaPazienteOQ",
         QStringLiteral("NewCase ")},
        {"stored chart", [&] { opener.openPatientChart(m_owner, ChartMode::ExistingChart, rossi); },
         "frmSchedaPazienteOQ", QStringLiteral("ExistingChart ") + number},
        {"trend",
         [&] { EXPECT_TRUE(opener.openFollowUpTrend(m_owner, rossi, QStringLiteral("Rossi"))); },
         "frmGrafico",
         {}},
        {"browser", [&] { opener.openRegistryBrowser(m_owner); }, "frmQODB", {}},
        {"case history", [&] { opener.openCaseHistory(m_owner, rossi); }, "frmStoriaModifiche",
         QStringLiteral("Caso N. ") + number},
        {"export", [&] { opener.openStatisticsExport(m_owner); }, "frmEsportazioneStatistica", {}},
        {"maintenance", [&] { opener.openMaintenance(m_owner); }, "frmManutenzione", {}},
        {"treatments",
         [&] {
             // The key holds patient and ordinal, while the panel works with a row id. The
             // expected mode shows that the opener resolved ordinal 2 to the second tracing's row.
             opener.openTreatments(m_owner, {rossi, 2});
         },
         "frmTrattamenti", QStringLiteral("row %1").arg(secondTracing)},
        {"pain on a tracing",
         [&] {
             // The code expected on the panel is the one inserted with the second follow-up, so it
             // can only appear if that tracing was read. With no key the panel says "not
             // indicated".
             opener.openPainClassification(m_owner, TracingKey{rossi, 2});
         },
         "frmDoloreENG", QStringLiteral("ROMAR-36")},
        {"pain alone", [&] { opener.openPainClassification(m_owner, std::nullopt); }, "frmDoloreENG",
         QStringLiteral("not indicated")},
        {"surgery",
         [&] {
             opener.openSurgery(m_owner, {rossi, 1});
         },
         "frmMacroMicro",
         {}},
        {"staging",
         [&] {
             // The date is passed along but not checked; this row verifies the panel and its owner
             // only.
             opener.openStaging(m_owner, {rossi, 1}, QDate(2024, 2, 1));
         },
         "FRMendometriosi",
         {}},
        {"images",
         [&] {
             opener.openAttachedImages(m_owner, TracingKey{rossi, 1}, QStringLiteral("Paziente cod. "));
         },
         "frmPatientImages",
         {}},
        {"profile", [&] { EXPECT_FALSE(opener.openUserProfile(m_owner)); }, "frmUserProfile", {}},
        {"system settings", [&] { opener.openSystemSettings(&m_owner); }, "frmSystemSettings", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_shown.clear();
        c.open();
        // Exactly one modal opening per call, and a stop if there is none, because the next lines
        // read entry 0.
        ASSERT_EQ(m_shown.size(), 1);
        EXPECT_EQ(m_shown[0].panel, QString::fromLatin1(c.panel));
        EXPECT_EQ(m_shown[0].mode, c.mode);
        EXPECT_EQ(m_shown[0].owner, &m_owner);
    }
    // The replacement captures this fixture, so it must not remain installed after the test.
    setExportFileChooser(previousChooser);

    // The main menu's "NUOVO CASO" through the program's opener: the chart for a new case, under its caption.
    m_shown.clear();
    frmIPE menu({}, mainMenuActionsFor(context()), {});
    QTest::mouseClick(menu.BTNuovoRecord, Qt::LeftButton);
    ASSERT_EQ(m_shown.size(), 1);
    // Name and caption are compared as one string, so a mismatch prints both.
    EXPECT_EQ(m_shown[0].panel + QStringLiteral(" / ") + m_shown[0].title,
              QStringLiteral("frmSchedaPazienteOQ / QO-TARN : Nuovo profilo anagrafico e anamnestico"));
    // The owner is now the menu, not m_owner: the window that was clicked reaches the real panel
    // as its parent.
    EXPECT_EQ(m_shown[0].owner, &menu);
}

TEST_F(AppPanelOpenerTest, ThePatientChartOpensOneAtATime) {
    context().opener().openPatientChart(m_owner, ChartMode::NewCase, 0);
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown[0].panel, QStringLiteral("frmSchedaPazienteOQ"));
    // The opening above did create a chart, so a null here means that closing cleared the record
    // of it and the next request is free to open another.
    EXPECT_EQ(frmSchedaPazienteOQ::loadedInstance(), nullptr) << "unloaded when it closed";

    // A chart still loaded (opened from the browser, say) comes to the front whoever asks again, and in whatever
    // mode: no second chart opens.
    const qint64 rossi = registerNamedCase(db(), QStringLiteral("Rossi"));
    m_owner.show();
    // Built directly, not through the opener, so the modal hook does not see it and m_shown keeps
    // its single entry from the first opening.
    frmSchedaPazienteOQ loaded(context(), ChartMode::ExistingChart, rossi, &m_owner);
    ASSERT_TRUE(load(loaded));
    loaded.show();
    QWidget menu;
    menu.show();
    for (const ChartMode mode : {ChartMode::NewCase, ChartMode::ExistingChart}) {
        // The menu is made active at the start of each round; otherwise the chart could still be
        // in front from before and the check below would prove nothing.
        menu.activateWindow();
        // Activation arrives through the window system's events, so it has to be waited for.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
        context().opener().openPatientChart(menu, mode, rossi);
        // The one entry is still the chart from the start of the test.
        EXPECT_EQ(m_shown.size(), 1) << "no second chart";
        EXPECT_TRUE(QTest::qWaitForWindowActive(&loaded)) << "the loaded chart comes to the front";
    }
    // The same object is still registered: neither request replaced or unloaded it.
    EXPECT_EQ(frmSchedaPazienteOQ::loadedInstance(), &loaded);
}

} // namespace
