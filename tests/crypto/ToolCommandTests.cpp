// qotarn-tool cipher, text-cipher and digest, run in-process.
#include "crypto/CipherProcedures.h"
#include "crypto/CipherSettings.h"
#include "support/ToolRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Runs the command functions of qotarn-tool inside the test process through runTool, which returns
// the exit code and the captured output and error texts. The fixture gives each file cipher test
// its own temporary folder, with helpers that write inputs, read results and check failures.
// Outputs are compared with the CifraFile, DecifraFile, CifraTesto and DecifraTesto procedures or
// with known digests, so that tool and program can read each other's data. The later tests go
// through runQotarnTool, where the command name is the first argument, and cover standard input,
// option parsing and help texts.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // The file is opened without text translation, so line ends reach the disk unchanged, and it
    // is closed when the helper returns. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    void write(const char* name, const QByteArray& content) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    // A file that can't be opened reads as an empty array, so a comparison with non-empty content
    // fails, but a missing file and an empty one look alike here.
    QByteArray read(const char* name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The command failed with exactly one line on standard error and wrote nothing under the given name.
    void expectCleanFailure(const ToolRun& result, const char* untouched, const QByteArray& before = {}) const {
        EXPECT_EQ(result.code, 1);
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(result.errLines(), 1) << result.err;
        // A null array, the default, means that the file must not exist afterwards. Any other
        // array means that it must still exist with exactly those bytes.
        EXPECT_EQ(QFile::exists(path(untouched)), !before.isNull()) << untouched;
        if (!before.isNull()) {
            EXPECT_EQ(read(untouched), before);
        }
    }

    QTemporaryDir m_dir;
};

// These 53 bytes fill no whole number of 8-byte or 16-byte blocks, so a round trip succeeds only
// if the padding is removed exactly. The CRLF line ends must survive too.
const QByteArray kConfig = "[Database]\r\nPassword=segreta\r\n[Generale]\r\nSkin=blue\r\n";

} // namespace

TEST_F(ToolTest, CipherRoundTripsWithEveryAlgorithmAndForm) {
    write("plain.ini", kConfig);
    // The empty list stands for the defaults: no --algo and no --base64.
    const QStringList variants[] = {{}, {"--base64"}, {"--algo", "blowfish"}, {"--algo", "blowfish", "--base64"}};
    for (const QStringList& options : variants) {
        // Each pass reuses the names "c" and "p", so from the second pass on the command must
        // replace existing destinations.
        ToolRun enc = runTool(&runCipherCommand, QStringList{"encrypt"} << options << path("plain.ini") << path("c"));
        ASSERT_EQ(enc.code, 0) << enc.err;
        EXPECT_TRUE(enc.out.empty() && enc.err.empty());
        EXPECT_NE(read("c"), kConfig);
        ToolRun dec = runTool(&runCipherCommand, QStringList{"decrypt"} << options << path("c") << path("p"));
        ASSERT_EQ(dec.code, 0) << dec.err;
        EXPECT_EQ(read("p"), kConfig) << options.join(' ').toStdString();
    }
}

TEST_F(ToolTest, CipherReadsAndWritesWhatTheProgramStores) {
    write("config.txt", kConfig);
    // No --key is given to the tool below, so its default must be the same fixedCipherKey() that
    // is passed here.
    ASSERT_EQ(CifraFile(path("config.txt"), path("sys.key"), fixedCipherKey()), 0);
    ASSERT_EQ(runTool(&runCipherCommand, {"decrypt", path("sys.key"), path("temp.dat")}).code, 0);
    EXPECT_EQ(read("temp.dat"), kConfig);

    write("edited.txt", kConfig + "Nuova=1\r\n");
    // This is the opposite direction: the tool replaces the stored file with longer content, and
    // DecifraFile must accept it.
    ASSERT_EQ(runTool(&runCipherCommand, {"encrypt", path("edited.txt"), path("sys.key")}).code, 0);
    ASSERT_EQ(DecifraFile(path("sys.key"), path("back.txt"), fixedCipherKey()), 0);
    EXPECT_EQ(read("back.txt"), kConfig + "Nuova=1\r\n");
}

