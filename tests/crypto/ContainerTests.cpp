// The ciphered container of clsTwofish and clsBlowfish: sizes, randomness, the size descriptor, refused input,
// progress reports, the string, file and Base64 forms and the module procedures.
#include "crypto/CipherProcedures.h"
#include "crypto/TwofishCore.h"
#include "crypto/clsBlowfish.h"
#include "crypto/clsTwofish.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Exercises the container of both ciphers: a 12-byte header that carries the plain size, then the
// plain bytes, padded to whole blocks and enciphered together. The typed tests run one body for
// clsTwofish and clsBlowfish, with Traits giving the block size and the name used in messages. The
// other tests cover the string and file forms, where the two classes treat arguments and results
// differently, and the module procedures. Most outcomes are read from status(), which tells about
// the latest call, so it has to be checked before the same object is used again.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function, not the calling test, and needs the void return type.
// The file is closed when the function returns, so a test can read it straight afterwards.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// Left without a body, so a type added to CipherTypes does not compile until it has its own
// specialisation with block size and name.
template <typename Cipher>
struct Traits;
template <>
struct Traits<clsTwofish> {
    static constexpr qsizetype kBlock = 16;
    // Has to be spelled as the class writes it in its error text, because the wrong key test
    // builds the expected message from it.
    static constexpr const char* kName = "Twofish";
};
template <>
struct Traits<clsBlowfish> {
    static constexpr qsizetype kBlock = 8;
    static constexpr const char* kName = "Blowfish";
};

// The fixture holds nothing; it only carries the cipher type to the tests, which create their own
// objects.
template <typename Cipher>
class ContainerTest : public ::testing::Test {};

using CipherTypes = ::testing::Types<clsTwofish, clsBlowfish>;
TYPED_TEST_SUITE(ContainerTest, CipherTypes);

} // namespace

TYPED_TEST(ContainerTest, SizesFollowHeaderAndPadding) {
    constexpr qsizetype block = Traits<TypeParam>::kBlock;
    // The sizes lie around the block limits. With the header, 4 and 20 give 16 and 32 bytes, whole
    // blocks for both ciphers, while 5 and 21 spill one byte into a new block; 12 gives 24, which
    // is whole only for Blowfish.
    for (const qsizetype plainSize : {1, 3, 4, 5, 12, 13, 20, 21, 1000}) {
        TypeParam cipher;
        QByteArray bytes(plainSize, 'p');
        cipher.EncryptByte(bytes, QStringLiteral("vemko"));
        ASSERT_EQ(cipher.status(), CipherStatus::Ok);
        // Rounds header and data up to whole blocks: 5 plain bytes make 17, which becomes 32 with
        // 16-byte blocks and 24 with 8-byte blocks.
        EXPECT_EQ(bytes.size(), (12 + plainSize + block - 1) / block * block) << plainSize;
        cipher.DecryptByte(bytes, QStringLiteral("vemko"));
        EXPECT_EQ(cipher.status(), CipherStatus::Ok);
        // The original length comes back without padding, because the size in the header tells
        // where to cut.
        EXPECT_EQ(bytes, QByteArray(plainSize, 'p'));
    }
}

TEST(ContainerSizes, TwofishEdgeCases) {
    // 1 byte: 16; 4 bytes: 12 + 4 = 16 with no padding; 5 bytes: 32; 1000 bytes: 1024.
    const std::pair<qsizetype, qsizetype> cases[] = {{1, 16}, {4, 16}, {5, 32}, {1000, 1024}};
    for (const auto& [plain, ciphered] : cases) {
        clsTwofish cipher;
        QByteArray bytes(plain, 'x');
        cipher.EncryptByte(bytes, QStringLiteral("vemko"));
        EXPECT_EQ(bytes.size(), ciphered);
    }
}

TYPED_TEST(ContainerTest, SameBytesTwiceGiveDifferentContainers) {
    TypeParam cipher;
    // The key is set once and then used by the calls below that pass none.
    cipher.Key(QStringLiteral("vemko"));
    QByteArray first("the same configuration text");
    QByteArray second = first;
    cipher.EncryptByte(first);
    cipher.EncryptByte(second);
    // Text and key are the same, so the difference has to come from what the container adds by
    // itself.
    EXPECT_NE(first, second);
    cipher.DecryptByte(first);
    cipher.DecryptByte(second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, "the same configuration text");
}

