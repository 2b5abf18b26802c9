// The shared database services: connection test, one SQL command, binary columns.
#include "registry/db/DatabaseServices.h"

#include "registry/db/Database.h"
#include "registry/db/DbTestSupport.h"

#include <QFileInfo>

namespace {

// Checks the connection test, the single SQL command and the two transfers between a file and a
// binary column, against a registry made anew for every test. SetUp inserts one tracing, number
// 154, whose GrafoBase holds the bytes 01 02, and keeps its row ID. The tests give the services
// only the connection string, then look at the result through a fresh connection, so they see what
// was really stored. The refused calls matter as much as the accepted ones: after each group the
// row, or the target file, must be as it was.
class DatabaseServicesTest : public RegistryFolder {
protected:
    void SetUp() override {
        m_connection = makeRegistry();
        Database db;
        ASSERT_TRUE(db.openConnectionString(m_connection));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, GrafoBase) "
                                           "VALUES (154, 2, x'0102')")));
        // Read from the connection that did the insert, while it is still open. This is the only
        // tracing, so m_rowId + 1 serves below as an ID that no row has.
        m_rowId = db.lastInsertRowId();
    }

    // EXPECT and not ASSERT, because the fatal macros return nothing and so cannot stand in a
    // function that returns a value.
    std::optional<QByteArray> storedChart(const char* column = "GrafoBase") {
        Database db;
        EXPECT_TRUE(db.openConnectionString(m_connection));
        Statement read = db.prepare(QStringLiteral("SELECT * FROM Tracciati WHERE ID = ?1"));
        EXPECT_TRUE(read.bindInt(1, m_rowId));
        EXPECT_EQ(read.step(), Statement::Step::Row);
        return read.columnBlob(column);
    }

    // Gives -1 when the count cannot be read, so that a failed query is never mistaken for an
    // emptied table, which gives 0.
    qint64 tracingCount() {
        Database db;
        EXPECT_TRUE(db.openConnectionString(m_connection));
        Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM Tracciati"));
        return count.step() == Statement::Step::Row ? count.columnInt64(0).value_or(-1) : -1;
    }

    QString m_connection;
    qint64 m_rowId = 0;
};

TEST_F(DatabaseServicesTest, ConnectTestOpensButNeverCreates) {
    EXPECT_TRUE(ConnectTest(m_connection));
    EXPECT_FALSE(ConnectTest(makeConnectionString(path(QStringLiteral("qo.cvd")), QStringLiteral("sbagliata"))));
    const QString missing = path(QStringLiteral("staff.cvd"));
    EXPECT_FALSE(ConnectTest(makeConnectionString(missing, kTestPassword)));
    // A failed test must not leave a new, empty registry where the file was missing.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(ConnectTest(QStringLiteral("Password=x")));
}

TEST_F(DatabaseServicesTest, EseguiComandoSQLRunsTheCommandAndSwallowsEveryError) {
    // Failures are swallowed and change nothing: a command whose values do not fit its parameters never runs.
    EseguiComandoSQL(m_connection, QStringLiteral("DELETE FROM Nessuna"));
    // Three values for one parameter. The first is the ID of the real row, so running the command
    // with that value alone would delete it and the count below would be 0.
    EseguiComandoSQL(m_connection, QStringLiteral("DELETE FROM Tracciati WHERE ID = ?1"), {m_rowId, 1, 2});
    EseguiComandoSQL(makeConnectionString(path(QStringLiteral("qo.cvd")), QStringLiteral("sbagliata")),
                     QStringLiteral("DELETE FROM Tracciati"));
    EseguiComandoSQL(QString(), QStringLiteral("DELETE FROM Tracciati"));
    EXPECT_EQ(tracingCount(), 1);

    EseguiComandoSQL(m_connection, QStringLiteral("DELETE From Tracciati WHERE NumeroPaziente = 999"));
    EXPECT_EQ(tracingCount(), 1);
    // 154 is the number SetUp gave the tracing, so this command, unlike the one for 999, has a row
    // to remove.
    EseguiComandoSQL(m_connection, QStringLiteral("DELETE From Tracciati WHERE NumeroPaziente = ?1"), {154});
    EXPECT_EQ(tracingCount(), 0);
}

