// The reserve copy: a proven, compacted export with its companion, and the previous copy surviving every failure.
#include "maintenance/ReserveCopy.h"

#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "maintenance/CopyCompanion.h"
#include "maintenance/ImageFolderCopy.h"
#include "registry/tables/PictureTable.h"
#include "support/MaintenanceTestSupport.h"

#include <QFileInfo>
#include <QLockFile>

namespace {

// Runs the real copy from the folder's registry to its reserve copy, with a hook through which a
// test can make a chosen step fail. Most tests then judge the result from outside, by the bytes,
// rows, companion and files left in the folder.
class ReserveCopy : public MaintenanceFolder {
protected:
    // The hook is handed over as beforeStep: it is given the step about to run, and a failure it
    // returns stands for that step failing. Without a hook the copy runs undisturbed.
    [[nodiscard]] Result<TableCounts> copy(CopyStepHook hook = {}) const {
        ReserveCopyRequest request;
        request.source = registry();
        request.password = kRegistryPassword;
        request.destination = reserveCopy();
        request.beforeStep = std::move(hook);
        return makeReserveCopy(request);
    }

    // A companion that does not load is recorded as a failure and an empty one is returned, so
    // callers stop at their check on the number of entries instead of reading a failed result.
    [[nodiscard]] CopyCompanion companion() const {
        const Result<CopyCompanion> loaded = CopyCompanion::load(companionFile(reserveCopy()));
        EXPECT_TRUE(loaded.ok()) << loaded.error().toStdString();
        return loaded ? *loaded : CopyCompanion();
    }
};

// SQLite keeps in sqlite_sequence the highest key an AUTOINCREMENT table has handed out, even
// after the row is deleted. The result is -1 when the table has no counter.
qint64 sequenceOf(const QString& file, const QString& table) {
    Database db;
    EXPECT_TRUE(db.open(file, kRegistryPassword));
    Statement query = db.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"));
    EXPECT_TRUE(query.bindText(1, table));
    return query.step() == Statement::Step::Row ? query.columnInt64(0).value_or(-1) : -1;
}

TEST_F(ReserveCopy, IsAProvenCompactedExportWithItsCompanion) {
    // Deleted rows leave free pages in the registry; the export leaves them out, and keeps the key counters.
    {
        // The inner block closes this connection before the rows are counted and the copy is made.
        Database db;
        ASSERT_TRUE(db.open(registry(), kRegistryPassword));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM Tracciati WHERE OrdinaleFollowup = 2")));
    }
    const TableCounts registryRows = rowsOf(registry(), kRegistryPassword);

    const Result<TableCounts> made = copy();
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    EXPECT_EQ(*made, registryRows);
    EXPECT_EQ(made->value(QStringLiteral("Pazienti")), 5);
    EXPECT_EQ(made->value(QStringLiteral("Tracciati")), 5);
    expectSound(reserveCopy(), kRegistryPassword, registryRows);
    EXPECT_LT(QFileInfo(reserveCopy()).size(), QFileInfo(registry()).size());
    // Five tracings are left but the counter still says 10, so the next one gets ID 11. A counter
    // rebuilt from the remaining rows could give a deleted tracing's ID to a new one, and old
    // references would then point at the wrong tracing.
    EXPECT_EQ(sequenceOf(reserveCopy(), QStringLiteral("Tracciati")), 10);

    // The companion describes this very file, its password enciphered, never in the clear.
    const CopyCompanion notes = companion();
    ASSERT_EQ(notes.entries().size(), 1);
    const CompanionEntry& entry = notes.entries().first();
    // The salt ties an entry to its file: a copy whose salt has no entry is refused as one the
    // companion does not describe.
    EXPECT_EQ(entry.salt, *databaseSalt(reserveCopy()));
    EXPECT_EQ(DecifraTesto(entry.encipheredPassword), kRegistryPassword);
    EXPECT_EQ(entry.counts, registryRows);
    EXPECT_EQ(entry.made, QStringLiteral("07/03/2024 09:05:04"));
    EXPECT_FALSE(readBytes(companionFile(reserveCopy())).contains(kRegistryPassword.toUtf8()));
    EXPECT_FALSE(readBytes(reserveCopy()).contains(QByteArrayLiteral("SINTETICO")));

    // Nothing of the work is left beside it.
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("qo.cvd"), QStringLiteral("qobak.cvd"), QStringLiteral("qobak.key")}));
    // The password passed in is wrong on purpose. The check still succeeds and reports the right
    // one, because it takes the password from the companion's entry.
    const Result<CheckedCopy> checked = checkReserveCopy(reserveCopy(), QStringLiteral("not this one"));
    ASSERT_TRUE(checked.ok()) << checked.error().toStdString();
    EXPECT_EQ(checked->password, kRegistryPassword);
}

