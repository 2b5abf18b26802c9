// qotarn-tool db check, run in-process on program folders made in a temporary folder.
#include "crypto/CipherProcedures.h"
#include "db/Database.h"
#include "support/DbTestSupport.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QFileInfo>
#include <sstream>

namespace {

// Builds a small program folder in a temporary directory, runs the check command on it in-process
// and judges the exit code and the two output streams. A test writes SYSTEM/sys.sys with a file
// name and an encrypted password, makes or damages the database those settings point to, and then
// calls check() or run(). The result of the latest run stays in m_run, where the assertions and
// expectOneLineError() read it. Status 0 means a sound registry or a request for help; the other
// outcomes tested here give 1.
class DbCommandTest : public RegistryFolder {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("SYSTEM"))); }

    // The plain configuration override, which the configuration readers prefer to sys.key.
    void writeConfiguration(const QString& registryPassword, const QString& fileName = QStringLiteral("qo.cvd"),
                            const QString& volume = QString()) {
        // The three values go into one arg() call, which fills %1, %2 and %3 in a single pass.
        // With chained calls, a percent sign followed by a digit in a value already filled in
        // could be taken for a further placeholder. An empty volume leaves VolumeLAN blank, and
        // the registry is then the one of the program folder.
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
        // One newline is the end of the single message; a second line of detail below it would
        // make the count 2.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.find(kTestPassword.toStdString()), std::string::npos) << err;
        EXPECT_TRUE(m_run.out.empty()) << m_run.out;
    }

    // Overwritten by each run(), so output of an earlier run has to be read before the next call.
    ToolRun m_run;
};

TEST_F(DbCommandTest, PrintsTheRowCountsOfASoundRegistry) {
    // The configured name is in upper case and the file on disk in lower case, so the check has to
    // find the file even where the file system tells the two apart.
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

// Rows without their picture and pictures without a row are named, and the check fails; --repair moves the pictures
// without a row aside (never deletes them), and what is left is a row the check cannot mend.
TEST_F(DbCommandTest, ThePicturesAreCheckedAgainstTheirRowsAndStrayOnesMovedAside) {
    writeConfiguration(kTestPassword);
    const QString connection = makeRegistry(QStringLiteral("SYSTEM/qo.cvd"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("SYSTEM/immagini"))));
    writeFile(path(QStringLiteral("SYSTEM/immagini/11-1-1-aaaaaaaaaaaaaaaa.png")), "named");
    writeFile(path(QStringLiteral("SYSTEM/immagini/11-1-2-bbbbbbbbbbbbbbbb.png")), "stray");
    {
        // The inner scope closes this connection before the command opens the same file.
        Database db;
        ASSERT_TRUE(db.openConnectionString(connection));
        // Row 1 has its picture, row 3 has none, and the file 11-1-2 has no row: one fault of
        // either kind, as the summary line of the error output counts them.
        ASSERT_TRUE(db.exec(QStringLiteral(
            "INSERT INTO ImmaginiAllegate (NumeroPaziente, OrdinaleTracciato, OrdinaleImmagine, PathImmagine) VALUES "
            "(11, 1, 1, '11-1-1-aaaaaaaaaaaaaaaa.png'), (11, 1, 3, '11-1-3-cccccccccccccccc.png')")));
    }
    EXPECT_EQ(check(), 1);
    EXPECT_NE(m_run.out.find("row without its picture: 11/1 3: 11-1-3-cccccccccccccccc.png"), std::string::npos)
        << m_run.out;
    EXPECT_NE(m_run.out.find("picture without a row: 11-1-2-bbbbbbbbbbbbbbbb.png"), std::string::npos) << m_run.out;
    EXPECT_NE(m_run.err.find("1 rows without their picture, 1 pictures without a row"), std::string::npos) << m_run.err;
    for (const char* table : {"QuestionariDolore", "RegistroModifiche"}) {
        EXPECT_NE(m_run.out.find(table), std::string::npos) << "every table is counted: " << m_run.out;
    }

    // The repair still ends with 1, because moving the stray picture does nothing for row 3, whose
    // picture does not exist.
    EXPECT_EQ(run({QStringLiteral("check"), QStringLiteral("--repair"), QStringLiteral("--home"), m_dir.path()}), 1);
    const QStringList aside =
        QDir(path(QStringLiteral("SYSTEM/immagini-orfane"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The moved picture lies in a subfolder made by the repair. Its name is not known beforehand,
    // so it is taken from the listing, which must hold exactly one entry.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(path(QStringLiteral("SYSTEM/immagini-orfane/") + aside.first() +
                            QStringLiteral("/11-1-2-bbbbbbbbbbbbbbbb.png"))),
              "stray");
    EXPECT_EQ(QDir(path(QStringLiteral("SYSTEM/immagini"))).entryList(QDir::Files),
              QStringList{QStringLiteral("11-1-1-aaaaaaaaaaaaaaaa.png")});
    {
        Database db;
        ASSERT_TRUE(db.openConnectionString(connection));
        // With row 3 gone the remaining row and the remaining file match, and the same check now
        // gives 0.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM ImmaginiAllegate WHERE OrdinaleImmagine = 3")));
    }
    EXPECT_EQ(check(), 0) << m_run.err;
}

