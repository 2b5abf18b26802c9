// The one home of each registry table (PatientTable, TracingTable): column names given by callers reach SQL only
// as the schema spells them, so a name that is no column refuses the whole write; values are bound; every write
// joins the caller's transaction or holds the file's writer lock in a transaction of its own.
#include "core/platform/FileLock.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "registry/store/RegistrySchema.h"
#include "registry/store/RegistryUpgrade.h"
#include "registry/tables/PatientTable.h"
#include "registry/tables/TracingTable.h"
#include "support/EngineFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// On both engines: the registry file and a server database.
class RegistryTablesTest : public EngineTest {
protected:
    // The base fixture runs first. A fatal failure or a skip inside it only returns from the
    // base's own SetUp, so both are looked at here before the registry is opened; without that
    // check the opening would go on against an engine that was never prepared.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(openRegistry(m_db));
        // A refused writer gives up after this short wait, which keeps the tests that provoke a
        // refusal quick.
        m_db.setBusyTimeout(100);
    }

    // The writer lock test derives the lock's path from this name, so it has to be the file the
    // registry is opened from. It has no meaning when the test runs on the server.
    [[nodiscard]] QString file() const { return m_dir.filePath(QStringLiteral("t.cvd")); }

    // The one value a query gives; an invalid variant when it gives no row.
    [[nodiscard]] QVariant stored(const QString& sql, const QVariantList& values = {}) {
        // A query that fails to prepare or bind marks the test as failed but does not stop it. An
        // invalid variant also answers isNull() with true, so a caller checking for NULL learns
        // that a row exists only from another check, such as rows().
        Statement query = m_db.prepare(sql);
        EXPECT_TRUE(query.isValid()) << m_db.lastError().toStdString();
        EXPECT_TRUE(query.bindAll(values)) << query.errorText().toStdString();
        return query.step() == Statement::Step::Row ? query.value(0) : QVariant();
    }
    [[nodiscard]] qint64 rows(const QString& table) {
        // A table name cannot be a bound parameter, so it is joined into the SQL as text: pass
        // only literal names of the schema.
        return stored(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }

    Database m_db;
};

// Rebuilds the tracing table without the two staging columns, with one row already in it, then
// checks that the upgrade adds the columns, keeps the row and leaves the new columns writable.
TEST_P(RegistryTablesTest, AnEarlierRegistryGetsTheStagingColumnsAndKeepsItsTracings) {
    if (onServer()) {
        GTEST_SKIP() << "an earlier registry is a file";
    }
    const Result<qint64> tracing = insertTracing(
        m_db,
        {{QStringLiteral("NumeroPaziente"), 7}, {QStringLiteral("OrdinaleFollowup"), 1}, {QStringLiteral("ASRM"), 20}});
    ASSERT_TRUE(tracing.ok()) << tracing.error().toStdString();
    // The tracings as an earlier version made them: every column but the two of the staging's cells.
    Statement info = m_db.prepare(QStringLiteral("PRAGMA table_info(Tracciati)"));
    QStringList earlier;
    while (info.step() == Statement::Step::Row) {
        const QString name = info.columnText("name").value_or(QString());
        if (name != QStringLiteral("ASRMcelle") && name != QStringLiteral("ASRMendometriosi")) {
            earlier << Database::quoteIdentifier(name);
        }
    }
    // CREATE TABLE ... AS SELECT copies column names and rows but no primary key or other
    // constraints. ID thus becomes an ordinary column that keeps its values, which is why the row
    // can still be found by the ID its insertion returned.
    ASSERT_TRUE(m_db.exec(QStringLiteral("CREATE TABLE Earlier AS SELECT %1 FROM Tracciati; DROP TABLE Tracciati; "
                                         "ALTER TABLE Earlier RENAME TO Tracciati")
                              .arg(earlier.join(QStringLiteral(", ")))))
        << m_db.lastError().toStdString();
    ASSERT_FALSE(m_db.columnName(QStringLiteral("Tracciati"), QStringLiteral("ASRMcelle")));
    // The second run meets columns that are already there and must succeed as well, since a
    // registry may be upgraded more than once.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(ensureStagingColumns(m_db).ok()) << m_db.lastError().toStdString();
    }
    // The old value is untouched, and the row written before the upgrade reads NULL in the added
    // column until an update fills it.
    EXPECT_EQ(stored(QStringLiteral("SELECT ASRM FROM Tracciati WHERE ID = ?1"), {*tracing}).toDouble(), 20.0);
    EXPECT_TRUE(stored(QStringLiteral("SELECT ASRMcelle FROM Tracciati WHERE ID = ?1"), {*tracing}).isNull());
    EXPECT_TRUE(updateTracingColumns(
                    m_db, *tracing,
                    {{QStringLiteral("ASRMcelle"), QStringLiteral("LB44(0)")}, {QStringLiteral("ASRMendometriosi"), 4}})
                    .ok());
    EXPECT_EQ(stored(QStringLiteral("SELECT ASRMcelle FROM Tracciati WHERE ID = ?1"), {*tracing}).toString(),
              QStringLiteral("LB44(0)"));
}

