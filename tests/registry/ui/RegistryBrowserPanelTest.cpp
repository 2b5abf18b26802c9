// The registry browser panel on a temporary program folder with the scripted presenter: its controls and grids,
// the count label, the search as the physician types it, the filter list, the group area, the stored charts or their
// placeholders, the follow-up with its question, the tracing panel it opens and the renumbering after it, the
// deletions with their questions and refusals, REGISTRO on an empty registry, and what its buttons open through the
// run's panel opener (charts, tracings, the trend, the export, a case's history).
#include "core/Settings.h"
#include "db/DatabaseServices.h"
#include "registry/CaseRegistration.h"
#include "registry/store/RegistrySchema.h"
#include "registry/ui/ListingOutput.h"
#include "registry/ui/frmQODB.h"
#include "support/CaseTestSupport.h"
#include "support/PanelTest.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <tuple>

namespace {

// Fixture for the browser tests. The base gives the database, the context, the scripted presenter
// and the recording opener; the helpers here fill the registry, open the browser and read back
// what it shows. Cases are added before the browser is opened, unless a test wants to change the
// data behind its back.
class RegistryBrowserPanelTest : public PanelTest {
protected:
    // Returns the new case's number, which the tests keep to address its rows. The default first
    // name matters: expected texts such as "ROMAR-36" and "Rossi Maria" rest on it. Registration
    // also stores the case's first tracing, so a fresh case has exactly one.
    qint64 addCase(const QString& surname, const QString& name = QStringLiteral("Maria")) {
        return registerNamedCase(db(), surname, name);
    }

    // The ASSERT ends this helper alone, not the test that called it: after a failed command the
    // test is marked as failed but goes on with the data as they were.
    void exec(const QString& sql, const QVariantList& values = {}) {
        const Status done = EseguiComandoSQL(db(), sql, values);
        ASSERT_TRUE(done.ok()) << done.error().toStdString();
    }

    // Loads the panel, then fills the case grid with an empty search, which gives the whole list.
    // The result of the filling is dropped, so what came of it is checked on the grid and the
    // count label. The browser is not shown here: a test that needs visible widgets calls show()
    // itself, the others ask isHidden().
    std::unique_ptr<frmQODB> openBrowser() {
        auto browser = std::make_unique<frmQODB>(context());
        browser->load();
        static_cast<void>(browser->CollegaADOControlloPazienti(QString()));
        return browser;
    }

    // The shown surnames of the case grid.
    static QStringList shownSurnames(frmQODB& browser) {
        // Read from the model in row order, so comparing the list checks the order of the cases as
        // well as which ones are there.
        QStringList surnames;
        for (int row = 0; row < browser.patients().rowCount(); ++row) {
            surnames << browser.patients().value(row, QStringLiteral("CognomeInChiaro")).toString();
        }
        return surnames;
    }

    // Types the text key by key, accented letters too.
    static void typeText(QWidget* editor, const QString& text) {
        // The character travels as the event's text, with no key code needed, which is what lets
        // "è" through. Each character is an event of its own, so the search runs on the partial
        // texts too: "ross" passes through "r", "ro" and "ros".
        for (const QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
    }

    // Searches backwards, so an earlier message of the same kind does not hide the latest one.
    // Null when there is none, which callers assert before reading. The pointer refers to the
    // presenter's own record, not to a copy: read it before clearCalls() or a further action.
    const ScriptedPresenter::Call* lastCall(ScriptedPresenter::Kind kind) {
        const auto& calls = m_presenter->calls();
        for (auto call = calls.crbegin(); call != calls.crend(); ++call) {
            if (call->kind == kind) {
                return &*call;
            }
        }
        return nullptr;
    }
};

// Pins the names, captions, tooltips and columns, so a renamed control or a changed column order
// fails here before it puzzles the tests that rely on them.
TEST_F(RegistryBrowserPanelTest, ControlsGridsAndCountLabelAreThoseOfTheBrowser) {
    addCase(QStringLiteral("Rossi"));
    addCase(QStringLiteral("Verdi"));
    const auto browser = openBrowser();
    EXPECT_EQ(browser->objectName(), QStringLiteral("frmQODB"));
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("QO-TARN - MODULO DI GESTIONE REGISTRO"));
    EXPECT_EQ(browser->size(), QSize(780, 580));
    EXPECT_EQ(browser->lbNumRec->text(), QStringLiteral("N. recs : 2"));

    // One table serves two kinds of control: for a push button the text is its caption, for a
    // picture button its tooltip. Texts are compared exactly, so the leading blank of " colonne"
    // counts.
    const struct {
        QWidget* control;
        const char* name;
        const char* text; // caption or tooltip
    } controls[] = {
        {browser->cmdApriSchedaPolizza, "cmdApriSchedaPolizza", "APRI SCHEDA"},
        {browser->Command2, "Command2", "NUOVO CASO"},
        {browser->Command3, "Command3", "NUOVO FOLLOWUP"},
        {browser->CmdApriTracciato, "CmdApriTracciato", "APRI TRACCIATO"},
        {browser->Command6, "Command6", "STAMPA VIDEO"},
        {browser->cmdStoria, "cmdStoria", "STORIA MODIFICHE"},
        {browser->Command1, "Command1", "CHIUDI"},
        {browser->Command4, "Command4", "Lista cognomi completa"},
        {browser->Image2, "Image2", "elimina solo tracciato"},
        {browser->imgEliminaRiga, "imgEliminaRiga", "elimina caso e relativi tracciati"},
        {browser->imgGruppi, "imgGruppi", "gruppi"},
        {browser->imgColonne, "imgColonne", " colonne"},
        {browser->imgAnteprimaTabulato, "imgAnteprimaTabulato", "tabulato della griglia casi"},
        {browser->ImgCharting, "ImgCharting", "cinetica follow-up"},
        {browser->imgFiltri, "imgFiltri", "lista filtri"},
    };
    for (const auto& [control, name, text] : controls) {
        EXPECT_EQ(control->objectName(), QString::fromLatin1(name));
        EXPECT_EQ(control->accessibleDescription(), QString::fromLatin1(name));
        // The cast is null for whatever is not a QPushButton, and that alone decides whether
        // caption or tooltip is compared below.
        const auto* button = qobject_cast<QPushButton*>(control);
        EXPECT_EQ(button ? button->text() : control->toolTip(), QString::fromLatin1(text)) << name;
        // A push button is read by its caption; a picture button by the name it is given.
        EXPECT_TRUE(button || !control->accessibleName().isEmpty()) << name;
    }
    // Separators are written as "|", so the order of the actions and their grouping are checked in
    // a single comparison.
    QStringList toolbar;
    for (const QAction* action : browser->tlbMain->actions()) {
        toolbar << (action->isSeparator() ? QStringLiteral("|") : action->toolTip());
    }
    EXPECT_EQ(toolbar, (QStringList{"Filtri colonne", "Elimina riga caso", "Stampa tabulato", "|", "filtro",
                                    "cinetica follow-up"}));

