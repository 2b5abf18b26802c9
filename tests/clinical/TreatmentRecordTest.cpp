// The treatments record: the selection-flag texts, the list-click and surgical-box rules, loading a stored row and
// storing it in one transaction.
#include "clinical/TreatmentRecord.h"

#include "registry/tables/TracingRow.h"
#include "support/RegistryFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using registry_rows::insertTracing;
using registry_rows::storedColumn;

// Lets the expected lists be written as the same zeros and ones that the stored texts hold; a
// number other than 0 counts as selected.
QList<bool> flags(std::initializer_list<int> values) {
    QList<bool> list;
    for (int value : values) {
        list << (value != 0);
    }
    return list;
}

// The length of the text comes from the list alone, so lists of 8 and 10 items give 8 and 10
// flags. Bars stand only between flags, with none at the end.
TEST(SelectionFlags, TextIsOneFlagPerItemSeparatedByBars) {
    EXPECT_EQ(selectionFlagsText(QList<bool>(8, false)), QStringLiteral("0|0|0|0|0|0|0|0"));
    EXPECT_EQ(selectionFlagsText(QList<bool>(10, false)), QStringLiteral("0|0|0|0|0|0|0|0|0|0"));
    EXPECT_EQ(selectionFlagsText(flags({1, 0, 0, 1, 0, 0, 0, 0})), QStringLiteral("1|0|0|1|0|0|0|0"));
    EXPECT_EQ(selectionFlagsText({}), QString());
}

// A stored text is laid over the current list part by part, so the result depends on what was
// selected before. Null is the exception: it clears the whole list.
TEST(SelectionFlags, StoredTextsReadOverTheList) {
    struct Case {
        const char* name;
        QVariant field;
        QList<bool> before;
        QList<bool> after;
    };
    // Items 0 and 2 are selected, so a kept item can be told from one that was set to either
    // value.
    const QList<bool> mixed = flags({1, 0, 1, 0});
    // In "x|1||0" over the mixed list, the x leaves item 0 selected, the 1 selects item 1, the
    // blank part leaves item 2 selected and the 0 leaves item 3 unselected, giving 1, 1, 1, 0.
    // Numbers other than 0 count as selected, so "-1" reads as true.
    const Case cases[] = {
        {"null unselects every item", QVariant(), mixed, flags({0, 0, 0, 0})},
        {"short text leaves the rest as they were", QStringLiteral("1|1"), flags({0, 0, 0, 0}), flags({1, 1, 0, 0})},
        {"short text keeps a selected rest", QStringLiteral("0"), mixed, flags({0, 0, 1, 0})},
        {"parts beyond the list are ignored", QStringLiteral("0|1|0|1|1|1"), mixed, flags({0, 1, 0, 1})},
        {"text is trimmed", QStringLiteral("  1|0|0|1  "), flags({0, 1, 1, 0}), flags({1, 0, 0, 1})},
        {"unreadable parts keep their items", QStringLiteral("x|1||0"), mixed, flags({1, 1, 1, 0})},
        {"engine booleans read", QStringLiteral("true|False|-1|0"), flags({0, 1, 0, 1}), flags({1, 0, 1, 0})},
        {"empty text changes nothing", QStringLiteral(""), mixed, mixed},
    };
    for (const Case& c : cases) {
        // A copy, because applySelectionFlags changes the list it is given and the cases are
        // constant.
        QList<bool> selected = c.before;
        applySelectionFlags(c.field, selected);
        EXPECT_EQ(selected, c.after) << c.name;
    }
}

// Stored flags carry no names, only positions. Moving, inserting or removing an item would make
// existing texts select other treatments, so sizes and some fixed positions are pinned here.
TEST(SelectionFlags, ListsKeepTheirItemsInTheirOrder) {
    EXPECT_EQ(treatmentListItems(TreatmentList::Effettuati).size(), 8);
    EXPECT_EQ(treatmentListItems(TreatmentList::Consigliati), treatmentListItems(TreatmentList::Effettuati));
    EXPECT_EQ(treatmentListItems(TreatmentList::Effettuati).first(), QStringLiteral("estroprogestinico"));
    EXPECT_EQ(treatmentListItems(TreatmentList::Effettuati).last(), QStringLiteral("progestinico vaginale"));
    EXPECT_EQ(treatmentListItems(TreatmentList::Diagnostiche).size(), 10);
    EXPECT_EQ(treatmentListItems(TreatmentList::Diagnostiche)[3], QStringLiteral("RM - Risonanza Magnetica"));
    EXPECT_EQ(treatmentListItems(TreatmentList::Diagnostiche).last(), QStringLiteral("Consulenza anestesiologica"));
}