TYPED_TEST(ContainerTest, WrongKeyLeavesTheWholeDecipheredBufferAndSaysSo) {
    TypeParam cipher;
    QByteArray bytes("some plain bytes of the configuration");
    cipher.EncryptByte(bytes, QStringLiteral("vemko"));
    const QByteArray ciphered = bytes;
    // The buffer is changed although the call fails: it keeps the ciphered length, header and
    // padding included, since no usable size says where to cut. Callers have to look at status()
    // before they use the content.
    cipher.DecryptByte(bytes, QStringLiteral("wrong key"));
    // The wrong key is noticed only through the size it produces. For a given container length
    // just 16 of all 32-bit values fit in Twofish, so an accidental match is possible but very
    // unlikely.
    EXPECT_EQ(cipher.status(), CipherStatus::BadSizeDescriptor);
    EXPECT_EQ(
        cipher.errorText(),
        QStringLiteral("Incorrect size descriptor in %1 decryption").arg(QLatin1String(Traits<TypeParam>::kName)));
    EXPECT_EQ(bytes.size(), ciphered.size());
    EXPECT_NE(bytes, ciphered);
    EXPECT_FALSE(bytes.contains("some plain bytes"));
}

TYPED_TEST(ContainerTest, RefusedInputIsLeftUntouched) {
    TypeParam cipher;
    cipher.Key(QStringLiteral("vemko"));
    std::vector<int> reports;
    cipher.setProgressHandler([&](int percent) { reports.push_back(percent); });

    // Three blocks and one byte, so 49 bytes for Twofish and 25 for Blowfish, a length that no
    // container has.
    QByteArray notBlocks(Traits<TypeParam>::kBlock * 3 + 1, 'c');
    const QByteArray original = notBlocks;
    cipher.DecryptByte(notBlocks);
    EXPECT_EQ(cipher.status(), CipherStatus::NotWholeBlocks);
    EXPECT_EQ(notBlocks, original);
    EXPECT_TRUE(reports.empty()); // refused before any block was deciphered

    QByteArray empty;
    // Empty input is refused in both directions, so there is never a container made of a header
    // alone.
    cipher.EncryptByte(empty);
    EXPECT_EQ(cipher.status(), CipherStatus::EmptySource);
    cipher.DecryptByte(empty);
    EXPECT_EQ(cipher.status(), CipherStatus::EmptySource);
    EXPECT_TRUE(empty.isEmpty());
}

TYPED_TEST(ContainerTest, ProgressReportsEachWholePercentOnceEndingWith100) {
    TypeParam cipher;
    cipher.Key(QStringLiteral("vemko"));
    std::vector<int> reports;
    cipher.setProgressHandler([&](int percent) { reports.push_back(percent); });

    // 1048576 bytes make far more than 100 blocks, so many blocks fall within the same percent.
    // Each value may be reported only once, and none may be skipped.
    QByteArray large(1 << 20, 'L');
    cipher.EncryptByte(large);
    std::vector<int> expected;
    for (int percent = 1; percent <= 100; ++percent) {
        expected.push_back(percent);
    }
    EXPECT_EQ(reports, expected);

    reports.clear();
    cipher.DecryptByte(large);
    EXPECT_EQ(reports, expected);

    // Small buffers: a report after each block that reaches a new percent, 100 last.
    reports.clear();
    // With the header this makes 13 bytes: one Twofish block, reported as 100, or two Blowfish
    // blocks, reported as 50 and 100.
    QByteArray oneByte(1, 's');
    cipher.EncryptByte(oneByte);
    const std::vector<int> expectedSmall =
        Traits<TypeParam>::kBlock == 16 ? std::vector<int>{100} : std::vector<int>{50, 100};
    EXPECT_EQ(reports, expectedSmall);

    reports.clear();
    // Taking off the 12 header bytes makes the container exactly three blocks long, with 36 plain
    // bytes for Twofish and 12 for Blowfish. Percentages are rounded down, so two of three blocks
    // give 66.
    QByteArray threeBlocks(Traits<TypeParam>::kBlock * 3 - 12, 's');
    cipher.EncryptByte(threeBlocks);
    EXPECT_EQ(reports, (std::vector<int>{33, 66, 100}));
}

