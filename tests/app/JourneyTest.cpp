// Journeys through the whole program as a clinic uses it: started by its entry procedure, from the main menu,
// with the real message panels, their timers and nested event loops, questions answered with the question panel's
// own buttons. Each journey checks what the registry holds afterwards and that the program is still running.
#include "support/Journey.h"

#include "app/Startup.h"
#include "app/WidgetStartupScreens.h"
#include "app/frmIPE.h"
#include "assessment/DemoRegistry.h"
#include "context/AppContext.h"
#include "core/Logs.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "maintenance/ServerReserveCopy.h"
#include "maintenance/SyntheticRegistry.h"
#include "registry/RegistryBrowser.h"
#include "registry/store/RegistrySchema.h"
#include "support/EngineFixture.h"
#include "support/FixedClock.h"
#include "support/RecordingDesktop.h"
#include "ui/PanelSupport.h"
#include "ui/WidgetPresenter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the program in a temporary installation and drives it through its own panels. A Journey
// lists the panels, answers and notices to expect, in order; its run() receives the button press
// that sets them off, and the test then compares the registry with what it held before. The
// fixture keeps the start-up result, through which the helpers reach the session, its context and
// its database, so they work only between SetUp and TearDown. The presenter, settings and
// installation are process-wide and are put back after each test. A derived fixture adds demo
// cases and picks one to follow.
class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        // Installed before the entry procedure runs, so that messages raised during start-up
        // already go to the widget presenter. The previous one is kept for TearDown to hand back.
        m_previousPresenter = setMessagePresenter(std::make_unique<WidgetPresenter>());
        StartupOptions options;
        // The installation lies below the temporary folder, which QTemporaryDir removes with its
        // contents when the fixture is destroyed.
        options.installation = Installation(m_home.filePath(QStringLiteral("qotarn")));
        // Start-up gets only a pointer: m_screens is a member declared before m_result, so it
        // outlives the session.
        options.screens = &m_screens;
        options.pause = [](int) {};
        m_result = RunEntryProcedure(options);
        // A fatal failure here keeps the test body from running; the helpers below use the session
        // and the menu without checking them.
        ASSERT_EQ(m_result.outcome, StartupOutcome::MainMenu);
        ASSERT_NE(m_screens.menu(), nullptr);
        // The clinic's own choice on Esc does not matter here: panels are closed with their buttons.
        settings().ConfermaUscitaProgramma = QStringLiteral("0");
    }

    void TearDown() override {
        // The session ends first, while the settings, the installation and the presenter it ran
        // with are still in place. Only then are the process-wide values replaced, so the next
        // test does not inherit this one's.
        m_result.session.reset();
        CloseLogs();
        settings() = defaultSettings();
        setInstallation(Installation());
        setMessagePresenter(std::move(m_previousPresenter));
    }

    [[nodiscard]] frmIPE& menu() const { return *m_screens.menu(); }
    // Dereferences the session, so it must not be called once TearDown has reset it. db() depends
    // on it in the same way.
    [[nodiscard]] AppContext& context() const { return m_result.session->context(); }
    [[nodiscard]] Database& db() const { return context().registry(); }
    [[nodiscard]] bool stillRunning() const {
        // The order guards each step: the session is tested before it is asked whether it ended,
        // and the menu pointer before its visibility. A restore that ends the session makes this
        // false.
        return m_result.session && !m_result.session->ended() && m_screens.menu() != nullptr &&
               m_screens.menu()->isVisible();
    }

    // One value of the registry: the first column of the first row of the query.
    QVariant value(const QString& sql, const QVariantList& parameters = {}) const {
        Statement query = db().prepare(sql);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(query.isValid()) << db().lastError().toStdString();
        // Placeholders count from 1 and the list from 0: parameters[0] is bound to ?1.
        for (qsizetype i = 0; i < parameters.size(); ++i) {
            EXPECT_TRUE(query.bind(static_cast<int>(i + 1), parameters[i]));
        }
        // No row gives an invalid QVariant, which reads as 0, as an empty text or as null. A check
        // that a value is not null therefore also fails when the row itself is missing.
        return query.step() == Statement::Step::Row ? query.value(0) : QVariant();
    }
    [[nodiscard]] qint64 count(const QString& sql, const QVariantList& parameters = {}) const {
        return value(sql, parameters).toLongLong();
    }

    // The rows of Tracciati that make a tracing's record, in a fixed order, as text.
    [[nodiscard]] QStringList tracingRecord(qint64 id) const {
        // All columns are taken, so a column added to the table later is compared without a change
        // here.
        Statement query = db().prepare(QStringLiteral("SELECT * FROM Tracciati WHERE ID = ?1"));
        EXPECT_TRUE(query.bindInt(1, id));
        QStringList record;
        // An ID that is not in the table gives an empty list, not a failure.
        if (query.step() != Statement::Step::Row) {
            return record;
        }
        for (int i = 0; i < query.columnCount(); ++i) {
            const QString column = query.columnName(i);
            // What a registration rewrites even when nothing changed: the chart bytes and files (drawn again) and
            // the moment of the registration.
            if (column.startsWith(QLatin1String("Grafo")) || column.startsWith(QLatin1String("fileGrafo"))) {
                continue;
            }
            // Each entry is name and value, for example "QO=3.21"; the test that reads the stored
            // index back from this list relies on that form. NULL and an empty text look the same
            // here, with nothing after the sign.
            record << column + u'=' + query.value(i).toString();
        }
        return record;
    }

    // Members are destroyed from the last to the first: the start-up result goes before the
    // screens, the screens before the temporary folder, and the replaced pause, desktop and clock
    // stay until the end.
    ScopedFixedClock m_clock;
    // The two reserve-copy tests switch on its runPrograms, because they need the compacting tool
    // really started.
    ScopedRecordingDesktop m_desktop;
    // Separate from the pause given to start-up in SetUp: this hook stays in force for the
    // fixture's whole life, so it also covers the journeys.
    ScopedPauseHook m_noPauses{[](int) {}};
    QTemporaryDir m_home;
    WidgetStartupScreens m_screens;
    StartupResult m_result;
    std::unique_ptr<MessagePresenter> m_previousPresenter;
};