// Selecting an item in the performed list opens the boxes that belong to it; unselecting it closes
// them and discards what was typed.
TEST(TreatmentRecordRules, PerformedItemsOpenAndEmptyTheirBoxes) {
    TreatmentRecord record;
    // Stops one short of the count because the last box, NoteChirurgia, depends on no selection
    // and is open from the start.
    for (int text = 0; text < kTreatmentTextCount - 1; ++text) {
        EXPECT_FALSE(record.isEnabled(static_cast<TreatmentText>(text))) << text;
    }
    EXPECT_TRUE(record.isEnabled(TreatmentText::NoteChirurgia));

    // "estroprogestinico": the type box and the first period box; unselected, both emptied.
    record.setSelected(TreatmentList::Effettuati, 0, true);
    EXPECT_TRUE(record.isEnabled(TreatmentText::TipoProgestinico));
    EXPECT_TRUE(record.isEnabled(TreatmentText::Periodo0));
    EXPECT_FALSE(record.isEnabled(TreatmentText::Periodo1));
    record.setText(TreatmentText::TipoProgestinico, QStringLiteral("con sospensione"));
    record.setText(TreatmentText::Periodo0, QStringLiteral("da 30 gg"));
    // Created after both texts were typed, so it counts only the changes made by the unselecting.
    QSignalSpy texts(&record, &TreatmentRecord::textChanged);
    record.setSelected(TreatmentList::Effettuati, 0, false);
    EXPECT_FALSE(record.isEnabled(TreatmentText::TipoProgestinico));
    EXPECT_FALSE(record.isEnabled(TreatmentText::Periodo0));
    EXPECT_EQ(record.text(TreatmentText::TipoProgestinico), QString());
    EXPECT_EQ(record.text(TreatmentText::Periodo0), QString());
    // One signal for each emptied box, the type and the first period; views that follow
    // textChanged learn of both.
    EXPECT_EQ(texts.count(), 2);

    // Items 1 to 5: their own period box only.
    record.setSelected(TreatmentList::Effettuati, 5, true);
    EXPECT_TRUE(record.isEnabled(TreatmentText::Periodo5));
    // The type box belongs to item 0, so another item's period box opens without it.
    EXPECT_FALSE(record.isEnabled(TreatmentText::TipoProgestinico));

    // "progestinico orale" changes no box; neither does the recommended list.
    QSignalSpy enabled(&record, &TreatmentRecord::enabledChanged);
    record.setSelected(TreatmentList::Effettuati, 6, true);
    record.setSelected(TreatmentList::Consigliati, 0, true);
    record.setSelected(TreatmentList::Consigliati, 0, false);
    // Covers all three calls above: item 6 has no box, and the recommended list opens none even
    // for item 0, which does so in the performed list.
    EXPECT_EQ(enabled.count(), 0);
    // The selection itself is still taken, although no box reacts to it.
    EXPECT_TRUE(record.isSelected(TreatmentList::Effettuati, 6));
}

// The surgery flag rules its type box as a performed item rules its own: clearing the flag closes
// the box and drops the text.
TEST(TreatmentRecordRules, SurgeryBoxOpensAndEmptiesTheSurgeryType) {
    TreatmentRecord record;
    record.setSurgery(true);
    EXPECT_TRUE(record.isEnabled(TreatmentText::TipoChirurgia));
    record.setText(TreatmentText::TipoChirurgia, QStringLiteral("multidisciplinare"));
    record.setSurgery(false);
    EXPECT_FALSE(record.isEnabled(TreatmentText::TipoChirurgia));
    EXPECT_EQ(record.text(TreatmentText::TipoChirurgia), QString());
}

