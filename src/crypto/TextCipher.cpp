// The text cipher.
#include "crypto/TextCipher.h"

#include "crypto/Base64.h"
#include "crypto/CipherSettings.h"
#include "crypto/Hmac.h"

#include <algorithm>

namespace {

// Must equal TwofishCore::kBlockSize: applyCounterMode copies this many bytes into a one-block
// counter and advances by it.
constexpr qsizetype kVectorSize = 16;

// Fixed labels that keep the two derived keys apart. Stored values depend on them: never change them.
constexpr char kMacKeyLabel[] = "QO-TARN text cipher / authentication key";
constexpr char kCipherKeyLabel[] = "QO-TARN text cipher / encryption key";

} // namespace

TextCipher::TextCipher(const QString& keyText) {
    setKey(keyText);
}

void TextCipher::setKey(const QString& keyText) {
    const QByteArray keyBytes = (keyText.isEmpty() ? fixedCipherKey() : keyText).toUtf8();
    // Both keys come from the same key text and differ only through the label, so the MAC key is
    // never the cipher key.
    m_macKey = hmacSha256(keyBytes, kMacKeyLabel);
    const QByteArray cipherKey = hmacSha256(keyBytes, kCipherKeyLabel);
    // A 32-byte key is always accepted.
    [[maybe_unused]] const bool accepted =
        m_cipher.setKey(reinterpret_cast<const std::uint8_t*>(cipherKey.constData()), cipherKey.size());
}

// XOR with the keystream undoes itself, so encipher and decipher share this routine, and only the
// block encryption direction is needed. The vector must hold at least 16 bytes.
QByteArray TextCipher::applyCounterMode(const QByteArray& vector, QByteArrayView bytes) const {
    QByteArray output(bytes.size(), '\0');
    std::uint8_t counter[TwofishCore::kBlockSize];
    std::uint8_t keystream[TwofishCore::kBlockSize];
    std::copy_n(reinterpret_cast<const std::uint8_t*>(vector.constData()), kVectorSize, counter);
    for (qsizetype offset = 0; offset < bytes.size(); offset += kVectorSize) {
        m_cipher.encryptBlock(counter, keystream);
        // The last block may be partial: 20 bytes are handled as 16 and then 4, and the rest of
        // that keystream block is dropped.
        const qsizetype count = std::min(kVectorSize, bytes.size() - offset);
        for (qsizetype i = 0; i < count; ++i) {
            output[offset + i] = static_cast<char>(bytes[offset + i] ^ static_cast<char>(keystream[i]));
        }
        // The counter is the vector read as one 128-bit big-endian number.
        for (int i = kVectorSize - 1; i >= 0 && ++counter[i] == 0; --i) {
        }
    }
    return output;
}

QString TextCipher::encipher(const QString& plainText) const {
    const QByteArray plain = plainText.toUtf8();
    // The vector is computed over the plain text, so it has to exist before the text is
    // enciphered.
    const QByteArray vector = hmacSha256(m_macKey, plain).left(kVectorSize);
    return encodeBase64(vector + applyCounterMode(vector, plain), Base64Lines::SingleLine);
}

std::optional<QString> TextCipher::decipher(const QString& cipherText) const {
    const std::optional<QByteArray> decoded = decodeBase64(cipherText);
    // Exactly 16 bytes is a valid length: it is what encipher produces for the empty text.
    if (!decoded || decoded->size() < kVectorSize) {
        return std::nullopt;
    }
    const QByteArray vector = decoded->left(kVectorSize);
    // The MAC covers the plain text, so deciphering has to come first; the result leaves this
    // method only after the check below.
    const QByteArray plain = applyCounterMode(vector, QByteArrayView(*decoded).sliced(kVectorSize));
    if (!constantTimeEqual(vector, hmacSha256(m_macKey, plain).left(kVectorSize))) {
        return std::nullopt;
    }
    return QString::fromUtf8(plain);
}