TEST_F(ToolTest, CipherKeyFromCommandLineOrFile) {
    write("plain.ini", kConfig);
    write("key.txt", "chiave segreta\r\nsecond line ignored\r\n");
    ASSERT_EQ(runTool(&runCipherCommand, {"encrypt", "--key-file", path("key.txt"), path("plain.ini"), path("c")}).code,
              0);
    // The key file's first line without its CRLF must equal this key. A carriage return left at
    // the end, or the second line, would make another key.
    ASSERT_EQ(runTool(&runCipherCommand, {"decrypt", "--key", "chiave segreta", path("c"), path("p")}).code, 0);
    EXPECT_EQ(read("p"), kConfig);

    // An unreadable key file must stop the command. Falling back to the fixed key would hide the
    // mistake.
    expectCleanFailure(runTool(&runCipherCommand, {"decrypt", "--key-file", path("nokey"), path("c"), path("q")}), "q");
    // An explicit empty key is refused here, unlike TextCipher::setKey, where an empty key selects
    // the fixed one.
    expectCleanFailure(runTool(&runCipherCommand, {"decrypt", "--key", "", path("c"), path("q")}), "q");
}

TEST_F(ToolTest, CipherFailuresPrintOneLineAndLeaveNoDestination) {
    write("plain.ini", kConfig);
    // 33 bytes are two 16-byte blocks and one byte over, which no Twofish container can be.
    write("odd", QByteArray(33, 'x'));
    write("empty", "");
    write("existing", "keep");
    ASSERT_EQ(runTool(&runCipherCommand, {"encrypt", path("plain.ini"), path("c")}).code, 0);

    expectCleanFailure(runTool(&runCipherCommand, {"encrypt", path("missing"), path("out")}), "out");
    // The command doesn't create missing folders for its destination.
    expectCleanFailure(runTool(&runCipherCommand, {"encrypt", path("plain.ini"), path("no/folder/out")}),
                       "no/folder/out");
    expectCleanFailure(runTool(&runCipherCommand, {"encrypt", path("empty"), path("out")}), "out");
    const ToolRun notBlocks = runTool(&runCipherCommand, {"decrypt", path("odd"), path("out")});
    expectCleanFailure(notBlocks, "out");
    EXPECT_NE(notBlocks.err.find("not a whole number"), std::string::npos) << notBlocks.err;
    // The length of "c" is valid, so the wrong key shows only once the size descriptor is
    // deciphered. The old content must survive, so the destination can't be emptied before that
    // check has passed.
    const ToolRun wrongKey = runTool(&runCipherCommand, {"decrypt", "--key", "other", path("c"), path("existing")});
    expectCleanFailure(wrongKey, "existing", "keep");
    EXPECT_NE(wrongKey.err.find("Incorrect size descriptor in Twofish decryption"), std::string::npos);
    // "c" holds raw bytes, not Base64 text, and comes from the default algorithm. Reading it in
    // the wrong form or with the other algorithm must fail as plainly as a wrong key.
    expectCleanFailure(runTool(&runCipherCommand, {"decrypt", "--base64", path("c"), path("out")}), "out");
    expectCleanFailure(runTool(&runCipherCommand, {"decrypt", "--algo", "blowfish", path("c"), path("out")}), "out");
    expectCleanFailure(runTool(&runCipherCommand, {"scramble", path("c"), path("out")}), "out");
    expectCleanFailure(runTool(&runCipherCommand, {"encrypt", "--algo", "aes", path("plain.ini"), path("out")}), "out");
    // With the destination missing there is no path to write to; "out" is checked only to show
    // that no such file appears.
    expectCleanFailure(runTool(&runCipherCommand, {"encrypt", path("plain.ini")}), "out");
}

TEST(ToolTextCipher, EnciphersAsTheProgramAndRefusesForeignValues) {
    const ToolRun enc = runTool(&runTextCipherCommand, {"encrypt", "D'Alò"});
    ASSERT_EQ(enc.code, 0);
    // The printed value ends in a line end, and Base64 contains no blanks, so trimming removes
    // nothing that belongs to it.
    const QString value = QString::fromUtf8(enc.out).trimmed();
    EXPECT_EQ(value, CifraTesto(QStringLiteral("D'Alò")));
    const ToolRun dec = runTool(&runTextCipherCommand, {"decrypt", value});
    EXPECT_EQ(dec.code, 0);
    EXPECT_EQ(dec.out, "D'Alò\n");

    // The "--" ends the options, so "--strano" is taken as the text to encipher and not as an
    // unknown option.
    const ToolRun withKey = runTool(&runTextCipherCommand, {"encrypt", "--key", "k2", "--", "--strano"});
    ASSERT_EQ(withKey.code, 0);
    EXPECT_EQ(DecifraTesto(QString::fromUtf8(withKey.out).trimmed(), QStringLiteral("k2")), QStringLiteral("--strano"));

    const ToolRun wrong = runTool(&runTextCipherCommand, {"decrypt", "--key", "other", value});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.out.empty());
    EXPECT_EQ(wrong.errLines(), 1);
    EXPECT_EQ(runTool(&runTextCipherCommand, {"decrypt", "garbage!"}).code, 1);
    EXPECT_EQ(runTool(&runTextCipherCommand, {"encrypt"}).code, 1);
}