    // Walks the model's columns and leaves out the hidden ones: the models carry columns, such as
    // keys, that the grid does not show. The order is the model's, not that of headers a user may
    // have moved.
    const auto shown = [](QTableView* grid) {
        QStringList captions;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (!grid->isColumnHidden(column)) {
                captions << grid->model()->headerData(column, Qt::Horizontal).toString();
            }
        }
        return captions;
    };
    EXPECT_EQ(shown(browser->GrigliaDati),
              (QStringList{"Paziente", "Nome", "Data nascita", "Prima Diagnosi E.", "Operatore", "Fattore infertil."}));
    EXPECT_EQ(shown(browser->GrigliaTracciati),
              (QStringList{"Data", "Follow Up", "QO", "IS", "GIN", "DOL", "LDD", "SPA", "QO lvl."}));
    EXPECT_EQ(browser->ListaFiltri->count(), kPatientFilterCount);
    EXPECT_EQ(browser->ListaFiltri->placeholderText(), QStringLiteral("Nessuna lista filtro attiva, grazie!"));
    EXPECT_EQ(browser->lbGruppi->text(), QStringLiteral("Per raggruppare i criteri di polizza trascinate le testate "
                                                        "di colonna in questa area grigia"));
    // The newest case is focused and its tracings are listed.
    EXPECT_EQ(shownSurnames(*browser), (QStringList{"Verdi", "Rossi"}));
    // One tracing, although the registry holds two: the tracing grid follows the focused case and
    // does not list the whole table.
    EXPECT_EQ(browser->tracings().totalRows(), 1);
    EXPECT_EQ(browser->tracings().patientNumber(), browser->selectedPatientNumber());
}

// Surnames are matched from their beginning, whatever the case of the letters but with accents
// told apart. "e" therefore finds Erba and not Èrcoli, while "ÈR" finds Èrcoli. The apostrophe of
// D'Amico is shown as a blank, and typing "d'am" must still reach it.
TEST_F(RegistryBrowserPanelTest, TypingASurnameNarrowsTheGridAndEmptyingItRestoresTheList) {
    for (const char* surname : {"Èrcoli", "Erba", "Rossi", "D'Amico"}) {
        addCase(QString::fromUtf8(surname));
    }
    const auto browser = openBrowser();
    // An empty result changes the label's wording as well as its number: "N. voci : 0" in place of
    // "N. recs". The last row expects the reverse of the order of entry, newest first.
    const struct {
        const char* typed;
        QStringList shown;
        const char* count;
    } cases[] = {
        {"èr", {"Èrcoli"}, "N. recs : 1"}, {"e", {"Erba"}, "N. recs : 1"}, // case is folded, accents are kept
        {"ÈR", {"Èrcoli"}, "N. recs : 1"}, {"d'am", {"D Amico"}, "N. recs : 1"},
        {"50%", {}, "N. voci : 0"},        {"", {"D Amico", "Rossi", "Erba", "Èrcoli"}, "N. recs : 4"},
    };
    for (const auto& [typed, shown, count] : cases) {
        browser->txtFrammento->clear();
        typeText(browser->txtFrammento, QString::fromUtf8(typed));
        // An empty text sends no key at all, so this row goes through the button for the complete
        // list instead.
        if (QString::fromUtf8(typed).isEmpty()) {
            browser->Command4->click();
        }
        EXPECT_EQ(shownSurnames(*browser), shown) << typed;
        EXPECT_EQ(browser->lbNumRec->text(), QString::fromLatin1(count)) << typed;
    }
    // Coming back to the search box starts a new search on the whole list.
    typeText(browser->txtFrammento, QStringLiteral("ross"));
    ASSERT_EQ(browser->lbNumRec->text(), QStringLiteral("N. recs : 1"));
    // The event is sent straight to the box, so its reason is under the test's control and neither
    // a shown window nor real keyboard focus is needed.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(browser->txtFrammento, &focus);
    EXPECT_TRUE(browser->txtFrammento->text().isEmpty());
    EXPECT_EQ(browser->lbNumRec->text(), QStringLiteral("N. recs : 4"));
}