TEST_F(DatabaseServicesTest, SalvaFileInCampoStoresTheFileBytesOrLeavesTheRowUnchanged) {
    const QString chart = path(QStringLiteral("2-154.GGB"));
    // The explicit length of 15 keeps the zero byte and the one after it; without it the array
    // would end after the 13 characters of text. Repeated, it makes 15000 bytes.
    const QByteArray bytes = QByteArray("radial chart \x00\xff", 15).repeated(1000);
    writeFile(chart, bytes);

    // Table, column and path are trimmed; names are found without regard to case.
    EXPECT_TRUE(SalvaFileInCampo(m_connection, QStringLiteral(" tracciati "), QStringLiteral(" grafobase "), m_rowId,
                                 QStringLiteral("  ") + chart + QStringLiteral(" ")));
    EXPECT_EQ(storedChart(), bytes);

    // The file now differs from the stored chart, so a case below that wrongly went through would
    // show in the column.
    writeFile(chart, QByteArray("other bytes"));
    struct Case {
        const char* what;
        QString table;
        QString column;
        qint64 row;
        QString file;
    };
    // The unknown row needs more than a check for SQL errors, since an UPDATE that matches no row
    // still succeeds. The last two names would, if pasted into the statement, set GrafoBase to
    // NULL.
    const Case refused[] = {
        {"missing file", QStringLiteral("Tracciati"), QStringLiteral("GrafoBase"), m_rowId, path(QStringLiteral("x"))},
        {"folder", QStringLiteral("Tracciati"), QStringLiteral("GrafoBase"), m_rowId, m_dir.path()},
        {"unknown row", QStringLiteral("Tracciati"), QStringLiteral("GrafoBase"), m_rowId + 1, chart},
        {"unknown table", QStringLiteral("Grafici"), QStringLiteral("GrafoBase"), m_rowId, chart},
        {"unknown column", QStringLiteral("Tracciati"), QStringLiteral("Grafo"), m_rowId, chart},
        {"text in the table name", QStringLiteral("Tracciati SET GrafoBase = NULL; --"), QStringLiteral("GrafoBase"),
         m_rowId, chart},
        {"text in the column name", QStringLiteral("Tracciati"), QStringLiteral("GrafoBase = NULL, GrafoVenn"), m_rowId,
         chart},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(SalvaFileInCampo(m_connection, c.table, c.column, c.row, c.file)) << c.what;
        EXPECT_EQ(storedChart(), bytes) << c.what;
    }
    EXPECT_FALSE(SalvaFileInCampo(makeConnectionString(path(QStringLiteral("qo.cvd")), QStringLiteral("sbagliata")),
                                  QStringLiteral("Tracciati"), QStringLiteral("GrafoBase"), m_rowId, chart));
}

TEST_F(DatabaseServicesTest, EstraiCampoSuFileOverwritesTheFileOrLeavesItAlone) {
    const QString out = path(QStringLiteral("tempo.tmp"));
    // Longer than the two bytes that replace it, so a write that did not cut the file first would
    // leave a tail.
    writeFile(out, QByteArray("a previous, longer content of the file"));
    EstraiCampoSuFile(m_connection, QStringLiteral("Tracciati"), QStringLiteral("GrafoBase"), m_rowId,
                      out + QStringLiteral(" "));
    EXPECT_EQ(readFile(out), QByteArray("\x01\x02"));

    // A null column, a missing row or a name that is not in the schema writes nothing.
    EstraiCampoSuFile(m_connection, QStringLiteral("Tracciati"), QStringLiteral("GrafoVenn"), m_rowId, out);
    EstraiCampoSuFile(m_connection, QStringLiteral("Tracciati"), QStringLiteral("GrafoBase"), m_rowId + 1, out);
    EstraiCampoSuFile(m_connection, QStringLiteral("Tracciati"), QStringLiteral("GrafoBase FROM Pazienti --"), m_rowId,
                      out);
    EXPECT_EQ(readFile(out), QByteArray("\x01\x02"));

    const QString fresh = path(QStringLiteral("fresh.GGV"));
    EstraiCampoSuFile(m_connection, QStringLiteral("Tracciati"), QStringLiteral("GrafoVenn"), m_rowId, fresh);
    // With nothing to write, the file is not even created empty.
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

} // namespace
