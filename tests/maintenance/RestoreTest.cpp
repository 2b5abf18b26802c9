// The restore: the copy checked before anything is touched, the registry replaced in one step by a proven export
// enciphered with the installation's password, the replaced registry kept, and nothing changed by any failure.
#include "context/AppContext.h"
#include "core/Settings.h"
#include "db/ConnectionString.h"
#include "maintenance/CopyCompanion.h"
#include "maintenance/ImageFolderCopy.h"
#include "maintenance/RegistryRestore.h"
#include "maintenance/ReserveCopy.h"
#include "registry/tables/PictureTable.h"
#include "support/MaintenanceTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <optional>

namespace {

// Runs restoreRegistryFile and restoreRegistry on registry files in the fixture's folder and looks
// at what they leave there. The fixture makes a reserve copy and then adds cases to the registry,
// so the two hold different rows and a test can tell which it sees by comparing with m_copyRows or
// m_registryRows. The tests hold or abandon lock files, cut the copy short, take away its
// companion or make a chosen step fail through the step hook. They then compare row counts, raw
// bytes and the names of the files left.
const QString kPreRestoreName = QStringLiteral("qo_prericopertura_20240307_090504.cvd");
// The digits are a literal moment, so the tests that use these names pass only while the restore
// sees that same date and time.
const QString kPreRestoreCompanion = QStringLiteral("qo_prericopertura_20240307_090504.key");

class Restore : public MaintenanceFolder {
protected:
    void SetUp() override {
        // The base goes first: the registry has to exist before it can be copied.
        MaintenanceFolder::SetUp();
        const Result<TableCounts> made = copyRegistry(registry(), kRegistryPassword, reserveCopy());
        // A fatal failure here leaves SetUp before *made is read, and GoogleTest then skips the
        // test body.
        ASSERT_TRUE(made.ok()) << made.error().toStdString();
        m_copyRows = *made;
        // The registry moves on after the copy: the restore must bring back the copy's moment.
        addCases(registry(), kRegistryPassword, 3);
        // Counted after the cases were added. Taken earlier it would equal m_copyRows, and a
        // restored registry could not be told from an untouched one.
        m_registryRows = rowsOf(registry(), kRegistryPassword);
    }

    // With the default empty hook the restore runs through; a hook that returns a failure stops it
    // at the step it was called for.
    [[nodiscard]] Result<RestoreReport> restore(RestoreStepHook hook = {}) {
        // The request is filled by position: the copy to read, the registry to replace, the
        // password, the hook. The first two are both paths, so swapping them would still compile.
        return restoreRegistryFile({reserveCopy(), registry(), kRegistryPassword, std::move(hook)});
    }