TEST_F(ReserveCopy, ANewCopyReplacesTheOldOneAndItsEntry) {
    ASSERT_TRUE(copy().ok());
    // Each export is a new database with a salt of its own, so the salt tells the second copy's
    // entry from the first's.
    const QByteArray firstSalt = *databaseSalt(reserveCopy());
    addCases(registry(), kRegistryPassword, 3);
    ASSERT_TRUE(copy().ok());

    expectSound(reserveCopy(), kRegistryPassword, rowsOf(registry(), kRegistryPassword));
    const CopyCompanion notes = companion();
    // One entry, not two: once the new copy is in place, the entry of the copy it replaced is
    // dropped.
    ASSERT_EQ(notes.entries().size(), 1);
    EXPECT_NE(notes.entries().first().salt, firstSalt);
    EXPECT_EQ(notes.entries().first().salt, *databaseSalt(reserveCopy()));
}

TEST_F(ReserveCopy, AFailureAtAnyStepKeepsThePreviousCopy) {
    ASSERT_TRUE(copy().ok());
    const QByteArray previous = readBytes(reserveCopy());
    const TableCounts previousRows = rowsOf(reserveCopy(), kRegistryPassword);
    // The registry grows so that old and new copies differ in their rows; otherwise a copy
    // replaced by mistake could pass for the previous one.
    addCases(registry(), kRegistryPassword, 4);
    const TableCounts registryRows = rowsOf(registry(), kRegistryPassword);

    // The passes share one folder without resetting it, so each also relies on the failure before
    // it having left the copy, the companion and the registry as they were.
    for (const CopyStep failing : {CopyStep::Export, CopyStep::Check, CopyStep::WriteCompanion, CopyStep::Replace}) {
        SCOPED_TRACE(static_cast<int>(failing));
        const Result<TableCounts> made = copy([failing](CopyStep step) {
            return step == failing ? Status::failure(QStringLiteral("disk full")) : Status::success();
        });
        ASSERT_FALSE(made.ok());
        EXPECT_TRUE(made.error().contains(QStringLiteral("the previous one is kept"))) << made.error().toStdString();
        EXPECT_TRUE(made.error().contains(QStringLiteral("disk full")));
        EXPECT_EQ(readBytes(reserveCopy()), previous);
        // With an empty password the check can only succeed through the companion. This matters
        // most when Replace fails: the companion has been written by then, and must still describe
        // the old copy.
        const Result<CheckedCopy> checked = checkReserveCopy(reserveCopy(), QString());
        ASSERT_TRUE(checked.ok()) << checked.error().toStdString();
        EXPECT_EQ(checked->counts, previousRows);
        expectSound(registry(), kRegistryPassword, registryRows);
        EXPECT_EQ(files(),
                  (QStringList{QStringLiteral("qo.cvd"), QStringLiteral("qobak.cvd"), QStringLiteral("qobak.key")}));
    }

    // Dropping the old entry is the only step whose failure leaves the new copy: it is proven and opens.
    const Result<TableCounts> made = copy([](CopyStep step) {
        return step == CopyStep::PruneCompanion ? Status::failure(QStringLiteral("disk full")) : Status::success();
    });
    ASSERT_TRUE(made.ok()) << made.error().toStdString();
    // Both the old and the new copy have an entry. The companion is written with the two of them
    // before the file is replaced, so whichever file stands after an interruption can still be
    // opened; pruning only tidies up afterwards.
    EXPECT_EQ(companion().entries().size(), 2);
    const Result<CheckedCopy> checked = checkReserveCopy(reserveCopy(), QString());
    ASSERT_TRUE(checked.ok()) << checked.error().toStdString();
    EXPECT_EQ(checked->counts, registryRows);
}

TEST_F(ReserveCopy, ASourceThatDoesNotOpenMakesNoCopy) {
    ASSERT_TRUE(copy().ok());
    const QByteArray previous = readBytes(reserveCopy());
    // Calls copyRegistry() directly because the fixture's copy() passes the right password.
    const Result<TableCounts> made = copyRegistry(registry(), QStringLiteral("wrong"), reserveCopy());
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(made.error().contains(QStringLiteral("wrong password or not a database")))
        << made.error().toStdString();
    EXPECT_EQ(readBytes(reserveCopy()), previous);
}

