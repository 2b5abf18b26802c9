// The database wrapper: opening with a password, bad files, typed round trips, names, transactions.
#include "db/Database.h"

#include "db/Transaction.h"
#include "support/DbTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <limits>

namespace {

// Checks the database wrapper from opening to re-keying, with a new enciphered file and one small
// table T for each test. Most tests write through m_db and read back with a Statement, which is
// prepared, bound, stepped and then asked for columns. Others open further Database objects on the
// same path to act as a second program, or to see what is in the file. Errors are read from
// lastError of the connection or errorText of the statement, right after the call that failed.
class DatabaseTest : public RegistryFolder {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.open(path(QStringLiteral("t.cvd")), kTestPassword, Database::OpenMode::CreateIfMissing))
            << m_db.lastError().toStdString();
        // Column v has no declared type, so SQLite keeps each value in the storage class it was
        // bound with and the round trips are not altered by conversion. AUTOINCREMENT also makes
        // SQLite create its internal table sqlite_sequence, which the identifier test relies on.
        ASSERT_TRUE(m_db.exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, v, Nome TEXT)")));
    }

    // Stores one value through bind(QVariant) and reads the row back.
    Statement storeAndRead(const QVariant& value) {
        Statement insert = m_db.prepare(QStringLiteral("INSERT INTO T (v) VALUES (?1)"));
        EXPECT_TRUE(insert.bind(1, value)) << insert.errorText().toStdString();
        EXPECT_TRUE(insert.run());
        // Rows pile up over repeated calls, so the read is tied to the id just inserted. The
        // statement is returned while standing on that row, ready for the caller's column call.
        Statement read = m_db.prepare(QStringLiteral("SELECT v FROM T WHERE ID = ?1"));
        EXPECT_TRUE(read.bindInt(1, m_db.lastInsertRowId()));
        EXPECT_EQ(read.step(), Statement::Step::Row);
        return read;
    }

    // As -1 is no possible count, a query that fails cannot pass for an empty table.
    qint64 rowCount() {
        Statement count = m_db.prepare(QStringLiteral("SELECT count(*) FROM T"));
        return count.step() == Statement::Step::Row ? count.columnInt64(0).value_or(-1) : -1;
    }

    Database m_db;
};

TEST_F(DatabaseTest, BadFilesFailAtOpenWithAClearErrorThatNamesTheFileOnly) {
    m_db.close();
    const QString good = path(QStringLiteral("t.cvd"));
    const QString plain = path(QStringLiteral("notes.cvd"));
    // Twenty copies of the 74-byte line give 1480 bytes, so the refusal does not come from the
    // file being too short.
    writeFile(plain,
              QByteArray("this is a text file and not a database, long enough to fill a header page\n").repeated(20));
    const QString missing = path(QStringLiteral("missing.cvd"));

    struct Case {
        const char* what;
        QString file;
        QString password;
        const char* expected;
    };
    // A wrong key and a file that is no database share one message, because a page deciphered with
    // the wrong key looks like any other meaningless content.
    const Case cases[] = {
        {"wrong password", good, QStringLiteral("sbagliata"), "wrong password or not a database"},
        {"no password for an enciphered file", good, QString(), "wrong password or not a database"},
        {"not a database", plain, kTestPassword, "wrong password or not a database"},
        {"missing file", missing, kTestPassword, "not found"},
        {"folder", m_dir.path(), kTestPassword, "not a database file"},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps an error text from one case out of the next.
        Database db;
        EXPECT_FALSE(db.open(c.file, c.password)) << c.what;
        EXPECT_FALSE(db.isOpen()) << c.what;
        const std::string error = db.lastError().toStdString();
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.file.toStdString()), std::string::npos) << c.what << ": " << error;
        // An empty string is found at position 0 of any text, so the check that the password is
        // not disclosed would fail for the case without one.
        if (!c.password.isEmpty()) {
            EXPECT_EQ(error.find(c.password.toStdString()), std::string::npos) << c.what << ": " << error;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing)) << "opening an existing registry never creates one";

    // The right password still opens the file, so the refusals above came from the password and
    // did no harm to the file.
    Database db;
    ASSERT_TRUE(db.open(good, kTestPassword));
}