// The box gets focus back whenever something opened over the browser closes. Were that taken for a
// new search, the list would return to all cases with Verdi in front, and a deletion meant for
// Rossi would fall on the wrong case. The browser must tell the two apart by the focus reason.
TEST_F(RegistryBrowserPanelTest, OnlyTheUserMovingIntoTheSearchBoxStartsANewSearch) {
    // Two cases with two tracings each; Verdi, the newest, heads the whole list.
    for (const char* surname : {"Rossi", "Verdi"}) {
        const qint64 number = addCase(QString::fromLatin1(surname));
        exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-01-10' WHERE NumeroPaziente = ?1"), {number});
        // Copies the number and the code from the case's first tracing. The second tracing is
        // needed because the browser refuses to delete a case's last one: with a single tracing
        // the button below would give a refusal and never reach its question.
        exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, CodicePaziente, DataTracciato) "
                            "SELECT NumeroPaziente, 2, CodicePaziente, '2024-02-10' FROM Tracciati WHERE "
                            "NumeroPaziente = ?1"),
             {number});
    }
    const auto browser = openBrowser();
    // Starts each round from the same state, since a focus reason that begins a new search leaves
    // the box empty. The count of 1 out of 2 proves the search is really in force before its
    // survival is tested.
    const auto search = [&browser] {
        browser->txtFrammento->clear();
        typeText(browser->txtFrammento, QStringLiteral("ross"));
        ASSERT_EQ(browser->lbNumRec->text(), QStringLiteral("N. recs : 1"));
    };
    const auto focusIn = [&browser](Qt::FocusReason reason) {
        QFocusEvent focus(QEvent::FocusIn, reason);
        QApplication::sendEvent(browser->txtFrammento, &focus);
    };

    // Focus handed back when a notice, a question, a list or another panel closes keeps the search.
    search();
    // Kept from the narrowed list, where Rossi is the one row and so the selected one. In the
    // whole list the first row would be Verdi.
    const qint64 rossi = browser->selectedPatientNumber();
    for (const Qt::FocusReason reason :
         {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason, Qt::OtherFocusReason, Qt::ShortcutFocusReason}) {
        focusIn(reason);
        EXPECT_EQ(browser->txtFrammento->text(), QStringLiteral("ross")) << reason;
        EXPECT_EQ(browser->lbNumRec->text(), QStringLiteral("N. recs : 1")) << reason;
        EXPECT_EQ(browser->selectedPatientNumber(), rossi) << reason;
    }
    // So the next action is on the case found, not on the first of the whole list.
    browser->Image2->click(); // declined
    // With no answer queued the presenter declines, so nothing is deleted. The code in the
    // question tells which case would have been hit: ROMAR-36 is Rossi, Verdi's is VEMAR-36.
    const ScriptedPresenter::Call* question = lastCall(ScriptedPresenter::Kind::YesNo);
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->text.contains(QStringLiteral("del paziente ROMAR-36 in data")))
        << question->text.toStdString();

    // A real round: a panel opened over the browser closes, the browser is the active window again (as the window
    // system makes it) and gives the focus back to the box.
    browser->show();
    // Qt gives keyboard focus only inside the active window, so the browser is made active first;
    // otherwise hasFocus() would stay false. The reason passed to setFocus is one that does not
    // start a new search.
    QApplication::setActiveWindow(browser.get());
    browser->txtFrammento->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(browser->txtFrammento->hasFocus());
    search();
    {
        QDialog notice(browser.get());
        // Queued before exec() and run by the dialog's own event loop, so the notice closes as
        // soon as it has opened. Without it exec() would wait for a user.
        QTimer::singleShot(0, &notice, &QDialog::accept);
        notice.exec();
    }
    // Activation is requested again after the dialog is destroyed. Qt then hands the focus to the
    // widget that had it in this window, sending the box a FocusIn for window activation, the
    // event the loop above sent by hand.
    QApplication::setActiveWindow(browser.get());
    ASSERT_EQ(QApplication::activeWindow(), browser.get());
    EXPECT_TRUE(browser->txtFrammento->hasFocus());
    EXPECT_EQ(browser->txtFrammento->text(), QStringLiteral("ross"));
    EXPECT_EQ(browser->selectedPatientNumber(), rossi);

    // The user clicking into the box, or tabbing into it either way, starts a new search.
    for (const Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason, Qt::BacktabFocusReason}) {
        // Searched anew for each reason: the one before has emptied the box, and an empty box
        // would prove nothing about the next.
        search();
        focusIn(reason);
        EXPECT_TRUE(browser->txtFrammento->text().isEmpty()) << reason;
        EXPECT_EQ(browser->lbNumRec->text(), QStringLiteral("N. recs : 2")) << reason;
    }
    search();
    // The focus is moved to the grid first, because clicking a box that already has it sends no
    // FocusIn.
    browser->GrigliaDati->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(browser->txtFrammento, Qt::LeftButton);
    EXPECT_TRUE(browser->txtFrammento->hasFocus());
    EXPECT_TRUE(browser->txtFrammento->text().isEmpty());
    EXPECT_EQ(browser->lbNumRec->text(), QStringLiteral("N. recs : 2"));
}

// A failed reading must be reported and must leave both grids empty. Rows kept from the earlier
// list would let the buttons act on cases that do not answer the search typed.
TEST_F(RegistryBrowserPanelTest, ACaseListThatCannotBeReadIsToldAndCountsNothing) {
    addCase(QStringLiteral("Rossi"));
    const auto browser = openBrowser();
    // Dropped after the browser has opened, so the first list is read well and the failure falls
    // on the typed search. The case rows themselves are untouched.
    exec(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(kSurnameKeyIndex)));
    // "r" would match Rossi, so the zero rows expected below come from the failed reading and not
    // from a search without results.
    typeText(browser->txtFrammento, QStringLiteral("r"));
    const ScriptedPresenter::Call* told = lastCall(ScriptedPresenter::Kind::OkPanel);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->colourCode, kColourRed);
    EXPECT_TRUE(told->text.startsWith(QStringLiteral("ACCESSO CRITICO AI DATI TABELLA PAZIENTI \r\n")));
    EXPECT_EQ(browser->lbNumRec->text(), QStringLiteral("N. voci : 0"));
    EXPECT_EQ(browser->patients().rowCount(), 0);
    EXPECT_EQ(browser->tracings().rowCount(), 0);
}

// The filter and the search hold together: a case must pass both. Entry 1 lets Rossi and Verdi
// through, "ro" matches Rossi and Rosa, and both at once leave Rossi.
TEST_F(RegistryBrowserPanelTest, ChoosingAFilterAppliesItWithTheSearchAndHidesTheList) {
    const qint64 rossi = addCase(QStringLiteral("Rossi"));
    addCase(QStringLiteral("Rosa"));
    addCase(QStringLiteral("Verdi"));
    // Flags Rossi by number and Verdi by surname. Rosa stays unflagged, as the case that the
    // search finds but the filter must leave out.
    exec(QStringLiteral("UPDATE Pazienti SET \"Familiarità\" = 1 WHERE NumeroPaziente = ?1 OR CognomeInChiaro = "
                        "'Verdi'"),
         {rossi});
    const auto browser = openBrowser();
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false here in
    // any case, since the browser is not on screen.
    EXPECT_FALSE(browser->ListaFiltri->isHidden()) << "the list is offered from the start";
    browser->ListaFiltri->setCurrentIndex(1);
    // A combo box emits activated when the user chooses, not when the program sets the index, so
    // the test emits it after setCurrentIndex.
    emit browser->ListaFiltri->activated(1);
    EXPECT_TRUE(browser->ListaFiltri->isHidden());
    EXPECT_EQ(shownSurnames(*browser), (QStringList{"Verdi", "Rossi"}));
    QTest::keyClicks(browser->txtFrammento, QStringLiteral("ro"));
    EXPECT_EQ(shownSurnames(*browser), QStringList{"Rossi"});
    // Entry 0 brings Rosa back but not Verdi: the filter is lifted while the typed "ro" stays in
    // force. The box's own index is still 1 here, so the browser has to go by the row the signal
    // carries.
    emit browser->ListaFiltri->activated(0);
    EXPECT_EQ(shownSurnames(*browser), (QStringList{"Rosa", "Rossi"}));
}