TEST(ToolDigest, TextsAndFilesInTheProgramsLetterCase) {
    // FIPS 180-2 and RFC 1321 examples.
    EXPECT_EQ(runTool(&runDigestCommand, {"sha256", "abc"}).out,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
    // MD5 is printed in upper case and SHA-256 in lower case. Both are compared exactly, so the
    // letter case is part of the output format.
    EXPECT_EQ(runTool(&runDigestCommand, {"md5", "abc"}).out, "900150983CD24FB0D6963F7D28E17F72\n");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("f")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("message digest");
    // Closing flushes the buffered bytes; otherwise the command could read an empty file.
    file.close();
    EXPECT_EQ(runTool(&runDigestCommand, {"md5", "--file", file.fileName()}).out, "F96B697D7CB7938D525A2F31AAF161D0\n");
    EXPECT_EQ(runTool(&runDigestCommand, {"sha256", "--file", file.fileName()}).out,
              "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650\n");

    for (const char* algorithm : {"sha256", "md5"}) {
        const ToolRun missing = runTool(&runDigestCommand, {algorithm, "--file", dir.filePath(QStringLiteral("none"))});
        EXPECT_EQ(missing.code, 1);
        EXPECT_EQ(missing.errLines(), 1);
    }
    EXPECT_EQ(runTool(&runDigestCommand, {"sha1", "abc"}).code, 1);
    EXPECT_EQ(runTool(&runDigestCommand, {"md5"}).code, 1);
}

#ifdef Q_OS_UNIX
// A FIFO and a /proc file tell no size: their digest is that of what a reader gets, not of the empty input.
TEST(ToolDigest, FilesThatTellNoSizeAreReadToTheirEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO blocks until its other end is opened too, so the writer needs its own thread.
    // The stream closes when the lambda ends, which gives the reader its end of file.
    std::thread writer([&fifo] {
        std::ofstream out(QFile::encodeName(fifo).toStdString(), std::ios::binary);
        out << "message digest";
    });
    const ToolRun md5 = runTool(&runDigestCommand, {"md5", "--file", fifo});
    // The thread uses fifo by reference and must be joined before it is destroyed, or the process
    // would terminate.
    writer.join();
    EXPECT_EQ(md5.out, "F96B697D7CB7938D525A2F31AAF161D0\n") << md5.err; // RFC 1321 test suite

    const std::string path = "/proc/self/cmdline"; // fixed for the life of the process
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(content.empty());
    const ToolRun proc = runTool(&runDigestCommand, {"sha256", "--file", QString::fromStdString(path)});
    // The command line depends on how the tests were started, so the expected digest is computed
    // here and not written as a constant.
    EXPECT_EQ(QString::fromStdString(proc.out).trimmed(),
              QString::fromLatin1(
                  QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Sha256).toHex()));
}
#endif

// Texts beyond what a command line can carry come on standard input.
TEST(ToolTextCipher, TextDashIsReadFromStandardInput) {
    QString text;
    // The text reaches at least 204800 characters, more than the 131072 bytes Linux allows for one
    // argument. The counter makes the lines differ.
    for (int i = 0; text.size() < 200 * 1024; ++i) {
        text += QStringLiteral("riga %1 àèì\n").arg(i);
    }
    // Without its last line feed the text ends in a letter, so the CRLF added to the input is the
    // only line end to be dropped. Those inside the text must stay.
    text.chop(1);
    const ToolRun enc = runTool(&runQotarnTool, {"text-cipher", "encrypt", "-"}, text.toStdString() + "\r\n");
    ASSERT_EQ(enc.code, 0) << enc.err;
    const QString value = QString::fromStdString(enc.out).trimmed();
    EXPECT_EQ(value, CifraTesto(text));
    const ToolRun dec = runTool(&runQotarnTool, {"text-cipher", "decrypt", "--key-file", "/nonexistent", "-"});
    EXPECT_EQ(dec.code, 1);
    const ToolRun back = runTool(&runQotarnTool, {"text-cipher", "decrypt", "-"}, value.toStdString() + "\n");
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(QString::fromStdString(back.out), text + "\n");
}