// Tries each bad name through the update and both inserts, then checks that the one good row is as
// it was first written and that no row was added.
TEST_P(RegistryTablesTest, ANameThatIsNoColumnOfTheTableRefusesTheWholeWrite) {
    const Result<qint64> tracing = insertTracing(
        m_db, {{QStringLiteral("NumeroPaziente"), 7}, {QStringLiteral("CodicePaziente"), QStringLiteral("ROMAR-36")}});
    ASSERT_TRUE(tracing.ok()) << tracing.error().toStdString();

    const QString refused[] = {
        QStringLiteral("Sconosciuta"),                 // misspelt
        QStringLiteral("QO = 99, CodicePaziente"),     // an assignment
        QStringLiteral("QO\""),                        // a quote that would close the identifier
        QStringLiteral("\"QO\""),                      // the column already quoted
        QStringLiteral("QO; DROP TABLE Pazienti; --"), // a second statement
        QStringLiteral(" QO"),                         // not the name as the schema spells it
        QString(),                                     // no name
    };
    for (const QString& name : refused) {
        // The valid column comes first and the bad name second: a write that applied its columns
        // one at a time would leave RIFIUTATO behind, and the checks after the loop would find it.
        const ColumnValues columns{{QStringLiteral("CodicePaziente"), QStringLiteral("RIFIUTATO")}, {name, 99}};
        const Status updated = updateTracingColumns(m_db, *tracing, columns);
        EXPECT_FALSE(updated.ok()) << name.toStdString();
        // The message repeats the name exactly as it was given, including the empty one, where two
        // spaces are left between "column" and "in".
        EXPECT_TRUE(updated.error().startsWith(QStringLiteral("no column ") + name + QStringLiteral(" in table")))
            << updated.error().toStdString();
        EXPECT_FALSE(insertTracing(m_db, columns).ok()) << name.toStdString();
        EXPECT_FALSE(insertPatient(m_db, {{QStringLiteral("Nome"), QStringLiteral("RIFIUTATO")}, {name, 99}}).ok())
            << name.toStdString();
    }
    // Both spellings reach the same column once case is ignored, so the pair is refused instead of
    // letting one value silently win over the other.
    const Status twice = updateTracingColumns(m_db, *tracing, {{QStringLiteral("QO"), 1}, {QStringLiteral("qo"), 2}});
    EXPECT_FALSE(twice.ok());
    EXPECT_TRUE(twice.error().contains(QLatin1String("given twice"))) << twice.error().toStdString();
    EXPECT_FALSE(insertTracing(m_db, {}).ok());

    EXPECT_EQ(stored(QStringLiteral("SELECT CodicePaziente FROM Tracciati WHERE ID = ?1"), {*tracing}).toString(),
              QStringLiteral("ROMAR-36"));
    EXPECT_TRUE(stored(QStringLiteral("SELECT QO FROM Tracciati WHERE ID = ?1"), {*tracing}).isNull());
    EXPECT_EQ(rows(QStringLiteral("Tracciati")), 1);
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 0) << "the table is there and holds nothing";
    EXPECT_FALSE(m_db.inTransaction());
}

