// qotarn-tool backup and restore, run in-process on program folders made by init: a copy to a folder of the user's
// choice restored on a fresh installation with another password, and the refusals.
#include "core/ConfigFile.h"
#include "core/IniFile.h"
#include "core/Installation.h"
#include "core/Settings.h"
#include "core/platform/FileLock.h"
#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "db/Journal.h"
#include "db/Transaction.h"
#include "maintenance/CopyCompanion.h"
#include "maintenance/RegistryRestore.h"
#include "maintenance/ReserveCopy.h"
#include "maintenance/ServerReserveCopy.h"
#include "maintenance/SyntheticRegistry.h"
#include "support/EngineFixture.h"
#include "support/MaintenanceTestSupport.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>

namespace {

// Each test gets a temporary folder and sets up whole installations below it, one subfolder each.
// The commands run inside the test process and share its settings, so the fixture resets them
// between installations and after each test.
class MaintenanceCommand : public ::testing::Test {
protected:
    void TearDown() override { settings() = defaultSettings(); }

    // Only builds the path. A folder that must exist is made by the test itself.
    [[nodiscard]] QString folder(const QString& name) const { return m_parent.filePath(name); }

    // The assertion returns from this helper alone, so after a failed init the test goes on and
    // fails again at its next step.
    void init(const QString& home) {
        const ToolRun made = runTool(&runInitCommand, {"--home", home});
        ASSERT_EQ(made.code, 0) << made.err;
    }

    // The installation's registry as its configuration names it.
    static RegistryAccess registryOf(const QString& home) {
        // Makes the given folder the current installation for the length of the block, so its own
        // configuration is the one that is read.
        const ScopedInstallation scoped{Installation(home)};
        const Result<RegistryAccess> access = configuredRegistryAccess();
        // Reading the configuration can leave this installation's values in the shared settings.
        // They are reset so that they do not reach the next command, which may be for another
        // folder.
        settings() = defaultSettings();
        EXPECT_TRUE(access.ok()) << access.error().toStdString();
        return access ? *access : RegistryAccess();
    }

    // Writes straight into the registry file with the password from the configuration. The
    // database is local, so it is closed again before a command or a byte comparison needs the
    // file.
    static void addCases(const QString& home, int cases) {
        const RegistryAccess access = registryOf(home);
        Database db;
        ASSERT_TRUE(db.open(access.file, access.password));
        ASSERT_TRUE(insertSyntheticCases(db, {cases, 1, 0}).ok());
    }

    static TableCounts rowsOf(const QString& home) {
        const RegistryAccess access = registryOf(home);
        Database db;
        EXPECT_TRUE(db.open(access.file, access.password)) << db.lastError().toStdString();
        const Result<TableCounts> counts = countTableRows(db);
        return counts ? *counts : TableCounts();
    }

    // Gives the installation's registry a password of its own, in the file and (enciphered) in the configuration.
    static void changePassword(const QString& home, const QString& password) {
        // The access is read while file and configuration still agree. The file is changed first,
        // over a connection opened with the old password, and the configuration after it. Between
        // the two steps registryOf gives a password that no longer opens the file.
        const RegistryAccess access = registryOf(home);
        Database db;
        ASSERT_TRUE(db.open(access.file, access.password));
        ASSERT_TRUE(db.rekey(password));
        const ScopedInstallation scoped{Installation(home)};
        const Result<QByteArray> plain = ReadPlainConfig();
        ASSERT_TRUE(plain) << plain.error().toStdString();
        IniFile ini;
        // The whole configuration is read and one value replaced, so the other sections are stored
        // again with the content they had.
        ini.setContent(*plain);
        ini.setValue(QString::fromLatin1(kSectionSystemStructure), QStringLiteral("PWDBRecords"), CifraTesto(password));
        const Status stored = StorePlainConfig(ini.content());
        ASSERT_TRUE(stored) << stored.error().toStdString();
    }