// Once chosen, a filter's list is hidden, so a label must take its place: otherwise the grid would
// be short of cases with nothing on screen to say why. List and label are never in sight together.
TEST_F(RegistryBrowserPanelTest, TheActiveFilterIsInSightAndTheCompleteListClearsIt) {
    const qint64 rossi = addCase(QStringLiteral("Rossi"));
    addCase(QStringLiteral("Rosa"));
    addCase(QStringLiteral("Verdi"));
    exec(QStringLiteral("UPDATE Pazienti SET \"Infertilità\" = 1 WHERE NumeroPaziente = ?1"), {rossi});
    // The other cases are written too, so the result does not depend on what registration stored
    // in this column: Rossi alone passes the filter.
    exec(QStringLiteral("UPDATE Pazienti SET \"Infertilità\" = 0 WHERE NumeroPaziente <> ?1"), {rossi});
    const auto browser = openBrowser();
    // The checks below use isVisible(), which is true only for a widget whose window is shown.
    browser->show();
    EXPECT_TRUE(browser->activeFilterText().isEmpty());
    EXPECT_FALSE(browser->lbFiltroAttivo->isVisible());
    EXPECT_EQ(browser->lbFiltroAttivo->accessibleDescription(), QStringLiteral("lbFiltroAttivo"));

    QTest::keyClicks(browser->txtFrammento, QStringLiteral("ro"));
    browser->ListaFiltri->setCurrentIndex(2);
    emit browser->ListaFiltri->activated(2);
    EXPECT_EQ(shownSurnames(*browser), QStringList{"Rossi"});
    EXPECT_EQ(browser->activeFilterText(), QStringLiteral("Pazienti con fattore sterilità"));
    EXPECT_FALSE(browser->ListaFiltri->isVisible());
    ASSERT_TRUE(browser->lbFiltroAttivo->isVisible()) << "the filter narrows the list in sight";
    // The whole text is required of the tooltip and of the accessible name. The label's own text
    // is compared by its beginning alone, so it may be cut to the room it has.
    EXPECT_EQ(browser->lbFiltroAttivo->toolTip(), QStringLiteral("Filtro: Pazienti con fattore sterilità"));
    EXPECT_EQ(browser->lbFiltroAttivo->accessibleName(), browser->lbFiltroAttivo->toolTip());
    EXPECT_TRUE(browser->lbFiltroAttivo->text().startsWith(QStringLiteral("Filtro: Pazienti con")))
        << browser->lbFiltroAttivo->text().toStdString();

    browser->imgFiltri->click(); // the list opens again on its entry, in the label's place
    EXPECT_TRUE(browser->ListaFiltri->isVisible());
    EXPECT_EQ(browser->ListaFiltri->currentText(), QStringLiteral("Pazienti con fattore sterilità"));
    EXPECT_FALSE(browser->lbFiltroAttivo->isVisible());
    // A second click without a choice puts the label back; the filter in force is the same before
    // and after.
    browser->imgFiltri->click();
    EXPECT_TRUE(browser->lbFiltroAttivo->isVisible());

    // Clears the search and the filter in one go. Clearing the search alone would leave Rossi as
    // the one row, under a button that promises the complete list.
    browser->Command4->click(); // "Lista cognomi completa": every case, unfiltered
    EXPECT_TRUE(browser->txtFrammento->text().isEmpty());
    EXPECT_EQ(shownSurnames(*browser), (QStringList{"Verdi", "Rosa", "Rossi"}));
    EXPECT_EQ(browser->lbNumRec->text(), QStringLiteral("N. recs : 3"));
    EXPECT_TRUE(browser->activeFilterText().isEmpty());
    EXPECT_FALSE(browser->lbFiltroAttivo->isVisible());
    // Index -1 means no entry is current, which is when a combo box shows its placeholder text.
    EXPECT_EQ(browser->ListaFiltri->currentIndex(), -1);
    EXPECT_TRUE(browser->ListaFiltri->isVisible()) << "the list tells again that no filter is active";
}

// Grouping gives one line for each value found in the column, with the number of cases that have
// it. groupBy is called directly here, in place of dragging a header into the area.
TEST_F(RegistryBrowserPanelTest, TheGroupAreaCountsTheCasesOfEachValueOfTheDroppedColumn) {
    addCase(QStringLiteral("Rossi"));
    addCase(QStringLiteral("Rosa"));
    // Rosa gets another physician while Rossi keeps the one stored at registration, Dott.ssa
    // Bianchi: two values with one case each.
    exec(QStringLiteral("UPDATE Pazienti SET MedicoIntervista = 'Dott. Neri' WHERE CognomeInChiaro = 'Rosa'"));
    const auto browser = openBrowser();
    browser->imgGruppi->click(); // the grid is not on screen: nothing happens
    EXPECT_TRUE(browser->PannelloGruppi->isHidden());
    // The number is not the place among the shown captions, where Operatore is the fifth of six.
    browser->groupBy(9); // Operatore
    QStringList groups;
    for (int row = 0; row < browser->ListaGruppi->count(); ++row) {
        groups << browser->ListaGruppi->item(row)->text();
    }
    EXPECT_EQ(groups, (QStringList{"Operatore : Dott. Neri (Conteggio ID = 1)",
                                   "Operatore : Dott.ssa Bianchi (Conteggio ID = 1)"}));
    // With -1 there is no column to group by, and the first line becomes the total of the cases.
    browser->groupBy(-1);
    EXPECT_EQ(browser->ListaGruppi->item(0)->text(), QStringLiteral("Conteggio ID = 2"));
}

TEST_F(RegistryBrowserPanelTest, TheGroupAreaShowsInFrontOfTheCaseGrid) {
    addCase(QStringLiteral("Rossi"));
    const auto browser = openBrowser();
    browser->show();
    // Taken after show(), when the layout is in place, and compared at the end: closing the area
    // must give the grid back exactly this rectangle.
    const QRect gridPlace = browser->GrigliaDati->geometry();
    // childAt gives the topmost visible child at a point, or the innermost one, so a hit on
    // something inside the area counts as well. Where there is no child it gives null, for which
    // isAncestorOf is false.
    const auto onTop = [&browser](const QPoint& point) {
        QWidget* top = browser->childAt(point);
        return top == browser->PannelloGruppi || browser->PannelloGruppi->isAncestorOf(top);
    };

    browser->imgGruppi->click();
    ASSERT_TRUE(browser->PannelloGruppi->isVisible());
    const QRect area = browser->PannelloGruppi->geometry();
    EXPECT_TRUE(onTop(area.center()));
    // The label's geometry is relative to the group area. It is moved by the area's corner to get
    // browser coordinates, which childAt expects.
    EXPECT_TRUE(onTop(browser->lbGruppi->geometry().translated(area.topLeft()).center())) << "its hint is read";
    EXPECT_FALSE(browser->GrigliaDati->geometry().intersects(area)) << "the grid makes room for it";
    EXPECT_TRUE(gridPlace.contains(browser->GrigliaDati->geometry()));
    EXPECT_GT(browser->GrigliaDati->height(), 0);
    ASSERT_EQ(browser->ListaGruppi->count(), 1);
    EXPECT_EQ(browser->ListaGruppi->item(0)->text(), QStringLiteral("Conteggio ID = 1"));

    browser->imgGruppi->click();
    EXPECT_FALSE(browser->PannelloGruppi->isVisible());
    EXPECT_EQ(browser->GrigliaDati->geometry(), gridPlace);
}