TEST_P(RegistryTablesTest, NamesReachTheSchemasColumnsWhateverTheirCaseAndValuesAreBound) {
    // Holds both kinds of quote and a second statement. It can come back unchanged, with the table
    // still there at the end, only if it travels as a bound value and not as SQL text.
    const QString hostile = QStringLiteral("O'Neil\"; DROP TABLE Tracciati; --");
    // The length is given because the data starts with a zero byte, where a C string would end:
    // one zero byte and the six characters of the tag make 7.
    const QByteArray chart("\0<svg/>", 7);
    // The engine folds only ASCII letters: written as given, "etÀpaziente" would be no column of it.
    const Result<qint64> tracing = insertTracing(m_db, {{QStringLiteral("numeropaziente"), 7},
                                                        {QStringLiteral("etÀpaziente"), 36},
                                                        {QStringLiteral("DATATRACCIATO"), QDate(2024, 3, 5)},
                                                        {QStringLiteral("CodicePaziente"), hostile},
                                                        {QStringLiteral("GrafoBase"), chart}});
    ASSERT_TRUE(tracing.ok()) << tracing.error().toStdString();
    Statement row = m_db.prepare(QStringLiteral("SELECT * FROM Tracciati WHERE ID = ?1"));
    ASSERT_TRUE(row.bindInt(1, *tracing) && row.step() == Statement::Step::Row);
    EXPECT_EQ(row.columnInt64("NumeroPaziente"), 7);
    EXPECT_EQ(row.columnInt(QStringLiteral("EtàPaziente")), 36);
    EXPECT_EQ(row.columnDate("DataTracciato"), QDate(2024, 3, 5));
    EXPECT_EQ(row.columnText("CodicePaziente"), hostile);
    EXPECT_EQ(row.columnBlob("GrafoBase"), chart);
    // Lets go of the query, which was stepped to its row but not to its end, before the same
    // connection writes to that table.
    row = Statement();

    // The empty braces make an invalid variant, which is stored as NULL: this is how a caller
    // clears a column.
    ASSERT_TRUE(
        updateTracingColumns(m_db, *tracing, {{QStringLiteral("QO"), 12.5}, {QStringLiteral("CodicePaziente"), {}}})
            .ok());
    EXPECT_EQ(stored(QStringLiteral("SELECT QO FROM Tracciati WHERE ID = ?1"), {*tracing}).toDouble(), 12.5);
    EXPECT_TRUE(stored(QStringLiteral("SELECT CodicePaziente FROM Tracciati WHERE ID = ?1"), {*tracing}).isNull());

    // The table holds a single row, so the next ID belongs to none. An update that matches no row
    // is reported as a failure, so a caller learns that the tracing has gone.
    const Status missing = updateTracingColumns(m_db, *tracing + 1, {{QStringLiteral("QO"), 1.0}});
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), QStringLiteral("the tracing row %1 is no longer in the registry").arg(*tracing + 1));

    const Result<qint64> patient =
        insertPatient(m_db, {{QStringLiteral("cognomeinchiaro"), hostile}, {QStringLiteral("NumeroPaziente"), 7}});
    ASSERT_TRUE(patient.ok()) << patient.error().toStdString();
    EXPECT_EQ(stored(QStringLiteral("SELECT CognomeInChiaro FROM Pazienti WHERE ID = ?1"), {*patient}).toString(),
              hostile);
    EXPECT_EQ(rows(QStringLiteral("Tracciati")), 1);
}

