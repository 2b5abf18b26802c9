// The Twofish key schedules: the one-word-pair (64-bit) schedule, which has no outside reference, checked against a
// plain transcription of the round and key formulas; and the key material rules of the file cipher.
#include "crypto/TwofishCore.h"
#include "crypto/clsTwofish.h"

#include <QtEndian>
#include <bit>
#include <gtest/gtest.h>
#include <random>

namespace {

using twofish_detail::q0;
using twofish_detail::q1;

std::uint8_t byteOf(std::uint32_t word, int index) {
    return static_cast<std::uint8_t>(word >> (8 * index));
}

// h(X, L) written out stage by stage as the cipher's description gives it, for k = 1 ... 4 key words.
std::uint32_t textbookH(std::uint32_t x, const std::uint32_t* l, int k) {
    std::uint8_t y0 = byteOf(x, 0), y1 = byteOf(x, 1), y2 = byteOf(x, 2), y3 = byteOf(x, 3);
    if (k == 4) {
        y0 = q1(y0) ^ byteOf(l[3], 0);
        y1 = q0(y1) ^ byteOf(l[3], 1);
        y2 = q0(y2) ^ byteOf(l[3], 2);
        y3 = q1(y3) ^ byteOf(l[3], 3);
    }
    if (k >= 3) {
        y0 = q1(y0) ^ byteOf(l[2], 0);
        y1 = q1(y1) ^ byteOf(l[2], 1);
        y2 = q0(y2) ^ byteOf(l[2], 2);
        y3 = q0(y3) ^ byteOf(l[2], 3);
    }
    if (k >= 2) {
        y0 = q1(q0(q0(y0) ^ byteOf(l[1], 0)) ^ byteOf(l[0], 0));
        y1 = q0(q0(q1(y1) ^ byteOf(l[1], 1)) ^ byteOf(l[0], 1));
        y2 = q1(q1(q0(y2) ^ byteOf(l[1], 2)) ^ byteOf(l[0], 2));
        y3 = q0(q1(q1(y3) ^ byteOf(l[1], 3)) ^ byteOf(l[0], 3));
    } else {
        // One key word: the two-word form without its innermost stage.
        y0 = q1(q0(y0) ^ byteOf(l[0], 0));
        y1 = q0(q0(y1) ^ byteOf(l[0], 1));
        y2 = q1(q1(y2) ^ byteOf(l[0], 2));
        y3 = q0(q1(y3) ^ byteOf(l[0], 3));
    }
    return twofish_detail::mdsMultiply(y0, y1, y2, y3);
}

// One block enciphered without tables: subkeys from h, g(X) = h(X, S), sixteen rounds with explicit swaps.
QByteArray textbookEncrypt(const QByteArray& key, const QByteArray& plain) {
    const int k = static_cast<int>(key.size() / 8);
    const auto* m = reinterpret_cast<const std::uint8_t*>(key.constData());
    std::uint32_t even[4] = {}, odd[4] = {}, s[4] = {};
    for (int i = 0; i < k; ++i) {
        even[i] = qFromLittleEndian<std::uint32_t>(m + 8 * i);
        odd[i] = qFromLittleEndian<std::uint32_t>(m + 8 * i + 4);
        s[k - 1 - i] = twofish_detail::rsMultiply(m + 8 * i);
    }
    constexpr std::uint32_t rho = 0x01010101;
    std::uint32_t subkeys[40];
    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::uint32_t a = textbookH(2 * i * rho, even, k);
        const std::uint32_t b = std::rotl(textbookH((2 * i + 1) * rho, odd, k), 8);
        subkeys[2 * i] = a + b;
        subkeys[2 * i + 1] = std::rotl(a + 2 * b, 9);
    }
    std::uint32_t r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = qFromLittleEndian<std::uint32_t>(plain.constData() + 4 * i) ^ subkeys[i];
    }
    for (int round = 0; round < 16; ++round) {
        const std::uint32_t t0 = textbookH(r[0], s, k);
        const std::uint32_t t1 = textbookH(std::rotl(r[1], 8), s, k);
        const std::uint32_t f0 = t0 + t1 + subkeys[2 * round + 8];
        const std::uint32_t f1 = t0 + 2 * t1 + subkeys[2 * round + 9];
        const std::uint32_t newR2 = std::rotr(r[2] ^ f0, 1);
        const std::uint32_t newR3 = std::rotl(r[3], 1) ^ f1;
        r[2] = r[0];
        r[3] = r[1];
        r[0] = newR2;
        r[1] = newR3;
    }
    const std::uint32_t out[4] = {r[2] ^ subkeys[4], r[3] ^ subkeys[5], r[0] ^ subkeys[6], r[1] ^ subkeys[7]};
    QByteArray result(16, '\0');
    for (int i = 0; i < 4; ++i) {
        qToLittleEndian(out[i], result.data() + 4 * i);
    }
    return result;
}

