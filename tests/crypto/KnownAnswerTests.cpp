// Published known-answer vectors for every primitive of the cipher library.
#include "crypto/Base64.h"
#include "crypto/BlowfishCore.h"
#include "crypto/Hmac.h"
#include "crypto/TwofishCore.h"
#include "crypto/clsMD5.h"
#include "crypto/clsSHA256.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives the ciphers a view of the array, not a copy, so the array must outlive the use of the
// pointer.
const std::uint8_t* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

// Enciphers one block and also deciphers it again, so every Twofish vector checks both directions.
// plain must hold 16 bytes, since encryptBlock gets a bare pointer with no length. The checks are
// EXPECT because the fatal ASSERT macros can't be used in a function that returns a value; after a
// failure the caller still gets a result and reports its own mismatch.
QByteArray twofishEncrypt(const QByteArray& key, const QByteArray& plain) {
    TwofishCore cipher;
    EXPECT_TRUE(cipher.setKey(bytesOf(key), static_cast<std::size_t>(key.size())));
    QByteArray out(16, '\0');
    cipher.encryptBlock(bytesOf(plain), reinterpret_cast<std::uint8_t*>(out.data()));
    QByteArray back(16, '\0');
    cipher.decryptBlock(bytesOf(out), reinterpret_cast<std::uint8_t*>(back.data()));
    EXPECT_EQ(back, plain);
    return out;
}

// The same round trip for Blowfish, whose block is 8 bytes. A mismatch on the way back is reported
// here, while a wrong cipher text shows up in the caller's comparison.
QByteArray blowfishEncrypt(const QByteArray& key, const QByteArray& plain) {
    BlowfishCore cipher;
    EXPECT_TRUE(cipher.setKey(bytesOf(key), static_cast<std::size_t>(key.size())));
    QByteArray out(8, '\0');
    cipher.encryptBlock(bytesOf(plain), reinterpret_cast<std::uint8_t*>(out.data()));
    QByteArray back(8, '\0');
    cipher.decryptBlock(bytesOf(out), reinterpret_cast<std::uint8_t*>(back.data()));
    EXPECT_EQ(back, plain);
    return out;
}

} // namespace

// Twofish paper (Schneier et al., 1998), appendix "Test Vectors": the full-key examples.
TEST(TwofishKnownAnswer, PaperExamplesFor128192And256BitKeys) {
    const QByteArray zero(16, '\0');
    // toHex gives lower-case digits, hence toUpper to match the upper-case constants.
    EXPECT_EQ(twofishEncrypt(QByteArray(16, '\0'), zero).toHex().toUpper(), "9F589F5CF6122C32B6BFEC2F2AE8C35A");
    EXPECT_EQ(
        twofishEncrypt(QByteArray::fromHex("0123456789ABCDEFFEDCBA98765432100011223344556677"), zero).toHex().toUpper(),
        "CFD1D2E5A9BE9CDF501F13B892BD2248");
    EXPECT_EQ(
        twofishEncrypt(QByteArray::fromHex("0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF"), zero)
            .toHex()
            .toUpper(),
        "37527BE0052334B89F0CFCCAE87CFA20");
}