    QTemporaryDir m_parent;
};

TEST_F(MaintenanceCommand, ACopyOnAStickBringsTheRegistryBackOnANewInstallation) {
    const QString oldMachine = folder(QStringLiteral("old"));
    const QString stick = folder(QStringLiteral("usb"));
    const QString newMachine = folder(QStringLiteral("new"));
    const QString oldPassword = QStringLiteral("old machine's own password");
    init(oldMachine);
    // The password is changed before the cases are added: addCases reads it from the configuration
    // and so also proves that the new one works.
    changePassword(oldMachine, oldPassword);
    addCases(oldMachine, 7);
    ASSERT_TRUE(QDir().mkpath(stick));

    const ToolRun backup = runTool(&runBackupCommand, {"--home", oldMachine, "--to", stick});
    ASSERT_EQ(backup.code, 0) << backup.err;
    EXPECT_NE(backup.out.find("reserve copy: " + (stick + "/qobak.cvd").toStdString()), std::string::npos)
        << backup.out;
    EXPECT_NE(backup.out.find("Pazienti                 7"), std::string::npos) << backup.out;
    // The exact list matters: a copy needs its companion to be opened on another machine, and
    // nothing else, such as a lock or a status file, may stay behind on the stick.
    EXPECT_EQ(QDir(stick).entryList(QDir::Files), (QStringList{"qobak.cvd", "qobak.key"}));

    init(newMachine);
    // Counted on the old machine before anything is restored. The fresh registry has a password of
    // its own, so equal counts later mean the rows came over and open with the new machine's
    // configuration.
    const TableCounts copied = rowsOf(oldMachine);
    const ToolRun check = runTool(&runRestoreCommand, {"--home", newMachine, "--check", stick + "/qobak.cvd"});
    ASSERT_EQ(check.code, 0) << check.err;
    const ToolRun restore = runTool(&runRestoreCommand, {"--home", newMachine, stick + "/qobak.cvd"});
    ASSERT_EQ(restore.code, 0) << restore.err;
    EXPECT_NE(restore.out.find("previous registry kept as: "), std::string::npos) << restore.out;

    // The new installation opens the whole registry with its own configuration, and no file holds the old
    // machine's password in the clear.
    EXPECT_EQ(rowsOf(newMachine), copied);
    // Hidden files and subfolders are searched too, because a leftover temporary file or a log
    // would give the password away just as well as the configuration.
    QDirIterator everyFile(newMachine, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (everyFile.hasNext()) {
        const QString file = everyFile.next();
        EXPECT_FALSE(readBytes(file).contains(oldPassword.toUtf8())) << file.toStdString();
    }
    for (const QString& file : QDir(stick).entryList(QDir::Files)) {
        EXPECT_FALSE(readBytes(stick + "/" + file).contains(oldPassword.toUtf8())) << file.toStdString();
    }
}

TEST_F(MaintenanceCommand, BackupAndRestoreInTheSystemFolder) {
    const QString home = folder(QStringLiteral("home"));
    init(home);
    addCases(home, 4);
    const TableCounts copied = rowsOf(home);
    ASSERT_EQ(runTool(&runBackupCommand, {"--home", home}).code, 0);
    EXPECT_TRUE(QFile::exists(home + "/SYSTEM/qobak.cvd"));
    EXPECT_TRUE(QFile::exists(home + "/SYSTEM/qobak.key"));
    // The registry now holds 6 cases and the copy 4. Without this difference a restore that did
    // nothing would pass the comparison at the end.
    addCases(home, 2);
    // The program's lock left empty by a restore killed as it took it does not refuse the next one.
    writeAbandonedLock(Installation(home).instanceLockFile());

    const ToolRun restore = runTool(&runRestoreCommand, {"--home", home, home + "/SYSTEM/qobak.cvd"});
    ASSERT_EQ(restore.code, 0) << restore.err;
    EXPECT_EQ(rowsOf(home), copied);
}

TEST_F(MaintenanceCommand, RefusalsChangeNothing) {
    const QString home = folder(QStringLiteral("home"));
    init(home);
    addCases(home, 3);
    ASSERT_EQ(runTool(&runBackupCommand, {"--home", home}).code, 0);
    const QString copy = home + "/SYSTEM/qobak.cvd";
    const QString registry = registryOf(home).file;
    // The registry's bytes are the measure for the whole test: after the refusals they are
    // compared with this reading, which also catches a change that leaves the row counts alone.
    const QByteArray before = readBytes(registry);

    {
        // The program runs on this folder: its registry is never replaced under it.
        QLockFile program(Installation(home).instanceLockFile());
        ASSERT_TRUE(program.tryLock(0));
        const ToolRun refused = runTool(&runRestoreCommand, {"--home", home, copy});
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find("the program is running"), std::string::npos) << refused.err;
    }
    QByteArray damaged = readBytes(copy);
    // The last 1000 bytes are cut off, so the start of the file still looks like a registry and
    // only a real check of the content can tell.
    damaged.truncate(damaged.size() - 1000);
    writeBytes(copy, damaged);
    // The check alone and the restore itself must both find the damage, each with a single line
    // for the user.
    for (const bool checkOnly : {true, false}) {
        QStringList arguments{"--home", home, copy};
        if (checkOnly) {
            arguments << "--check";
        }
        const ToolRun refused = runTool(&runRestoreCommand, arguments);
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.errLines(), 1) << refused.err;
        EXPECT_NE(refused.err.find("refused"), std::string::npos) << refused.err;
    }
    // No copy is named at all, and in the next call the target folder does not exist: the backup
    // refuses and does not create it.
    EXPECT_EQ(runTool(&runRestoreCommand, {"--home", home}).code, 1);
    EXPECT_EQ(runTool(&runBackupCommand, {"--home", home, "--to", folder("missing")}).code, 1);
    EXPECT_EQ(readBytes(registry), before);

