// Independent cross-check against Crypto++: single blocks under random keys of every published size, and whole
// ciphered containers in both directions (ours deciphered by Crypto++ CBC with a zero vector, and the reverse).
#include "crypto/BlowfishCore.h"
#include "crypto/TwofishCore.h"
#include "crypto/clsBlowfish.h"
#include "crypto/clsTwofish.h"

#include <QtEndian>
#include <cryptopp/blowfish.h>
#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>
#include <gtest/gtest.h>
#include <random>

namespace {

// GoogleTest builds a fresh fixture object for each TEST_F, so each test starts the generator from
// the same seed. Its keys and plain texts therefore don't depend on which tests ran before it.
class CrossCheck : public ::testing::Test {
protected:
    // Each byte costs one draw from m_random, of which the low eight bits are kept. The order and
    // size of the calls decide the data, so an added call shifts all bytes drawn later in the same
    // test.
    QByteArray randomBytes(qsizetype count) {
        QByteArray bytes(count, '\0');
        for (auto& b : bytes) {
            b = static_cast<char>(m_random() & 0xFF);
        }
        return bytes;
    }

    // The C++ standard fixes the output sequence of mt19937 for a given seed, so a failing key
    // comes back on every run.
    std::mt19937 m_random{20240601};
};

// Views the array without copying it, so the pointer holds only while the array lives and isn't
// changed.
const auto* u8(const QByteArray& bytes) {
    return reinterpret_cast<const CryptoPP::byte*>(bytes.constData());
}
// Chosen for non-const arrays. data() detaches shared storage first, so writing through the
// pointer leaves other copies alone.
auto* u8(QByteArray& bytes) {
    return reinterpret_cast<CryptoPP::byte*>(bytes.data());
}

// Mode fixes both cipher and direction. blockSize must be that cipher's block size, because
// Crypto++ reads that many bytes of initial vector from a bare pointer, and data must be a whole
// number of blocks.
template <typename Mode>
QByteArray cryptoppCbc(const QByteArray& key, const QByteArray& data, std::size_t blockSize) {
    const QByteArray zeroVector(static_cast<qsizetype>(blockSize), '\0');
    Mode mode(u8(key), static_cast<std::size_t>(key.size()), u8(zeroVector));
    QByteArray out(data.size(), '\0');
    // ProcessData takes the output first, then the input, the reverse of ProcessBlock in the block
    // tests.
    mode.ProcessData(u8(out), u8(data), static_cast<std::size_t>(data.size()));
    return out;
}

// The plain container of the given plain bytes, with fixed stand-ins for the two random words.
QByteArray plainContainer(const QByteArray& plain, qsizetype blockSize) {
    // Rounds the 12 header bytes plus the plain bytes up to whole blocks. With 16-byte blocks, 4
    // plain bytes give 31 / 16 * 16 = 16, while 5 give 32 / 16 * 16 = 32.
    const qsizetype total = (12 + plain.size() + blockSize - 1) / blockSize * blockSize;
    QByteArray container(total, '\0');
    qToLittleEndian<std::uint32_t>(123456789, container.data());
    qToLittleEndian<std::uint32_t>(2147483647, container.data() + 4);
    // The length is stored because the zero fill can't otherwise be told from plain bytes that end
    // in zeros.
    qToLittleEndian<std::int32_t>(static_cast<std::int32_t>(plain.size()), container.data() + 8);
    container.replace(12, plain.size(), plain);
    return container;
}

// Checks an already deciphered container. The two leading words are random, so only their range
// can be tested; length, plain bytes and zero fill must match exactly.
void expectContainerHolds(const QByteArray& container, const QByteArray& plain, qsizetype blockSize) {
    // Comes first because the reads below need the 12 header bytes. On failure it leaves this
    // helper only, and the calling test goes on.
    ASSERT_EQ(container.size(), (12 + plain.size() + blockSize - 1) / blockSize * blockSize);
    EXPECT_LE(qFromLittleEndian<std::uint32_t>(container.constData()), 2147483647u);
    EXPECT_LE(qFromLittleEndian<std::uint32_t>(container.constData() + 4), 2147483647u);
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(container.constData() + 8), plain.size());
    EXPECT_EQ(container.mid(12, plain.size()), plain);
    // When the plain bytes end on a block boundary, both sides are empty and compare equal.
    EXPECT_EQ(container.mid(12 + plain.size()), QByteArray(container.size() - 12 - plain.size(), '\0'));
}

} // namespace

TEST_F(CrossCheck, TwofishBlocksUnderRandomKeysOfEveryPublishedSize) {
    for (const int keyBytes : {16, 24, 32}) {
        for (int round = 0; round < 50; ++round) {
            const QByteArray key = randomBytes(keyBytes);
            const QByteArray plain = randomBytes(16);
            TwofishCore ours;
            ASSERT_TRUE(ours.setKey(reinterpret_cast<const std::uint8_t*>(key.constData()), keyBytes));
            QByteArray mine(16, '\0');
            ours.encryptBlock(reinterpret_cast<const std::uint8_t*>(plain.constData()),
                              reinterpret_cast<std::uint8_t*>(mine.data()));
            CryptoPP::Twofish::Encryption reference(u8(key), static_cast<std::size_t>(keyBytes));
            QByteArray theirs(16, '\0');
            reference.ProcessBlock(u8(plain), u8(theirs));
            ASSERT_EQ(mine.toHex(), theirs.toHex()) << keyBytes << " key bytes";

            // Deciphers the random plain block, not the cipher text from above. Decryption is thus
            // compared with the reference on its own input instead of merely undoing encryptBlock.
            CryptoPP::Twofish::Decryption inverse(u8(key), static_cast<std::size_t>(keyBytes));
            QByteArray decrypted(16, '\0');
            ours.decryptBlock(reinterpret_cast<const std::uint8_t*>(plain.constData()),
                              reinterpret_cast<std::uint8_t*>(decrypted.data()));
            QByteArray expected(16, '\0');
            inverse.ProcessBlock(u8(plain), u8(expected));
            ASSERT_EQ(decrypted.toHex(), expected.toHex());
        }
    }
}