// Loading differs from clicking: stored texts are shown even where their box stays closed, and the
// open boxes are worked out from the loaded selections and the surgery flag.
TEST(TreatmentRecordRules, LoadingFillsEveryBoxAndOpensThoseOfTheSelectedTreatments) {
    TracingRow row;
    row.setValue(u"ListaTrattamentiEffettuati", QStringLiteral("0|1|0|1"));
    row.setValue(u"ListaTrattamentiConsigliati", QStringLiteral("1|1"));
    row.setValue(u"ListaDiagnostica", QVariant());
    row.setValue(u"TipoProgestinico", QStringLiteral("senza sospensione")); // item 0 not selected: kept, closed
    row.setValue(u"PeriodoAnaloghi", QStringLiteral("da 90 gg"));
    row.setValue(u"PeriodoDIU", QVariant());
    row.setValue(u"TrattamentoChirugico", 1);
    row.setValue(u"TipoTrattamentoChirurgico", QVariant());
    row.setValue(u"NotePreChirurgia", QStringLiteral("digiuno"));

    TreatmentRecord record;
    record.load(row);
    // The stored text has only four flags; the other four items keep the unselected state of the
    // fresh record.
    EXPECT_EQ(record.selection(TreatmentList::Effettuati), flags({0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(record.selection(TreatmentList::Consigliati), flags({1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(record.selection(TreatmentList::Diagnostiche), QList<bool>(10, false));
    // Unselecting item 0 by a click would have emptied this text. Loading keeps it, so that
    // opening a record does not lose stored data.
    EXPECT_EQ(record.text(TreatmentText::TipoProgestinico), QStringLiteral("senza sospensione"));
    EXPECT_EQ(record.text(TreatmentText::Periodo1), QStringLiteral("da 90 gg"));
    EXPECT_EQ(record.text(TreatmentText::Periodo2), QString());
    EXPECT_EQ(record.text(TreatmentText::NoteChirurgia), QStringLiteral("digiuno"));
    EXPECT_TRUE(record.surgery());
    EXPECT_EQ(record.text(TreatmentText::TipoChirurgia), QString());
    // The box opens because of the surgery flag, even though its own stored text is null.
    EXPECT_TRUE(record.isEnabled(TreatmentText::TipoChirurgia));
    // Indexed by the text's enum value: items 1 and 3 are selected, which opens Periodo1 at index
    // 2 and Periodo3 at index 4. The array needs an entry for each value up to Periodo5, the end
    // of the loop below.
    const bool open[] = {false, false, true, false, true, false, false};
    for (int text = 0; text <= static_cast<int>(TreatmentText::Periodo5); ++text) {
        EXPECT_EQ(record.isEnabled(static_cast<TreatmentText>(text)), open[text]) << text;
    }
}

// Starts from one tracing whose treatment columns already hold values, so a test can see both an
// overwrite and a row left untouched.
class TreatmentStoreTest : public RegistryFileTest {
protected:
    void SetUp() override {
        RegistryFileTest::SetUp();
        // The only tracing in the registry, which is why the update below can do without a
        // condition.
        m_id = insertTracing(m_db, 1540021, 1, QStringLiteral("ROSMAR34"));
        ASSERT_TRUE(m_db.exec(QStringLiteral(
            "UPDATE Tracciati SET ListaTrattamentiEffettuati = '1|1', ListaTrattamentiConsigliati = '0|0|1', "
            "ListaDiagnostica = '1', TrattamentoChirugico = 1, TipoTrattamentoChirurgico = 'monodisciplinare', "
            "PeriodoProgestinico = 'da 15 gg', NotePreChirurgia = 'prima'")));
    }

    // Reads from the database on each call, so checks see what was really written and not what the
    // record holds.
    [[nodiscard]] QVariant stored(const char* column) { return storedColumn(m_db, m_id, QString::fromLatin1(column)); }

    qint64 m_id = 0;
};

// An empty record is stored in full: columns are overwritten, not skipped, so the earlier '1|1'
// becomes eight zeros and the surgery flag goes from 1 to 0.
TEST_F(TreatmentStoreTest, NothingSelectedStoresZerosFalseAndEmptyTexts) {
    TreatmentRecord record;
    ASSERT_TRUE(storeTreatments(m_db, m_id, record).ok()) << m_db.lastError().toStdString();
    EXPECT_EQ(stored("ListaTrattamentiEffettuati").toString(), QStringLiteral("0|0|0|0|0|0|0|0"));
    EXPECT_EQ(stored("ListaTrattamentiConsigliati").toString(), QStringLiteral("0|0|0|0|0|0|0|0"));
    EXPECT_EQ(stored("ListaDiagnostica").toString(), QStringLiteral("0|0|0|0|0|0|0|0|0|0"));
    EXPECT_EQ(stored("TrattamentoChirugico").toInt(), 0);
    EXPECT_EQ(stored("TipoTrattamentoChirurgico").toString(), QString());
    EXPECT_EQ(stored("PeriodoProgestinico").toString(), QString());
    EXPECT_EQ(stored("NotePreChirurgia").toString(), QString());
}

// Takes a filled record through the database into a second one and expects the two to agree in
// selections, texts and open boxes.
TEST_F(TreatmentStoreTest, StoreAndLoadGiveTheSameRecord) {
    TreatmentRecord record;
    record.setSelected(TreatmentList::Effettuati, 0, true);
    record.setText(TreatmentText::TipoProgestinico, QStringLiteral("con sospensione"));
    record.setText(TreatmentText::Periodo0, QStringLiteral("da 180 gg"));
    record.setSelected(TreatmentList::Diagnostiche, 9, true);
    record.setSurgery(true);
    record.setText(TreatmentText::TipoChirurgia, QStringLiteral("multidisciplinare"));
    // The apostrophe would end a quoted SQL text early, so it checks that the value reaches the
    // column unchanged.
    record.setText(TreatmentText::NoteChirurgia, QStringLiteral("l'anestesista"));
    ASSERT_TRUE(storeTreatments(m_db, m_id, record).ok());
    EXPECT_EQ(stored("ListaTrattamentiEffettuati").toString(), QStringLiteral("1|0|0|0|0|0|0|0"));
    EXPECT_EQ(stored("ListaDiagnostica").toString(), QStringLiteral("0|0|0|0|0|0|0|0|0|1"));
    EXPECT_EQ(stored("TrattamentoChirugico").toInt(), 1);

    TracingRow row;
    // The columns to read back come from the record's own store steps, so a column added there
    // joins the round trip without a change here.
    for (const ColumnValues& step : record.storeSteps()) {
        for (const ColumnValue& column : step) {
            row.setValue(column.column, stored(column.column.toLatin1().constData()));
        }
    }
    TreatmentRecord again;
    again.load(row);
    for (TreatmentList list : {TreatmentList::Effettuati, TreatmentList::Consigliati, TreatmentList::Diagnostiche}) {
        EXPECT_EQ(again.selection(list), record.selection(list));
    }
    for (int text = 0; text < kTreatmentTextCount; ++text) {
        const auto which = static_cast<TreatmentText>(text);
        EXPECT_EQ(again.text(which), record.text(which)) << text;
        // Open boxes are compared as well, since loading has to work them out again from the
        // selections and the surgery flag.
        EXPECT_EQ(again.isEnabled(which), record.isEnabled(which)) << text;
    }
}

TEST_F(TreatmentStoreTest, AFailureInTheMiddleLeavesTheRowAsItWas) {
    // The investigations step (the fourth of five) fails after three steps have written.
    ASSERT_TRUE(m_db.exec(QStringLiteral("CREATE TRIGGER Guasto BEFORE UPDATE OF ListaDiagnostica ON Tracciati "
                                         "BEGIN SELECT RAISE(ABORT, 'guasto simulato'); END")));
    TreatmentRecord record;
    // Makes the new text of the performed list differ from the stored '1|1', so a write that
    // survived the failure would show.
    record.setSelected(TreatmentList::Effettuati, 3, true);
    const Status status = storeTreatments(m_db, m_id, record);
    ASSERT_FALSE(status.ok());
    // The database's own message must reach the caller inside the returned error.
    EXPECT_TRUE(status.error().contains(QStringLiteral("guasto simulato"))) << status.error().toStdString();
    // Reads on this connection would also see uncommitted writes, so the values below count as
    // restored only if the transaction has ended.
    EXPECT_FALSE(m_db.inTransaction());
    EXPECT_EQ(stored("ListaTrattamentiEffettuati").toString(), QStringLiteral("1|1"));
    EXPECT_EQ(stored("ListaTrattamentiConsigliati").toString(), QStringLiteral("0|0|1"));
    EXPECT_EQ(stored("PeriodoProgestinico").toString(), QStringLiteral("da 15 gg"));
    EXPECT_EQ(stored("TrattamentoChirugico").toInt(), 1);
    EXPECT_EQ(stored("NotePreChirurgia").toString(), QStringLiteral("prima"));
}

// An SQL update that matches no row is not an error in itself, so the store has to notice the
// missing tracing and report it. The fixture holds a single tracing, so its ID plus 7 belongs to
// none.
TEST_F(TreatmentStoreTest, AMissingTracingFailsWritingNothing) {
    TreatmentRecord record;
    const Status status = storeTreatments(m_db, m_id + 7, record);
    ASSERT_FALSE(status.ok());
    // The existing tracing keeps its values: a wrong ID must not touch another row.
    EXPECT_EQ(stored("ListaTrattamentiEffettuati").toString(), QStringLiteral("1|1"));
}

} // namespace
