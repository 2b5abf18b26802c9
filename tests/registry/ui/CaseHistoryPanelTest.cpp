// The history of a case, frmStoriaModifiche: the audit trail's rows of the case, newest first and read-only, with
// the fields that changed and their old and new values; a deleted case keeps its history; a trail that cannot be
// read is told and the panel does not show.
#include "registry/CaseRegistration.h"
#include "registry/RegistryBrowser.h"
#include "registry/tables/TracingTable.h"
#include "registry/ui/frmStoriaModifiche.h"
#include "support/CaseTestSupport.h"
#include "support/PanelTest.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Shows the history panel on a case that is registered, changed and then deleted, with the fixed
// clock giving each step a known time. The registry functions write the audit trail as they work;
// the panel reads it back by the patient's number, and the tests compare the grid's texts with
// what those steps must have left. The same panel is loaded again after the deletion. A second
// test takes the trail's table away and expects a message and no panel.
class CaseHistoryPanelTest : public PanelTest {
protected:
    // Lists one column from the top row down, so a single comparison checks the values, their
    // order and the number of rows.
    [[nodiscard]] static QStringList column(const frmStoriaModifiche& panel, int column) {
        QStringList texts;
        for (int row = 0; row < panel.GrigliaStoria->rowCount(); ++row) {
            texts << panel.GrigliaStoria->item(row, column)->text();
        }
        return texts;
    }
};

TEST_F(CaseHistoryPanelTest, ListsTheCasesChangesNewestFirstWithOldAndNewValues) {
    const Result<RegisteredCase> rossi = registerCase(db(), rossiMariaChart());
    ASSERT_TRUE(rossi.ok()) << rossi.error().toStdString();
    // Another case's entries in the same trail, which the panel must leave out.
    const qint64 other = registerNamedCase(db(), QStringLiteral("Verdi"));
    // Moves the clock from 09:05:04 to 09:06:34, so the update has a later time than the
    // registration.
    m_clock->advance(90);
    CaseChart chart = rossi->chart;
    chart.annotazioni = QStringLiteral("dismenorrea");
    ASSERT_TRUE(updateCase(db(), rossi->id, chart, QString()).ok());

    frmStoriaModifiche panel(context(), rossi->numeroPaziente);
    ASSERT_TRUE(load(panel));
    EXPECT_EQ(panel.objectName(), QStringLiteral("frmStoriaModifiche"));
    EXPECT_EQ(panel.lbCaso->text(), QStringLiteral("Caso N. %1").arg(rossi->numeroPaziente));
    // Registration leaves two entries, one for the patient and one for the tracing, and the update
    // adds one for the patient.
    EXPECT_EQ(panel.lbNumRec->text(), QStringLiteral("N. voci : 3")) << "Verdi's rows are not Rossi's";
    EXPECT_EQ(panel.GrigliaStoria->accessibleDescription(), QStringLiteral("GrigliaStoria"));
    EXPECT_EQ(panel.GrigliaStoria->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(panel.Command1->text(), QStringLiteral("CHIUDI"));

    EXPECT_EQ(column(panel, frmStoriaModifiche::Momento),
              (QStringList{"07/03/2024 09:06:34", "07/03/2024 09:05:04", "07/03/2024 09:05:04"}));
    // Both inserts bear the same time, so the time alone cannot order them; the tracing's entry is
    // expected above the patient's.
    EXPECT_EQ(column(panel, frmStoriaModifiche::Tabella),
              (QStringList{QStringLiteral("Pazienti #%1").arg(rossi->id),
                           QStringLiteral("Tracciati #%1").arg(rossi->tracingId),
                           QStringLiteral("Pazienti #%1").arg(rossi->id)}));
    EXPECT_EQ(column(panel, frmStoriaModifiche::Operazione), (QStringList{"update", "insert", "insert"}));
    // The update: its changed fields in the table's order, old to new.
    EXPECT_EQ(panel.GrigliaStoria->item(0, frmStoriaModifiche::Campi)->text(),
              QStringLiteral("Annotazioni:  -> dismenorrea\nCodiceCliente: (vuoto) -> \n"
                             "DataUltimoAggiornamento: 2024-03-07T09:05:04 -> 2024-03-07T09:06:34"));
    EXPECT_FALSE(column(panel, frmStoriaModifiche::Utente).first().isEmpty());

    // The history outlives the case.
    ASSERT_TRUE(deleteCase(db(), context().registryLocation().files(), rossi->numeroPaziente).ok());
    ASSERT_TRUE(panel.CaricaStoria());
    // The deletion adds an entry for each of the two rows it removes: 3 + 2 = 5.
    EXPECT_EQ(panel.lbNumRec->text(), QStringLiteral("N. voci : 5"));
    EXPECT_EQ(column(panel, frmStoriaModifiche::Operazione).mid(0, 2), (QStringList{"delete", "delete"}));
    EXPECT_TRUE(m_presenter->calls().isEmpty());
    static_cast<void>(other);
}

TEST_F(CaseHistoryPanelTest, ATrailThatCannotBeReadIsToldAndThePanelDoesNotShow) {
    // Only the trail's table goes missing under its name; the connection itself still works, so it
    // is the reading of the history that fails.
    ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE RegistroModifiche RENAME TO Altrove")));
    frmStoriaModifiche panel(context(), 1);
    EXPECT_FALSE(load(panel));
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_TRUE(m_presenter->calls()[0].text.startsWith(QStringLiteral("ACCESSO DATI NON RIUSCITO\r\n")))
        << m_presenter->calls()[0].text.toStdString();
}

} // namespace