TEST(ContainerDescriptor, OnlyDescriptorsThatFitTheLengthAreValid) {
    // One-block containers built by hand around chosen size descriptors, enciphered with the raw block cipher.
    // A block holds 0 to 4 plain bytes; -11 to -1 would pass "12 <= T - L <= 27" if the sign were not checked.
    const QByteArray key = QByteArray("vemko") + QByteArray(3, '\0');
    TwofishCore core;
    // The raw cipher takes key bytes and not text. The five characters filled up with three zero
    // bytes to a length of 8 have to equal the key that clsTwofish makes from the same text, or
    // the valid case below would fail.
    ASSERT_TRUE(core.setKey(reinterpret_cast<const std::uint8_t*>(key.constData()), 8));
    // The container length T is 16. A size of 4 leaves 12, just the header, and is valid; 5 leaves
    // 11, less than a header. -1 leaves 17 and -11 leaves 27, both within 12 to 27, so only the
    // sign gives them away. The last value is the smallest 32-bit number, written as a subtraction
    // because 2147483648 does not fit in an int.
    const std::pair<std::int32_t, CipherStatus> cases[] = {
        {4, CipherStatus::Ok},
        {5, CipherStatus::BadSizeDescriptor},
        {-1, CipherStatus::BadSizeDescriptor},
        {-11, CipherStatus::BadSizeDescriptor},
        {-2147483647 - 1, CipherStatus::BadSizeDescriptor},
    };
    for (const auto& [descriptor, expected] : cases) {
        QByteArray container(16, 'd');
        // The size sits at offset 8 in little-endian order. The 8 bytes before it play no part in
        // the check and keep the filler.
        qToLittleEndian(descriptor, container.data() + 8);
        // The chain starts at zero, and DecryptByte has to start the same way, or this first block
        // would decipher to something else. It is declared inside the loop so that each container
        // gets a fresh one.
        std::uint8_t chain[16] = {};
        core.encryptCbc(reinterpret_cast<std::uint8_t*>(container.data()), 1, chain);
        clsTwofish cipher;
        cipher.DecryptByte(container, QStringLiteral("vemko"));
        EXPECT_EQ(cipher.status(), expected) << descriptor;
        // A valid size cuts the buffer to its 4 plain bytes; a refused one leaves all 16.
        EXPECT_EQ(container.size(), expected == CipherStatus::Ok ? 4 : 16) << descriptor;
    }
}

TEST(ContainerStrings, TwofishStringsWithAndWithoutBase64) {
    clsTwofish cipher;
    // The accented letter and the line break check that the conversion from text to bytes and back
    // loses nothing, in the raw form as well as in Base64.
    const QString text = QStringLiteral("Perché no? [Sezione]\r\nChiave=valore");
    for (const bool base64 : {false, true}) {
        const QString ciphered = cipher.EncryptString(text, QStringLiteral("vemko"), base64);
        ASSERT_FALSE(ciphered.isEmpty());
        EXPECT_EQ(cipher.DecryptString(ciphered, QStringLiteral("vemko"), base64), text);
    }
    // The string forms answer a failure with an empty string, so the reason has to be taken from
    // status().
    EXPECT_TRUE(cipher.EncryptString(QString(), QStringLiteral("vemko"), false).isEmpty());
    EXPECT_EQ(cipher.status(), CipherStatus::EmptySource);
    EXPECT_TRUE(cipher.DecryptString(QStringLiteral("not base64!"), QStringLiteral("vemko"), true).isEmpty());
    EXPECT_EQ(cipher.status(), CipherStatus::BadBase64);

    EXPECT_EQ(cipher.Encode64(QStringLiteral("foobar")), QStringLiteral("Zm9vYmFy"));
    EXPECT_EQ(cipher.Decode64(QStringLiteral("Zm9vYmFy")), QStringLiteral("foobar"));
    // The slash shows the standard Base64 alphabet, and the zero byte must count as data and not
    // end the input.
    EXPECT_EQ(cipher.EncodeArray64(QByteArray("\xff\x00", 2)), QStringLiteral("/wA="));
    EXPECT_EQ(cipher.DecodeArray64(QStringLiteral("/wA=")), QByteArray("\xff\x00", 2));
}