// Twofish submission, ecb_tbl.txt (the book's appendix B.2): each step enciphers the previous cipher text under
// the previous plain text followed by the previous key, cut to the key size. Checked at I = 1, 2, 3 and 49.
TEST(TwofishKnownAnswer, SubmissionTableChains) {
    // One checkpoint of a chain: after step encipherments with keys of keyBytes bytes, the latest
    // cipher text must be cipher, in upper-case hex.
    struct Expected {
        int keyBytes;
        int step;
        const char* cipher;
    };
    const Expected table[] = {
        {16, 1, "9F589F5CF6122C32B6BFEC2F2AE8C35A"},  {16, 2, "D491DB16E7B1C39E86CB086B789F5419"},
        {16, 3, "019F9809DE1711858FAAC3A3BA20FBC3"},  {16, 49, "5D9D4EEFFA9151575524F115815A12E0"},
        {24, 1, "EFA71F788965BD4453F860178FC19101"},  {24, 2, "88B2B2706B105E36B446BB6D731A1E88"},
        {24, 49, "E75449212BEEF9F4A390BD860A640941"}, {32, 1, "57FF739D4DC92C1BD7FC01700CC8216F"},
        {32, 2, "D43BB7556EA32E46F2A282B7D45B4E0D"},  {32, 49, "37FE26FF1CF66175F5DDF4C33B97A205"},
    };
    // Every row starts its chain again from an all-zero key and block, so rows don't depend on
    // each other or on their order. A row for step 49 runs through all 49 key set-ups and
    // encipherments.
    for (const Expected& expected : table) {
        QByteArray key(expected.keyBytes, '\0');
        QByteArray plain(16, '\0');
        QByteArray cipher;
        for (int step = 1; step <= expected.step; ++step) {
            cipher = twofishEncrypt(key, plain);
            // Must run before plain is overwritten, because the new key needs the old plain text.
            // A 16-byte key becomes the old plain text entirely; a 24-byte key takes its 16 bytes
            // plus the first 8 of the old key; a 32-byte key takes them plus the first 16. In step
            // 2 the key is therefore still zero, since the first plain text was, and for 16-byte
            // keys step 3 uses the first cipher text as its key.
            key = (plain + key).left(expected.keyBytes);
            plain = cipher;
        }
        EXPECT_EQ(cipher.toHex().toUpper(), expected.cipher) << expected.keyBytes << " bytes, I=" << expected.step;
    }
}

