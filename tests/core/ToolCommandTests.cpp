// qotarn-tool init and config, run in-process.
#include "support/ProgramFolderTest.h"
#include "support/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <sstream>

class ToolCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the parent folder exists at this point, so init has to create the home folder
        // itself. A fatal failure here keeps the test body from running.
        const ToolRun init = runTool(&runInitCommand, {"--home", home()});
        ASSERT_EQ(init.code, 0) << init.err;
    }
    [[nodiscard]] QString home() const { return m_parent.path() + "/home"; }
    [[nodiscard]] QString systemFile(const QString& name) const { return home() + "/SYSTEM/" + name; }

    // Deleted with its content when the fixture goes, which covers both the home folder and the
    // files that tests put beside it.
    QTemporaryDir m_parent;
};

TEST_F(ToolCommandTest, InitRefusesAnExistingInstallation) {
    const ToolRun again = runTool(&runInitCommand, {"--home", home()});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("already holds an installation"), std::string::npos) << again.err;
    // Neither call names a home folder: an unknown option ends with 1, while asking for help
    // counts as success.
    EXPECT_EQ(runTool(&runInitCommand, {"--bogus"}).code, 1);
    EXPECT_EQ(runTool(&runInitCommand, {"--help"}).code, 0);
}

TEST_F(ToolCommandTest, DecryptEditEncryptRoundTrip) {
    const ToolRun plain = runTool(&runConfigCommand, {"decrypt", "--home", home(), "-"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    // The dash sends the text to standard output. rfind() with position 0 can match only at the
    // very start, so this is a starts-with check.
    EXPECT_EQ(plain.out.rfind("[STRUTTURA SISTEMA]\r\n", 0), 0u);
    EXPECT_FALSE(QFile::exists(systemFile("temp.dat")));

    std::string edited = plain.out;
    const std::string from = "NomeCapo=\r\n";
    // The factory text must hold an empty NomeCapo entry: if find() gave npos, replace() would
    // throw std::out_of_range.
    edited.replace(edited.find(from), from.size(), "NomeCapo=Dott. Rossi\r\n");
    const ToolRun stored = runTool(&runConfigCommand, {"encrypt", "--home", home(), "-"}, edited);
    ASSERT_EQ(stored.code, 0) << stored.err;
    EXPECT_FALSE(QFile::exists(systemFile("temp.dat")));

    const QString out = m_parent.path() + "/plain.ini";
    ASSERT_EQ(runTool(&runConfigCommand, {"decrypt", "--home", home(), out}).code, 0);
    // The comparison is byte for byte, so the line endings and everything around the edited entry
    // have to survive the round trip too.
    EXPECT_EQ(readBytes(out).toStdString(), edited);
}

TEST_F(ToolCommandTest, EncryptRefusesTextThatIsNoConfiguration) {
    // Taken before both refusals, the text without a section and the input file that does not
    // exist, to show that neither touches the stored configuration.
    const QByteArray before = readBytes(systemFile("sys.key"));
    const ToolRun refused = runTool(&runConfigCommand, {"encrypt", "--home", home(), "-"}, "hello\n");
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("no [section]"), std::string::npos) << refused.err;
    EXPECT_EQ(runTool(&runConfigCommand, {"encrypt", "--home", home(), m_parent.path() + "/missing.ini"}).code, 1);
    EXPECT_EQ(readBytes(systemFile("sys.key")), before);
    EXPECT_FALSE(QFile::exists(systemFile("temp.dat")));
}

TEST_F(ToolCommandTest, HomeIsGivenEitherWay) {
    for (const QStringList& home : {QStringList{"--home", home()}, QStringList{"--home=" + home()}}) {
        // runQotarnTool picks the command from its first argument, so "config" is passed here;
        // runConfigCommand gets only what follows it.
        const ToolRun plain = runTool(&runQotarnTool, QStringList{"config", "decrypt"} << home << "-");
        EXPECT_EQ(plain.code, 0) << plain.err;
        EXPECT_EQ(plain.out.rfind("[STRUTTURA SISTEMA]", 0), 0u);
    }
}

// A truncated text, or one with a single section, over a working configuration is refused: one line, nothing
// changed.
TEST_F(ToolCommandTest, EncryptRefusesAConfigurationThatIsNotWhole) {
    const ToolRun plain = runTool(&runQotarnTool, {"config", "decrypt", "--home", home(), "-"});
    ASSERT_EQ(plain.code, 0);
    const QByteArray before = readBytes(systemFile("sys.key"));
    // Keeps what stands before the first PWDBRecords. The key has to be present, because with npos
    // substr() would return the whole text and nothing would be truncated.
    const std::string truncated = plain.out.substr(0, plain.out.find("PWDBRecords"));
    for (const std::string& text : {truncated, std::string("[PROFILO UTENTE]\r\nNomeCapo=Rossi\r\n")}) {
        const ToolRun refused = runTool(&runQotarnTool, {"config", "encrypt", "--home", home(), "-"}, text);
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.errLines(), 1) << refused.err;
        EXPECT_NE(refused.err.find("nothing stored"), std::string::npos) << refused.err;
        EXPECT_EQ(readBytes(systemFile("sys.key")), before);
    }
    const ToolRun stored = runTool(&runQotarnTool, {"config", "encrypt", "--home", home(), "-"}, plain.out);
    ASSERT_EQ(stored.code, 0) << stored.err;
    // A successful store keeps the previous file as sys.key.bak. Its content equals the bytes
    // taken at the start because the two refusals changed nothing.
    EXPECT_EQ(readBytes(systemFile("sys.key.bak")), before);
}