TEST(ContainerStrings, BlowfishEmptiesTheCallersArguments) {
    clsBlowfish cipher;
    // Variables and not literals, because the Blowfish routines empty the arguments they are
    // given. A caller who still needs a text or key has to keep a copy.
    QString text = QStringLiteral("segreto");
    QString key = QStringLiteral("vemko");
    QString ciphered = cipher.EncryptString(text, key, true);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(key.isEmpty());
    // The call above emptied the key, so it is set again before deciphering.
    key = QStringLiteral("vemko");
    EXPECT_EQ(cipher.DecryptString(ciphered, key, true), QStringLiteral("segreto"));
    EXPECT_TRUE(ciphered.isEmpty());
    EXPECT_TRUE(key.isEmpty());
}

class ContainerFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
};

TEST_F(ContainerFiles, TwofishFileRoundTripsRawAndBase64) {
    const QByteArray content = "[Database]\r\nPassword=abc\r\n" + QByteArray(300, 'z');
    writeFile(path("plain.ini"), content);
    clsTwofish cipher;
    for (const bool base64 : {false, true}) {
        // The true allows overwriting, which the second pass needs because sys.key and temp.dat
        // are left from the first.
        ASSERT_TRUE(cipher.EncryptFile(path("plain.ini"), path("sys.key"), true, QStringLiteral("vemko"), base64));
        const QByteArray stored = readFile(path("sys.key"));
        if (base64) {
            // The Base64 text is broken into lines, and DecryptFile has to read across those
            // breaks.
            EXPECT_TRUE(stored.contains("\r\n"));
        } else {
            // The content has 326 bytes, 338 with the header, which is stored as 352, or 22
            // blocks.
            EXPECT_EQ(stored.size(), (12 + content.size() + 15) / 16 * 16);
        }
        ASSERT_TRUE(cipher.DecryptFile(path("sys.key"), path("temp.dat"), true, QStringLiteral("vemko"), base64));
        EXPECT_EQ(readFile(path("temp.dat")), content);
    }
}

TEST_F(ContainerFiles, TwofishFileFailuresWriteNothing) {
    clsTwofish cipher;
    writeFile(path("plain.ini"), "content!");
    writeFile(path("existing"), "keep me");
    writeFile(path("empty"), "");

    EXPECT_FALSE(cipher.EncryptFile(path("missing"), path("out1"), true, QStringLiteral("vemko"), false));
    EXPECT_EQ(cipher.status(), CipherStatus::SourceMissing);
    // With false an existing destination is refused, and the check after it shows that the old
    // content stays.
    EXPECT_FALSE(cipher.EncryptFile(path("plain.ini"), path("existing"), false, QStringLiteral("vemko"), false));
    EXPECT_EQ(cipher.status(), CipherStatus::DestinationExists);
    EXPECT_EQ(readFile(path("existing")), "keep me");
    EXPECT_FALSE(cipher.EncryptFile(path("empty"), path("out2"), true, QStringLiteral("vemko"), false));
    EXPECT_EQ(cipher.status(), CipherStatus::EmptySource);
    EXPECT_FALSE(
        cipher.EncryptFile(path("plain.ini"), path("no/such/folder/out"), true, QStringLiteral("vemko"), false));
    EXPECT_EQ(cipher.status(), CipherStatus::WriteFailed);

    // Two Twofish blocks and one byte, so the length alone rules it out.
    writeFile(path("odd"), QByteArray(33, 'o'));
    EXPECT_FALSE(cipher.DecryptFile(path("odd"), path("out3"), true, QStringLiteral("vemko"), false));
    EXPECT_EQ(cipher.status(), CipherStatus::NotWholeBlocks);
    // The plain file contains an exclamation mark, which is not a Base64 character, so reading it
    // as Base64 fails before any deciphering.
    EXPECT_FALSE(cipher.DecryptFile(path("plain.ini"), path("out4"), true, QStringLiteral("vemko"), true));
    EXPECT_EQ(cipher.status(), CipherStatus::BadBase64);

    // The listing proves that none of the refused calls left an output behind, not even an empty
    // one. QDir sorts by name, so the expected names are in alphabetical order.
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files);
    EXPECT_EQ(left, (QStringList{"empty", "existing", "odd", "plain.ini"}));
}