// Eric Young's Blowfish vectors (Schneier, Counterpane "vectors.txt"): the ECB set with 64-bit keys.
TEST(BlowfishKnownAnswer, EricYoungEcbSet) {
    // Each row holds key, plain text and cipher text in that order. Several rows share a key or a
    // plain text, so a mismatch may need more than the key printed on failure to find its row.
    const char* const table[][3] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
        {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
        {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
        {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
        {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
        {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
        {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
        {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
        {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
        {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(blowfishEncrypt(QByteArray::fromHex(row[0]), QByteArray::fromHex(row[1])).toHex().toUpper(), row[2])
            << row[0];
    }
}

// Eric Young's Blowfish vectors, "set_key test data": key lengths 1 to 24 bytes over one plain block.
TEST(BlowfishKnownAnswer, EricYoungVariableKeyLengths) {
    // The keys are prefixes of this one 24-byte string. Blowfish repeats a short key cyclically
    // while mixing it into its subkeys, so each length gives a different schedule, and an error in
    // the wrap-around shows at the lengths it affects.
    const QByteArray fullKey = QByteArray::fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const char* const expected[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
        "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
        "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
        "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    const QByteArray plain = QByteArray::fromHex("FEDCBA9876543210");
    // The upper bound ties fullKey and expected together: 24 key bytes and 24 entries. The entry
    // for a key of n bytes sits at index n - 1, so the 16-byte prefix is checked against
    // expected[15]. Lengths 1 to 3 lie below the range that the Crypto++ comparison covers.
    for (int length = 1; length <= 24; ++length) {
        EXPECT_EQ(blowfishEncrypt(fullKey.left(length), plain).toHex().toUpper(), expected[length - 1])
            << length << " key bytes";
    }
}

// FIPS 180-2, appendix B: the one-block, two-block and long-message examples.
TEST(Sha256KnownAnswer, Fips180Examples) {
    // "abc" fits one 64-byte block with its padding. The next message has 56 bytes, and with the
    // marker byte and the 8-byte length it needs 65, so the padding spills into a second block.
    EXPECT_EQ(clsSHA256::digest("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(clsSHA256::digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq").toHex(),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // One million "a", fed in uneven pieces to exercise the buffering.
    clsSHA256 hash;
    // 997 is odd and so shares no factor with the 64-byte block size. The pieces therefore end at
    // constantly shifting offsets within a block, and update has to carry partial blocks over.
    const QByteArray piece(997, 'a');
    qsizetype left = 1000000;
    // Takes 1003 whole pieces, 999991 bytes, and leaves 9 for the update after the loop. Changing
    // the piece size is harmless as long as the total stays one million, because the digest
    // depends on the bytes and not on how they were split.
    for (; left >= piece.size(); left -= piece.size()) {
        hash.update(piece);
    }
    hash.update(QByteArray(left, 'a'));
    EXPECT_EQ(hash.finish().toHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// One object serves all three calls, so SHA256 must start from a fresh state each time: leftovers
// of an earlier text would change the next digest. The argument has to be a named QString because
// the call modifies it.
TEST(Sha256, TextFormTakesLowByteOfEachCharacterLowerCaseAndEmptiesTheArgument) {
    clsSHA256 hash;
    QString text = QStringLiteral("abc");
    EXPECT_EQ(hash.SHA256(text), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Callers that still need the text must copy it before the call.
    EXPECT_TRUE(text.isEmpty());
    // U+0161 has low byte 0x61 ('a'): the digest of "abc" again.
    QString wide = QString(QChar(0x0161)) + QStringLiteral("bc");
    EXPECT_EQ(hash.SHA256(wide), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QString empty;
    EXPECT_EQ(hash.SHA256(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// RFC 1321, appendix A.5: the test suite.
TEST(Md5KnownAnswer, Rfc1321Suite) {
    // The expected values are upper case, as DigestStrToHexStr returns them, unlike the lower-case
    // SHA-256 text form. The 62-character row needs a second block for padding alone (62 + 1 + 8 =
    // 71 bytes), and the 80-character row fills one block and starts another.
    const char* const table[][2] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    // Shared by all rows on purpose or not, the object must give digests that don't depend on the
    // texts hashed before.
    clsMD5 md5;
    for (const auto& row : table) {
        EXPECT_EQ(md5.DigestStrToHexStr(QString::fromLatin1(row[0])), row[1]) << row[0];
    }
}

// Covers three routes to a digest: a whole file, a text in one call, and the separate Init, Update
// and Final steps. One clsMD5 object is used throughout, so each route must also reset what the
// previous one left behind.
TEST(Md5, FileDigestStepwiseUpdatesAndRegisters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("suite.txt"));
    QByteArray content;
    // Builds 80,000 bytes, which is 1250 blocks of 64, so the file digest has to work through far
    // more than one block.
    for (int i = 0; i < 1000; ++i) {
        content += "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    }
    {
        // The inner scope matters: leaving it destroys the QFile, which flushes and closes it.
        // Without that, the digest below could read a file whose last bytes are still buffered.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    clsMD5 md5;
    const QString fromFile = md5.DigestFileToHexStr(path);
    // An unreadable file gives an empty string, as the last check of this test shows. The length
    // check makes such a failure plain before the two digests are compared.
    EXPECT_EQ(fromFile.size(), 32);
    EXPECT_EQ(fromFile, md5.DigestStrToHexStr(QString::fromLatin1(content)));

    // MD5Update takes only the given count; the registers are the digest's words, little-endian.
    md5.MD5Init();
    // Only "abc" of the six bytes may count, so the result must be the digest of "abc" from the
    // suite above. MD5Init has to come before this call and MD5Final after it, before the values
    // are read.
    md5.MD5Update(3, QByteArrayLiteral("abcdef"));
    md5.MD5Final();
    EXPECT_EQ(md5.GetValues(), "900150983CD24FB0D6963F7D28E17F72");
    // The digest starts with the bytes 90 01 50 98; read as a little-endian word they make
    // 0x98500190.
    EXPECT_EQ(md5.RegisterA(), 0x98500190u);
    // The top bit must come back in at the bottom: a plain shift would give 2, the rotation gives
    // 3.
    EXPECT_EQ(clsMD5::LongLeftRotate(0x80000001u, 1), 0x00000003u);

    // A file that can't be opened is reported by an empty string, not by the digest of empty
    // content.
    EXPECT_TRUE(md5.DigestFileToHexStr(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

// RFC 4648, section 10: the test vectors.
TEST(Base64KnownAnswer, Rfc4648Vectors) {
    const char* const table[][2] = {{"", ""},
                                    {"f", "Zg=="},
                                    {"fo", "Zm8="},
                                    {"foo", "Zm9v"},
                                    {"foob", "Zm9vYg=="},
                                    {"fooba", "Zm9vYmE="},
                                    {"foobar", "Zm9vYmFy"}};
    // Each pair is checked in both directions. The rows go through the three possible endings: a
    // full group of three bytes, one byte left over ("==") and two bytes left over ("=").
    for (const auto& row : table) {
        EXPECT_EQ(encodeBase64(QByteArray(row[0])), QString::fromLatin1(row[1]));
        EXPECT_EQ(decodeBase64(QString::fromLatin1(row[1])), QByteArray(row[0]));
    }
}

// Line breaks follow the text length in a way that is easy to upset: a single full line has no
// break, but from two lines on every full line has one, the last included. The checks sit on both
// sides of these borders.
TEST(Base64, LineFormAndDecodingRules) {
    // 57 bytes make one full line of 76 characters and no break; 58 bytes break after the 76th character.
    EXPECT_EQ(encodeBase64(QByteArray(57, 'x')).size(), 76);
    // 58 bytes give 80 characters, with CR LF after the 76th.
    const QString longer = encodeBase64(QByteArray(58, 'x'));
    EXPECT_EQ(longer.size(), 82);
    EXPECT_EQ(longer.mid(76, 2), QStringLiteral("\r\n"));
    // A text whose length is a multiple of 76 (and longer than one line) ends with CR LF.
    const QString twoLines = encodeBase64(QByteArray(114, 'x'));
    // 114 bytes are two lines of 57, giving 152 characters, and a CR LF after each line adds 4.
    EXPECT_EQ(twoLines.size(), 156);
    EXPECT_TRUE(twoLines.endsWith(QStringLiteral("\r\n")));
    // The same input with SingleLine must carry no break at all, not even the closing one.
    EXPECT_FALSE(encodeBase64(QByteArray(114, 'x'), Base64Lines::SingleLine).contains(u'\r'));
    EXPECT_EQ(decodeBase64(twoLines), QByteArray(114, 'x'));

    // Every CR LF pair and every "=" is dropped before decoding; anything else foreign is refused.
    EXPECT_EQ(decodeBase64(QStringLiteral("Zm9v\r\nYmFy")), QByteArray("foobar"));
    // Padding isn't required: two characters carry 12 bits, of which 8 make the byte and the other
    // 4 are dropped.
    EXPECT_EQ(decodeBase64(QStringLiteral("Zg")), QByteArray("f"));
    // A refusal is a result that tests false. Blanks aren't skipped, even though line breaks are.
    EXPECT_FALSE(decodeBase64(QStringLiteral("Zm9v YmFy")));
    // A line feed alone isn't a CR LF pair, so it counts as a foreign character.
    EXPECT_FALSE(decodeBase64(QStringLiteral("Zm9v\nYmFy")));
    // After the group "Zm9v" a single character is left. It carries only 6 bits, too few for a
    // byte, so the whole text is refused, not just its tail.
    EXPECT_FALSE(decodeBase64(QStringLiteral("Zm9vY")));
    EXPECT_FALSE(decodeBase64(QStringLiteral("Zm9\u00e8")));
}

// RFC 4231: HMAC-SHA-256 test cases 1 to 4, 6 and 7 (case 5 checks truncated output).
TEST(HmacKnownAnswer, Rfc4231Cases) {
    // 131 bytes exceed the 64-byte block of SHA-256, so HMAC must replace this key by its 32-byte
    // digest. Shorter keys, such as the 4-byte "Jefe", are instead filled with zeros to 64 bytes.
    const QByteArray longKey(131, static_cast<char>(0xaa));
    // mac is lower-case hex, the form toHex gives, so the comparison below needs no change of
    // case.
    struct Case {
        QByteArray key;
        QByteArray data;
        const char* mac;
    };
    // The casts to char are needed for 0xaa, 0xdd and 0xcd, which lie beyond the range of a signed
    // char; 0x0b fits as it is.
    const Case cases[] = {
        {QByteArray(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {QByteArray(20, static_cast<char>(0xaa)), QByteArray(50, static_cast<char>(0xdd)),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
         QByteArray(50, static_cast<char>(0xcd)), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {longKey,
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hmacSha256(c.key, c.data).toHex(), c.mac);
    }
    EXPECT_TRUE(constantTimeEqual("abc", "abc"));
    EXPECT_FALSE(constantTimeEqual("abc", "abd"));
    // Arrays of different length must be unequal even when one is a prefix of the other. These
    // three checks cover the answers of the comparison, not its timing.
    EXPECT_FALSE(constantTimeEqual("abc", "abcd"));
}
