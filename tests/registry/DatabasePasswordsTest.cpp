// The database passwords of an installation: its own at birth, the change of one, and the settling of a change a
// kill interrupted; and qotarn-tool db's messages about a configuration that cannot give the password.
#include "registry/store/DatabasePasswords.h"

#include "core/ConfigFile.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "support/ProgramFolderTest.h"
#include "support/ToolRunner.h"

#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kFactoryPassword = QStringLiteral(QOTARN_TEST_FACTORY_PASSWORD);
// The semicolon, equals sign and quotes have a meaning in INI files, and the blanks could be
// trimmed or split. A password that comes back unchanged shows that neither the configuration nor
// the tool's input alters it.
const QString kNewPassword = QStringLiteral("nuova parola d'ordine; con = e \"virgolette\"");

// A program folder made as start-up and qotarn-tool init make one, installed for the test.
class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override { makeFolder(); }
    // The hook and the settings belong to the whole process, not to the fixture, so they are put
    // back for the tests that follow. The installation is released here while its folder still
    // exists, since m_parent goes only with the fixture.
    void TearDown() override {
        setPasswordChangeHook({});
        m_scoped.reset();
        settings() = defaultSettings();
    }

    // Tests call this again to start over with another folder. The old installation is released
    // first, because emplace destroys the previous temporary directory and removes it from disk.
    // The home is a subfolder that does not exist yet, so that MakePrivateProgramFolder creates it
    // itself.
    void makeFolder() {
        m_scoped.reset();
        m_parent.emplace();
        ASSERT_TRUE(m_parent->isValid());
        QString error;
        ASSERT_TRUE(MakePrivateProgramFolder(home(), error)) << error.toStdString();
        m_scoped.emplace(Installation(home()));
        settings() = defaultSettings();
    }

    [[nodiscard]] QString home() const { return m_parent->path() + QStringLiteral("/home"); }
    [[nodiscard]] QString inSystem(const QString& name) const { return home() + QStringLiteral("/SYSTEM/") + name; }
    [[nodiscard]] QString configFile() const { return inSystem(QStringLiteral("sys.key")); }
    [[nodiscard]] QString configTemplate() const { return inSystem(QStringLiteral("templates/sys.key.stampo")); }
    [[nodiscard]] QString registry() const { return inSystem(QStringLiteral("qo.cvd")); }
    [[nodiscard]] QString registryTemplate() const { return inSystem(QStringLiteral("templates/qo.cvd.stampo")); }

    // A value of the system structure of a ciphered configuration file, and the password it holds.
    [[nodiscard]] static QString configValue(const QString& file, const char* key) {
        // The value is returned as the file holds it, still enciphered by itself. A file that
        // cannot be read records a failure, but the function goes on with the text it got, as it
        // must return a string.
        const ConfigText text = decipherConfigFile(file);
        EXPECT_EQ(text.status, ConfigReadStatus::Ok) << text.error.toStdString();
        IniFile ini;
        ini.setContent(text.plain);
        return ini.value(QString::fromLatin1(kSectionSystemStructure), QString::fromLatin1(key));
    }
    // A password lies under two layers: the whole file is enciphered, and so is the value inside
    // it. configValue takes off the first and DecifraTesto the second.
    [[nodiscard]] static QString password(const QString& file, const char* key = kKeyRegistryPassword) {
        return DecifraTesto(configValue(file, key));
    }
    [[nodiscard]] static bool opens(const QString& file, const QString& password) {
        Database db;
        return db.open(file, password);
    }

    // The tool is called as a function inside the test's process, so environment variables and the
    // password change hook set by a test act on it too.
    [[nodiscard]] ToolRun dbCheck() const { return runTool(&runQotarnTool, {"db", "check", "--home", home()}); }

    // What start-up does for a missing file: the copy of its template.
    void restoreFromTemplates(bool configuration, bool database) const {
        if (configuration) {
            ASSERT_TRUE(QFile::remove(configFile()));
        }
        if (database) {
            ASSERT_TRUE(QFile::remove(registry()));
        }
        static_cast<void>(RestoreFromTemplates(Installation(home())));
    }

    std::optional<QTemporaryDir> m_parent;
    std::optional<ScopedInstallation> m_scoped;
};