TEST_F(ContainerFiles, TwofishWrongKeyStillWritesTheWholeBufferAndReturnsTrue) {
    writeFile(path("plain.ini"), QByteArray(100, 'p'));
    clsTwofish cipher;
    ASSERT_TRUE(cipher.EncryptFile(path("plain.ini"), path("sys.key"), true, QStringLiteral("vemko"), false));
    // The true result says only that the output was written. The wrong key shows in status(), so a
    // caller who looks at the result alone would take the unusable bytes for the configuration.
    EXPECT_TRUE(cipher.DecryptFile(path("sys.key"), path("temp.dat"), true, QStringLiteral("other"), false));
    EXPECT_EQ(cipher.status(), CipherStatus::BadSizeDescriptor);
    const QByteArray written = readFile(path("temp.dat"));
    // 100 plain bytes and the 12 of the header fill exactly 7 blocks, and the whole buffer is
    // written, header included.
    EXPECT_EQ(written.size(), 112);
    // With the right key the plain bytes would start at offset 12, after the header.
    EXPECT_NE(written.mid(12, 100), QByteArray(100, 'p'));
}

TEST_F(ContainerFiles, BlowfishFileRoutinesReportTheStatusAndEmptyTheArguments) {
    writeFile(path("plain.ini"), QByteArray(21, 'b'));
    clsBlowfish cipher;
    QString source = path("plain.ini");
    QString destination = path("ciphered");
    QString key = QStringLiteral("vemko");
    // This EncryptFile returns the status itself, while the Twofish one returns a bool. Paths and
    // key are all emptied, so they are set again before each call.
    EXPECT_EQ(cipher.EncryptFile(source, destination, true, key, false), CipherStatus::Ok);
    EXPECT_TRUE(source.isEmpty() && destination.isEmpty() && key.isEmpty());
    // 21 bytes and the header make 33, which rounds up to 40 with 8-byte blocks.
    EXPECT_EQ(readFile(path("ciphered")).size(), 40);

    source = path("missing");
    destination = path("never");
    key = QStringLiteral("vemko");
    EXPECT_EQ(cipher.EncryptFile(source, destination, true, key, false), CipherStatus::SourceMissing);

    source = path("ciphered");
    destination = path("deciphered");
    key = QStringLiteral("vemko");
    EXPECT_TRUE(cipher.DecryptFile(source, destination, true, key, false));
    EXPECT_TRUE(source.isEmpty() && destination.isEmpty() && key.isEmpty());
    EXPECT_EQ(readFile(path("deciphered")), QByteArray(21, 'b'));
    EXPECT_FALSE(QFile::exists(path("never")));
}

TEST_F(ContainerFiles, ProceduresUseDefaultNamesAndReturnZero) {
    writeFile(path("config.txt"), "[Generale]\r\nSkin=blue\r\n");
    // An empty destination means that the name is made from the source: .cifrato is added when
    // enciphering and .decifrato when deciphering.
    EXPECT_EQ(CifraFile(path("config.txt"), QString(), QStringLiteral("vemko")), 0);
    // 23 bytes and the header make 35, rounded up to 48. That shows 16-byte blocks, since 8-byte
    // blocks would give 40.
    EXPECT_EQ(readFile(path("config.txt.cifrato")).size(), 48);
    EXPECT_EQ(DecifraFile(path("config.txt.cifrato"), QString(), QStringLiteral("vemko")), 0);
    EXPECT_EQ(readFile(path("config.txt.cifrato.decifrato")), "[Generale]\r\nSkin=blue\r\n");

    // The procedure answers 0 even when the source is missing, so its result cannot show success;
    // only the absent output file tells.
    EXPECT_EQ(CifraFile(path("sys.key.missing"), path("out"), QStringLiteral("vemko")), 0);
    EXPECT_FALSE(QFile::exists(path("out")));
    // No key text: nothing is enciphered (and the procedure still answers 0).
    EXPECT_EQ(CifraFile(path("config.txt"), path("nokey"), QString()), 0);
    EXPECT_FALSE(QFile::exists(path("nokey")));

    // Overwriting is allowed.
    EXPECT_EQ(CifraFile(path("config.txt"), path("config.txt.cifrato"), QStringLiteral("vemko")), 0);
    EXPECT_EQ(DecifraFile(path("config.txt.cifrato"), path("again"), QStringLiteral("vemko")), 0);
    EXPECT_EQ(readFile(path("again")), "[Generale]\r\nSkin=blue\r\n");
}
