// The shared database services: connection test, one SQL command, binary columns.
#include "db/DatabaseServices.h"

#include "db/Database.h"
#include "db/Transaction.h"
#include "support/DbTestSupport.h"

#include <QFileInfo>

namespace {

// Exercises the SQL command, file-to-column and column-to-file services against a scratch
// registry, in two ways. DatabaseServicesTest passes a connection string to each service and
// checks the outcome through a separate connection, so it sees what reached the file and not one
// session's view. CaseDeletionTest keeps a single open connection, hands it to the services inside
// a Transaction and checks that commit or scope exit decides the fate of their writes. Each
// fixture seeds its rows in SetUp, and the expected counts depend on those rows.
class DatabaseServicesTest : public RegistryFolder {
protected:
    void SetUp() override {
        m_connection = makeRegistry();
        Database db;
        ASSERT_TRUE(db.openConnectionString(m_connection));
        // GrafoBase gets the two bytes 01 02, which the extraction test later expects in its
        // output file. GrafoVenn is not listed and stays null, which gives that test its null
        // column.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup, GrafoBase) "
                                           "VALUES (154, 2, x'0102')")));
        // The id belongs to the connection that did the insert, so it must be read before this
        // local connection goes away.
        m_rowId = db.lastInsertRowId();
    }

    // Looks up the seeded row through a new connection; a null column comes back as std::nullopt,
    // which differs from any stored bytes. EXPECT is used because the ASSERT macros cannot return
    // from a function that yields a value.
    std::optional<QByteArray> storedChart(const char* column = "GrafoBase") {
        Database db;
        EXPECT_TRUE(db.openConnectionString(m_connection));
        Statement read = db.prepare(QStringLiteral("SELECT * FROM Tracciati WHERE ID = ?1"));
        EXPECT_TRUE(read.bindInt(1, m_rowId));
        EXPECT_EQ(read.step(), Statement::Step::Row);
        return read.columnBlob(column);
    }

    // Returns -1 when the query gives no row, so a failed read is not taken for an empty table
    // where a test expects 0.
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
    // The refused attempt must not leave a new, empty database behind under that path.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(ConnectTest(QStringLiteral("Password=x")));
}

TEST_F(DatabaseServicesTest, EseguiComandoSQLRunsTheCommandAndSwallowsEveryError) {
    // Failures are swallowed and change nothing: a command whose values do not fit its parameters never runs.
    EseguiComandoSQL(m_connection, QStringLiteral("DELETE FROM Nessuna"));
    // Three values are given for one parameter. If the first were bound and the rest ignored, the
    // seeded row would be deleted and the count below would be 0.
    EseguiComandoSQL(m_connection, QStringLiteral("DELETE FROM Tracciati WHERE ID = ?1"), {m_rowId, 1, 2});
    EseguiComandoSQL(makeConnectionString(path(QStringLiteral("qo.cvd")), QStringLiteral("sbagliata")),
                     QStringLiteral("DELETE FROM Tracciati"));
    EseguiComandoSQL(QString(), QStringLiteral("DELETE FROM Tracciati"));
    // One check serves the four calls above: had any of the last three run its DELETE, the only
    // row would be gone.
    EXPECT_EQ(tracingCount(), 1);

    // This command is valid but matches no row, so the count stays 1 for a different reason than
    // the failures above.
    EseguiComandoSQL(m_connection, QStringLiteral("DELETE From Tracciati WHERE NumeroPaziente = 999"));
    EXPECT_EQ(tracingCount(), 1);
    EseguiComandoSQL(m_connection, QStringLiteral("DELETE From Tracciati WHERE NumeroPaziente = ?1"), {154});
    EXPECT_EQ(tracingCount(), 0);
}