TEST_F(PrivateFolderTest, ANewInstallationHasItsOwnPasswords) {
    const QString registryPassword = password(configFile());
    const QString staffPassword = password(configFile(), kKeyStaffPassword);
    EXPECT_EQ(registryPassword.size(), 32);
    EXPECT_EQ(staffPassword.size(), 32);
    EXPECT_NE(registryPassword, staffPassword);
    EXPECT_NE(registryPassword, kFactoryPassword);
    // The enciphered values are compared, not only the passwords, so the template must hold the
    // very same text as the file in use. The template registry has to open with that password too,
    // or a restore would pair files that do not fit.
    EXPECT_EQ(configValue(configTemplate(), kKeyRegistryPassword), configValue(configFile(), kKeyRegistryPassword));
    EXPECT_EQ(configValue(configTemplate(), kKeyStaffPassword), configValue(configFile(), kKeyStaffPassword));

    for (const QString& file : {registry(), registryTemplate()}) {
        EXPECT_TRUE(opens(file, registryPassword)) << file.toStdString();
        EXPECT_FALSE(opens(file, kFactoryPassword)) << file.toStdString();
    }
    EXPECT_TRUE(opens(inSystem(QStringLiteral("staff.cvd")), staffPassword));
    EXPECT_FALSE(opens(inSystem(QStringLiteral("staff.cvd")), kFactoryPassword));

    // Restored from their templates, the configuration and the registry still open each other.
    restoreFromTemplates(true, true);
    const ToolRun check = dbCheck();
    EXPECT_EQ(check.code, 0) << check.err;

    // A second installation must come out with another password. A value built into the program
    // would pass the checks above but fail this one.
    makeFolder();
    EXPECT_NE(password(configFile()), registryPassword);
}

// The factory tree is enciphered with the system's own key; an installation made under another one reads with it.
TEST_F(PrivateFolderTest, ANewInstallationUnderAnotherCipherKeyUsesThatKey) {
    // The variable is set before the folder is made again, because SetUp has already built one
    // under the system's own key.
    qputenv("QOTARN_CIPHER_KEY", "chiave della clinica");
    makeFolder();
    const ToolRun check = dbCheck();
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(password(configFile()).size(), 32);
    // With the variable gone the system's own key is back in force, and the file must no longer
    // decipher. This shows that the other key was really used. Clearing it also protects later
    // tests, as the environment is shared by the process.
    qunsetenv("QOTARN_CIPHER_KEY");
    EXPECT_EQ(decipherConfigFile(configFile()).status, ConfigReadStatus::DoesNotDecipher);
}

