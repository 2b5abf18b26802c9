// The indicator weights in a registry file: what a tracing panel loads (with the system's notices) and the weights
// grid's model, which saves its changes in one transaction.
#include "assessment/WeightStore.h"
#include "db/Database.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/AuditTrail.h"
#include "support/QtPrinters.h"
#include "support/RegistryFixture.h"
#include "support/ScriptedPresenter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPresenter::Kind;

// LoadIndicatorWeights and the grid's model both work on the PesiIndicatori table of the inherited
// registry m_db. The loader is given no presenter, yet its notices arrive in m_presenter, where
// the tests read them back in the order of the calls.
class WeightStoreTest : public RegistryFileTest {
protected:
    // Reads the table directly, so a saved weight is checked without help from the model or the
    // loader. A missing row and a null weight both give -1, which no test expects as a weight.
    [[nodiscard]] double storedPeso(const QString& key) {
        Statement read = m_db.prepare(QStringLiteral("SELECT Peso FROM PesiIndicatori WHERE Indicatore = ?1"));
        EXPECT_TRUE(read.bindText(1, key));
        return read.step() == Statement::Step::Row ? read.columnDouble(0).value_or(-1) : -1;
    }

    // Finds the row by the indicator's displayed key, so the tests don't depend on the grid's
    // sorting. An unknown key gives -1, from which no valid model index can be made.
    [[nodiscard]] int rowOf(const WeightsTableModel& model, const QString& key) const {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, WeightsTableModel::Indicatore).data().toString() == key) {
                return row;
            }
        }
        return -1;
    }

    ScopedScriptedPresenter m_presenter;
};

// A fresh registry holds the same weights as the defaults and loads without a notice. Only a value
// that differs shows that the table is really read: 3 here, against the 1,5 the grid test finds
// for the same indicator.
TEST_F(WeightStoreTest, ThePanelTakesTheRegistrysWeightsOverTheDefaults) {
    EXPECT_EQ(LoadIndicatorWeights(m_db), IndicatorWeights());
    EXPECT_TRUE(m_presenter->calls().isEmpty());

    ASSERT_TRUE(m_db.exec(QStringLiteral("UPDATE PesiIndicatori SET Peso = 3 WHERE Indicatore = 'pTrafittivo'")));
    EXPECT_EQ(LoadIndicatorWeights(m_db)[Weight::pTrafittivo], 3.0);
}

// Both failures end in the default weights but are told differently: an empty table brings one
// timed notice, a missing table an error panel followed by two notices.
TEST_F(WeightStoreTest, AnUnreadableTableGivesTheDefaultsWithTheSystemsNotices) {
    ASSERT_TRUE(m_db.exec(QStringLiteral("DELETE FROM PesiIndicatori")));
    EXPECT_EQ(LoadIndicatorWeights(m_db), IndicatorWeights());
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].kind, Kind::TimedNotice);
    EXPECT_EQ(
        m_presenter->calls()[0].text,
        QStringLiteral("Non è stato possibile trovare il file dei pesi\r\n\r\nSaranno assunti i valori di default"));
    EXPECT_EQ(m_presenter->calls()[0].durationMs, 1500);
    EXPECT_FALSE(m_presenter->calls()[0].nonModal);

    // The recorded calls pile up; without clearing them, the indexes below would start at the
    // notice from the empty table.
    m_presenter->clearCalls();
    ASSERT_TRUE(m_db.exec(QStringLiteral("DROP TABLE PesiIndicatori")));
    EXPECT_EQ(LoadIndicatorWeights(m_db), IndicatorWeights());
    const QList<ScriptedPresenter::Call>& calls = m_presenter->calls();
    // ASSERT rather than EXPECT, because the lines below index into the list and must not run on a
    // shorter one.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].kind, Kind::OkPanel);
    EXPECT_EQ(calls[0].colourCode, kColourRed);
    EXPECT_TRUE(calls[0].text.startsWith(QStringLiteral("ACCESSO DATI NON RIUSCITO\r\n")));
    EXPECT_TRUE(calls[0].text.contains(QStringLiteral("PesiIndicatori"))) << calls[0].text.toStdString();
    EXPECT_EQ(calls[1].text,
              QStringLiteral("Non è stato possibile collegare la tabella dei pesi\r\n\r\nSaranno assunti i valori di "
                             "default"));
    EXPECT_TRUE(calls[2].text.startsWith(QStringLiteral("Non è stato possibile trovare il file dei pesi")));
}

