// The ciphered container over Blowfish.
#include "crypto/clsBlowfish.h"

#include <algorithm>

// This class adds the key handling, the clearing of arguments and the two block routines; the text
// and file work is inherited from the container.
clsBlowfish::clsBlowfish() : CipherContainer(BlowfishCore::kBlockSize, QStringLiteral("Blowfish")) {}

void clsBlowfish::Key(const QString& keyText, int minimumKeyBits) {
    QByteArray material = keyText.toLatin1();
    // Limits the request to the range from 0 to the longest key, then rounds up to whole bytes: 40
    // bits need 5 bytes, 41 bits need 6.
    const qsizetype minimumBytes =
        (std::clamp(minimumKeyBits, 0, 8 * static_cast<int>(BlowfishCore::kMaxKeyBytes)) + 7) / 8;
    // The zero bytes become part of the key: "abc" with a minimum of 40 bits is used as 61 62 63
    // 00 00. Longer material is not cut here.
    if (material.size() < minimumBytes) {
        material.resize(minimumBytes, '\0');
    }
    setKeyResult(m_core.setKey(reinterpret_cast<const std::uint8_t*>(material.constData()),
                               static_cast<std::size_t>(material.size())));
}

QString clsBlowfish::EncryptString(QString& text, QString& keyText, bool base64) {
    QString result = encryptText(text, keyText, base64);
    // Clearing has to wait until encryptText has read both arguments.
    text.clear();
    keyText.clear();
    return result;
}

QString clsBlowfish::DecryptString(QString& text, QString& keyText, bool base64) {
    QString result = decryptText(text, keyText, base64);
    text.clear();
    keyText.clear();
    return result;
}

CipherStatus clsBlowfish::EncryptFile(QString& source, QString& destination, bool overwrite, QString& keyText,
                                      bool base64) {
    const CipherStatus result = encryptFile(source, destination, overwrite, keyText, base64);
    source.clear();
    destination.clear();
    keyText.clear();
    return result;
}

bool clsBlowfish::DecryptFile(QString& source, QString& destination, bool overwrite, QString& keyText, bool base64) {
    const CipherStatus result = decryptFile(source, destination, overwrite, keyText, base64);
    source.clear();
    destination.clear();
    keyText.clear();
    // Every status other than these two is reported as false.
    return result == CipherStatus::Ok || result == CipherStatus::BadSizeDescriptor;
}

void clsBlowfish::cbcEncrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const {
    m_core.encryptCbc(data, blockCount, chain);
}

void clsBlowfish::cbcDecrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const {
    m_core.decryptCbc(data, blockCount, chain);
}