TEST_F(ToolCommandTest, AConfigurationThatCannotBeReadIsNotBlamedOnTheKey) {
    ASSERT_TRUE(QFile::remove(systemFile("sys.key")));
    // A folder under the file's name exists but cannot be read as a file. This gives a read
    // failure without relying on permissions, which a privileged user would bypass.
    ASSERT_TRUE(QDir().mkpath(systemFile("sys.key")));
    const ToolRun result = runTool(&runQotarnTool, {"config", "decrypt", "--home", home(), "-"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.errLines(), 1);
    EXPECT_NE(result.err.find("cannot read " + systemFile("sys.key").toStdString()), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("another key"), std::string::npos) << result.err;
}

TEST_F(ToolCommandTest, DamagedConfigurationGivesAClearError) {
    // Here the file can be read and only its content is wrong, unlike the folder case above. The
    // failure has to be noticed before any text reaches standard output.
    writeBytes(systemFile("sys.key"), QByteArray(64, '\x11'));
    const ToolRun result = runTool(&runConfigCommand, {"decrypt", "--home", home(), "-"});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("does not decipher"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
    EXPECT_FALSE(QFile::exists(systemFile("temp.dat")));
}

TEST_F(ToolCommandTest, ConfigNeedsAnInstallationAndAKnownAction) {
    const ToolRun noInstallation = runTool(&runConfigCommand, {"decrypt", "--home", m_parent.path() + "/none", "-"});
    EXPECT_EQ(noInstallation.code, 1);
    EXPECT_NE(noInstallation.err.find("holds no installation"), std::string::npos) << noInstallation.err;
    // The installation is in order for these two calls; the first has an unknown action, the
    // second lacks the output name.
    EXPECT_EQ(runTool(&runConfigCommand, {"shuffle", "--home", home(), "-"}).code, 1);
    EXPECT_EQ(runTool(&runConfigCommand, {"decrypt", "--home", home()}).code, 1);
    EXPECT_EQ(runTool(&runConfigCommand, {"--help"}).code, 0);
}

TEST_F(ToolCommandTest, DecryptNeverWritesOverAFileOfTheInstallation) {
    const QString link = m_parent.path() + "/config.ini";
    ASSERT_TRUE(QFile::link(systemFile("sys.key"), link));
    const QByteArray before = readBytes(systemFile("sys.key"));
    // The outputs are the configuration itself, a file in a subfolder of SYSTEM, and a link
    // outside the home folder that leads to sys.key. The message has to name the path as the user
    // gave it, not the link's target.
    for (const QString& out : {systemFile("sys.key"), systemFile("templates/sys.key.stampo"), link}) {
        const ToolRun refused = runTool(&runConfigCommand, {"decrypt", "--home", home(), out});
        EXPECT_EQ(refused.code, 1) << out.toStdString();
        EXPECT_EQ(refused.errLines(), 1) << refused.err;
        EXPECT_NE(refused.err.find(out.toStdString()), std::string::npos) << refused.err;
    }
    EXPECT_EQ(readBytes(systemFile("sys.key")), before);
}

TEST(ToolMessages, ValuesAreShownWithTheirControlCharactersEscaped) {
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("Rossi"), "Rossi"},
        {QStringLiteral("Èrcoli D'Angelo"), "Èrcoli D'Angelo"},
        {QStringLiteral("a\x1b[2Jb"), "a\\x1B[2Jb"},
        {QStringLiteral("a\x1b]0;titolo\x07"), "a\\x1B]0;titolo\\x07"},
        {QStringLiteral("riga\r\nriga\ttab"), "riga\\x0D\\x0Ariga\\x09tab"},
        {QString(QChar(0)) + QStringLiteral("x\u007F\u0085\u009B"), "\\x00x\\x7F\\x85\\x9B"},
        {QStringLiteral("ab\u202Edc\u2066\u2069\u200B\uFEFF\u2028"), "ab\\u202Edc\\u2066\\u2069\\u200B\\uFEFF\\u2028"},
        {QStringLiteral("\U000E0001\U0001F600"), "\\U000E0001\U0001F600"}, // a tag character; an emoji stays
    };
    for (const auto& [value, shown] : cases) {
        EXPECT_EQ(printable(value), QString::fromUtf8(shown)) << shown;
    }
}