// One parser for every command: --help, NAME=VALUE options, and one line naming an unknown option.
TEST(ToolOptions, EveryCommandParsesAlike) {
    for (const char* command : {"cipher", "text-cipher", "digest", "init", "config", "db", "score"}) {
        const ToolRun help = runTool(&runQotarnTool, {command, "--help"});
        EXPECT_EQ(help.code, 0) << command;
        EXPECT_NE(help.out.find("Usage: qotarn-tool " + std::string(command)), std::string::npos) << help.out;
        EXPECT_TRUE(help.err.empty());

        const ToolRun unknown = runTool(&runQotarnTool, {command, "--bogus", "x"});
        EXPECT_EQ(unknown.code, 1) << command;
        EXPECT_EQ(unknown.errLines(), 1) << unknown.err;
        // rfind with start position 0 can match only at the beginning, so 0 means that the message
        // starts with this text.
        EXPECT_EQ(unknown.err.rfind("qotarn-tool " + std::string(command) + ": Unknown option 'bogus'", 0), 0u)
            << unknown.err;
        EXPECT_TRUE(unknown.out.empty());

        // A single-dash option is also named without its dash: "-q" is reported as 'q'.
        const ToolRun single = runTool(&runQotarnTool, {command, "-q"});
        EXPECT_EQ(single.code, 1) << command;
        EXPECT_NE(single.err.find("'q'"), std::string::npos) << single.err;
    }
    // The option is the last argument, so no value follows it, and the message must name it.
    const ToolRun missingValue = runTool(&runQotarnTool, {"digest", "md5", "--file"});
    EXPECT_EQ(missingValue.code, 1);
    EXPECT_EQ(missingValue.errLines(), 1) << missingValue.err;
    EXPECT_NE(missingValue.err.find("--file"), std::string::npos) << missingValue.err;

    const ToolRun keyForm = runTool(&runQotarnTool, {"text-cipher", "encrypt", "--key=k2", "Rossi"});
    ASSERT_EQ(keyForm.code, 0) << keyForm.err;
    EXPECT_EQ(QString::fromStdString(keyForm.out).trimmed(), CifraTesto("Rossi", "k2"));

    // An unknown command and no command at all are failures, while asking for help succeeds.
    EXPECT_EQ(runTool(&runQotarnTool, {"frobnicate"}).code, 1);
    EXPECT_EQ(runTool(&runQotarnTool, {}).code, 1);
    EXPECT_EQ(runTool(&runQotarnTool, {"--help"}).code, 0);
}

// The container checks only its block length and its size descriptor: the help says so, and points to what does
// check integrity.
TEST(ToolHelp, CipherHelpPromisesOnlyWhatTheContainerChecks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath("p"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // 200 bytes make the container long enough for byte 100 to lie well past its header.
    plain.write(QByteArray(200, 'a'));
    plain.close();
    ASSERT_EQ(runTool(&runQotarnTool, {"cipher", "encrypt", plain.fileName(), dir.filePath("c")}).code, 0);
    QFile ciphered(dir.filePath("c"));
    ASSERT_TRUE(ciphered.open(QIODevice::ReadWrite));
    QByteArray bytes = ciphered.readAll();
    bytes[100] = static_cast<char>(bytes[100] ^ 0x01);
    // readAll left the position at the end; without this seek the changed bytes would be appended
    // to the old ones.
    ciphered.seek(0);
    ciphered.write(bytes);
    ciphered.close();
    // A changed bit past the header deciphers, to wrong bytes, with success.
    const ToolRun damaged = runTool(&runQotarnTool, {"cipher", "decrypt", dir.filePath("c"), dir.filePath("d")});
    EXPECT_EQ(damaged.code, 0);

    const ToolRun help = runTool(&runQotarnTool, {"cipher", "--help"});
    EXPECT_EQ(help.out.find("damaged file)"), std::string::npos) << help.out;
    for (const char* promise : {"no integrity check", "size descriptor", "text-cipher", "digest sha256 --file"}) {
        EXPECT_NE(help.out.find(promise), std::string::npos) << promise;
    }
}

TEST(ToolHelp, EveryCommandExplainsItself) {
    const ToolRun cipher = runTool(&runCipherCommand, {"--help"});
    EXPECT_EQ(cipher.code, 0);
    // The blank after "--key " keeps "--key-file" from satisfying the search for the shorter
    // option.
    for (const char* word : {"encrypt|decrypt", "--algo", "--base64", "--key ", "--key-file", "QOTARN_CIPHER_KEY"}) {
        EXPECT_NE(cipher.out.find(word), std::string::npos) << word;
    }
    const ToolRun text = runTool(&runTextCipherCommand, {"--help"});
    EXPECT_EQ(text.code, 0);
    EXPECT_NE(text.out.find("--key-file"), std::string::npos);
    const ToolRun digest = runTool(&runDigestCommand, {"--help"});
    EXPECT_EQ(digest.code, 0);
    EXPECT_NE(digest.out.find("--file"), std::string::npos);
}