    // A copy and a restore of the registry never overlap, whoever runs the other one (the program's panel, its
    // compacting tool, another tool): each is refused while the other runs, with one line saying why.
    ASSERT_EQ(runTool(&runBackupCommand, {"--home", home}).code, 0);
    const QByteArray copied = readBytes(copy);
    {
        QLockFile copying(registryCopyLockFile(registry));
        ASSERT_TRUE(copying.tryLock(0));
        const ToolRun refused = runTool(&runRestoreCommand, {"--home", home, copy});
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.errLines(), 1) << refused.err;
        EXPECT_NE(refused.err.find("a reserve copy of the registry is being made"), std::string::npos) << refused.err;
    }
    {
        QLockFile restoring(registryRestoreLockFile(registry));
        ASSERT_TRUE(restoring.tryLock(0));
        // The first element fixes the type of the list, so the second pair of braces is a
        // QStringList as well. Both the default place and a folder of the user's choice are
        // refused.
        for (const QStringList& arguments : {QStringList{"--home", home}, {"--home", home, "--to", folder("usb")}}) {
            // The folder has to exist, or the backup would be refused for the missing folder and
            // not for the restore at work.
            ASSERT_TRUE(QDir().mkpath(folder("usb")));
            const ToolRun refused = runTool(&runBackupCommand, arguments);
            EXPECT_EQ(refused.code, 1);
            EXPECT_EQ(refused.errLines(), 1) << refused.err;
            EXPECT_NE(refused.err.find("a restore of the registry"), std::string::npos) << refused.err;
        }
        EXPECT_FALSE(QFile::exists(folder("usb/qobak.cvd")));
    }
    EXPECT_EQ(readBytes(copy), copied);
    // The option stands last without its value, which is an error and not a backup to the default
    // folder.
    EXPECT_EQ(runTool(&runBackupCommand, {"--home", home, "--to"}).code, 1);
    EXPECT_EQ(readBytes(registry), before);
}