TEST_P(RegistryTablesTest, EachWriteJoinsTheCallersTransactionOrHoldsTheWriterLockInOneOfItsOwn) {
    const Result<qint64> patient = insertPatient(m_db, {{QStringLiteral("NumeroPaziente"), 7}});
    const Result<qint64> tracing =
        insertTracing(m_db, {{QStringLiteral("NumeroPaziente"), 7}, {QStringLiteral("OrdinaleFollowup"), 1}});
    ASSERT_TRUE(patient.ok() && tracing.ok());
    EXPECT_FALSE(m_db.inTransaction()) << "alone, each write commits";

    const FollowUpPlan plan{2, QStringLiteral("ROMAR-36")};
    // Runs all seven writes before a status is looked at, in the order listed, as a braced list is
    // evaluated left to right. The deletions stand last because the update needs the tracing of
    // case 7 to be there still.
    const auto everyWrite = [&] {
        return QList<Status>{updateTracingColumns(m_db, *tracing, {{QStringLiteral("QO"), 5.0}}),
                             createFollowUp(m_db, 7, plan).status(),
                             insertTracing(m_db, {{QStringLiteral("NumeroPaziente"), 8}}).status(),
                             insertPatient(m_db, {{QStringLiteral("NumeroPaziente"), 8}}).status(),
                             fillSurnameSearchKeys(m_db),
                             deleteCaseTracings(m_db, m_dir.filePath(QStringLiteral("immagini")), 7).status(),
                             deletePatient(m_db, 7)};
    };
    {
        Transaction caller(m_db);
        ASSERT_TRUE(caller.isActive());
        for (const Status& written : everyWrite()) {
            EXPECT_TRUE(written.ok()) << written.error().toStdString();
        }
        EXPECT_TRUE(m_db.inTransaction()) << "the caller's transaction is still open";
        // One patient to begin with, plus number 8 inserted, minus number 7 deleted, gives 1: the
        // joined writes are visible inside the transaction that is still open.
        EXPECT_EQ(rows(QStringLiteral("Pazienti")), 1);
    } // the caller rolls back: so do the writes that joined it

    // A server has no writer lock file: its writers wait on each other's rows.
    if (!onServer()) {
        // A plain lock on the same lock file stands in for another program. Taken through
        // WriterLock it would count as this process's own, and the writes would go ahead under it.
        FileLock otherWriter(writerLockFile(file()));
        ASSERT_TRUE(otherWriter.lockExclusive(0).ok());
        for (const Status& written : everyWrite()) {
            EXPECT_FALSE(written.ok());
            EXPECT_TRUE(written.error().contains(QLatin1String(" is busy"))) << written.error().toStdString();
        }
        otherWriter.unlock();
    }

    // Back to the state before the first round: the rollback undid the joined writes, and on a
    // file the refused ones changed nothing. QO still being NULL shows that the update's 5.0 went
    // too.
    EXPECT_EQ(rows(QStringLiteral("Pazienti")), 1);
    EXPECT_EQ(rows(QStringLiteral("Tracciati")), 1);
    EXPECT_TRUE(stored(QStringLiteral("SELECT QO FROM Tracciati WHERE ID = ?1"), {*tracing}).isNull());
    EXPECT_FALSE(m_db.inTransaction());
}

TEST_P(RegistryTablesTest, TwoConnectionsAddingAFollowUpOfOneCaseGetConsecutiveOrdinals) {
    Database other;
    ASSERT_TRUE(openRegistry(other));
    ASSERT_TRUE(insertTracing(m_db, {{QStringLiteral("NumeroPaziente"), 7},
                                     {QStringLiteral("OrdinaleFollowup"), 1},
                                     {QStringLiteral("CodicePaziente"), QStringLiteral("ROMAR-36")}})
                    .ok());
    // Both plan before either writes: both see ordinal 1 as the last.
    const auto plan = [](Database& db) { return planFollowUp(db, 7); };
    const Result<std::optional<FollowUpPlan>> mine = plan(m_db);
    const Result<std::optional<FollowUpPlan>> theirs = plan(other);
    // Each result is checked first and then the optional inside it, because the lines below
    // dereference both levels.
    ASSERT_TRUE(mine.ok() && theirs.ok() && *mine && *theirs);
    ASSERT_EQ((*mine)->ordinal, 2);
    ASSERT_EQ((*theirs)->ordinal, 2);

    const Result<NewFollowUp> first = createFollowUp(m_db, 7, **mine);
    // This plan is out of date by now: it still says 2, which the first connection has just
    // committed. On the server the ordinal is worked out again at the write and becomes 3.
    const Result<NewFollowUp> second = createFollowUp(other, 7, **theirs);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_EQ(first->ordinal, 2);
    if (onServer()) {
        EXPECT_EQ(second->ordinal, 3) << "the second workstation's ordinal is taken past the first one's";
    }
    EXPECT_FALSE(m_db.inTransaction());
    EXPECT_FALSE(other.inTransaction());
}