    // Rows of each table at the moment of the copy: what a successful restore must bring back.
    TableCounts m_copyRows;
    // Rows of each table in the registry in use, with the later cases: what a refused or failed
    // restore must leave.
    TableCounts m_registryRows;
};

TEST_F(Restore, ReplacesTheRegistryAndKeepsTheReplacedOneDated) {
    const Result<RestoreReport> restored = restore();
    ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
    EXPECT_EQ(restored->counts, m_copyRows);
    expectSound(registry(), kRegistryPassword, m_copyRows);
    EXPECT_EQ(restored->previousRegistry, path(kPreRestoreName));
    // The cases added after the copy are still in the kept registry, which opens with the same
    // password.
    expectSound(path(kPreRestoreName), kRegistryPassword, m_registryRows);
    // The mask keeps just the read bits of group and others, so the check says nothing about the
    // owner's rights.
    EXPECT_EQ(QFileInfo(registry()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // The reserve copy stays, for another restore; no work file is left.
    EXPECT_EQ(files(), (QStringList{QStringLiteral("qo.cvd"), kPreRestoreName, kPreRestoreCompanion,
                                    QStringLiteral("qobak.cvd"), QStringLiteral("qobak.key")}));

    // A second restore in the same second keeps the first pre-restore copy.
    ASSERT_TRUE(restore().ok());
    // The first kept registry already has the plain name, so the second gets a number:
    // ..._090504.cvd stays and ..._090504_2.cvd joins it.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("qo_prericopertura_20240307_090504_2.cvd"))));
}

TEST_F(Restore, NeverOverlapsACopyOfTheRegistry) {
    const QByteArray copy = readBytes(reserveCopy());
    // The ASSERT inside ends the lambda and not the test, so the later blocks still run after a
    // failure in one of them.
    const auto expectRefused = [this](const char* why) {
        const Result<RestoreReport> refused = restore();
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.error().contains(QString::fromLatin1(why))) << refused.error().toStdString();
        expectSound(registry(), kRegistryPassword, m_registryRows);
    };
    {
        SCOPED_TRACE("a copy of the registry is being made");
        // The test plays the other program by holding its lock file. The lock is freed when the
        // object leaves the block, so the next block starts with none held.
        QLockFile copying(registryCopyLockFile(registry()));
        ASSERT_TRUE(copying.tryLock(0));
        EXPECT_TRUE(registryCopyRunning(registry()));
        expectRefused("a reserve copy of the registry is being made");
    }
    {
        SCOPED_TRACE("the copy to restore is being written");
        // This lock goes with the copy's path and not with the registry's, yet the restore answers
        // with the same refusal.
        QLockFile writing(reserveCopyLockFile(reserveCopy()));
        ASSERT_TRUE(writing.tryLock(0));
        expectRefused("a reserve copy of the registry is being made");
    }
    {
        SCOPED_TRACE("a restore is running");
        QLockFile restoring(registryRestoreLockFile(registry()));
        ASSERT_TRUE(restoring.tryLock(0));
        EXPECT_TRUE(registryRestoreRunning(registry()));
        expectRefused("another restore of the registry is running");
        // Empty until the callback runs, so the check below can tell a callback that reported a
        // failure from one that was not called.
        std::optional<bool> toldMade;
        ReserveCopyRequest request;
        request.source = registry();
        request.password = kRegistryPassword;
        request.destination = reserveCopy();
        request.finished = [&toldMade](const Result<TableCounts>& made) { toldMade = made.ok(); };
        // The exclusion works in both directions: the lock of a restore also stops a copy from
        // being made.
        const Result<TableCounts> refused = makeReserveCopy(request);
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.error().contains(QStringLiteral("a restore of the registry")))
            << refused.error().toStdString();
        EXPECT_EQ(toldMade, std::optional<bool>(false)) << "the compacting tool records the refusal";
        EXPECT_EQ(readBytes(reserveCopy()), copy) << "the previous copy is kept";
    }
    // The locks of holders that were killed refuse nothing, and none is left once the work is over.
    writeAbandonedLock(registryCopyLockFile(registry()));
    writeAbandonedLock(registryRestoreLockFile(registry()));
    EXPECT_FALSE(registryCopyRunning(registry()));
    EXPECT_FALSE(registryRestoreRunning(registry()));
    // Written anew so that the copy below meets both abandoned locks, whatever the two questions
    // above did to them.
    writeAbandonedLock(registryCopyLockFile(registry()));
    writeAbandonedLock(registryRestoreLockFile(registry()));
    ASSERT_TRUE(copyRegistry(registry(), kRegistryPassword, reserveCopy()).ok());
    writeAbandonedLock(registryCopyLockFile(registry()));
    const Result<RestoreReport> restored = restore();
    ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
    // The list is compared whole, so one lock file left behind would fail it.
    EXPECT_EQ(files(), (QStringList{QStringLiteral("qo.cvd"), kPreRestoreName, kPreRestoreCompanion,
                                    QStringLiteral("qobak.cvd"), QStringLiteral("qobak.key")}));
}

TEST_F(Restore, BringsBackAnotherInstallationsCopyUnderThisInstallationsPassword) {
    // A copy made elsewhere, with that installation's password: its companion says how to open it.
    const QString elsewhere = path(QStringLiteral("usb/qo.cvd"));
    const QString elsewhereCopy = path(QStringLiteral("usb/qobak.cvd"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("usb"))));
    // The other password matters: a restore that tried only this installation's own could not open
    // the copy.
    makeRegistry(elsewhere, QStringLiteral("password of the old machine"), 9);
    const Result<TableCounts> made =
        copyRegistry(elsewhere, QStringLiteral("password of the old machine"), elsewhereCopy);
    ASSERT_TRUE(made.ok()) << made.error().toStdString();

    // Called directly because restore() reads the fixture's own copy.
    const Result<RestoreReport> restored = restoreRegistryFile({elsewhereCopy, registry(), kRegistryPassword, {}});
    ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
    // The registry opens with this installation's password though the copy was enciphered with
    // another, so the copy's bytes were not simply put in place.
    expectSound(registry(), kRegistryPassword, *made);

    // Without its companion nothing tells its password: refused, nothing changed.
    QFile::remove(companionFile(elsewhereCopy));
    // Taken after the successful restore, so it is the registry with the other installation's rows
    // that must stay as it is.
    const QByteArray before = readBytes(registry());
    EXPECT_FALSE(restoreRegistryFile({elsewhereCopy, registry(), kRegistryPassword, {}}).ok());
    EXPECT_EQ(readBytes(registry()), before);
}

