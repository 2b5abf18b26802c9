// qotarn-tool db check, run in-process on program folders made in a temporary folder.
#include "crypto/CipherProcedures.h"
#include "support/DbTestSupport.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QFileInfo>
#include <sstream>

namespace {

class DbCommandTest : public RegistryFolder {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("SYSTEM"))); }

    // The plain configuration override, which the configuration readers prefer to sys.key.
    void writeConfiguration(const QString& registryPassword, const QString& fileName = QStringLiteral("qo.cvd"),
                            const QString& volume = QString()) {
        writeFile(path(QStringLiteral("SYSTEM/sys.sys")),
                  QStringLiteral("[STRUTTURA SISTEMA]\r\nVolumeLAN=%1\r\nDBRecords=%2\r\nPWDBRecords=%3\r\n")
                      .arg(volume, fileName, CifraTesto(registryPassword))
                      .toUtf8());
    }

    int run(const QStringList& args) {
        m_run = runTool(&runDbCommand, args);
        return m_run.code;
    }

    int check() { return run({QStringLiteral("check"), QStringLiteral("--home"), m_dir.path()}); }

    // The error output is one line.
    void expectOneLineError(const char* expected) {
        const std::string err = m_run.err;
        EXPECT_NE(err.find(expected), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find(kTestPassword.toStdString()), std::string::npos) << err;
        EXPECT_TRUE(m_run.out.empty()) << m_run.out;
    }

    ToolRun m_run;
};

TEST_F(DbCommandTest, PrintsTheRowCountsOfASoundRegistry) {
    writeConfiguration(kTestPassword, QStringLiteral("QO.CVD"));
    (void)makeRegistry(QStringLiteral("SYSTEM/qo.cvd"));

    ASSERT_EQ(check(), 0) << m_run.err;
    const std::string out = m_run.out;
    for (const char* line : {"integrity check: ok", "Pazienti                 0", "Tracciati                0",
                             "PesiIndicatori          45", "ImmaginiAllegate         0"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    EXPECT_EQ(out.find(kTestPassword.toStdString()), std::string::npos);
}

TEST_F(DbCommandTest, AWrongPasswordADamagedFileOrAMissingFileGiveOneLineAndStatusOne) {
    writeConfiguration(QStringLiteral("un'altra"));
    (void)makeRegistry(QStringLiteral("SYSTEM/qo.cvd"));
    EXPECT_EQ(check(), 1);
    expectOneLineError("wrong password or not a database");

    writeConfiguration(kTestPassword);
    QByteArray bytes = readFile(path(QStringLiteral("SYSTEM/qo.cvd")));
    for (qsizetype i = 2048; i < bytes.size(); i += 61) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0x33);
    }
    writeFile(path(QStringLiteral("SYSTEM/qo.cvd")), bytes);
    EXPECT_EQ(check(), 1);
    expectOneLineError("qotarn-tool db: ");

    writeFile(path(QStringLiteral("SYSTEM/qo.cvd")), QByteArray("not a database at all\n").repeated(200));
    EXPECT_EQ(check(), 1);
    expectOneLineError("wrong password or not a database");

    ASSERT_TRUE(createDatabaseFromScript(path(QStringLiteral("SYSTEM/altro.cvd")), kTestPassword,
                                         QStringLiteral("CREATE TABLE Pazienti (ID INTEGER PRIMARY KEY)"))
                    .ok());
    writeConfiguration(kTestPassword, QStringLiteral("altro.cvd"));
    EXPECT_EQ(check(), 1);
    expectOneLineError("lacks the registry tables: Tracciati, PesiIndicatori, ImmaginiAllegate");

    writeConfiguration(kTestPassword, QStringLiteral("assente.cvd"));
    EXPECT_EQ(check(), 1);
    expectOneLineError("registry database not found");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("SYSTEM/assente.cvd"))));
}

TEST_F(DbCommandTest, ChecksTheRegistryOnTheNetworkVolumeWhenOneIsConfigured) {
    // In network mode the registry is SYSTEM under QOTARN on the volume, not the one of the program folder.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("rete/QOTARN/SYSTEM")));
    (void)makeRegistry(QStringLiteral("rete/QOTARN/SYSTEM/qo.cvd"));
    writeConfiguration(kTestPassword, QStringLiteral("qo.cvd"), path(QStringLiteral("rete")));

    ASSERT_EQ(check(), 0) << m_run.err;
    const std::string expected =
        "registry database: " + path(QStringLiteral("rete/QOTARN/SYSTEM/qo.cvd")).toStdString();
    EXPECT_NE(m_run.out.find(expected), std::string::npos) << m_run.out;
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("SYSTEM/qo.cvd"))));
}

TEST_F(DbCommandTest, UsageAndFoldersWithoutAnInstallation) {
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(run({QStringLiteral("repair"), QStringLiteral("--home"), m_dir.path()}), 1);
    EXPECT_EQ(run({QStringLiteral("check"), QStringLiteral("--force")}), 1);
    EXPECT_EQ(run({QStringLiteral("check"), QStringLiteral("--home"), path(QStringLiteral("SYSTEM"))}), 1);
    expectOneLineError("holds no installation");
}

} // namespace