TEST_F(MaintenanceCommand, ARestoreNeverRunsBesideAWriterAndSaysWhoIsAtWork) {
    const QString home = folder(QStringLiteral("home"));
    init(home);
    addCases(home, 3);
    ASSERT_EQ(runTool(&runBackupCommand, {"--home", home}).code, 0);
    const QString copy = home + "/SYSTEM/qobak.cvd";
    const QString registry = registryOf(home).file;
    // Makes the registry differ from its copy, so a restore that went through in spite of the lock
    // would show in the bytes compared below.
    addCases(home, 2);
    const QByteArray before = readBytes(registry);

    // An import is writing: the restore waits for it, then refuses, naming it.
    {
        // The name is shared by the process and is noted when the lock is taken. It is cleared
        // straight after, because the restore runs in this same process and would otherwise go by
        // the import's name too.
        FileLock::setHolderName(QStringLiteral("qotarn-tool import"));
        FileLock importing(writerLockFile(registry));
        ASSERT_TRUE(importing.lockExclusive(0).ok());
        FileLock::setHolderName({});
        const ToolRun refused = runTool(&runRestoreCommand, {"--home", home, copy});
        EXPECT_EQ(refused.code, 1);
        // The text goes on with the process number, which here is that of the test and so is not
        // compared.
        EXPECT_NE(refused.err.find("is busy: qotarn-tool import (pid"), std::string::npos) << refused.err;
        EXPECT_EQ(readBytes(registry), before);
        // A password change racing it says busy as well, never that no password opens the registry.
        const ToolRun passwd = runTool(&runDbCommand, {"--home", home, "passwd"});
        EXPECT_EQ(passwd.code, 1);
        EXPECT_NE(passwd.err.find("is busy: qotarn-tool import"), std::string::npos) << passwd.err;
    }
    // Another restore is at work: the second one says so (not that the program runs).
    {
        QLockFile restoring(registryRestoreLockFile(registry));
        ASSERT_TRUE(restoring.tryLock(0));
        const ToolRun refused = runTool(&runRestoreCommand, {"--home", home, copy});
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find("another restore is running"), std::string::npos) << refused.err;
    }
    // A journal a killed writer left dead neither blocks the restore nor outlives it; db check clears one too.
    writeBytes(journalFile(registry), QByteArray(512, '\0'));
    const ToolRun restored = runTool(&runRestoreCommand, {"--home", home, copy});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_FALSE(QFile::exists(journalFile(registry)));
    // The second form of a dead journal is an empty file. This time the check command meets it and
    // reports the removal.
    writeBytes(journalFile(registry), QByteArray());
    const ToolRun checked = runTool(&runDbCommand, {"--home", home, "check"});
    ASSERT_EQ(checked.code, 0) << checked.err;
    EXPECT_NE(checked.out.find("dead journal removed"), std::string::npos) << checked.out;
    EXPECT_FALSE(QFile::exists(journalFile(registry)));
}

TEST_F(MaintenanceCommand, EveryKeptCopyStillOpensAfterThePasswordChanges) {
    const QString home = folder(QStringLiteral("home"));
    init(home);
    addCases(home, 3);
    ASSERT_EQ(runTool(&runBackupCommand, {"--home", home}).code, 0);
    addCases(home, 1);
    ASSERT_EQ(runTool(&runRestoreCommand, {"--home", home, home + "/SYSTEM/qobak.cvd"}).code, 0);
    // Each restore keeps the registry it replaces: the first keeps the one with 4 cases, the
    // second the one with 3 that the first had just put there. The two kept files need different
    // names even when the restores follow each other at once.
    ASSERT_EQ(runTool(&runRestoreCommand, {"--home", home, home + "/SYSTEM/qobak.cvd"}).code, 0);
    QStringList kept = QDir(home + "/SYSTEM").entryList({QStringLiteral("qo_prericopertura_*.cvd")}, QDir::Files);
    ASSERT_EQ(kept.size(), 2);
    // One as an earlier version kept it: without its companion.
    ASSERT_TRUE(QFile::remove(companionFile(home + "/SYSTEM/" + kept.last())));

    const ToolRun passwd = runTool(&runDbCommand, {"--home", home, "passwd"});
    ASSERT_EQ(passwd.code, 0) << passwd.err;
    // Both kept copies were made under the old password, which the configuration no longer holds
    // after the change. The one without a companion opens only if the password change has provided
    // for it.
    for (const QString& name : kept) {
        const ToolRun checked = runTool(&runRestoreCommand, {"--home", home, "--check", home + "/SYSTEM/" + name});
        EXPECT_EQ(checked.code, 0) << name.toStdString() << ": " << checked.err;
    }
}