// Holds a follow-up uncommitted on one connection while a second one tries to renumber and delete
// within the same case, then repeats the deletion after the commit.
TEST_P(RegistryTablesTest, ARenumberingOrADeletionWaitsForAFollowUpBeingAddedToTheCaseElsewhere) {
    if (!onServer()) {
        GTEST_SKIP() << "the file takes one writer at a time (its writer lock, tested above)";
    }
    Database other;
    ASSERT_TRUE(openRegistry(other));
    const QTemporaryDir charts;
    for (int ordinal : {1, 2}) {
        ASSERT_TRUE(insertTracing(m_db, {{QStringLiteral("NumeroPaziente"), 7},
                                         {QStringLiteral("OrdinaleFollowup"), ordinal},
                                         {QStringLiteral("CodicePaziente"), QStringLiteral("ROMAR-36")}})
                        .ok());
    }
    const qint64 second = stored(QStringLiteral("SELECT ID FROM Tracciati WHERE OrdinaleFollowup = 2")).toLongLong();

    // This workstation adds a follow-up inside a transaction it has not committed yet.
    Transaction adding(m_db);
    ASSERT_TRUE(adding.isActive());
    // Joins the open transaction, so whatever the server has locked for this case stays locked
    // until the commit below.
    const Result<NewFollowUp> added = createFollowUp(m_db, 7, FollowUpPlan{3, QStringLiteral("ROMAR-36")});
    ASSERT_TRUE(added.ok()) << added.error().toStdString();

    // The other one's renumbering and deletion wait for the case (here until their short lock timeout) and change
    // nothing: they would otherwise number the case without the follow-up being added.
    other.setBusyTimeout(200);
    // Everything here runs on one thread, so the commit cannot arrive during the wait: both calls
    // can end only by timing out.
    EXPECT_FALSE(renumberFollowUps(other, charts.path(), 7).ok());
    EXPECT_FALSE(deleteTracing(other, {charts.path(), charts.filePath(QStringLiteral("immagini"))}, second).ok());
    // The refused calls must leave no transaction open on this connection, or the later deletion
    // would join it instead of committing by itself.
    EXPECT_FALSE(other.inTransaction());

    ASSERT_TRUE(adding.commit());
    const Result<TracingDeletion> deleted =
        deleteTracing(other, {charts.path(), charts.filePath(QStringLiteral("immagini"))}, second);
    ASSERT_TRUE(deleted.ok()) << deleted.error().toStdString();
    EXPECT_EQ(*deleted, TracingDeletion::Deleted);
    // Ordinals 1, 2 and 3 lose their middle one: two rows are left, and the former 3 moves down to
    // 2, so the numbering has no gap.
    EXPECT_EQ(rows(QStringLiteral("Tracciati")), 2);
    EXPECT_EQ(stored(QStringLiteral("SELECT max(OrdinaleFollowup) FROM Tracciati")).toInt(), 2)
        << "the follow-up added meanwhile is renumbered with the rest";
}

// The TEST_P bodies above run only for the parameters their suite is instantiated with, so this
// line has to stay for them to run at all.
QO_ON_BOTH_ENGINES(RegistryTablesTest);

} // namespace