// Formatting belongs to what is displayed and to the listing. The number in the model and the
// stored level must stay as they were written, so that nothing is worked out from a rounded text.
TEST_F(RegistryBrowserPanelTest, ScoresReadWithTwoDecimalsAndTheDecimalCommaAndLevelsAreTheStoredOnes) {
    const qint64 number = addCase(QStringLiteral("Rossi"));
    // The values cover the edges of the format: 13.125 is a tie at the third decimal and must read
    // 13,13, zero must read 0,00 and not a blank, and 100 needs three digits before the comma.
    exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-01-10', QO = 55.5, LivelloQO = 2, "
                        "ISTOTALE = 20, GINTOTALE = 13.125, DOLTOTALE = 0, LDDTOTALE = 100, SPATOTALE = 7.5 "
                        "WHERE NumeroPaziente = ?1"),
         {number});
    // A tracing at the level's border keeps the level it was registered with.
    exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, DataTracciato, QO, LivelloQO) "
                        "VALUES (?1, 2, '2024-02-10', 30, 1)"),
         {number});
    const auto browser = openBrowser();
    browser->show();
    TracingListModel& tracings = browser->tracings();
    ASSERT_EQ(tracings.rowCount(), 2);
    // Finds the column by its database name, so the checks survive a change of column order, and
    // reads the text the grid displays. An unknown name gives an empty string, which no expected
    // value equals.
    const auto shown = [&tracings](int row, const char* column) {
        for (int c = 0; c < tracings.columnCount(); ++c) {
            if (tracingGridColumns()[c].column == QString::fromLatin1(column)) {
                return tracings.index(row, c).data().toString();
            }
        }
        return QString();
    };
    EXPECT_EQ(shown(0, "QO"), QStringLiteral("55,50"));
    EXPECT_EQ(shown(0, "ISTOTALE"), QStringLiteral("20,00"));
    EXPECT_EQ(shown(0, "GINTOTALE"), QStringLiteral("13,13"));
    EXPECT_EQ(shown(0, "DOLTOTALE"), QStringLiteral("0,00"));
    EXPECT_EQ(shown(0, "SPATOTALE"), QStringLiteral("7,50"));
    EXPECT_EQ(shown(1, "QO"), QStringLiteral("30,00"));
    // value() gives the number as stored, whereas the index's data() above gives the text "30,00".
    EXPECT_EQ(tracings.value(1, QStringLiteral("QO")).toDouble(), 30.0) << "the stored number stays";
    EXPECT_EQ(tracings.value(1, QStringLiteral("LivelloQO")).toInt(), 1);

    // What is taken from the grid reads as the grid.
    const ListingTable listing = listingOf(*browser->GrigliaTracciati);
    ASSERT_EQ(listing.rows.size(), 2);
    EXPECT_EQ(listing.captions.mid(0, 8), (QStringList{"Data", "Follow Up", "QO", "IS", "GIN", "DOL", "LDD", "SPA"}));
    // Dates are turned round for the reader: 2024-01-10 comes out as 10/01/2024. Just the first
    // three cells of the second row are compared below, since no totals were stored for it.
    EXPECT_EQ(listing.rows[0].mid(0, 8),
              (QStringList{"10/01/2024", "1", "55,50", "20,00", "13,13", "0,00", "100,00", "7,50"}));
    EXPECT_EQ(listing.rows[1].mid(0, 3), (QStringList{"10/02/2024", "2", "30,00"}));
}

// Two tracings show both outcomes: the first has two readable charts, one PNG and one SVG, the
// second has one that cannot be read and one that was never stored. Unreadable and missing must
// look the same to the user, as a placeholder.
TEST_F(RegistryBrowserPanelTest, TheStoredChartsOfTheSelectedTracingOrTheirPlaceholdersShow) {
    const qint64 number = addCase(QStringLiteral("Rossi"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before save() can put the encoded picture into the byte
    // array.
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
                           "height=\"10\" fill=\"blue\"/></svg>";
    exec(QStringLiteral("UPDATE Tracciati SET GrafoBase = ?1, GrafoVenn = ?2, DataTracciato = '2024-01-01' WHERE "
                        "NumeroPaziente = ?3"),
         {png, svg, number});
    exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, DataTracciato, GrafoBase) VALUES "
                        "(?1, 2, '2024-02-01', ?2)"),
         {number, QByteArray("not a picture")});
    const auto browser = openBrowser();
    ASSERT_EQ(browser->tracings().rowCount(), 2);
    EXPECT_FALSE(browser->GraficoRadiante->isHidden());
    EXPECT_FALSE(browser->GraficoVenn->isHidden());
    EXPECT_TRUE(browser->NoGraficoRadiante->isHidden());
    // The tooltip joins the tracing's row id and the case code, so it shows which tracing the
    // charts belong to.
    EXPECT_EQ(browser->GraficoRadiante->toolTip(),
              QString::number(browser->tracings().rowId(0)) + QStringLiteral("-ROMAR-36"));

    // Moves the focus to the second tracing. The charts must follow it: those of the first left on
    // view would be read as belonging to this date.
    browser->GrigliaTracciati->selectRow(1);
    EXPECT_TRUE(browser->GraficoRadiante->isHidden());
    EXPECT_TRUE(browser->GraficoVenn->isHidden());
    EXPECT_FALSE(browser->NoGraficoRadiante->isHidden());
    EXPECT_FALSE(browser->noGraficoVenn->isHidden());
    EXPECT_EQ(browser->noGraficoVenn->text(), QStringLiteral("Per grafico aprite il tracciato"));
}