// The range 4 to 56 is what the Crypto++ Blowfish accepts; it throws on other key lengths. Four
// rounds for each of 53 lengths make 212 keys.
TEST_F(CrossCheck, BlowfishBlocksUnderRandomKeysOfEveryLength) {
    for (int keyBytes = 4; keyBytes <= 56; ++keyBytes) {
        for (int round = 0; round < 4; ++round) {
            const QByteArray key = randomBytes(keyBytes);
            const QByteArray plain = randomBytes(8);
            BlowfishCore ours;
            ASSERT_TRUE(ours.setKey(reinterpret_cast<const std::uint8_t*>(key.constData()), keyBytes));
            QByteArray mine(8, '\0');
            ours.encryptBlock(reinterpret_cast<const std::uint8_t*>(plain.constData()),
                              reinterpret_cast<std::uint8_t*>(mine.data()));
            CryptoPP::Blowfish::Encryption reference(u8(key), static_cast<std::size_t>(keyBytes));
            QByteArray theirs(8, '\0');
            reference.ProcessBlock(u8(plain), u8(theirs));
            ASSERT_EQ(mine.toHex(), theirs.toHex()) << keyBytes << " key bytes";
        }
    }
}

TEST_F(CrossCheck, TwofishContainersBothWays) {
    // Key texts of 9, 16, 20 and 32 characters: the 128-bit schedule with zero fill, then 128, 192 and 256 bits.
    for (const int keyChars : {9, 16, 20, 32}) {
        const QByteArray keyBytes = randomBytes(keyChars);
        // Latin-1 maps each byte to the character of the same code, so the text has keyChars
        // characters whose low bytes are the key.
        const QString keyText = QString::fromLatin1(keyBytes);
        // The helper takes bits and gives the schedule's bytes. For 9 characters, 72 bits give 16,
        // so 7 zeros are appended; 20 characters get 4 zeros to reach 24, and 16 or 32 get none.
        const QByteArray referenceKey = keyBytes + QByteArray(twofishKeyBytes(keyChars * 8) - keyChars, '\0');
        // With the 12-byte header, 4 and 20 fill one and two blocks exactly, while 5 spills one
        // byte into a second block.
        for (const qsizetype plainSize : {1, 4, 5, 20, 1000, 4096}) {
            const QByteArray plain = randomBytes(plainSize);

            clsTwofish ours;
            // EncryptByte works in place, so plain is kept for the comparison.
            QByteArray ciphered = plain;
            ours.EncryptByte(ciphered, keyText);
            ASSERT_EQ(ours.status(), CipherStatus::Ok);
            expectContainerHolds(
                cryptoppCbc<CryptoPP::CBC_Mode<CryptoPP::Twofish>::Decryption>(referenceKey, ciphered, 16), plain, 16);

            QByteArray theirs = cryptoppCbc<CryptoPP::CBC_Mode<CryptoPP::Twofish>::Encryption>(
                referenceKey, plainContainer(plain, 16), 16);
            // Must strip header and fill as well as decipher: for one plain byte, a 16-byte
            // container has to shrink to that byte.
            ours.DecryptByte(theirs, keyText);
            ASSERT_EQ(ours.status(), CipherStatus::Ok);
            EXPECT_EQ(theirs, plain);
        }
    }
}

TEST_F(CrossCheck, BlowfishContainersBothWays) {
    // 4 and 56 are the ends of the key range. Here the reference gets the key bytes as they are,
    // with no zero fill.
    for (const int keyChars : {4, 5, 16, 56}) {
        const QByteArray keyBytes = randomBytes(keyChars);
        // With 8-byte blocks, 4 and 12 end exactly on a boundary (16 and 24 bytes), while 5 and 13
        // each need one more block.
        for (const qsizetype plainSize : {1, 4, 5, 12, 13, 1000}) {
            const QByteArray plain = randomBytes(plainSize);

            clsBlowfish ours;
            QByteArray ciphered = plain;
            ours.EncryptByte(ciphered, QString::fromLatin1(keyBytes));
            ASSERT_EQ(ours.status(), CipherStatus::Ok);
            expectContainerHolds(cryptoppCbc<CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Decryption>(keyBytes, ciphered, 8),
                                 plain, 8);

            QByteArray theirs =
                cryptoppCbc<CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Encryption>(keyBytes, plainContainer(plain, 8), 8);
            ours.DecryptByte(theirs, QString::fromLatin1(keyBytes));
            ASSERT_EQ(ours.status(), CipherStatus::Ok);
            EXPECT_EQ(theirs, plain);
        }
    }
}