TEST_F(DbCommandTest, AWrongPasswordADamagedFileOrAMissingFileGiveOneLineAndStatusOne) {
    writeConfiguration(QStringLiteral("un'altra"));
    (void)makeRegistry(QStringLiteral("SYSTEM/qo.cvd"));
    EXPECT_EQ(check(), 1);
    expectOneLineError("wrong password or not a database");

    writeConfiguration(kTestPassword);
    QByteArray bytes = readFile(path(QStringLiteral("SYSTEM/qo.cvd")));
    // The first 2048 bytes stay intact and then one byte in 61 is changed; an exclusive or with a
    // value other than zero cannot leave a byte as it was. The test asks just for the command's
    // prefix, not for a particular reason.
    for (qsizetype i = 2048; i < bytes.size(); i += 61) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0x33);
    }
    writeFile(path(QStringLiteral("SYSTEM/qo.cvd")), bytes);
    EXPECT_EQ(check(), 1);
    expectOneLineError("qotarn-tool db: ");

    // The 22 bytes repeated 200 times make a file of 4400 bytes, so it is not refused merely for
    // being empty or tiny.
    writeFile(path(QStringLiteral("SYSTEM/qo.cvd")), QByteArray("not a database at all\n").repeated(200));
    EXPECT_EQ(check(), 1);
    expectOneLineError("wrong password or not a database");

    // This file opens with the right password but holds Pazienti alone, so the message has to list
    // the other three tables.
    ASSERT_TRUE(createDatabaseFromScript(path(QStringLiteral("SYSTEM/altro.cvd")), kTestPassword,
                                         QStringLiteral("CREATE TABLE Pazienti (ID INTEGER PRIMARY KEY)"))
                    .ok());
    writeConfiguration(kTestPassword, QStringLiteral("altro.cvd"));
    EXPECT_EQ(check(), 1);
    expectOneLineError("lacks the registry tables: Tracciati, PesiIndicatori, ImmaginiAllegate");

    writeConfiguration(kTestPassword, QStringLiteral("assente.cvd"));
    EXPECT_EQ(check(), 1);
    expectOneLineError("registry database not found");
    // SQLite creates a missing file when it opens one in its default mode; a check must not leave
    // an empty registry behind.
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
    // The program folder has no registry of its own, so the success above can come just from the
    // volume.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("SYSTEM/qo.cvd"))));
}

TEST_F(DbCommandTest, UsageAndFoldersWithoutAnInstallation) {
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(run({QStringLiteral("repair"), QStringLiteral("--home"), m_dir.path()}), 1);
    EXPECT_EQ(run({QStringLiteral("check"), QStringLiteral("--force")}), 1);
    // SYSTEM exists but has no SYSTEM folder with a configuration inside it, so being an existing
    // directory is not enough for --home.
    EXPECT_EQ(run({QStringLiteral("check"), QStringLiteral("--home"), path(QStringLiteral("SYSTEM"))}), 1);
    expectOneLineError("holds no installation");
}

} // namespace