TEST_F(RegistryBrowserPanelTest, ANewFollowUpIsAskedOpenedInTheTracingPanelAndRenumberedByDateAfter) {
    const qint64 number = addCase(QStringLiteral("Rossi"));
    exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-03-10' WHERE NumeroPaziente = ?1"), {number});
    const auto browser = openBrowser();

    // Declined: nothing is stored.
    browser->Command3->click();
    const ScriptedPresenter::Call* question = lastCall(ScriptedPresenter::Kind::YesNo);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title, QStringLiteral("VERIFICA SCELTA OPERATORE"));
    EXPECT_EQ(question->colourCode, 255);
    EXPECT_EQ(question->text,
              QStringLiteral("Un nuovo tracciato QO verrà classificato con numero di follow-up \r\n\r\n[2° ] per il "
                             "codice caso\r\n\r\n[ ROMAR-36] Signora : Rossi Maria\r\n\r\nCONFERMATE?"));
    EXPECT_EQ(rowCount(db(), QStringLiteral("Tracciati")), 1);

    // Confirmed: the tracing panel opens over the browser on the new follow-up, which the physician dates before the
    // first one and registers.
    m_opener->tracingResult = QDialog::Accepted;
    // Stands for the physician's work in the panel. The UPDATE finds the follow-up by its number
    // 2, so its row must already be stored when the panel opens. No patient number is needed with
    // a single case in the registry.
    m_opener->onOpening = [this](const RecordingOpener::Opening&) {
        exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-01-05' WHERE OrdinaleFollowup = 2"));
    };
    m_presenter->queueAnswer(kAnswerOk);
    browser->Command3->click();
    ASSERT_EQ(m_opener->panels(), QStringList{QStringLiteral("tracing")});
    const RecordingOpener::Opening& opened = m_opener->openings()[0];
    EXPECT_EQ(opened.owner, browser.get());
    EXPECT_EQ(opened.tracingMode, TracingMode::NewFollowUp);
    EXPECT_EQ(opened.tracing.patientNumber, number);
    // The panel was opened with number 2, before the renumbering; the grid below shows the same
    // tracing as number 1.
    EXPECT_EQ(opened.tracing.ordinal, 2);
    ASSERT_EQ(browser->tracings().rowCount(), 2);
    // Follow-ups are numbered by date once the panel is accepted. The new one, of 5 January,
    // passes from 2 to 1, and the first, of 10 March, from 1 to 2.
    EXPECT_EQ(browser->tracings().value(0, QStringLiteral("DataTracciato")), QStringLiteral("2024-01-05"));
    EXPECT_EQ(browser->tracings().value(0, QStringLiteral("OrdinaleFollowup")).toInt(), 1);
    EXPECT_EQ(browser->tracings().value(1, QStringLiteral("OrdinaleFollowup")).toInt(), 2);
    // The hook wrote nothing but the date, so the age on the new follow-up has to be filled in by
    // the program itself.
    EXPECT_EQ(browser->tracings().value(0, QStringLiteral("EtàPaziente")).toInt(), 36);
}

// The buttons must act on the focused row and not on the first one, and after a panel closes the
// grids must be read again without losing that row.
TEST_F(RegistryBrowserPanelTest, ChartsAndTracingsOpenOnTheFocusedRowsAndTheGridsShowWhatTheyStored) {
    const qint64 rossi = addCase(QStringLiteral("Rossi"));
    addCase(QStringLiteral("Verdi"));
    const auto browser = openBrowser();
    // The newest case comes first, so Rossi is in row 1. Choosing a row other than the default 0
    // is what makes the checks on the patient number worth something.
    browser->GrigliaDati->selectRow(1); // Rossi
    ASSERT_EQ(browser->selectedPatientNumber(), rossi);

    // Each panel opens over the browser; what the physician does there is written as the opening happens.
    QStringList opened;
    m_opener->tracingResult = QDialog::Accepted;
    // Captures the test's own variables by reference, and writes to the database while the browser
    // waits for the panel to return. If the browser did not read again afterwards, the old name
    // and score would still be shown.
    m_opener->onOpening = [&](const RecordingOpener::Opening& opening) {
        EXPECT_EQ(opening.owner, browser.get()) << opening.panel.toStdString();
        if (opening.panel == QStringLiteral("chart")) {
            const bool existing = opening.chartMode == ChartMode::ExistingChart;
            // A bool put into the text reads 1 or 0, so "scheda 1" means the chart opened on
            // Rossi, and "scheda 0" would show up as a mismatch in the list compared at the end.
            opened << (existing ? QStringLiteral("scheda %1").arg(opening.patientNumber == rossi)
                                : QStringLiteral("nuovo caso"));
            if (existing) { // the physician corrects the name
                exec(QStringLiteral("UPDATE Pazienti SET Nome = 'Mariangela' WHERE NumeroPaziente = ?1"), {rossi});
            } else {
                addCase(QStringLiteral("Bianchi"));
            }
        } else if (opening.panel == QStringLiteral("tracing")) {
            opened << QStringLiteral("tracciato %1 %2 %3")
                          .arg(opening.tracingMode == TracingMode::OpenStored)
                          .arg(opening.tracing.patientNumber == rossi)
                          .arg(opening.tracing.ordinal);
            exec(QStringLiteral("UPDATE Tracciati SET QO = 12.5 WHERE NumeroPaziente = ?1"), {rossi});
        }
    };
    browser->cmdApriSchedaPolizza->click();
    // Still Rossi after the list was read again: the focus is restored by patient number and does
    // not fall back to the first row.
    EXPECT_EQ(browser->selectedPatientNumber(), rossi);
    EXPECT_EQ(browser->patients().value(browser->GrigliaDati->currentIndex().row(), QStringLiteral("Nome")),
              QStringLiteral("Mariangela"));

    browser->CmdApriTracciato->click();
    EXPECT_EQ(browser->tracings().value(0, QStringLiteral("QO")).toDouble(), 12.5);

    browser->Command2->click();
    EXPECT_EQ(opened, (QStringList{"scheda 1", "tracciato 1 1 1", "nuovo caso"}));
    EXPECT_EQ(shownSurnames(*browser), (QStringList{"Bianchi", "Verdi", "Rossi"}));
    EXPECT_EQ(browser->lbNumRec->text(), QStringLiteral("N. recs : 3"));
    // Being the first message of the whole test, it also shows that opening the stored chart and
    // the tracing put nothing before the presenter.
    EXPECT_EQ(m_presenter->calls().first().text, QStringLiteral("APERTURA PANNELLO PER LA COMPILAZIONE [NUOVO CASO]"));
}

