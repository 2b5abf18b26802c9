// qotarn-tool cipher, text-cipher and digest, run in-process.
#include "ToolCommand.h"
#include "crypto/CipherProcedures.h"
#include "crypto/CipherSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>

namespace {

struct CommandResult {
    int exitCode;
    std::string out;
    std::string err;
};

CommandResult run(int (*command)(const QStringList&, ToolStreams&), const QStringList& args) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    ToolStreams io{in, out, err};
    const int exitCode = command(args, io);
    return {exitCode, out.str(), err.str()};
}

int lineCount(const std::string& text) {
    int lines = 0;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    void write(const char* name, const QByteArray& content) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    QByteArray read(const char* name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The command failed with exactly one line on standard error and wrote nothing under the given name.
    void expectCleanFailure(const CommandResult& result, const char* untouched, const QByteArray& before = {}) const {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(lineCount(result.err), 1) << result.err;
        EXPECT_EQ(QFile::exists(path(untouched)), !before.isNull()) << untouched;
        if (!before.isNull()) {
            EXPECT_EQ(read(untouched), before);
        }
    }

    QTemporaryDir m_dir;
};

const QByteArray kConfig = "[Database]\r\nPassword=segreta\r\n[Generale]\r\nSkin=blue\r\n";

} // namespace

TEST_F(ToolTest, CipherRoundTripsWithEveryAlgorithmAndForm) {
    write("plain.ini", kConfig);
    const QStringList variants[] = {{}, {"--base64"}, {"--algo", "blowfish"}, {"--algo", "blowfish", "--base64"}};
    for (const QStringList& options : variants) {
        CommandResult enc = run(runCipherCommand, QStringList{"encrypt"} << options << path("plain.ini") << path("c"));
        ASSERT_EQ(enc.exitCode, 0) << enc.err;
        EXPECT_TRUE(enc.out.empty() && enc.err.empty());
        EXPECT_NE(read("c"), kConfig);
        CommandResult dec = run(runCipherCommand, QStringList{"decrypt"} << options << path("c") << path("p"));
        ASSERT_EQ(dec.exitCode, 0) << dec.err;
        EXPECT_EQ(read("p"), kConfig) << options.join(' ').toStdString();
    }
}

TEST_F(ToolTest, CipherReadsAndWritesWhatTheProgramStores) {
    write("config.txt", kConfig);
    ASSERT_EQ(CifraFile(path("config.txt"), path("sys.key"), fixedCipherKey()), 0);
    ASSERT_EQ(run(runCipherCommand, {"decrypt", path("sys.key"), path("temp.dat")}).exitCode, 0);
    EXPECT_EQ(read("temp.dat"), kConfig);

    write("edited.txt", kConfig + "Nuova=1\r\n");
    ASSERT_EQ(run(runCipherCommand, {"encrypt", path("edited.txt"), path("sys.key")}).exitCode, 0);
    ASSERT_EQ(DecifraFile(path("sys.key"), path("back.txt"), fixedCipherKey()), 0);
    EXPECT_EQ(read("back.txt"), kConfig + "Nuova=1\r\n");
}

TEST_F(ToolTest, CipherKeyFromCommandLineOrFile) {
    write("plain.ini", kConfig);
    write("key.txt", "chiave segreta\r\nsecond line ignored\r\n");
    ASSERT_EQ(run(runCipherCommand, {"encrypt", "--key-file", path("key.txt"), path("plain.ini"), path("c")}).exitCode,
              0);
    ASSERT_EQ(run(runCipherCommand, {"decrypt", "--key", "chiave segreta", path("c"), path("p")}).exitCode, 0);
    EXPECT_EQ(read("p"), kConfig);

    expectCleanFailure(run(runCipherCommand, {"decrypt", "--key-file", path("nokey"), path("c"), path("q")}), "q");
    expectCleanFailure(run(runCipherCommand, {"decrypt", "--key", "", path("c"), path("q")}), "q");
}

