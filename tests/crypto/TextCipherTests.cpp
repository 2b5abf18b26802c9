// The text cipher and the CifraTesto / DecifraTesto procedures.
#include "crypto/Base64.h"
#include "crypto/CipherProcedures.h"
#include "crypto/CipherSettings.h"
#include "crypto/TextCipher.h"

#include <QtGlobal>
#include <gtest/gtest.h>

// Checks TextCipher objects, which turn a QString into one line of Base64 under a key, and the
// CifraTesto / DecifraTesto procedures, which do the same in one call. The two report failure
// differently: decipher gives a result that tests false, while DecifraTesto gives an empty string.
// Without a key both use fixedCipherKey(), which depends on the QOTARN_CIPHER_KEY environment
// variable. Tests that rely on this default therefore compare two values made in the same process,
// and the one stored literal is checked under an explicit key.
TEST(TextCipher, RoundTripsUtf8TextsIncludingTheEmptyOne) {
    TextCipher cipher;
    cipher.setKey(QStringLiteral("chiave"));
    const QString texts[] = {QString(), QStringLiteral("Rossi"), QStringLiteral("D'Alò Nicolò Čapek 日本"),
                             QString(1000, QChar(u'x'))};
    for (const QString& text : texts) {
        const QString ciphered = cipher.encipher(text);
        // Even an empty text gives a non-empty value, so it stays distinct from the empty string
        // that decipher refuses.
        EXPECT_FALSE(ciphered.isEmpty());
        EXPECT_FALSE(ciphered.contains(u'\r') || ciphered.contains(u'\n'));
        EXPECT_EQ(cipher.decipher(ciphered), text);
    }
}

TEST(TextCipher, DeterministicButBeginningsDoNotShow) {
    TextCipher cipher;
    EXPECT_EQ(cipher.encipher(QStringLiteral("Bianchi")), cipher.encipher(QStringLiteral("Bianchi")));
    const QByteArray a = *decodeBase64(cipher.encipher(QStringLiteral("Bianchi Maria")));
    // The names differ in one letter of 13. A key stream that ignored the text would leave the
    // other 12 ciphered bytes equal at the same positions.
    const QByteArray b = *decodeBase64(cipher.encipher(QStringLiteral("Bianchi Marta")));
    // Not one of the leading bytes (vector and ciphered text) is shared by position beyond chance.
    int equalPositions = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        equalPositions += a[i] == b[i] ? 1 : 0;
    }
    // A 13-character text gives 29 bytes, so about 29/256, or 0.1, equal positions are expected by
    // chance.
    EXPECT_LE(equalPositions, 3);

    TextCipher other;
    other.setKey(QStringLiteral("another key"));
    EXPECT_NE(other.encipher(QStringLiteral("Bianchi")), cipher.encipher(QStringLiteral("Bianchi")));
}

TEST(TextCipher, DamagedForeignOrShortValuesAreRefused) {
    TextCipher cipher;
    const QString ciphered = cipher.encipher(QStringLiteral("Verdi"));
    TextCipher other;
    other.setKey(QStringLiteral("another key"));
    EXPECT_FALSE(other.decipher(ciphered));

    QByteArray raw = *decodeBase64(ciphered);
    // One bit is flipped in each byte in turn, so the check must cover the leading vector as well
    // as the ciphered text.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray damaged = raw;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        EXPECT_FALSE(cipher.decipher(encodeBase64(damaged, Base64Lines::SingleLine))) << i;
    }
    // A value is 16 bytes longer than its UTF-8 text, so 15 bytes are too few even for the empty
    // text.
    EXPECT_FALSE(cipher.decipher(encodeBase64(raw.left(15), Base64Lines::SingleLine)));
    EXPECT_FALSE(cipher.decipher(encodeBase64(raw.left(raw.size() - 1), Base64Lines::SingleLine)));
    EXPECT_FALSE(cipher.decipher(QString()));
    EXPECT_FALSE(cipher.decipher(QStringLiteral("Verdi")));
    EXPECT_FALSE(cipher.decipher(QStringLiteral("%%%%")));
}

TEST(TextCipher, DefaultAndEmptyKeyMeanTheFixedKey) {
    TextCipher byDefault;
    TextCipher empty;
    empty.setKey(QString());
    TextCipher fixed;
    fixed.setKey(fixedCipherKey());
    EXPECT_EQ(byDefault.encipher(QStringLiteral("pw")), fixed.encipher(QStringLiteral("pw")));
    EXPECT_EQ(empty.encipher(QStringLiteral("pw")), fixed.encipher(QStringLiteral("pw")));
}

TEST(TextCipher, StoredValueStaysReadable) {
    // Surnames and passwords are stored in this form: the value for a fixed text and key must never change.
    TextCipher cipher;
    cipher.setKey(QStringLiteral("vemko"));
    // "Rossì" is 6 bytes in UTF-8 and the value decodes to 22. A change in text encoding, key
    // derivation or vector would alter it.
    EXPECT_EQ(cipher.encipher(QStringLiteral("Rossì")), QStringLiteral("BAGxDLOEFomZ+eqiSdFTmlJPm059oQ=="));
}

TEST(CipherProcedures, TextProceduresUseTheFixedKeyAndReturnEmptyOnFailure) {
    EXPECT_EQ(CifraTesto(QStringLiteral("Esposito")), CifraTesto(QStringLiteral("Esposito"), fixedCipherKey()));
    EXPECT_EQ(DecifraTesto(CifraTesto(QStringLiteral("Esposito"))), QStringLiteral("Esposito"));
    EXPECT_EQ(DecifraTesto(CifraTesto(QStringLiteral("Gallo"), QStringLiteral("k2")), QStringLiteral("k2")),
              QStringLiteral("Gallo"));
    EXPECT_TRUE(DecifraTesto(CifraTesto(QStringLiteral("Gallo"), QStringLiteral("k2"))).isEmpty());
    EXPECT_TRUE(DecifraTesto(QStringLiteral("not a ciphered value")).isEmpty());
}

TEST(CipherSettings, FixedKeyCanBeOverriddenByTheEnvironment) {
    const QByteArray saved = qgetenv("QOTARN_CIPHER_KEY");
    qunsetenv("QOTARN_CIPHER_KEY");
    EXPECT_EQ(fixedCipherKey(), QStringLiteral("vemko"));
    EXPECT_EQ(CifraTesto(QStringLiteral("x")), CifraTesto(QStringLiteral("x"), QStringLiteral("vemko")));
    // A variable that is set but empty counts as unset. The key also follows each change at once,
    // so it can't be cached at first use.
    qputenv("QOTARN_CIPHER_KEY", "");
    EXPECT_EQ(fixedCipherKey(), QStringLiteral("vemko"));
    qputenv("QOTARN_CIPHER_KEY", "clinica");
    EXPECT_EQ(fixedCipherKey(), QStringLiteral("clinica"));
    EXPECT_EQ(CifraTesto(QStringLiteral("x")), CifraTesto(QStringLiteral("x"), QStringLiteral("clinica")));
    // Later tests in this process use the default key, so the variable must be put back. One that
    // was set but empty comes back unset, which gives the same key.
    if (saved.isEmpty()) {
        qunsetenv("QOTARN_CIPHER_KEY");
    } else {
        qputenv("QOTARN_CIPHER_KEY", saved);
    }
}