TEST_F(DatabaseServicesTest, SalvaFileInCampoStoresTheFileBytesOrLeavesTheRowUnchanged) {
    const QString chart = path(QStringLiteral("2-154.GGB"));
    // The length 15 is explicit because the text contains a zero byte that would otherwise end it:
    // 13 characters plus 00 and ff. Repeated 1000 times this makes 15000 bytes, with zero bytes
    // all through the content.
    const QByteArray bytes = QByteArray("radial chart \x00\xff", 15).repeated(1000);
    writeFile(chart, bytes);

    // Table, column and path are trimmed; names are found without regard to case.
    EXPECT_TRUE(SalvaFileInCampo(m_connection, QStringLiteral(" tracciati "), QStringLiteral(" grafobase "), m_rowId,
                                 QStringLiteral("  ") + chart + QStringLiteral(" ")));
    EXPECT_EQ(storedChart(), bytes);

    // The file now differs from what is stored. With the same content, a refused call that wrote
    // anyway would go unnoticed.
    writeFile(chart, QByteArray("other bytes"));
    struct Case {
        const char* what;
        QString table;
        QString column;
        qint64 row;
        QString file;
    };
    // Each entry spoils one argument of an otherwise valid call. The last two would set GrafoBase
    // to NULL if the name were pasted unquoted into an UPDATE, so storedChart would return
    // std::nullopt instead of the bytes.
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
    // The old content is longer than the two bytes to come, so a write that did not truncate the
    // file would leave a tail and fail the comparison.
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

    // The earlier calls aimed at an existing file; here the null column must not create an empty
    // one either.
    const QString fresh = path(QStringLiteral("fresh.GGV"));
    EstraiCampoSuFile(m_connection, QStringLiteral("Tracciati"), QStringLiteral("GrafoVenn"), m_rowId, fresh);
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

// The shape of a case deletion on the run's one connection: the patient, its tracings and its images in one
// transaction, the services joining it at once (no second connection waiting on the lock).
class CaseDeletionTest : public RegistryFolder {
protected:
    void SetUp() override {
        static_cast<void>(makeRegistry());
        ASSERT_TRUE(m_db.open(path(QStringLiteral("qo.cvd")), kTestPassword));
        // One exec call runs all three statements and leaves 1 patient, 2 tracings and 1 image,
        // the counts a rollback has to restore.
        ASSERT_TRUE(m_db.exec(
            QStringLiteral("INSERT INTO Pazienti (NumeroPaziente, Cognome) VALUES (154, 'x');"
                           "INSERT INTO Tracciati (NumeroPaziente, OrdinaleFollowup) VALUES (154, 1), (154, 2);"
                           "INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato) VALUES (154, 1);")));
        // Any wait on a lock would be this connection waiting on itself: make it fail at once instead.
        m_db.setBusyTimeout(0);
    }

    // The table name is put into the text because an SQL parameter cannot stand for an identifier;
    // callers pass literals.
    qint64 count(const char* table) {
        Statement query = m_db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
        return query.step() == Statement::Step::Row ? query.columnInt64(0).value_or(-1) : -1;
    }

    // Runs the three deletes in order and returns the first failure without rolling back; that is
    // left to the caller's Transaction when it goes out of scope. The images table is a parameter
    // so that a test can break the second step after the first has removed rows.
    Status deleteCase(Transaction& transaction, const QString& imagesTable) {
        const QVariantList patient{154};
        for (const QString& sql : {QStringLiteral("DELETE FROM Tracciati WHERE NumeroPaziente = ?1"),
                                   QStringLiteral("DELETE FROM %1 WHERE NumeroPaziente = ?1").arg(imagesTable),
                                   QStringLiteral("DELETE FROM Pazienti WHERE NumeroPaziente = ?1")}) {
            if (const Status done = EseguiComandoSQL(m_db, sql, patient); !done) {
                return done;
            }
        }
        return transaction.commit() ? Status::success() : Status::failure(m_db.lastError());
    }

    Database m_db;
};

TEST_F(CaseDeletionTest, AFailureInTheMiddleLeavesEveryRowAndASuccessRemovesThemAll) {
    {
        // The inner block matters: the rollback happens when this object is destroyed, and the
        // counts below must be taken after that.
        Transaction transaction(m_db);
        ASSERT_TRUE(transaction.isActive());
        // No such table exists, so the two tracings are already deleted when the second command
        // fails and the patient's delete is not reached.
        const Status failed = deleteCase(transaction, QStringLiteral("ImmaginiPerse"));
        EXPECT_FALSE(failed.ok());
        EXPECT_TRUE(failed.error().contains(QStringLiteral("ImmaginiPerse"))) << failed.error().toStdString();
    }
    EXPECT_EQ(count("Pazienti"), 1);
    EXPECT_EQ(count("Tracciati"), 2);
    EXPECT_EQ(count("ImmaginiAllegate"), 1);

    // This can start only because the failed transaction has ended, since transactions do not nest
    // on one connection.
    Transaction transaction(m_db);
    ASSERT_TRUE(deleteCase(transaction, QStringLiteral("ImmaginiAllegate")).ok());
    EXPECT_EQ(count("Pazienti") + count("Tracciati") + count("ImmaginiAllegate"), 0);
}

TEST_F(CaseDeletionTest, BinaryColumnsAreStoredAndReadInsideTheTransaction) {
    const QString chart = path(QStringLiteral("1-154.GGB"));
    writeFile(chart, QByteArray("radial"));
    Statement id = m_db.prepare(QStringLiteral("SELECT ID FROM Tracciati WHERE OrdinaleFollowup = 1"));
    ASSERT_EQ(id.step(), Statement::Step::Row);
    const qint64 rowId = id.columnInt64(0).value_or(0);
    {
        // Nothing commits this transaction, so leaving the block discards the stored chart.
        Transaction transaction(m_db);
        const Status stored =
            SalvaFileInCampo(m_db, QStringLiteral("Tracciati"), QStringLiteral("GrafoBase"), rowId, chart);
        ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
        // Read back within the same transaction, then dropped with it.
        const QString copy = path(QStringLiteral("copy.GGB"));
        ASSERT_TRUE(
            EstraiCampoSuFile(m_db, QStringLiteral("Tracciati"), QStringLiteral("GrafoBase"), rowId, copy).ok());
        EXPECT_EQ(readFile(copy), QByteArray("radial"));
    }
    // After the rollback the column is null again, so the extraction fails and creates no file.
    // That also shows the chart did not outlive its transaction.
    const Status missing = EstraiCampoSuFile(m_db, QStringLiteral("Tracciati"), QStringLiteral("GrafoBase"), rowId,
                                             path(QStringLiteral("x")));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
}

} // namespace