// The physician's answers of a first visit on the tracing panel.
void scoreAVisit(QWidget& tracing) {
    // The new-case test finds this 8 again in the IDM column and expects an index above 1 from the
    // four answers together, so other values here may need other expectations there.
    setValueOf(tracing, QStringLiteral("SliderIDM"), 8);
    setValueOf(tracing, QStringLiteral("SliderIDP"), 6);
    setValueOf(tracing, QStringLiteral("hs3"), 7);
    setValueOf(tracing, QStringLiteral("hsvm2"), 5);
}

// One press on the menu leads through both panels: no step opens the tracing, so registering the
// chart has to bring it up by itself.
TEST_F(JourneyTest, ANewCaseIsRegisteredWithItsFirstTracing) {
    Journey journey;
    journey
        .then(QStringLiteral("frmSchedaPazienteOQ"),
              [](QWidget& chart) {
                  typeInto(chart, QStringLiteral("txtCognome"), QStringLiteral("Rossi"));
                  typeInto(chart, QStringLiteral("txtNome"), QStringLiteral("Maria"));
                  typeInto(chart, QStringLiteral("txtMedicoIntervista"), QStringLiteral("Dott.ssa Bianchi"));
                  typeInto(chart, QStringLiteral("dtDataDiNascita"), QStringLiteral("15061988"));
                  pressControl(chart, QStringLiteral("cmdRegistra"));
              })
        .then(QStringLiteral("frmDolore"), [](QWidget& tracing) {
            scoreAVisit(tracing);
            // Dates are typed as day, month and year without separators. 07032024 must come back
            // as 2024-03-07; with day and month exchanged it would be 2024-07-03.
            typeInto(tracing, QStringLiteral("dtTracciato"), QStringLiteral("07032024"));
            pressControl(tracing, QStringLiteral("cmdRegistraQO"));
        });
    // The press is passed as a callable because it is what opens the panels: the whole script has
    // to be in place before it happens.
    journey.run([&] { pressControl(menu(), QStringLiteral("BTNuovoRecord")); });

    // The list is searched for a whole entry, so the notice must match to the last character, line
    // breaks included.
    EXPECT_TRUE(journey.notices().contains(QStringLiteral("Nuova scheda registrata!\nPreparo modulo Varenta...")))
        << journey.seen().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(journey.notices().contains(QStringLiteral("\nAggiornamento tracciato registrato con successo!")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pazienti WHERE CognomeInChiaro = 'Rossi'")), 1)
        << journey.seen().join(QStringLiteral(" | ")).toStdString();
    // Counted without a condition: exactly one row shows both that the tracing was stored once and
    // that the registry held none before.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tracciati")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT DataTracciato FROM Tracciati")).toString(), QStringLiteral("2024-03-07"));
    const double qo = value(QStringLiteral("SELECT QO FROM Tracciati")).toDouble();
    EXPECT_GT(qo, 1.0);
    EXPECT_EQ(value(QStringLiteral("SELECT IDM FROM Tracciati")).toInt(), 8);
    EXPECT_FALSE(value(QStringLiteral("SELECT GrafoBase FROM Tracciati")).isNull());
    EXPECT_TRUE(stillRunning());
}

// Fills the registry once the program is running and picks the case its tests follow. They can
// count on that case having two tracings, on its full surname matching no other case, and on it
// not being the latest registered.
class BrowserJourneyTest : public JourneyTest {
protected:
    void SetUp() override {
        // Has to come first: db() reaches the registry through the session that this call creates.
        JourneyTest::SetUp();
        ASSERT_TRUE(fillDemoRegistry(db(), 30, 7).ok());
        // The searched case: one with two tracings whose surname begins with letters no newer case begins with,
        // so that the first row of the whole list is someone else.
        Statement cases = db().prepare(
            QStringLiteral("SELECT p.NumeroPaziente, p.CognomeInChiaro, p.CodicePaziente FROM Pazienti p WHERE "
                           "(SELECT count(*) FROM Tracciati t WHERE t.NumeroPaziente = p.NumeroPaziente) = 2 "
                           "ORDER BY p.DataRegistrazione ASC, p.ID ASC"));
        // Goes from the oldest case on and stops at the first whose surname, taken as a prefix,
        // matches one row only. A "Rossi" would be passed over if a "Rossini" were registered too,
        // since searching for it would then find two cases.
        while (cases.step() == Statement::Step::Row) {
            const QString surname = cases.value(1).toString();
            if (count(QStringLiteral("SELECT count(*) FROM Pazienti WHERE CognomeInChiaro LIKE ?1"),
                      {surname + u'%'}) == 1) {
                m_number = cases.value(0).toLongLong();
                m_surname = surname;
                m_code = cases.value(2).toString();
                break;
            }
        }
        // 0 means that the loop found no suitable case; the tests would then have nothing to
        // follow.
        ASSERT_NE(m_number, 0);
        // Were the case also the latest one, a browser that lost its place and went back to the
        // first row would look as if it had kept it.
        ASSERT_NE(value(QStringLiteral("SELECT NumeroPaziente FROM Pazienti ORDER BY DataRegistrazione DESC, ID DESC "
                                       "LIMIT 1"))
                      .toLongLong(),
                  m_number);
    }

    // The number of the case in the row the browser's case grid has in focus.
    static qint64 focusedCase(QWidget& browser) {
        // A missing grid, another kind of model and a grid without a current row all give 0, which
        // cannot be mistaken for the searched case because SetUp requires its number to differ
        // from 0.
        auto* grid = qobject_cast<QTableView*>(controlOf(browser, QStringLiteral("GrigliaDati")));
        const auto* cases = grid != nullptr ? dynamic_cast<const PatientListModel*>(grid->model()) : nullptr;
        if (cases == nullptr || !grid->currentIndex().isValid()) {
            return 0;
        }
        return cases->patientNumber(grid->currentIndex().row());
    }

    qint64 m_number = 0;
    QString m_surname;
    QString m_code;
};

// Each return to the browser notes the focused case before the next button is pressed, so a jump
// to another row shows up at the step that caused it, and the deletions can be checked against the
// case they were meant for.
TEST_F(BrowserJourneyTest, SearchNoticeFollowUpAndDeletionsStayOnTheSearchedCase) {
    const qint64 casesBefore = count(QStringLiteral("SELECT count(*) FROM Pazienti"));
    // The other cases' tracings are counted now, so that after the deletions the whole table can
    // be compared with this number.
    const qint64 othersBefore =
        count(QStringLiteral("SELECT count(*) FROM Tracciati WHERE NumeroPaziente <> ?1"), {m_number});
    // Captured by reference in the steps, so it has to live until run() has returned.
    QList<qint64> focused;
    Journey journey;
    journey
        .then(QStringLiteral("frmQODB"),
              [&](QWidget& browser) {
                  // The surname without its last letter: the search has to reach the case from a
                  // fragment.
                  typeInto(browser, QStringLiteral("txtFrammento"), m_surname.left(m_surname.size() - 1));
                  focused << focusedCase(browser);
                  // The trend of a case with two tracings: its chart panel, closed at once.
                  pressControl(browser, QStringLiteral("ImgCharting"));
              })
        .then(QStringLiteral("frmGrafico"), [](QWidget& trend) { pressControl(trend, QStringLiteral("Command2")); })
        .then(QStringLiteral("frmQODB"),
              [&](QWidget& browser) {
                  focused << focusedCase(browser);
                  // The case has two tracings, so the question that follows must name the third
                  // one.
                  pressControl(browser, QStringLiteral("Command3")); // NUOVO FOLLOWUP
              })
        .answer(QStringLiteral("[3° ] per il codice caso"), true)
        .then(QStringLiteral("frmDolore"),
              [](QWidget& tracing) {
                  scoreAVisit(tracing);
                  typeInto(tracing, QStringLiteral("dtTracciato"), QStringLiteral("07032024"));
                  pressControl(tracing, QStringLiteral("cmdRegistraQO"));
              })
        .then(QStringLiteral("frmQODB"),
              [&](QWidget& browser) {
                  focused << focusedCase(browser);
                  pressControl(browser, QStringLiteral("Image2")); // elimina solo tracciato
              })
        .answer(QStringLiteral("rimozione permanente del tracciato del paziente ") + m_code, true)
        .then(QStringLiteral("frmQODB"),
              [&](QWidget& browser) {
                  focused << focusedCase(browser);
                  // At this point the case has 2 + 1 - 1 = 2 tracings, so deleting it has to take
                  // tracings away as well as the case.
                  pressControl(browser, QStringLiteral("imgEliminaRiga")); // elimina caso e relativi tracciati
              })
        .answer(m_code, true)
        .then(QStringLiteral("frmQODB"), [](QWidget& browser) { pressControl(browser, QStringLiteral("Command1")); });
    journey.run([&] { pressControl(menu(), QStringLiteral("BTDataBank")); });

    // Four entries for five visits to the browser: on the last one the case no longer exists, so
    // that step only closes the panel.
    EXPECT_EQ(focused, (QList<qint64>{m_number, m_number, m_number, m_number}))
        << journey.seen().join(QStringLiteral(" | ")).toStdString();
    // The follow-up was registered, then one tracing and then the whole case deleted: nobody else's rows moved.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tracciati WHERE NumeroPaziente = ?1"), {m_number}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pazienti WHERE NumeroPaziente = ?1"), {m_number}), 0);
    // One case fewer and, below, as many tracings as the other cases had at the start: a deletion
    // that reached a neighbour's rows would change one of the two counts.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pazienti")), casesBefore - 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Tracciati")), othersBefore);
    EXPECT_TRUE(stillRunning());
}

// The browser opens the chart, and storing the chart has to lead back to the browser, which the
// last step closes.
TEST_F(BrowserJourneyTest, AChartUpdatedFromTheBrowserTellsTwiceAndComesBack) {
    Journey journey;
    journey
        .then(QStringLiteral("frmQODB"),
              [&](QWidget& browser) {
                  typeInto(browser, QStringLiteral("txtFrammento"), m_surname);
                  pressControl(browser, QStringLiteral("cmdApriSchedaPolizza"));
              })
        .then(QStringLiteral("frmSchedaPazienteOQ"),
              [](QWidget& chart) {
                  typeInto(chart, QStringLiteral("txtmemo"), QStringLiteral(" Rivista in ambulatorio."));
                  pressControl(chart, QStringLiteral("cmdAggiorna"));
              })
        .then(QStringLiteral("frmQODB"), [](QWidget& browser) { pressControl(browser, QStringLiteral("Command1")); });
    journey.run([&] { pressControl(menu(), QStringLiteral("BTDataBank")); });

    // The whole list is compared, so the two notices must come in this order, and a third or a
    // repeated one would fail the test.
    EXPECT_EQ(journey.notices(), (QStringList{QStringLiteral("Aggiornamento scheda realizzato! Grazie"),
                                              QStringLiteral("Ritorno al Registro!")}))
        << journey.seen().join(QStringLiteral(" | ")).toStdString();
    // Tests for a part of the note, because the typed text is added to whatever the memo already
    // holds.
    EXPECT_TRUE(value(QStringLiteral("SELECT Annotazioni FROM Pazienti WHERE NumeroPaziente = ?1"), {m_number})
                    .toString()
                    .contains(QLatin1String("Rivista in ambulatorio.")));
    EXPECT_TRUE(stillRunning());
}

TEST_F(BrowserJourneyTest, AStoredTracingReopenedAndStoredUnchangedKeepsEveryValue) {
    // Takes the case's tracing with the lowest follow-up number; the test counts on
    // CmdApriTracciato opening this one after the search.
    const qint64 id = value(QStringLiteral("SELECT ID FROM Tracciati WHERE NumeroPaziente = ?1 "
                                           "ORDER BY OrdinaleFollowup LIMIT 1"),
                            {m_number})
                          .toLongLong();
    // Read before the journey starts, as the reference for the comparison after the unchanged
    // store.
    const QStringList before = tracingRecord(id);
    QString shownIndex;
    QString shownLevel;
    Journey journey;
    journey
        .then(QStringLiteral("frmQODB"),
              [&](QWidget& browser) {
                  typeInto(browser, QStringLiteral("txtFrammento"), m_surname);
                  pressControl(browser, QStringLiteral("CmdApriTracciato"));
              })
        .then(QStringLiteral("frmDolore"),
              [&](QWidget& tracing) {
                  // Both labels are read before the button is pressed, since registering leaves
                  // this panel for the browser.
                  shownIndex = qobject_cast<QLabel*>(controlOf(tracing, QStringLiteral("lbIPETOT")))->text();
                  shownLevel = qobject_cast<QLabel*>(controlOf(tracing, QStringLiteral("lbLivelloQO")))->text();
                  pressControl(tracing, QStringLiteral("cmdRegistraQO")); // AGGIORNA
              })
        .then(QStringLiteral("frmQODB"), [](QWidget& browser) { pressControl(browser, QStringLiteral("Command1")); });
    journey.run([&] { pressControl(menu(), QStringLiteral("BTDataBank")); });

    // The anchor and the equals sign select the QO column alone, and mid(3) cuts off "QO=".
    // "QO=3.21" gives 3.21, for which the label must read "3,21 ", with two decimals, a decimal
    // comma and a closing blank.
    const double stored = before.filter(QRegularExpression(QStringLiteral("^QO="))).value(0).mid(3).toDouble();
    EXPECT_EQ(shownIndex, QString::number(stored, 'f', 2).replace(u'.', u',') + u' ');
    EXPECT_FALSE(shownLevel.isEmpty());
    // Everything but the chart columns skipped by tracingRecord must be identical, so a value
    // rounded or filled in by merely opening and storing the tracing would show here.
    EXPECT_EQ(tracingRecord(id), before) << journey.seen().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(stillRunning());
}

// Each panel goes through the same cycle: opened, its row changed behind it, a store that must be
// refused with a question, then a reload and a second store that succeeds. The chart comes first
// and the tracing second, in a single visit to the browser.
TEST_F(BrowserJourneyTest, AChartAndATracingChangedElsewhereAreNotOverwrittenAndAreReloaded) {
    const qint64 id = value(QStringLiteral("SELECT ID FROM Tracciati WHERE NumeroPaziente = ?1 "
                                           "ORDER BY OrdinaleFollowup LIMIT 1"),
                            {m_number})
                          .toLongLong();
    // What another workstation stores while the panels are open here.
    const auto elsewhere = [this](const QString& sql) {
        // Uses the program's own connection: what makes the change foreign is that the open panel
        // did not make it. The assertion is allowed because the lambda returns nothing; a failure
        // leaves the lambda, not the journey.
        ASSERT_TRUE(db().exec(sql)) << db().lastError().toStdString();
    };
    const QString theirNote = QStringLiteral("Scritta da un'altra postazione.");
    QString memoReloaded;
    QString indexReloaded;
    Journey journey;
    journey
        .then(QStringLiteral("frmQODB"),
              [&](QWidget& browser) {
                  typeInto(browser, QStringLiteral("txtFrammento"), m_surname);
                  pressControl(browser, QStringLiteral("cmdApriSchedaPolizza"));
              })
        .then(QStringLiteral("frmSchedaPazienteOQ"),
              [&](QWidget& chart) {
                  // Runs while the chart is open and before its store, so the panel still holds
                  // the earlier note. The doubled quote is SQL's way to write one, and the stored
                  // text equals theirNote.
                  elsewhere(QStringLiteral("UPDATE Pazienti SET Annotazioni = 'Scritta da un''altra postazione.' "
                                           "WHERE NumeroPaziente = %1")
                                .arg(m_number));
                  typeInto(chart, QStringLiteral("txtmemo"), QStringLiteral(" Rivista in ambulatorio."));
                  pressControl(chart, QStringLiteral("cmdAggiorna"));
              })
        .answer(QStringLiteral("modificata da un'altra postazione"), true)
        .then(QStringLiteral("frmSchedaPazienteOQ"),
              [&](QWidget& chart) {
                  // Read before typing again: it must be the other workstation's note alone,
                  // without the sentence typed in the refused attempt.
                  memoReloaded =
                      qobject_cast<QPlainTextEdit*>(controlOf(chart, QStringLiteral("txtmemo")))->toPlainText();
                  typeInto(chart, QStringLiteral("txtmemo"), QStringLiteral(" Rivista in ambulatorio."));
                  pressControl(chart, QStringLiteral("cmdAggiorna"));
              })
        .then(QStringLiteral("frmQODB"),
              [](QWidget& browser) { pressControl(browser, QStringLiteral("CmdApriTracciato")); })
        .then(QStringLiteral("frmDolore"),
              [&](QWidget& tracing) {
                  // A value that can be recognised on the panel: after the reload the label has to
                  // show "3,21 ".
                  elsewhere(QStringLiteral("UPDATE Tracciati SET QO = 3.21 WHERE ID = %1").arg(id));
                  pressControl(tracing, QStringLiteral("cmdRegistraQO")); // AGGIORNA
              })
        .answer(QStringLiteral("modificato da un'altra postazione"), true)
        .then(QStringLiteral("frmDolore"),
              [&](QWidget& tracing) {
                  indexReloaded = qobject_cast<QLabel*>(controlOf(tracing, QStringLiteral("lbIPETOT")))->text();
                  // Nothing is changed after the reload, so this store has no conflict left and no
                  // question is scripted after it.
                  pressControl(tracing, QStringLiteral("cmdRegistraQO"));
              })
        .then(QStringLiteral("frmQODB"), [](QWidget& browser) { pressControl(browser, QStringLiteral("Command1")); });
    journey.run([&] { pressControl(menu(), QStringLiteral("BTDataBank")); });

    // Nothing of the first attempts overwrote the other workstation's changes; reloaded, the panels showed them and
    // stored on top of them.
    EXPECT_EQ(memoReloaded, theirNote) << journey.seen().join(QStringLiteral(" | ")).toStdString();
    const QString note =
        value(QStringLiteral("SELECT Annotazioni FROM Pazienti WHERE NumeroPaziente = ?1"), {m_number}).toString();
    EXPECT_TRUE(note.contains(theirNote) && note.contains(QLatin1String("Rivista in ambulatorio.")))
        << note.toStdString();
    // The sentence was typed twice but must be stored once; two would mean that the refused
    // attempt had left its text behind.
    EXPECT_EQ(note.count(QLatin1String("Rivista in ambulatorio.")), 1) << note.toStdString();
    EXPECT_EQ(indexReloaded, QStringLiteral("3,21 "));
    // Still exactly 3.21 after the second store, so registering the reloaded tracing kept the
    // other workstation's index.
    EXPECT_EQ(value(QStringLiteral("SELECT QO FROM Tracciati WHERE ID = ?1"), {id}).toDouble(), 3.21);
    EXPECT_TRUE(stillRunning());
}

// Opens the surgery and treatment panels from a stored tracing and checks that each stores its own
// part, tells it with a notice and comes back to the tracing.
TEST_F(BrowserJourneyTest, SurgeryAndTreatmentsOfAStoredTracingAreStoredWithTheirNoticesAndQuestion) {
    // The case has no first diagnosis yet, so the surgery found asks whether its date is one.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE Pazienti SET DataPrimaDiagnosiEndometriosi = NULL "
                                         "WHERE NumeroPaziente = %1")
                              .arg(m_number)));
    const qint64 id = value(QStringLiteral("SELECT ID FROM Tracciati WHERE NumeroPaziente = ?1 "
                                           "ORDER BY OrdinaleFollowup LIMIT 1"),
                            {m_number})
                          .toLongLong();
    // Taken after the preparations above, so that only the rows added by the journey count at the
    // end.
    const qint64 auditBefore = count(QStringLiteral("SELECT count(*) FROM RegistroModifiche"));
    Journey journey;
    journey
        .then(QStringLiteral("frmQODB"),
              [&](QWidget& browser) {
                  typeInto(browser, QStringLiteral("txtFrammento"), m_surname);
                  pressControl(browser, QStringLiteral("CmdApriTracciato"));
              })
        .then(QStringLiteral("frmDolore"),
              [](QWidget& tracing) { pressControl(tracing, QStringLiteral("Command6")); }) // Chirurgia
        .then(QStringLiteral("frmMacroMicro"),
              [](QWidget& surgery) {
                  // This one date has to arrive in two places: as the tracing's surgery date and,
                  // after the question is answered with yes, as the first diagnosis of the case.
                  typeInto(surgery, QStringLiteral("dtIntervento"), QStringLiteral("02042024"));
                  pressControl(surgery, QStringLiteral("chkPresenzaEndometriosi"));
                  pressControl(surgery, QStringLiteral("cmdRegistraQO"));
              })
        .waitForNotice(QStringLiteral("Informazioni chirurgia associate al tracciato con successo"))
        .answer(QStringLiteral("Gradite registrare questa data come prima diagnosi?"), true)
        .then(QStringLiteral("frmDolore"),
              [](QWidget& tracing) { pressControl(tracing, QStringLiteral("Command21")); }) // Trattamenti
        .then(QStringLiteral("frmTrattamenti"),
              [](QWidget& treatments) {
                  auto* done = qobject_cast<QListWidget*>(controlOf(treatments, QStringLiteral("ListaEffettuati")));
                  ASSERT_NE(done, nullptr);
                  // The list counts from 0, so this is the third treatment and must come back as
                  // the third position of the stored text: "0|0|1|0|0|0|0|0".
                  done->item(2)->setSelected(true);
                  pressControl(treatments, QStringLiteral("cmdRegistraQO")); // AGGIORNA
              })
        .waitForNotice(QStringLiteral("Grazie, archiviazione trattamenti effettuata"))
        .then(QStringLiteral("frmDolore"), [](QWidget& tracing) { pressControl(tracing, QStringLiteral("Command1")); })
        .then(QStringLiteral("frmQODB"), [](QWidget& browser) { pressControl(browser, QStringLiteral("Command1")); });
    journey.run([&] { pressControl(menu(), QStringLiteral("BTDataBank")); });

    const QString seen = journey.seen().join(QStringLiteral(" | "));
    // The tracing panel was left with Command1 and its own register button was never pressed, so
    // these values must have been stored without it.
    EXPECT_EQ(value(QStringLiteral("SELECT DataChirurgia FROM Tracciati WHERE ID = ?1"), {id}).toString(),
              QStringLiteral("2024-04-02"))
        << seen.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT PresenzaEndometriosi FROM Tracciati WHERE ID = ?1"), {id}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT DataPrimaDiagnosiEndometriosi FROM Pazienti WHERE NumeroPaziente = ?1"),
                    {m_number})
                  .toString(),
              QStringLiteral("2024-04-02"));
    EXPECT_EQ(value(QStringLiteral("SELECT ListaTrattamentiEffettuati FROM Tracciati WHERE ID = ?1"), {id}).toString(),
              QStringLiteral("0|0|1|0|0|0|0|0"));
    // Each store left its trace: the tracing twice, the case once.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM RegistroModifiche")) - auditBefore, 3) << seen.toStdString();
    EXPECT_TRUE(stillRunning());
}