TEST_F(ReserveCopy, LeftoversOfAnInterruptedCopyAreSweptAndARunningCopyIsSeen) {
    // A work file is named after the copy, with a leading dot and a random ending, and SQLite may
    // leave a journal beside it. The contents are mere filler.
    writeBytes(path(QStringLiteral(".qobak.cvd.ABCDEFGH")), QByteArray(4096, 'x'));
    writeBytes(path(QStringLiteral(".qobak.cvd.ABCDEFGH-journal")), QByteArray(512, 'j'));
    // Leftover work files alone do not mean that a copy is running; the lock does.
    EXPECT_FALSE(reserveCopyRunning(reserveCopy()));
    {
        // The lock is released when this object goes out of scope, so the copy after the block is
        // not held up by it.
        QLockFile running(reserveCopyLockFile(reserveCopy()));
        ASSERT_TRUE(running.tryLock(0));
        EXPECT_TRUE(reserveCopyRunning(reserveCopy()));
    }
    ASSERT_TRUE(copy().ok());
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("qo.cvd"), QStringLiteral("qobak.cvd"), QStringLiteral("qobak.key")}));

    // A tool killed while it was taking the lock leaves it empty: no owner to wait for, the next copy goes ahead.
    writeAbandonedLock(reserveCopyLockFile(reserveCopy()));
    EXPECT_FALSE(reserveCopyRunning(reserveCopy()));
    // Written a second time so that copy() surely meets an abandoned lock, whatever the question
    // above did with the first one.
    writeAbandonedLock(reserveCopyLockFile(reserveCopy()));
    ASSERT_TRUE(copy().ok());
}

// A reserve copy that is not what it claims: each is refused with its reason, before anything relies on it.
TEST_F(ReserveCopy, ACopyThatDoesNotCheckIsRefused) {
    ASSERT_TRUE(copy().ok());
    const QByteArray good = readBytes(reserveCopy());
    const QByteArray goodCompanion = readBytes(companionFile(reserveCopy()));
    // Two files that fail for opposite reasons: this one is a proper registry under another
    // password, while the next opens with the right password but does not hold a registry's
    // tables.
    const QString foreign = path(QStringLiteral("altro.cvd"));
    makeRegistry(foreign, QStringLiteral("another password"), 2);
    Database other;
    const QString notRegistry = path(QStringLiteral("other.cvd"));
    ASSERT_TRUE(other.open(notRegistry, kRegistryPassword, Database::OpenMode::CreateIfMissing));
    ASSERT_TRUE(other.exec(QStringLiteral("CREATE TABLE Appunti (testo TEXT)")));
    // Closed before its file is read as bytes, so that the table just created is in them.
    other.close();

    struct Case {
        // One way to spoil a good copy. The spoil function works on a fresh copy and companion,
        // and several reasons are listed where the place of the damage decides which check notices
        // it first.
        const char* name;
        std::function<void()> spoil;
        QStringList reasons; // any of them; none: the copy checks
    };
    const QList<Case> cases{
        {"missing", [&] { QFile::remove(reserveCopy()); }, {"does not exist"}},
        {"empty", [&] { writeBytes(reserveCopy(), {}); }, {"too short"}},
        {"truncated",
         [&] { writeBytes(reserveCopy(), good.left(good.size() / 2)); },
         {"integrity check", "malformed", "cannot be read whole"}},
        {"damaged",
         [&] {
             QByteArray bytes = good;
             // Flips 64 bytes in the middle. A nonzero mask changes every byte it touches, and the
             // file keeps its size, so the damage can only be found by reading the contents.
             for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) {
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
             }
             writeBytes(reserveCopy(), bytes);
         },
         {"integrity check", "malformed", "cannot be read whole"}},
        {"foreign, without its companion",
         [&] {
             writeBytes(reserveCopy(), readBytes(foreign));
             // Without a companion the check has only the password passed to it, which does not
             // open this file.
             QFile::remove(companionFile(reserveCopy()));
         },
         {"wrong password or not a database"}},
        {"foreign, with another copy's companion",
         [&] { writeBytes(reserveCopy(), readBytes(foreign)); },
         {"does not describe this file"}},
        {"not a registry",
         [&] {
             writeBytes(reserveCopy(), readBytes(notRegistry));
             // The companion has to go as well, or the check would stop at the salt that does not
             // match and never reach the tables.
             QFile::remove(companionFile(reserveCopy()));
         },
         {"lacks the tables"}},
        {"changed since it was made",
         [&] {
             // An edit through the database leaves a sound file with the same password and salt,
             // so only the row counts kept in the companion give it away. The connection closes
             // when the function ends, before the check.
             Database changed;
             ASSERT_TRUE(changed.open(reserveCopy(), kRegistryPassword));
             ASSERT_TRUE(changed.exec(QStringLiteral("DELETE FROM Tracciati WHERE ID = 1")));
         },
         {"rows it held"}},
        // A companion that does not decipher cannot say the copy's password and rows: no guess is made.
        {"companion of another key",
         [&] { writeBytes(companionFile(reserveCopy()), QByteArray(goodCompanion.size(), 'k')); },
         {"another cipher key"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written again on each pass, since a spoil function may have changed or
        // removed either of them.
        writeBytes(reserveCopy(), good);
        writeBytes(companionFile(reserveCopy()), goodCompanion);
        c.spoil();
        const Result<CheckedCopy> checked = checkReserveCopy(reserveCopy(), kRegistryPassword);
        if (c.reasons.isEmpty()) {
            EXPECT_TRUE(checked.ok()) << checked.error().toStdString();
            continue;
        }
        ASSERT_FALSE(checked.ok());
        EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(), [&checked](const QString& reason) {
            return checked.error().contains(reason);
        })) << checked.error().toStdString();
    }
}

} // namespace