TEST_F(ToolTest, CipherFailuresPrintOneLineAndLeaveNoDestination) {
    write("plain.ini", kConfig);
    write("odd", QByteArray(33, 'x'));
    write("empty", "");
    write("existing", "keep");
    ASSERT_EQ(run(runCipherCommand, {"encrypt", path("plain.ini"), path("c")}).exitCode, 0);

    expectCleanFailure(run(runCipherCommand, {"encrypt", path("missing"), path("out")}), "out");
    expectCleanFailure(run(runCipherCommand, {"encrypt", path("plain.ini"), path("no/folder/out")}), "no/folder/out");
    expectCleanFailure(run(runCipherCommand, {"encrypt", path("empty"), path("out")}), "out");
    const CommandResult notBlocks = run(runCipherCommand, {"decrypt", path("odd"), path("out")});
    expectCleanFailure(notBlocks, "out");
    EXPECT_NE(notBlocks.err.find("not a whole number"), std::string::npos) << notBlocks.err;
    const CommandResult wrongKey = run(runCipherCommand, {"decrypt", "--key", "other", path("c"), path("existing")});
    expectCleanFailure(wrongKey, "existing", "keep");
    EXPECT_NE(wrongKey.err.find("Incorrect size descriptor in Twofish decryption"), std::string::npos);
    expectCleanFailure(run(runCipherCommand, {"decrypt", "--base64", path("c"), path("out")}), "out");
    expectCleanFailure(run(runCipherCommand, {"decrypt", "--algo", "blowfish", path("c"), path("out")}), "out");
    expectCleanFailure(run(runCipherCommand, {"scramble", path("c"), path("out")}), "out");
    expectCleanFailure(run(runCipherCommand, {"encrypt", "--algo", "aes", path("plain.ini"), path("out")}), "out");
    expectCleanFailure(run(runCipherCommand, {"encrypt", path("plain.ini")}), "out");
}

TEST(ToolTextCipher, EnciphersAsTheProgramAndRefusesForeignValues) {
    const CommandResult enc = run(runTextCipherCommand, {"encrypt", "D'Alò"});
    ASSERT_EQ(enc.exitCode, 0);
    const QString value = QString::fromUtf8(enc.out).trimmed();
    EXPECT_EQ(value, CifraTesto(QStringLiteral("D'Alò")));
    const CommandResult dec = run(runTextCipherCommand, {"decrypt", value});
    EXPECT_EQ(dec.exitCode, 0);
    EXPECT_EQ(dec.out, "D'Alò\n");

    const CommandResult withKey = run(runTextCipherCommand, {"encrypt", "--key", "k2", "--", "--strano"});
    ASSERT_EQ(withKey.exitCode, 0);
    EXPECT_EQ(DecifraTesto(QString::fromUtf8(withKey.out).trimmed(), QStringLiteral("k2")), QStringLiteral("--strano"));

    const CommandResult wrong = run(runTextCipherCommand, {"decrypt", "--key", "other", value});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.out.empty());
    EXPECT_EQ(lineCount(wrong.err), 1);
    EXPECT_EQ(run(runTextCipherCommand, {"decrypt", "garbage!"}).exitCode, 1);
    EXPECT_EQ(run(runTextCipherCommand, {"encrypt"}).exitCode, 1);
}

TEST(ToolDigest, TextsAndFilesInTheProgramsLetterCase) {
    // FIPS 180-2 and RFC 1321 examples.
    EXPECT_EQ(run(runDigestCommand, {"sha256", "abc"}).out,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
    EXPECT_EQ(run(runDigestCommand, {"md5", "abc"}).out, "900150983CD24FB0D6963F7D28E17F72\n");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("f")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("message digest");
    file.close();
    EXPECT_EQ(run(runDigestCommand, {"md5", "--file", file.fileName()}).out, "F96B697D7CB7938D525A2F31AAF161D0\n");
    EXPECT_EQ(run(runDigestCommand, {"sha256", "--file", file.fileName()}).out,
              "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650\n");

    for (const char* algorithm : {"sha256", "md5"}) {
        const CommandResult missing =
            run(runDigestCommand, {algorithm, "--file", dir.filePath(QStringLiteral("none"))});
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_EQ(lineCount(missing.err), 1);
    }
    EXPECT_EQ(run(runDigestCommand, {"sha1", "abc"}).exitCode, 1);
    EXPECT_EQ(run(runDigestCommand, {"md5"}).exitCode, 1);
}

TEST(ToolHelp, EveryCommandExplainsItself) {
    const CommandResult cipher = run(runCipherCommand, {"--help"});
    EXPECT_EQ(cipher.exitCode, 0);
    for (const char* word : {"encrypt|decrypt", "--algo", "--base64", "--key ", "--key-file", "QOTARN_CIPHER_KEY"}) {
        EXPECT_NE(cipher.out.find(word), std::string::npos) << word;
    }
    const CommandResult text = run(runTextCipherCommand, {"--help"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("--key-file"), std::string::npos);
    const CommandResult digest = run(runDigestCommand, {"--help"});
    EXPECT_EQ(digest.exitCode, 0);
    EXPECT_NE(digest.out.find("--file"), std::string::npos);
}
