// The tracing model and the registry schema name the same things: the columns of Tracciati the model reads and
// writes, and the weight keys of the factory PesiIndicatori rows with their defaults.
#include "assessment/IndicatorWeights.h"
#include "assessment/TracingSheet.h"
#include "assessment/WeightLoader.h"
#include "db/Database.h"
#include "registry/store/RegistrySchema.h"
#include "registry/tables/TracingRow.h"
#include "support/RegistryFixture.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Compares names kept in two places, the database schema and the C++ model, so that a change to
// one alone fails here. The fixture's registry file supplies the schema side, through its table
// description and its factory weight rows. A fresh sheet storing its scores supplies the model
// side.
class SchemaAgreementTest : public RegistryFileTest {
protected:
    QStringList tracciatiColumns() {
        QStringList columns;
        // Gives one row per column of the table, and no rows at all if the table does not exist.
        Statement info = m_db.prepare(QStringLiteral("PRAGMA table_info(Tracciati)"));
        while (info.step() == Statement::Step::Row) {
            columns.append(info.columnText("name").value_or(QString()));
        }
        return columns;
    }
};

TEST_F(SchemaAgreementTest, ModelAndSchemaKnowTheSameTracingColumns) {
    const QStringList schema = tracciatiColumns();
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(schema.isEmpty());
    for (const QString& column : schema) {
        EXPECT_TRUE(isTracciatiColumn(column)) << column.toStdString() << " is in the schema, not in the model";
    }

    // Now the other direction. Names are case-folded because SQLite does not tell column names
    // apart by case.
    QSet<QString> schemaFolded;
    for (const QString& column : schema) {
        schemaFolded.insert(column.toCaseFolded());
    }
    TracingSheet sheet;
    TracingRow stored;
    sheet.storeScoresInto(stored);
    ASSERT_FALSE(stored.columns().isEmpty());
    for (const QString& column : stored.columns()) {
        EXPECT_TRUE(schemaFolded.contains(column.toCaseFolded()))
            << column.toStdString() << " is stored by the model, not in the schema";
    }
}

TEST(TracingColumns, TheRegisterCommandWritesExactlyWhatTheSheetStores) {
    TracingSheet sheet;
    TracingRow stored;
    sheet.storeScoresInto(stored);
    QSet<QString> storedFolded;
    for (const QString& column : stored.columns()) {
        storedFolded.insert(column.toCaseFolded());
    }
    QSet<QString> written;
    for (const QStringView column : scoreColumns()) {
        written.insert(column.toString().toCaseFolded());
    }
    // Comparing whole sets catches a column missing on either side; the two checks after it pin
    // the ends of the list, since a set keeps no order.
    EXPECT_EQ(written, storedFolded);
    EXPECT_EQ(scoreColumns().front(), u"QO");
    EXPECT_EQ(scoreColumns().back(), u"IS");
}

TEST_F(SchemaAgreementTest, FactoryWeightRowsAreEveryKeyAtItsDefault) {
    std::vector<WeightRow> rows;
    Statement query = m_db.prepare(QStringLiteral("SELECT Indicatore, Peso, PesoFactory FROM PesiIndicatori"));
    QSet<QString> seen;
    while (query.step() == Statement::Step::Row) {
        const QString key = query.columnText("Indicatore").value_or(QString());
        // Must be found before going on, as the result is dereferenced in the next lines.
        const std::optional<Weight> weight = IndicatorWeights::findKey(key);
        ASSERT_TRUE(weight) << key.toStdString() << " is no weight key";
        EXPECT_EQ(query.columnDouble("Peso"), IndicatorWeights::defaultValue(*weight)) << key.toStdString();
        EXPECT_EQ(query.columnDouble("PesoFactory"), IndicatorWeights::defaultValue(*weight)) << key.toStdString();
        // Collects the model's own spelling of the key, so two rows for one weight count once and
        // the size below proves that no weight is missing.
        seen.insert(IndicatorWeights::key(*weight));
        rows.push_back({key, query.columnDouble("Peso").value_or(0)});
    }
    EXPECT_EQ(seen.size(), static_cast<qsizetype>(kWeightCount));

    IndicatorWeights loaded;
    // Gives the load something to undo: if the loader skipped this key, the 7 would remain and the
    // final comparison would fail.
    loaded.set(Weight::pIDM, 7); // must come back to its factory value
    ASSERT_TRUE(CaricaPesiIndicatori(loaded, rows));
    EXPECT_EQ(loaded, IndicatorWeights());
}

} // namespace