// Two journeys rather than one, because the registry has to change between the copy and the
// restore; otherwise a restore that did nothing would pass too.
TEST_F(JourneyTest, AReserveCopyThenItsRestoreBringBackTheCopiedRegistry) {
    // The compacting tool where the installation keeps it, really started.
    ASSERT_TRUE(QFile::link(
        QStringLiteral(QOTARN_JC_PATH),
        QDir(context().installation().systemFolder()).filePath(QFileInfo(QStringLiteral(QOTARN_JC_PATH)).fileName())));
    // Set before the first journey: the copy's closing notice depends on the tool really running.
    m_desktop.runPrograms = true;
    ASSERT_TRUE(fillDemoRegistry(db(), 5, 3).ok());
    const qint64 copied = count(QStringLiteral("SELECT count(*) FROM Tracciati"));

    // The copy runs in the compacting tool; the panel tells its end by itself, from its timer.
    Journey copy;
    copy.then(QStringLiteral("frmManutenzione"),
              [](QWidget& panel) { pressControl(panel, QStringLiteral("Command2")); }) // copia di riserva
        .waitForNotice(QStringLiteral("Prassi duplicato realizzata..."))
        .then(QStringLiteral("frmManutenzione"),
              [](QWidget& panel) { pressControl(panel, QStringLiteral("Command5")); });
    // The menu's Command2 opens the maintenance panel; the Command2 pressed inside the journey
    // belongs to that panel and starts the copy.
    copy.run([&] { pressControl(menu(), QStringLiteral("Command2")); });
    ASSERT_TRUE(fillDemoRegistry(db(), 3, 4).ok()); // changes made after the copy
    // Makes sure the registry now differs from the copy, without which the final comparison would
    // prove nothing.
    ASSERT_GT(count(QStringLiteral("SELECT count(*) FROM Tracciati")), copied);

    Journey restore;
    restore
        .then(QStringLiteral("frmManutenzione"),
              [](QWidget& panel) { pressControl(panel, QStringLiteral("Command6")); }) // ricopertura
        .answer(QStringLiteral("L'ULTIMA COPIA DI RISERVA DISPONIBILE"), true)
        .acknowledge(QStringLiteral("RICOPERTURA EFFETTUATA"));
    // The script ends at the acknowledged message, without another visit to the maintenance panel,
    // because the restore closes the run.
    restore.run([&] { pressControl(menu(), QStringLiteral("Command2")); });

    // The restore ends the run in order (it must be started again), on the registry as it was copied.
    EXPECT_TRUE(m_result.session->ended());
    // The session has ended, so the registry is read over a new connection and not through db().
    // The settings still name it, since TearDown resets them only later.
    Database restored;
    ASSERT_TRUE(restored.openConnectionString(settings().registryConnection)) << restored.lastError().toStdString();
    Statement tracings = restored.prepare(QStringLiteral("SELECT count(*) FROM Tracciati"));
    ASSERT_EQ(tracings.step(), Statement::Step::Row);
    EXPECT_EQ(tracings.columnInt64(0), copied);
}