// A case must keep at least one tracing. With one left the button refuses outright; with two it
// asks, and after a confirmed deletion the remaining follow-ups are numbered again from 1.
TEST_F(RegistryBrowserPanelTest, TracingDeletionAsksRefusesTheLastTracingAndRenumbers) {
    const qint64 number = addCase(QStringLiteral("Rossi"));
    const auto browser = openBrowser();
    browser->Image2->click();
    const ScriptedPresenter::Call* refusal = lastCall(ScriptedPresenter::Kind::OkPanel);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->title, QStringLiteral("Integrità del profilo anamnestico"));
    EXPECT_TRUE(refusal->text.startsWith(QStringLiteral("Spiacente non è possibile azzerare la lista tracciati")));
    EXPECT_EQ(rowCount(db(), QStringLiteral("Tracciati")), 1);

    exec(QStringLiteral("UPDATE Tracciati SET DataTracciato = '2024-03-10' WHERE NumeroPaziente = ?1"), {number});
    exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, CodicePaziente, DataTracciato) "
                        "VALUES (?1, 2, 'ROMAR-36', '2024-05-01')"),
         {number});
    // The second tracing was written behind the browser's back, so its grid is read again. Until
    // then the browser still holds a single tracing.
    ASSERT_TRUE(browser->PuntaADOControlloTracciati(number));
    // Empties the record so that what is found next comes from the next click. The refusal read
    // above must not be used after this.
    m_presenter->clearCalls();
    browser->Image2->click(); // the first tracing is focused; declined
    const ScriptedPresenter::Call* question = lastCall(ScriptedPresenter::Kind::YesNo);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title, QStringLiteral("Richiesta validazione del medico"));
    EXPECT_EQ(question->text,
              QStringLiteral("ATTENZIONE\r\n\r\nQuesta richiesta implica la rimozione permanente del tracciato del "
                             "paziente ROMAR-36 in data : 10/03/2024.\r\n\r\nCon il punteggio QO sono eliminate anche "
                             "dati accessori di [Chirurgia] e [Trattamenti].\r\n\r\nCONFERMATE ?"));
    EXPECT_EQ(rowCount(db(), QStringLiteral("Tracciati")), 2);

    // Removing the tracing of 10 March leaves the one of 1 May, stored as number 2, which must now
    // be number 1.
    m_presenter->queueAnswer(kAnswerOk);
    browser->Image2->click();
    ASSERT_EQ(browser->tracings().rowCount(), 1);
    EXPECT_EQ(browser->tracings().value(0, QStringLiteral("DataTracciato")), QStringLiteral("2024-05-01"));
    EXPECT_EQ(browser->tracings().value(0, QStringLiteral("OrdinaleFollowup")).toInt(), 1);
}

// A case with attached pictures: the question says they go too, and after the deletion their copies are gone.
TEST_F(RegistryBrowserPanelTest, CaseDeletionSaysThePicturesGoAndTakesThemAlong) {
    const qint64 number = addCase(QStringLiteral("Rossi"));
    const QString folder = context().registryLocation().pictureFolder();
    // Opening a file for writing does not create its folder, so the folder is made first.
    ASSERT_TRUE(QDir().mkpath(folder));
    // Every picture has two halves, a file in the folder and a row in the table. The deletion has
    // to remove both, which is why the rows and the files are checked separately at the end.
    for (const char* name : {"1-1-1-aaaaaaaaaaaaaaaa.png", "1-1-2-bbbbbbbbbbbbbbbb.png"}) {
        QFile picture(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("png");
        exec(QStringLiteral("INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, OrdinaleImmagine, "
                            "PathImmagine) VALUES (?1, 1, ?2, ?3)"),
             {number, name[6] - '0', QString::fromLatin1(name)});
    }
    const auto browser = openBrowser();
    m_presenter->queueAnswer(kAnswerOk);
    browser->imgEliminaRiga->click();
    const ScriptedPresenter::Call* question = lastCall(ScriptedPresenter::Kind::YesNo);
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->text.contains(QStringLiteral(
        "saranno cancellati!\r\n\r\nSono rimosse anche le 2 immagini allegate e le loro copie.\r\n\r\nCONFERMATE ?")))
        << question->text.toStdString();
    EXPECT_EQ(rowCount(db(), QStringLiteral("ImmaginiAllegate")), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// The panel closes by itself only when no case is left to show. The first deletion leaves Rossi
// and an open browser, the second empties the registry and ends the dialog.
TEST_F(RegistryBrowserPanelTest, CaseDeletionKeepsTheBrowserOpenUntilTheLastCaseGoes) {
    addCase(QStringLiteral("Rossi"));
    addCase(QStringLiteral("Verdi"));
    const auto browser = openBrowser();
    m_presenter->queueAnswer(kAnswerOk);
    browser->imgEliminaRiga->click(); // Verdi, the newest
    const ScriptedPresenter::Call* question = lastCall(ScriptedPresenter::Kind::YesNo);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title, QStringLiteral("VERIFICA RIMOZIONE INFORMAZIONI"));
    EXPECT_EQ(question->text,
              QStringLiteral("ATTENZIONE\r\n\r\nQUESTA RICHIESTA IMPLICA LA RIMOZIONE PERMANENTE DEI DATI DEL CASO "
                             "\r\n\r\n[VEMAR-36] della paziente :Verdi Maria\r\n\r\nLa scheda anagrafico/anamnestica e "
                             "i relativi tracciati QO saranno cancellati!\r\n\r\nCONFERMATE ?"));
    EXPECT_EQ(shownSurnames(*browser), QStringList{"Rossi"});
    // A dialog's result stays 0 until it is finished with another code, so this shows the browser
    // has not accepted itself yet.
    EXPECT_EQ(browser->result(), 0);
    // Each case was registered with one tracing: Verdi's went with the case, and Rossi's is the
    // one that remains.
    EXPECT_EQ(rowCount(db(), QStringLiteral("Tracciati")), 1);

    // Cleared, and a new answer queued, because an answer serves one question: without it the
    // second deletion would be declined.
    m_presenter->clearCalls();
    m_presenter->queueAnswer(kAnswerOk);
    browser->imgEliminaRiga->click();
    EXPECT_EQ(rowCount(db(), QStringLiteral("Pazienti")), 0);
    EXPECT_EQ(browser->lbNumRec->text(), QStringLiteral("N. voci : 0"));
    EXPECT_EQ(browser->result(), static_cast<int>(QDialog::Accepted));
    const ScriptedPresenter::Call* notice = lastCall(ScriptedPresenter::Kind::TimedNotice);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, QStringLiteral("Chiudo pannello della griglia dei casi..."));
}