QByteArray tableEncrypt(const QByteArray& key, const QByteArray& plain) {
    TwofishCore cipher;
    EXPECT_TRUE(cipher.setKey(reinterpret_cast<const std::uint8_t*>(key.constData()), key.size()));
    QByteArray out(16, '\0');
    cipher.encryptBlock(reinterpret_cast<const std::uint8_t*>(plain.constData()),
                        reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}

QByteArray randomBytes(std::mt19937& random, qsizetype count) {
    QByteArray bytes(count, '\0');
    for (auto& b : bytes) {
        b = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// True when a container made under the first key deciphers cleanly under the second, i.e. both give one schedule.
// Different schedules pass the size descriptor check only by a 1 in 2^28 chance.
bool sameSchedule(const QString& first, int firstMinimum, const QString& second, int secondMinimum) {
    clsTwofish encipher;
    encipher.Key(first, firstMinimum);
    QByteArray bytes("probe text");
    encipher.EncryptByte(bytes);
    clsTwofish decipher;
    decipher.Key(second, secondMinimum);
    decipher.DecryptByte(bytes);
    return decipher.status() == CipherStatus::Ok && bytes == "probe text";
}

} // namespace

TEST(TwofishSchedule, TextbookFormulasMatchTheTablesForEveryKeySize) {
    // For 16, 24 and 32-byte keys this validates the transcription (the tables match the published vectors);
    // for 8-byte keys it checks the one-word-pair schedule against its own formulas.
    std::mt19937 random(7);
    for (const int keyBytes : {8, 16, 24, 32}) {
        for (int round = 0; round < 20; ++round) {
            const QByteArray key = randomBytes(random, keyBytes);
            const QByteArray plain = randomBytes(random, 16);
            ASSERT_EQ(tableEncrypt(key, plain).toHex(), textbookEncrypt(key, plain).toHex()) << keyBytes;
        }
    }
}

TEST(TwofishSchedule, SystemKeyVectorStaysFixed) {
    // Not a published vector (the 64-bit schedule has none): it pins the schedule of the fixed key "vemko", on
    // which every stored configuration file depends.
    const QByteArray key = QByteArray("vemko") + QByteArray(3, '\0');
    EXPECT_EQ(tableEncrypt(key, QByteArray(16, '\0')).toHex().toUpper(), "56557D751C914FF02E1176B6C0F0ECE6");
}

TEST(TwofishSchedule, KeySizeClassesOfKeyTexts) {
    EXPECT_EQ(twofishKeyBytes(0), 0);
    EXPECT_EQ(twofishKeyBytes(8), 8);
    EXPECT_EQ(twofishKeyBytes(32), 8);
    EXPECT_EQ(twofishKeyBytes(40), 8);
    EXPECT_EQ(twofishKeyBytes(64), 8);
    EXPECT_EQ(twofishKeyBytes(72), 16);
    EXPECT_EQ(twofishKeyBytes(128), 16);
    EXPECT_EQ(twofishKeyBytes(136), 24);
    EXPECT_EQ(twofishKeyBytes(192), 24);
    EXPECT_EQ(twofishKeyBytes(200), 32);
    EXPECT_EQ(twofishKeyBytes(320), 32);

    const QString nul(QChar(0));
    const QString forty = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
    struct Row {
        QString first;
        int firstMinimum;
        QString second;
        int secondMinimum;
        bool same;
    };
    const Row rows[] = {
        // "vemko" is a 64-bit key: its 5 bytes and 3 zero bytes.
        {QStringLiteral("vemko"), 0, QStringLiteral("vemko") + nul.repeated(3), 0, true},
        {QStringLiteral("vemko"), 0, QStringLiteral("vemkO"), 0, false},
        // The same bytes under the 128-bit schedule are another key.
        {QStringLiteral("vemko"), 0, QStringLiteral("vemko"), 128, false},
        {QStringLiteral("vemko"), 128, QStringLiteral("vemko") + nul.repeated(11), 0, true},
        // 9 characters: the published 128-bit schedule over the 9 bytes and 7 zero bytes.
        {QStringLiteral("123456789"), 0, QStringLiteral("123456789") + nul.repeated(7), 0, true},
        // A text longer than 32 characters is cut to its first 32.
        {forty, 0, forty.left(32), 0, true},
        {forty, 0, forty.left(31) + QStringLiteral("!"), 0, false},
        // 1 to 4 characters are zero-filled to the 64-bit schedule.
        {QStringLiteral("abc"), 0, QStringLiteral("abc") + nul.repeated(5), 0, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(sameSchedule(row.first, row.firstMinimum, row.second, row.secondMinimum), row.same)
            << row.first.toStdString() << " / " << row.second.size();
    }
}

TEST(TwofishSchedule, EmptyKeyTextLeavesNoKey) {
    clsTwofish cipher;
    QByteArray bytes("plain");
    cipher.EncryptByte(bytes);
    EXPECT_EQ(cipher.status(), CipherStatus::NoKey);
    EXPECT_EQ(bytes, "plain");

    cipher.Key(QStringLiteral("vemko"));
    EXPECT_TRUE(cipher.hasKey());
    cipher.Key(QString());
    EXPECT_FALSE(cipher.hasKey());
    EXPECT_EQ(cipher.status(), CipherStatus::NoKey);
    // With a minimum the empty text is a key of zero bytes.
    cipher.Key(QString(), 128);
    EXPECT_TRUE(cipher.hasKey());
}