TEST_F(DatabaseTest, TypedValuesRoundTripIncludingNull) {
    const auto text = [this](const QVariant& v) { return storeAndRead(v).columnText(0); };
    EXPECT_EQ(text(QStringLiteral("Rossi D'Amico àèìòù")), QStringLiteral("Rossi D'Amico àèìòù"));
    EXPECT_EQ(text(QString()), QString()) << "an empty text stays text, not NULL";
    EXPECT_EQ(text(QVariant()), std::nullopt);

    const auto int64 = [this](const QVariant& v) { return storeAndRead(v).columnInt64(0); };
    EXPECT_EQ(int64(std::numeric_limits<qint64>::max()), std::numeric_limits<qint64>::max());
    // Written as a subtraction because 2147483648 does not fit an int and so cannot be negated as
    // one. The value is bound as an int and must come back with its sign in 64 bits.
    EXPECT_EQ(int64(-2147483647 - 1), -2147483647LL - 1);
    EXPECT_EQ(int64(QVariant()), std::nullopt);
    // SQLite itself would convert this text to 0; the wrapper reports no value instead, while a
    // number with spaces around it is accepted.
    EXPECT_EQ(int64(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(int64(QStringLiteral(" 42 ")), 42);

    const auto real = [this](const QVariant& v) { return storeAndRead(v).columnDouble(0); };
    EXPECT_EQ(real(0.75), 0.75);
    EXPECT_EQ(real(-15.0), -15.0);
    EXPECT_EQ(real(QVariant()), std::nullopt);

    const auto boolean = [this](const QVariant& v) { return storeAndRead(v).columnBool(0); };
    EXPECT_EQ(boolean(true), true);
    EXPECT_EQ(boolean(false), false);
    EXPECT_EQ(boolean(-1), true) << "any value other than 0 is yes";
    EXPECT_EQ(boolean(QVariant()), std::nullopt);

    EXPECT_EQ(storeAndRead(QVariant()).value(0), QVariant());
    EXPECT_EQ(storeAndRead(QDate(2024, 2, 29)).columnDate(0), QDate(2024, 2, 29));
    EXPECT_EQ(storeAndRead(QDate()).columnDate(0), std::nullopt) << "an invalid date is stored as NULL";
    const QDateTime moment(QDate(2023, 12, 31), QTime(23, 59, 58));
    EXPECT_EQ(storeAndRead(moment).columnDateTime(0), moment);
    // Reading a stored moment as a date drops the time, so 23:59:58 stays on 31 December.
    EXPECT_EQ(storeAndRead(moment).columnDate(0), QDate(2023, 12, 31));
    EXPECT_EQ(storeAndRead(QStringLiteral("31/12/2023")).columnDate(0), std::nullopt);

    // The length 11 is explicit because the data starts and ends with a zero byte.
    const QByteArray bytes("\x00\x01\xff chart \x00", 11);
    EXPECT_EQ(storeAndRead(bytes).columnBlob(0), bytes);
    EXPECT_EQ(storeAndRead(QByteArray()).columnBlob(0), QByteArray()) << "an empty blob is not NULL";
    EXPECT_EQ(storeAndRead(QVariant()).columnBlob(0), std::nullopt);

    Statement insert = m_db.prepare(QStringLiteral("INSERT INTO T (v) VALUES (?1)"));
    EXPECT_FALSE(insert.bind(1, QVariant::fromValue(QStringList{QStringLiteral("x")}))) << "unknown types are refused";
}

TEST_F(DatabaseTest, ParametersByNameAndColumnsByNameWithoutRegardToCase) {
    Statement insert = m_db.prepare(QStringLiteral("INSERT INTO T (v, Nome) VALUES (:valore, @nome)"));
    // The first name is given without its colon and the second with its @ sign; both forms find
    // their parameter.
    ASSERT_TRUE(insert.bindInt("valore", 7));
    ASSERT_TRUE(insert.bindText("@nome", QStringLiteral("Anna")));
    EXPECT_FALSE(insert.bindInt(":assente", 1));
    // The statement has two parameters, so index 3 is out of range. The failed binds leave the two
    // good ones in place and the insert still runs.
    EXPECT_FALSE(insert.bindInt(3, 1));
    ASSERT_TRUE(insert.run());

    Statement read = m_db.prepare(QStringLiteral("SELECT * FROM T"));
    ASSERT_EQ(read.step(), Statement::Step::Row);
    EXPECT_EQ(read.columnText("nome"), QStringLiteral("Anna"));
    EXPECT_EQ(read.columnText("NOME"), QStringLiteral("Anna"));
    EXPECT_EQ(read.columnInt("V"), 7);
    // SELECT * follows the table definition: ID is 0, v is 1 and Nome is 2.
    EXPECT_EQ(read.columnIndex(QStringLiteral("id")), 0);
    EXPECT_EQ(read.columnText("Cognome"), std::nullopt) << "an unknown column reads as nothing";
    // An unknown column also counts as null, so isNull alone cannot tell a misspelt name from a
    // missing value.
    EXPECT_TRUE(read.isNull("Cognome"));
    EXPECT_EQ(read.columnInt(9), std::nullopt);
    EXPECT_EQ(read.step(), Statement::Step::Done);
}

TEST_F(DatabaseTest, PrepareRefusesASecondStatementAndReportsErrors) {
    // Unlike exec, which runs several statements from one text, prepare rejects the whole text
    // when something follows the first statement.
    Statement twice = m_db.prepare(QStringLiteral("DELETE FROM T; DROP TABLE T"));
    EXPECT_FALSE(twice.isValid());
    EXPECT_FALSE(m_db.lastError().isEmpty());
    EXPECT_TRUE(m_db.tableName(QStringLiteral("T"))) << "nothing of the refused text ran";

    // A closing semicolon and blanks are not a second statement.
    Statement trailing = m_db.prepare(QStringLiteral("SELECT 1;  "));
    EXPECT_TRUE(trailing.isValid());

    Statement wrong = m_db.prepare(QStringLiteral("SELECT nessuna FROM T"));
    EXPECT_FALSE(wrong.isValid());
    EXPECT_NE(m_db.lastError().toStdString().find("nessuna"), std::string::npos);
    // Stepping a statement that failed to prepare gives Error, so a caller that checks only step
    // still notices.
    EXPECT_EQ(wrong.step(), Statement::Step::Error);
}

TEST_F(DatabaseTest, AFileReplacedUnderAnOpenConnectionIsNeverWrittenAndTheUserIsToldWhy) {
    // This row is committed before the copy is made, so the restored file holds exactly one row.
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO T (v) VALUES (1)")));
    // A restore renames a new file over the registry while this connection has the old one open.
    const QString file = path(QStringLiteral("t.cvd"));
    const QString restored = path(QStringLiteral("restored.cvd"));
    ASSERT_TRUE(QFile::copy(file, restored));
    // std::rename is used because QFile::rename does not replace an existing file. The open
    // connection still refers to the old file, which no longer has a name.
    ASSERT_EQ(std::rename(QFile::encodeName(restored).constData(), QFile::encodeName(file).constData()), 0);

    // Preparing still succeeds; the replacement is noticed only when the statement is about to
    // write.
    Statement insert = m_db.prepare(QStringLiteral("INSERT INTO T (v) VALUES (2)"));
    ASSERT_TRUE(insert.isValid()) << m_db.lastError().toStdString();
    EXPECT_FALSE(insert.run());
    EXPECT_TRUE(insert.errorText().contains(QStringLiteral("was replaced while it was open")))
        << insert.errorText().toStdString();
    EXPECT_FALSE(m_db.exec(QStringLiteral("INSERT INTO T (v) VALUES (3)")));
    EXPECT_TRUE(m_db.lastError().contains(QStringLiteral("nothing was written"))) << m_db.lastError().toStdString();

    // A new connection opens the restored file by its path. Its count of 1 shows that neither the
    // value 2 nor the value 3 got there.
    Database reopened;
    ASSERT_TRUE(reopened.open(file, kTestPassword));
    Statement count = reopened.prepare(QStringLiteral("SELECT count(*) FROM T"));
    ASSERT_EQ(count.step(), Statement::Step::Row);
    EXPECT_EQ(count.columnInt64(0).value_or(-1), 1);
}

TEST_F(DatabaseTest, TransactionRollsBackOnScopeExitAndCommitsOnRequest) {
    {
        Transaction transaction(m_db);
        ASSERT_TRUE(transaction.isActive());
        ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO T (v) VALUES (1); INSERT INTO T (v) VALUES (2)")));
        // The same connection sees its own uncommitted rows, so 2 here and 0 after the block show
        // that scope exit undid them.
        EXPECT_EQ(rowCount(), 2);
    }
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(m_db.inTransaction());

    {
        Transaction transaction(m_db);
        ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO T (v) VALUES (3)")));
        EXPECT_TRUE(transaction.commit());
        EXPECT_FALSE(transaction.commit()) << "a transaction commits once";
    }
    EXPECT_EQ(rowCount(), 1);

    {
        Transaction outer(m_db);
        // The inner object is destroyed first, and as it never became active it must not end the
        // outer transaction.
        Transaction inner(m_db);
        EXPECT_FALSE(inner.isActive()) << "transactions do not nest";
        EXPECT_FALSE(inner.commit());
        EXPECT_TRUE(outer.isActive());
    }
    EXPECT_FALSE(m_db.inTransaction());
}

TEST_F(DatabaseTest, AFileHeldByAnotherConnectionIsReportedBusy) {
    // Another program (a second connection) holds the write lock: writes and new transactions here give up with
    // the busy text, which names the file, and succeed once the other side has finished.
    Database other;
    ASSERT_TRUE(other.open(path(QStringLiteral("t.cvd")), kTestPassword));
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    // With no waiting time the refusals come at once instead of after the usual delay.
    m_db.setBusyTimeout(0);

    EXPECT_FALSE(m_db.exec(QStringLiteral("INSERT INTO T (v) VALUES (1)")));
    EXPECT_TRUE(m_db.lastError().contains(QStringLiteral("is busy: another program is using it")))
        << m_db.lastError().toStdString();
    EXPECT_TRUE(m_db.lastError().contains(QStringLiteral("t.cvd")));
    {
        Transaction transaction(m_db);
        EXPECT_FALSE(transaction.isActive());
    }
    Statement read = m_db.prepare(QStringLiteral("SELECT count(*) FROM T"));
    // An exclusive lock shuts out readers too, so even this count fails, and it does so at step.
    EXPECT_EQ(read.step(), Statement::Step::Error);
    EXPECT_TRUE(read.errorText().contains(QStringLiteral("busy"))) << read.errorText().toStdString();

    Database third;
    // The timeout is set before open because opening must read the file to check the password, and
    // so meets the lock itself.
    third.setBusyTimeout(0);
    EXPECT_FALSE(third.open(path(QStringLiteral("t.cvd")), kTestPassword));
    EXPECT_TRUE(third.lastError().contains(QStringLiteral("busy"))) << third.lastError().toStdString();

    ASSERT_TRUE(other.exec(QStringLiteral("COMMIT")));
    // The insert refused above now succeeds on the same connection, so a busy error does not leave
    // it unusable.
    EXPECT_TRUE(m_db.exec(QStringLiteral("INSERT INTO T (v) VALUES (1)"))) << m_db.lastError().toStdString();
}

TEST_F(DatabaseTest, IdentifiersResolveToTheSchemaSpellingOnly) {
    EXPECT_EQ(m_db.tableName(QStringLiteral("t")), QStringLiteral("T"));
    // This table exists because of AUTOINCREMENT, yet SQLite's internal tables are not offered as
    // names.
    EXPECT_EQ(m_db.tableName(QStringLiteral("sqlite_sequence")), std::nullopt);
    EXPECT_EQ(m_db.tableName(QStringLiteral("T; DROP TABLE T")), std::nullopt);
    EXPECT_EQ(m_db.columnName(QStringLiteral("t"), QStringLiteral("nome")), QStringLiteral("Nome"));
    EXPECT_EQ(m_db.columnName(QStringLiteral("T"), QStringLiteral("Nome = 1 --")), std::nullopt);
    EXPECT_EQ(m_db.columnName(QStringLiteral("Missing"), QStringLiteral("Nome")), std::nullopt);
    // A quote inside a name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
    EXPECT_EQ(Database::quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
}

TEST_F(DatabaseTest, RekeyChangesThePassword) {
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO T (v) VALUES (5)")));
    EXPECT_FALSE(m_db.rekey(QString()));
    ASSERT_TRUE(m_db.rekey(QStringLiteral("nuova")));
    // Closed first, so that the opens below depend on what the file holds and not on this
    // connection's key.
    m_db.close();

    Database db;
    EXPECT_FALSE(db.open(path(QStringLiteral("t.cvd")), kTestPassword));
    ASSERT_TRUE(db.open(path(QStringLiteral("t.cvd")), QStringLiteral("nuova")));
}

} // namespace