namespace {

TEST_F(ReserveCopy, CarriesTheAttachedPicturesAsTheyAreNow) {
    const QString images = attachedImageFolder(m_dir.path());
    const QString carried = carriedImageFolder(reserveCopy());
    // A registry without pictures carries none.
    ASSERT_TRUE(copy().ok());
    EXPECT_FALSE(QFileInfo::exists(carried));

    writeFile(images + QStringLiteral("/uno.png"), "uno");
    ASSERT_TRUE(copy().ok());
    EXPECT_EQ(filesIn(carried), QStringList{QStringLiteral("uno.png")});
    // An empty set of permissions is expected: neither the group nor others may read a carried
    // picture.
    EXPECT_EQ(QFile::permissions(carried + QStringLiteral("/uno.png")) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // A copy that fails keeps the pictures of the copy it leaves in place; the next one carries the new ones.
    ASSERT_TRUE(QFile::remove(images + QStringLiteral("/uno.png")));
    writeFile(images + QStringLiteral("/due.png"), "due");
    EXPECT_FALSE(copy([](CopyStep step) {
                     return step == CopyStep::Replace ? Status::failure(QStringLiteral("stopped")) : Status::success();
                 }).ok());
    EXPECT_EQ(filesIn(carried), QStringList{QStringLiteral("uno.png")});
    ASSERT_TRUE(copy().ok());
    // The old picture is gone too: the carried folder mirrors the attached one and does not gather
    // pictures from copy to copy.
    EXPECT_EQ(filesIn(carried), QStringList{QStringLiteral("due.png")});
    // These are the names the new and the old folder bear while one takes the other's place;
    // neither may outlast a finished copy.
    EXPECT_FALSE(QFileInfo::exists(carried + QStringLiteral(".nuova")));
    EXPECT_FALSE(QFileInfo::exists(carried + QStringLiteral(".vecchia")));
}

TEST_F(ReserveCopy, PicturesFoldersThatAreLinksAreReplacedAsLinksNeverEmptiedThroughThem) {
    // Where the copy goes, its pictures' folder and the folders of their staging lead elsewhere (into a folder of
    // the installation, say): the copy replaces the links and leaves what they lead to whole.
    const QString carried = carriedImageFolder(reserveCopy());
    const QString elsewhere = m_dir.filePath(QStringLiteral("altrove"));
    writeFile(elsewhere + QStringLiteral("/prezioso.txt"), "resta");
    // Three passes: the link stands first for the carried folder itself, then for each of the two
    // staging folders.
    for (const QString& suffix : {QString(), QStringLiteral(".nuova"), QStringLiteral(".vecchia")}) {
        ASSERT_TRUE(QFile::link(elsewhere, carried + suffix)) << suffix.toStdString();
        // Without pictures to carry, the carried folder goes; with them, it is replaced.
        ASSERT_TRUE(copy().ok());
        EXPECT_FALSE(QFileInfo(carried).isSymLink());
        EXPECT_EQ(filesIn(elsewhere), QStringList{QStringLiteral("prezioso.txt")}) << suffix.toStdString();
        writeFile(attachedImageFolder(m_dir.path()) + QStringLiteral("/uno.png"), "uno");
        // The first copy may or may not have removed the link, so the result is ignored. Removing
        // a link leaves the folder it leads to alone.
        static_cast<void>(QFile::remove(carried + suffix));
        // Only the carried folder is linked again, so that the copy with pictures meets a link in
        // its place too.
        if (suffix.isEmpty()) {
            ASSERT_TRUE(QFile::link(elsewhere, carried));
        }
        ASSERT_TRUE(copy().ok());
        EXPECT_EQ(filesIn(carried), QStringList{QStringLiteral("uno.png")});
        EXPECT_EQ(filesIn(elsewhere), QStringList{QStringLiteral("prezioso.txt")}) << suffix.toStdString();
        // Without this, the first copy of the next pass would have a picture to carry and would
        // not try the case of removing the folder.
        ASSERT_TRUE(QFile::remove(attachedImageFolder(m_dir.path()) + QStringLiteral("/uno.png")));
    }
}

} // namespace