#ifdef Q_OS_UNIX
TEST_F(PrivateFolderTest, ANewInstallationIsForItsOwnerOnly) {
    // The mask gathers all the rights of group and others; a permission set that shares any bit
    // with it is too open. The home itself is checked apart, since the iterator gives only what
    // lies inside it.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(home()).permissions() & others, QFileDevice::Permissions());
    int entries = 0;
    QDirIterator it(home(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        ++entries;
        EXPECT_EQ(entry.permissions() & others, QFileDevice::Permissions()) << entry.filePath().toStdString();
        EXPECT_TRUE(entry.permissions() & QFileDevice::ReadOwner) << entry.filePath().toStdString();
        EXPECT_TRUE(entry.permissions() & QFileDevice::WriteOwner) << entry.filePath().toStdString();
        // The execute right must be there exactly when the entry is a directory, where it permits
        // entering. A file that has it fails as much as a directory that lacks it.
        EXPECT_EQ(entry.isDir(), bool(entry.permissions() & QFileDevice::ExeOwner)) << entry.filePath().toStdString();
    }
    // A loop over an empty folder would pass without checking anything, so a minimum number of
    // entries is asked for.
    EXPECT_GT(entries, 20);
}
#endif

TEST_F(PrivateFolderTest, PasswordChangeKeepsFilesAndConfigurationsInStep) {
    const QString old = password(configFile());
    // Without --stdin the tool makes up the password itself, 32 characters long. It is read back
    // from the configuration, because the output must not show it.
    const ToolRun changed = runTool(&runQotarnTool, {"db", "passwd", "--home", home()});
    ASSERT_EQ(changed.code, 0) << changed.err;
    const QString fresh = password(configFile());
    EXPECT_EQ(fresh.size(), 32);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(changed.out.find(fresh.toStdString()), std::string::npos);
    EXPECT_NE(changed.out.find("sys.key"), std::string::npos) << changed.out;
    EXPECT_EQ(password(configTemplate()), fresh);
    // During a change the configuration holds the new password as pending beside the old one. An
    // empty value in both files means that the change was finished and nothing is left to settle.
    EXPECT_TRUE(configValue(configFile(), kKeyRegistryPasswordPending).isEmpty());
    EXPECT_TRUE(configValue(configTemplate(), kKeyRegistryPasswordPending).isEmpty());
    for (const QString& file : {registry(), registryTemplate()}) {
        EXPECT_TRUE(opens(file, fresh)) << file.toStdString();
        EXPECT_FALSE(opens(file, old)) << file.toStdString();
    }

    const QString staffOld = password(configFile(), kKeyStaffPassword);
    // With --stdin the password is the line given as input. The line break ends it and is not part
    // of it, as the comparison with kNewPassword below shows.
    const ToolRun staff = runTool(&runQotarnTool, {"db", "passwd", "--staff", "--stdin", "--home", home()},
                                  kNewPassword.toStdString() + "\n");
    ASSERT_EQ(staff.code, 0) << staff.err;
    EXPECT_EQ(staff.out.find(kNewPassword.toStdString()), std::string::npos);
    EXPECT_EQ(password(configFile(), kKeyStaffPassword), kNewPassword);
    EXPECT_EQ(password(configTemplate(), kKeyStaffPassword), kNewPassword);
    EXPECT_TRUE(opens(inSystem(QStringLiteral("staff.cvd")), kNewPassword));
    EXPECT_FALSE(opens(inSystem(QStringLiteral("staff.cvd")), staffOld));
    EXPECT_EQ(password(configFile()), fresh); // the registry's is untouched

    // An empty line is refused as a password, and check does not accept --staff. Both must end
    // with code 1 and leave the registry password as it was.
    EXPECT_EQ(runTool(&runQotarnTool, {"db", "passwd", "--stdin", "--home", home()}, "\n").code, 1);
    EXPECT_EQ(runTool(&runQotarnTool, {"db", "check", "--staff", "--home", home()}).code, 1);
    EXPECT_EQ(password(configFile()), fresh);
}

// A kill after any step, and any template restore after it: whoever opens the registry next finds it opening with
// the password its configuration holds, and the templates keep opening too.
TEST_F(PrivateFolderTest, AnInterruptedChangeIsSettledByWhoeverOpensTheRegistry) {
    const struct {
        bool configuration;
        bool database;
    } restores[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (int step = 1; step <= 3; ++step) {
        for (const auto& restore : restores) {
            SCOPED_TRACE(testing::Message() << "stopped after step " << step << ", restored configuration "
                                            << restore.configuration << ", database " << restore.database);
            makeFolder();
            const QString old = password(configFile());
            // The hook receives the number of the step just done, and false stops the change
            // there. With step at 2, it answers true after step 1 and false after step 2, which
            // leaves the files as a kill at that point would.
            setPasswordChangeHook([step](int done) { return done < step; });
            QString error;
            EXPECT_FALSE(changeDatabasePassword(DatabaseKind::Registry, kNewPassword, error));
            // The hook is cleared before the check, which has to carry the change on or undo it
            // without being stopped itself.
            setPasswordChangeHook({});
            restoreFromTemplates(restore.configuration, restore.database);

            const ToolRun check = dbCheck();
            EXPECT_EQ(check.code, 0) << check.err;
            const QString settled = password(configFile());
            // Before the registry was re-keyed the change is undone; after, it goes on - unless the registry
            // itself came back from a template that still had the old password.
            const bool rekeyed = step >= 2 && !(restore.database && step == 2);
            EXPECT_EQ(settled, rekeyed ? kNewPassword : old);
            EXPECT_TRUE(opens(registry(), settled));
            EXPECT_TRUE(configValue(configFile(), kKeyRegistryPasswordPending).isEmpty());

            // Restoring both files once more tests the templates themselves: settling must have
            // brought them into step too, not just the files in use.
            restoreFromTemplates(true, true);
            const ToolRun again = dbCheck();
            EXPECT_EQ(again.code, 0) << again.err;
        }
    }
}

// A kill between the two files of step 4: sys.key holds the new password alone, its template still the pending
// one beside the old.
TEST_F(PrivateFolderTest, ATemplateLeftWithAPendingPasswordSettlesWhenRestored) {
    setPasswordChangeHook([](int done) { return done < 3; });
    QString error;
    EXPECT_FALSE(changeDatabasePassword(DatabaseKind::Registry, kNewPassword, error));
    setPasswordChangeHook({});
    // The template is saved while its pending password is still there. The check then finishes the
    // change, and putting the saved bytes back gives the state of a kill between the two files:
    // sys.key settled, template not.
    const QByteArray pendingTemplate = readBytes(configTemplate());
    ASSERT_EQ(dbCheck().code, 0);
    writeBytes(configTemplate(), pendingTemplate);
    EXPECT_EQ(password(configFile()), kNewPassword);
    EXPECT_FALSE(configValue(configTemplate(), kKeyRegistryPasswordPending).isEmpty());

    // Only the configuration comes back from its template, while the registry stays under the new
    // password. Of the two passwords that the restored file holds, just the pending one opens it,
    // so that one must be kept.
    restoreFromTemplates(true, false);
    const ToolRun check = dbCheck();
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(password(configFile()), kNewPassword);
}

TEST_F(PrivateFolderTest, NoChangeWhileTheProgramRuns) {
    QLockFile lock(inSystem(QStringLiteral("qotarn.lock")));
    // The test takes the lock that the running program would hold, without waiting for it. It is
    // released when the object goes out of scope, so it covers the whole run of the tool.
    ASSERT_TRUE(lock.tryLock(0));
    const QByteArray before = readBytes(configFile());
    const ToolRun refused = runTool(&runQotarnTool, {"db", "passwd", "--home", home()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.errLines(), 1);
    EXPECT_NE(refused.err.find("close it first"), std::string::npos) << refused.err;
    // The bytes are compared, not the password, so that even a pending value written before the
    // refusal would be noticed.
    EXPECT_EQ(readBytes(configFile()), before);
}

// Each way the configuration can fail to give the registry password has its own one-line message naming sys.key,
// instead of blaming the registry file.
TEST_F(PrivateFolderTest, ACheckNamesTheConfigurationWhenItIsTheCause) {
    const QByteArray sound = readBytes(configFile());
    const ConfigText text = decipherConfigFile(configFile());
    QByteArray noPassword = text.plain;
    // Renaming the key leaves a file that deciphers and parses but has no entry under the expected
    // name.
    noPassword.replace("PWDBRecords=", "PWDBRecordsAltro=");
    QByteArray foreignPassword = text.plain;
    // The entry is still there and holds the right password, but enciphered under another key, so
    // the file reads well and the value alone does not decipher.
    foreignPassword.replace(configValue(configFile(), kKeyRegistryPassword).toUtf8(),
                            CifraTesto(password(configFile()), QStringLiteral("altra chiave")).toUtf8());

    const struct {
        const char* name;
        std::function<void()> damage;
        const char* expected;
    } cases[] = {
        {"missing", [&] { QFile::remove(configFile()); }, "sys.key not found"},
        {"unreadable",
         [&] {
             // A directory takes the place of the file: the path exists, so the message cannot be
             // "not found", but it cannot be read as a file.
             QFile::remove(configFile());
             QDir().mkpath(configFile());
         },
         "cannot read"},
        {"damaged", [&] { writeBytes(configFile(), QByteArray(33, 'x')); }, "does not decipher"},
        {"another cipher key", [&] { qputenv("QOTARN_CIPHER_KEY", "un'altra chiave"); }, "QOTARN_CIPHER_KEY"},
        {"deciphers to no configuration",
         [&] { ASSERT_TRUE(encipherConfigFile("garbled words\r\n", configFile()).ok()); },
         "deciphers to no configuration"},
        {"no password", [&] { ASSERT_TRUE(encipherConfigFile(noPassword, configFile()).ok()); },
         "holds no database password \"PWDBRecords\""},
        {"password under another key", [&] { ASSERT_TRUE(encipherConfigFile(foreignPassword, configFile()).ok()); },
         "\"PWDBRecords\" in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const ToolRun check = dbCheck();
        // The variable is cleared after the check that needs it and before the one that closes the
        // round. For the cases that did not set it this changes nothing.
        qunsetenv("QOTARN_CIPHER_KEY");
        EXPECT_EQ(check.code, 1);
        EXPECT_EQ(check.errLines(), 1) << check.err;
        EXPECT_NE(check.err.find(c.expected), std::string::npos) << check.err;
        EXPECT_NE(check.err.find("sys.key"), std::string::npos) << check.err;
        // This is the text for a registry that does not open. It must be absent, since the
        // registry is intact in all these cases and the cause is the configuration.
        EXPECT_EQ(check.err.find("wrong password or not a database"), std::string::npos) << check.err;
        // One case leaves a directory at this path, and writing the file would fail while it
        // stands there. Where there is no directory the call does nothing. The check after the
        // write confirms that the next case starts from a sound folder.
        QDir(configFile()).removeRecursively();
        writeBytes(configFile(), sound);
        ASSERT_EQ(dbCheck().code, 0);
    }
}

} // namespace