TEST_F(MaintenanceCommand, ACopyNeverGoesIntoTheSystemFolderByAnotherName) {
    const QString home = folder(QStringLiteral("home"));
    init(home);
    const QString system = home + "/SYSTEM";
    // The link has a harmless name outside the installation but leads into the system folder.
    ASSERT_TRUE(QFile::link(system, folder("chiavetta")));
    ASSERT_TRUE(QDir().mkpath(folder("usb")));
    // This folder is a real one elsewhere, but the companion's name in it is a link to the
    // configuration. Writing the companion through it would overwrite sys.key.
    ASSERT_TRUE(QFile::link(system + "/sys.key", folder("usb/qobak.key")));
    const QByteArray configuration = readBytes(system + "/sys.key");
    // Five ways in: two subfolders, a path with ".." that ends in SYSTEM, the linked folder, and
    // the folder with the linked companion. Comparing the text of the paths would miss the last
    // three, so the target must be resolved first, down to the file to be written.
    for (const QString& to :
         {system + "/templates", system + "/logs", home + "/QOTARN/../SYSTEM", folder("chiavetta"), folder("usb")}) {
        const ToolRun refused = runTool(&runBackupCommand, {"--home", home, "--to", to});
        EXPECT_EQ(refused.code, 1) << to.toStdString();
        EXPECT_EQ(refused.errLines(), 1) << refused.err;
        EXPECT_NE(refused.err.find("system folder"), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(QFile::exists(system + "/templates/qobak.cvd"));
    EXPECT_FALSE(QFile::exists(system + "/logs/qobak.cvd"));
    EXPECT_FALSE(QFile::exists(folder("usb/qobak.cvd")));
    EXPECT_EQ(readBytes(system + "/sys.key"), configuration);
}

TEST_F(MaintenanceCommand, AnInstallationOnAServerIsCopiedWithTheServersDumpAndNotRestoredHere) {
    // Ends the test here, in its own body, when no test server is at hand.
    QO_SKIP_WITHOUT_TEST_SERVER();
    const ServerSchema schema;
    ASSERT_TRUE(schema.error().isEmpty()) << schema.error().toStdString();
    const QString home = folder(QStringLiteral("clinica"));
    init(home);
    addCases(home, 4);
    const TableCounts fileRows = rowsOf(home);
    // Two calls in this order: the installation is first pointed at the server, and then the rows
    // of its registry file are copied there. Without the second step the dump would hold none of
    // the 4 cases.
    for (const QStringList& switching : {QStringList{"--url", schema.url()}, QStringList{"--copy-from-file"}}) {
        const ToolRun switched = runTool(&runServerCommand, QStringList{"--home", home} + switching);
        ASSERT_EQ(switched.code, 0) << switched.err;
    }
    // Read after the switch, since the file stays behind as it was. The refused restore must not
    // fall back on replacing it.
    const QByteArray fileBefore = readBytes(registryOf(home).file);

    const ToolRun backup = runTool(&runBackupCommand, {"--home", home});
    ASSERT_EQ(backup.code, 0) << backup.err;
    const QString dump = Installation(home).systemFolder() + QStringLiteral("/qobak.dump");
    EXPECT_NE(backup.out.find(dump.toStdString()), std::string::npos) << backup.out;
    const Result<TableCounts> held = readServerDump(dump);
    ASSERT_TRUE(held.ok()) << held.error().toStdString();
    // The dump's counts are compared for these two tables by name, not as a whole, with those read
    // from the file before the switch.
    for (const QString& table : {QStringLiteral("Pazienti"), QStringLiteral("Tracciati")}) {
        EXPECT_EQ(held->value(table), fileRows.value(table)) << table.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Installation(home).systemFolder() + QStringLiteral("/qobak.cvd")));

    // The program never replaces a database the workstations share: the administrator is told what to run.
    const ToolRun restore = runTool(&runRestoreCommand, {"--home", home, dump});
    EXPECT_EQ(restore.code, 1);
    EXPECT_NE(restore.err.find("pg_restore --clean --if-exists --single-transaction"), std::string::npos)
        << restore.err;
    EXPECT_EQ(readBytes(registryOf(home).file), fileBefore);
}

} // namespace