// Covers what the grid displays, which cells accept input and which values are refused, without
// saving anything.
TEST_F(WeightStoreTest, TheGridShowsTheTableAndEditsOnlyTheWeight) {
    WeightsTableModel model;
    ASSERT_TRUE(model.reload(m_db).ok());
    EXPECT_EQ(model.rowCount(), static_cast<int>(kWeightCount));
    EXPECT_EQ(model.columnCount(), 4);
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column) {
        headers << model.headerData(column, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Sezione Componente"), QStringLiteral("Indicatore"),
                                    QStringLiteral("Valore Peso"), QStringLiteral("Modello base")}));

    const int trafittivo = rowOf(model, QStringLiteral("pTrafittivo"));
    ASSERT_GE(trafittivo, 0);
    const QModelIndex peso = model.index(trafittivo, WeightsTableModel::Peso);
    EXPECT_EQ(peso.data().toString(), QStringLiteral("1,5"));
    EXPECT_EQ(model.index(trafittivo, WeightsTableModel::Sezione).data().toString(),
              QStringLiteral("Caratterizzazione del dolore"));
    EXPECT_TRUE(model.flags(peso) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(trafittivo, WeightsTableModel::PesoFactory)) & Qt::ItemIsEditable);
    // The model refuses the value itself; it does not rely on the view honouring the missing
    // editable flag.
    EXPECT_FALSE(model.setData(model.index(trafittivo, WeightsTableModel::Indicatore), QStringLiteral("pX")));

    // A word, an empty string and a boolean are refused. The boolean needs a check of its type,
    // since QVariant would readily convert true to the number 1.
    for (const QVariant& refused : {QVariant(QStringLiteral("due")), QVariant(QString()), QVariant(true)}) {
        EXPECT_FALSE(model.setData(peso, refused)) << refused.toString().toStdString();
    }
    EXPECT_FALSE(model.hasChanges());
    // Text with a decimal comma is accepted and shown the same way; the saving test enters a plain
    // integer and a text with a decimal point.
    EXPECT_TRUE(model.setData(peso, QStringLiteral("2,25")));
    EXPECT_EQ(peso.data().toString(), QStringLiteral("2,25"));
    EXPECT_TRUE(model.hasChanges());
}

// Edits stay in the model until saveChanges writes them in one transaction. The test first makes
// that save fail halfway, then lifts the obstacle and saves the same edits again.
TEST_F(WeightStoreTest, SavingWritesEveryChangedWeightOrNone) {
    WeightsTableModel model;
    ASSERT_TRUE(model.reload(m_db).ok());
    ASSERT_TRUE(model.setData(model.index(rowOf(model, QStringLiteral("pIDM")), WeightsTableModel::Peso), 4));
    ASSERT_TRUE(model.setData(model.index(rowOf(model, QStringLiteral("pISTC")), WeightsTableModel::Peso),
                              QStringLiteral("0.5")));

    // The second change is refused by the database: the first is not kept either.
    ASSERT_TRUE(m_db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON PesiIndicatori WHEN "
                                         "old.Indicatore = 'pISTC' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    EXPECT_FALSE(model.saveChanges(m_db).ok());
    // The trigger fires for pISTC alone, so the update of pIDM is not refused itself. Its old
    // value 1 is back only because the whole transaction was undone.
    EXPECT_EQ(storedPeso(QStringLiteral("pIDM")), 1.0);
    // After a failed save the edits must stay pending: the next saveChanges succeeds without
    // anything being entered again.
    EXPECT_TRUE(model.hasChanges());
    EXPECT_TRUE(readAuditTrail(m_db)->isEmpty()) << "nothing saved, nothing recorded";

    ASSERT_TRUE(m_db.exec(QStringLiteral("DROP TRIGGER refuse")));
    ASSERT_TRUE(model.saveChanges(m_db).ok());
    EXPECT_EQ(storedPeso(QStringLiteral("pIDM")), 4.0);
    EXPECT_EQ(storedPeso(QStringLiteral("pISTC")), 0.5);
    // A weight that was not edited keeps its value.
    EXPECT_EQ(storedPeso(QStringLiteral("pIDP")), 1.0);
    EXPECT_FALSE(model.hasChanges());
    EXPECT_EQ(LoadIndicatorWeights(m_db)[Weight::pISTC], 0.5);

    // One trail row per saved weight, with its old and new value and no case.
    const Result<QList<AuditEntry>> trail = readAuditTrail(m_db);
    ASSERT_TRUE(trail.ok()) << trail.error().toStdString();
    ASSERT_EQ(trail->size(), 2);
    QStringList saved;
    // Weights belong to no patient, so the entry's patient number must be absent rather than 0.
    for (const AuditEntry& entry : *trail) {
        EXPECT_EQ(entry.tabella, QStringLiteral("PesiIndicatori"));
        EXPECT_EQ(entry.operazione, QStringLiteral("update"));
        EXPECT_FALSE(entry.numeroPaziente.has_value());
        saved << entry.campi;
    }
    // Sorted so that the order in which the weights were saved doesn't matter. Each entry lists
    // the old value before the new one: [1,0.5] is pISTC going from 1 to 0.5, [1,4] is pIDM.
    saved.sort();
    EXPECT_EQ(saved, (QStringList{QStringLiteral("{\"Peso\":[1,0.5]}"), QStringLiteral("{\"Peso\":[1,4]}")}));
}

} // namespace