// The entry from the menu checks for cases before it builds anything to show: with none it
// explains how to add the first, as a plain message and not in the red of a failure.
TEST_F(RegistryBrowserPanelTest, RegistroOnAnEmptyRegistryTellsThereAreNoCasesAndOpensNothing) {
    int opened = 0;
    // While it lives, the hook receives modal panels in place of their real run, so the test
    // counts them and is not left waiting for a user.
    ScopedModalPanelHook panels([&](QDialog&) {
        ++opened;
        return static_cast<int>(QDialog::Accepted);
    });
    QWidget menu;
    openRegistryBrowser(context(), menu);
    EXPECT_EQ(opened, 0);
    const ScriptedPresenter::Call* told = lastCall(ScriptedPresenter::Kind::OkPanel);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->colourCode, kColourNone);
    EXPECT_EQ(told->text, QStringLiteral("NON CI SONO SCHEDE NEL REGISTRO!\r\n\r\nUsate il bottone [NUOVO CASO] per "
                                         "inserire la prima scheda del vostro repertorio, grazie!"));
    addCase(QStringLiteral("Rossi"));
    // The same call with one case stored opens one panel, so the zero above was due to the empty
    // registry and not to the hook.
    openRegistryBrowser(context(), menu);
    EXPECT_EQ(opened, 1);
}

TEST_F(RegistryBrowserPanelTest, ListingTrendAndExportButtonsWorkOnTheCaseGrid) {
    const qint64 rossi = addCase(QStringLiteral("Rossi"));
    const qint64 verdi = addCase(QStringLiteral("Verdi"));
    exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, DataTracciato, QO) "
                        "VALUES (?1, 2, '2024-05-02', 12.5)"),
         {verdi});
    const auto browser = openBrowser();
    browser->show(); // the listing is printed only from a grid on screen
    // Looks for the row by patient number, so the test does not depend on the grid's order. If the
    // number is not listed the focus stays where it was, and the assertion tells.
    const auto focus = [&browser](qint64 number) {
        for (int row = 0; row < browser->patients().rowCount(); ++row) {
            if (browser->patients().patientNumber(row) == number) {
                browser->GrigliaDati->setCurrentIndex(browser->patients().index(row, 0));
            }
        }
        ASSERT_EQ(browser->selectedPatientNumber(), number);
    };
    // The column chooser and the listing's preview are the browser's own panels.
    QStringList opened;
    // Records the class of each panel run by the browser itself and answers as if it had been
    // cancelled. Panels asked of the opener do not pass through here.
    const ScopedModalPanelHook panels([&opened](QDialog& panel) {
        opened << QString::fromLatin1(panel.metaObject()->className());
        return static_cast<int>(QDialog::Rejected);
    });
    browser->imgColonne->click();
    browser->imgAnteprimaTabulato->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("frmSelettoreColonneGriglia"), QStringLiteral("frmPrintTabulato")}));

    // The trend of the focused case opens over the browser; once shown, the grid is back on the first follow-up,
    // and a trend that was not shown (too few follow-ups, a failed reading) leaves it where it was.
    focus(verdi);
    ASSERT_EQ(browser->tracings().rowCount(), 2);
    // Puts the focus on the second row before each attempt, since the two outcomes differ only in
    // whether the focus then leaves it.
    const auto onSecondFollowUp = [&browser] {
        browser->GrigliaTracciati->setCurrentIndex(browser->tracings().index(1, 0));
        ASSERT_EQ(browser->GrigliaTracciati->currentIndex().row(), 1);
    };
    onSecondFollowUp();
    m_opener->trendShown = false;
    browser->ImgCharting->click();
    EXPECT_EQ(browser->GrigliaTracciati->currentIndex().row(), 1);
    onSecondFollowUp();
    m_opener->trendShown = true;
    browser->ImgCharting->click();
    EXPECT_EQ(browser->tracings().patientNumber(), verdi);
    EXPECT_EQ(browser->GrigliaTracciati->currentIndex().row(), 0) << "back on the first follow-up";
    focus(rossi);
    browser->ImgCharting->click();
    // Three openings are recorded: the trend that was not shown counts too, as the opener was
    // asked for it.
    ASSERT_EQ(m_opener->panels(), (QStringList{"trend", "trend", "trend"}));
    const QList<RecordingOpener::Opening>& trends = m_opener->openings();
    // Starts from index 1, the shown trend of Verdi, and goes on to Rossi's at index 2. Together
    // they show that number and surname follow the focused case.
    for (const auto& [index, number, surname] : {std::tuple{1, verdi, "Verdi"}, std::tuple{2, rossi, "Rossi"}}) {
        EXPECT_EQ(trends[index].owner, browser.get()) << surname;
        EXPECT_EQ(trends[index].patientNumber, number) << surname;
        EXPECT_EQ(trends[index].surname, QString::fromLatin1(surname));
    }

    // The statistics export of the registry opens over the browser.
    m_opener->clear();
    browser->imgEsportaStatistiche->click();
    ASSERT_EQ(m_opener->panels(), QStringList{QStringLiteral("export")});
    EXPECT_EQ(m_opener->openings()[0].owner, browser.get());
    // The two are the column chooser and the listing preview from the beginning: trend and export
    // went through the opener alone.
    EXPECT_EQ(opened.size(), 2) << "nothing else opens by itself";
}

// The button is pressed twice with the focus moved in between, so a history tied to the first row,
// or to the case focused when the browser opened, would show the same number twice.
TEST_F(RegistryBrowserPanelTest, StoriaModificheOpensTheFocusedCasesHistory) {
    const qint64 rossi = addCase(QStringLiteral("Rossi"));
    const qint64 verdi = addCase(QStringLiteral("Verdi"));
    const auto browser = openBrowser();
    ASSERT_EQ(browser->selectedPatientNumber(), verdi) << "newest first";
    QTest::mouseClick(browser->cmdStoria, Qt::LeftButton);
    browser->GrigliaDati->selectRow(1);
    QTest::mouseClick(browser->cmdStoria, Qt::LeftButton);
    ASSERT_EQ(m_opener->panels(), (QStringList{"history", "history"}));
    EXPECT_EQ(m_opener->openings()[0].patientNumber, verdi);
    EXPECT_EQ(m_opener->openings()[1].patientNumber, rossi);
    EXPECT_EQ(m_opener->openings()[1].owner, browser.get());
}

} // namespace
