// The file cipher over Twofish.
#include "crypto/clsTwofish.h"

#include <algorithm>

// Fits TwofishCore into the shared cipher container. Key turns a key text into the core's
// schedule, and the two cbc overrides run blocks through that core, so a key has to be set first.
// The public methods pass their arguments to the base and, for files, reduce its status to a bool.
clsTwofish::clsTwofish() : CipherContainer(TwofishCore::kBlockSize, QStringLiteral("Twofish")) {}

int twofishKeyBytes(int keyBits) {
    if (keyBits > 192) {
        return 32;
    }
    if (keyBits > 128) {
        return 24;
    }
    if (keyBits > 64) {
        return 16;
    }
    // The published cipher has no 32-bit schedule: such keys are zero-filled to the 64-bit one.
    return keyBits > 0 ? 8 : 0;
}

void clsTwofish::Key(const QString& keyText, int minimumKeyBits) {
    QByteArray material = keyText.toLatin1();
    // The size is capped at 64 characters before the cast and the multiplication by 8, so a huge
    // text cannot overflow; over 24 characters the answer is 32 bytes anyway. minimumKeyBits can
    // only lengthen the key: 5 characters are 40 bits and give 8 bytes, but 24 with a minimum of
    // 192.
    const int keyBytes =
        twofishKeyBytes(std::max(static_cast<int>(std::min<qsizetype>(material.size(), 64)) * 8, minimumKeyBits));
    if (keyBytes == 0) {
        setKeyResult(false);
        return;
    }
    // Cuts as well as pads: a text of 40 characters keeps its first 32 bytes, one of 20 gets four
    // zero bytes.
    material.resize(keyBytes, '\0');
    setKeyResult(
        m_core.setKey(reinterpret_cast<const std::uint8_t*>(material.constData()), static_cast<std::size_t>(keyBytes)));
}

QString clsTwofish::EncryptString(const QString& text, const QString& keyText, bool base64) {
    return encryptText(text, keyText, base64);
}

QString clsTwofish::DecryptString(const QString& text, const QString& keyText, bool base64) {
    return decryptText(text, keyText, base64);
}

bool clsTwofish::EncryptFile(const QString& source, const QString& destination, bool overwrite, const QString& keyText,
                             bool base64) {
    return encryptFile(source, destination, overwrite, keyText, base64) == CipherStatus::Ok;
}

bool clsTwofish::DecryptFile(const QString& source, const QString& destination, bool overwrite, const QString& keyText,
                             bool base64) {
    const CipherStatus result = decryptFile(source, destination, overwrite, keyText, base64);
    return result == CipherStatus::Ok || result == CipherStatus::BadSizeDescriptor;
}

void clsTwofish::cbcEncrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const {
    m_core.encryptCbc(data, blockCount, chain);
}

void clsTwofish::cbcDecrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const {
    m_core.decryptCbc(data, blockCount, chain);
}