TEST_F(Restore, ACopyThatDoesNotCheckChangesNothing) {
    const QByteArray registryBefore = readBytes(registry());
    QByteArray truncated = readBytes(reserveCopy());
    // Half of the file is cut away while its companion stays, so the refusal comes from the
    // content and not from an unknown password.
    truncated.truncate(truncated.size() / 2);
    writeBytes(reserveCopy(), truncated);

    const Result<RestoreReport> restored = restore();
    ASSERT_FALSE(restored.ok());
    EXPECT_TRUE(restored.error().contains(QStringLiteral("the registry in use is unchanged")))
        << restored.error().toStdString();
    // Bytes are compared and not row counts, so a registry rewritten with the same rows would be
    // noticed too.
    EXPECT_EQ(readBytes(registry()), registryBefore);
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("qo.cvd"), QStringLiteral("qobak.cvd"), QStringLiteral("qobak.key")}));
}

TEST_F(Restore, AFailureAtAnyStepLeavesTheRegistryWithEveryRow) {
    for (const RestoreStep failing :
         {RestoreStep::Export, RestoreStep::Check, RestoreStep::KeepPrevious, RestoreStep::Replace}) {
        SCOPED_TRACE(static_cast<int>(failing));
        const QByteArray before = readBytes(registry());
        // The hook lets the steps before the chosen one pass. With Replace chosen, Export, Check
        // and KeepPrevious succeed and only then comes "disk full".
        const Result<RestoreReport> restored = restore([failing](RestoreStep step) {
            return step == failing ? Status::failure(QStringLiteral("disk full")) : Status::success();
        });
        ASSERT_FALSE(restored.ok());
        EXPECT_TRUE(restored.error().contains(QStringLiteral("disk full")));
        EXPECT_EQ(readBytes(registry()), before);
        expectSound(registry(), kRegistryPassword, m_registryRows);
        // Only names with a leading dot, the work files, are ruled out; whether a kept registry
        // stays after a late failure is left open.
        for (const QString& name : files()) {
            EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
        }
    }
}

TEST_F(Restore, InTheProgramTheRunsConnectionIsClosedFirstAndOpenAfter) {
    Settings record = defaultSettings();
    record.registryConnection = makeConnectionString(registry(), kRegistryPassword);
    AppContext context(Installation(m_dir.path()), record);
    ASSERT_TRUE(context.openRegistry().ok());
    // The restore gets the connection string and two callbacks, one to close the run's registry
    // and one to open it again. Both capture context by reference, so context must outlive run.
    const RunRegistry run{record.registryConnection, [&context] { context.registry().close(); },
                          [&context] { return context.openRegistry(); }};

    // A failing restore leaves the run's registry as it was, and open.
    const Result<RestoreReport> failed = restoreRegistry(run, path(QStringLiteral("missing.cvd")));
    ASSERT_FALSE(failed.ok());
    ASSERT_TRUE(context.registry().isOpen());
    // Counted through the run's own connection, so one that only looks open would be found out.
    EXPECT_EQ(*countTableRows(context.registry()), m_registryRows);

    const Result<RestoreReport> restored = restoreRegistry(run, reserveCopy());
    ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
    ASSERT_TRUE(context.registry().isOpen());
    EXPECT_EQ(*countTableRows(context.registry()), m_copyRows);
}

} // namespace

namespace {

TEST_F(Restore, BringsBackTheCopysPicturesAndKeepsTheReplacedOnes) {
    const QString images = attachedImageFolder(m_dir.path());
    // A copy made without pictures leaves the installation's pictures alone.
    writeFile(images + QStringLiteral("/dopo.png"), "dopo");
    ASSERT_TRUE(restore().ok());
    EXPECT_EQ(filesIn(images), QStringList{QStringLiteral("dopo.png")});

    // A copy that carries pictures puts them back; the ones it replaces stay beside the registry kept.
    writeFile(carriedImageFolder(reserveCopy()) + QStringLiteral("/prima.png"), "prima");
    const Result<RestoreReport> restored = restore();
    ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
    // The folder is replaced and not merged: dopo.png is gone from it.
    EXPECT_EQ(filesIn(images), QStringList{QStringLiteral("prima.png")});
    // The folder of the replaced pictures is derived from the kept registry's path, so both can be
    // found together.
    EXPECT_EQ(filesIn(carriedImageFolder(restored->previousRegistry)), QStringList{QStringLiteral("dopo.png")});

    // A restore that fails leaves them as they were.
    writeFile(images + QStringLiteral("/terza.png"), "terza");
    EXPECT_FALSE(restore([](RestoreStep step) {
                     return step == RestoreStep::Replace ? Status::failure(QStringLiteral("stopped"))
                                                         : Status::success();
                 }).ok());
    // The copy carries prima.png alone, so a folder already replaced would lack terza.png.
    EXPECT_EQ(filesIn(images), (QStringList{QStringLiteral("prima.png"), QStringLiteral("terza.png")}));
    // A folder with this suffix would lie beside the pictures and not among them, so the list
    // above could not show it.
    EXPECT_FALSE(QFileInfo::exists(images + QStringLiteral(".nuova")));
}

} // namespace