// The same two buttons as on a local registry, with another outcome: the copy is a dump file, and
// a restore gives only a message, without a yes/no question, while the session goes on.
TEST_F(JourneyTest, OnAServerTheCopyIsItsDumpAndTheRestoreIsToldToItsAdministrator) {
    QO_SKIP_WITHOUT_TEST_SERVER();
    ServerSchema schema;
    ASSERT_TRUE(schema.error().isEmpty()) << schema.error().toStdString();
    {
        // A connection of its own prepares the schema and the cases, and its block ends before the
        // program connects to the same schema.
        Database maker;
        ASSERT_TRUE(maker.openServer(schema.address())) << maker.lastError().toStdString();
        ASSERT_TRUE(createRegistrySchemaOnServer(maker).ok());
        ASSERT_TRUE(insertSyntheticCases(maker, {3, 2, 0}).ok());
    }
    // The run on the server, as start-up leaves it for an installation that qotarn-tool server switched.
    db().close();
    context().settings().registryConnection = schema.url();
    ASSERT_TRUE(context().openRegistry().ok());
    ASSERT_TRUE(QFile::link(
        QStringLiteral(QOTARN_JC_PATH),
        QDir(context().installation().systemFolder()).filePath(QFileInfo(QStringLiteral(QOTARN_JC_PATH)).fileName())));
    m_desktop.runPrograms = true;
    // Used twice: the message about the last copy must name this path, and the dump is read back
    // from it at the end.
    const QString dump =
        QDir(context().installation().systemFolder()).filePath(QString::fromLatin1(kServerReserveCopyFileName));

    Journey journey;
    journey
        .then(QStringLiteral("frmManutenzione"),
              [](QWidget& panel) { pressControl(panel, QStringLiteral("Command2")); }) // copia di riserva
        .waitForNotice(QStringLiteral("Prassi duplicato realizzata..."))
        .then(QStringLiteral("frmManutenzione"),
              [](QWidget& panel) { pressControl(panel, QStringLiteral("Command6")); }) // ricopertura
        .acknowledge(QStringLiteral("RICOPERTURA DEL REGISTRO SUL SERVER"))
        .then(QStringLiteral("frmManutenzione"),
              [](QWidget& panel) { pressControl(panel, QStringLiteral("cmdRicoperturaFile")); }) // da file...
        .acknowledge(QStringLiteral("Ultima copia di riserva di questa postazione: ") + QDir::toNativeSeparators(dump))
        .then(QStringLiteral("frmManutenzione"),
              [](QWidget& panel) { pressControl(panel, QStringLiteral("Command5")); });
    journey.run([&] { pressControl(menu(), QStringLiteral("Command2")); });

    // Reading the file back shows that the copy is a usable dump and not just a file of the right
    // name.
    const Result<TableCounts> held = readServerDump(dump);
    ASSERT_TRUE(held.ok()) << held.error().toStdString();
    // The three cases put in at the start are still there after both restore buttons.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Pazienti")), 3);
    EXPECT_TRUE(stillRunning()) << "nothing was replaced: the run goes on, on the server";
    // The program must still be on the server and not have gone back to a local registry along the
    // way.
    EXPECT_EQ(db().engine(), Database::Engine::Server);
}

} // namespace
