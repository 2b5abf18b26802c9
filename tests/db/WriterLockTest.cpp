// One writer at a time per database file: the operating-system lock every transaction and re-key takes, what a
// refused writer is told, a killed holder that leaves nothing stuck, work that holds the lock as a whole, and the
// journal a killed writer leaves (live: played back; dead: removed).
#include "db/WriterLock.h"

#include "core/platform/FileLock.h"
#include "db/Database.h"
#include "db/Journal.h"
#include "db/Transaction.h"
#include "support/DbTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

class WriterLockTest : public RegistryFolder {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.open(file(), kTestPassword, Database::OpenMode::CreateIfMissing));
        ASSERT_TRUE(m_db.exec(QStringLiteral("CREATE TABLE T (v)")));
        m_db.setBusyTimeout(200);
    }
    [[nodiscard]] QString file() const { return path(QStringLiteral("t.cvd")); }

    Database m_db;
};

TEST_F(WriterLockTest, AWriterOfAnotherProgramMakesTheTransactionWaitThenSayWhoIsWriting) {
    FileLock other(writerLockFile(file()));
    FileLock::setHolderName(QStringLiteral("qotarn-tool import"));
    ASSERT_TRUE(other.lockExclusive(0).ok());
    FileLock::setHolderName({});
    {
        Transaction refused(m_db);
        EXPECT_FALSE(refused.isActive());
        EXPECT_TRUE(m_db.lastError().contains(QStringLiteral("is busy: qotarn-tool import (pid ")))
            << m_db.lastError().toStdString();
        EXPECT_FALSE(m_db.rekey(QStringLiteral("other")));
        EXPECT_TRUE(m_db.lastError().contains(QStringLiteral("is busy: qotarn-tool import")))
            << m_db.lastError().toStdString();
    }
    other.unlock();
    EXPECT_FALSE(QFileInfo::exists(writerLockFile(file()))); // nothing left behind
    Transaction written(m_db);
    ASSERT_TRUE(written.isActive()) << m_db.lastError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(writerLockFile(file())));
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO T VALUES (1)")));
    ASSERT_TRUE(written.commit());
    EXPECT_FALSE(QFileInfo::exists(writerLockFile(file())));
}

TEST_F(WriterLockTest, AKilledHolderLeavesNoLockBehind) {
    // A program of the system (util-linux's flock) holds the lock as ours do, and is killed while it holds it.
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty()) {
        GTEST_SKIP() << "flock(1) is not installed";
    }
    QProcess holder;
    // -o: the lock stays with flock itself, not with the command it runs; the command runs only once flock holds the
    // lock, and says so.
    holder.start(flock, {QStringLiteral("-o"), writerLockFile(file()), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo held; exec sleep 30")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(60000)) << "flock never took the lock";
    FileLock probe(writerLockFile(file()));
    ASSERT_FALSE(probe.lockExclusive(0).ok());
    Transaction refused(m_db);
    EXPECT_FALSE(refused.isActive());

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    Transaction written(m_db);
    EXPECT_TRUE(written.isActive()) << m_db.lastError().toStdString();
}

TEST_F(WriterLockTest, WorkHoldingTheLockWritesUnderItAndShutsOutEveryOtherWriter) {
    WriterLock restore(file());
    ASSERT_TRUE(restore.lock(0).ok());
    EXPECT_TRUE(WriterLock::heldHere(file()));
    {
        // This process's own writes go ahead under it.
        Transaction written(m_db);
        ASSERT_TRUE(written.isActive()) << m_db.lastError().toStdString();
        ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO T VALUES (1)")));
        ASSERT_TRUE(written.commit());
    }
    // Another one's (here a plain lock of the same file) do not.
    FileLock other(writerLockFile(file()));
    EXPECT_FALSE(other.lockExclusive(0).ok());
    WriterLock second(file());
    const Status refused = second.lock(0);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("is busy:"))) << refused.error().toStdString();
    restore.unlock();
    EXPECT_FALSE(WriterLock::heldHere(file()));
    EXPECT_TRUE(other.lockExclusive(0).ok());
}

TEST_F(WriterLockTest, ALiveJournalIsPlayedBackAndADeadOneRemoved) {
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO T VALUES (1)")));
    // A writer killed in the middle of a transaction: the file and its journal as the kill left them, taken while
    // the transaction is open (the journal holds the pages before the change).
    ASSERT_TRUE(m_db.exec(QStringLiteral("PRAGMA cache_size = 1; BEGIN IMMEDIATE; "
                                         "INSERT INTO T SELECT randomblob(3000) FROM T, T, T, T;")));
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO T SELECT randomblob(3000) FROM T")));
    }
    const QString crashed = path(QStringLiteral("crashed.cvd"));
    ASSERT_TRUE(QFile::copy(file(), crashed));
    ASSERT_TRUE(QFile::copy(journalFile(file()), journalFile(crashed)));
    ASSERT_TRUE(m_db.exec(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(journalState(crashed), JournalState::Live);

    ASSERT_TRUE(settleJournal(crashed, kTestPassword).ok());
    EXPECT_EQ(journalState(crashed), JournalState::None);
    Database played;
    ASSERT_TRUE(played.open(crashed, kTestPassword));
    Statement rows = played.prepare(QStringLiteral("SELECT count(*) FROM T"));
    ASSERT_EQ(rows.step(), Statement::Step::Row);
    EXPECT_EQ(rows.columnInt64(0), 1); // the interrupted transaction is gone
    played.close();

    // Dead journals: empty, or a header the engine zeroed.
    for (const QByteArray& dead : {QByteArray(), QByteArray(512, '\0')}) {
        writeFile(journalFile(crashed), dead);
        EXPECT_EQ(journalState(crashed), JournalState::Dead);
        EXPECT_TRUE(removeDeadJournal(crashed));
        EXPECT_EQ(journalState(crashed), JournalState::None);
    }
    // A dead journal is left alone while a writer is at work.
    writeFile(journalFile(crashed), QByteArray(512, '\0'));
    FileLock writer(writerLockFile(crashed));
    ASSERT_TRUE(writer.lockExclusive(0).ok());
    EXPECT_FALSE(removeDeadJournal(crashed));
    EXPECT_EQ(journalState(crashed), JournalState::Dead);
}

} // namespace
