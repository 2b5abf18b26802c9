// The file cipher: the ciphered container over Twofish in cipher-block chaining.
#pragma once

#include "crypto/CipherContainer.h"
#include "crypto/TwofishCore.h"

class clsTwofish final : public CipherContainer {
public:
    clsTwofish();

    // Key texts of 33 to 64 bits (5 to 8 characters) use the one-word-pair schedule, 1 to 4 characters are
    // zero-filled to the same 64 bits; longer texts use the published 128, 192 and 256-bit schedules.
    void Key(const QString& keyText, int minimumKeyBits = 0) override;

    // Text to one byte per character (Latin-1), EncryptByte, back to one character per byte or Base64.
    // The empty text when enciphering fails.
    [[nodiscard]] QString EncryptString(const QString& text, const QString& keyText, bool base64);
    // Inverse of EncryptString; after an invalid size descriptor the whole deciphered buffer, otherwise the empty
    // text on failure (see status()).
    [[nodiscard]] QString DecryptString(const QString& text, const QString& keyText, bool base64);

    // False when the source is missing or empty, the destination exists and may not be overwritten, or anything
    // else fails; nothing is written then. The destination is replaced only once the new content is complete.
    [[nodiscard]] bool EncryptFile(const QString& source, const QString& destination, bool overwrite,
                                   const QString& keyText, bool base64);
    // As EncryptFile, deciphering. A wrong key or a damaged container (invalid size descriptor) still writes the
    // whole deciphered buffer and returns true: status() is then BadSizeDescriptor. Data that is not a whole
    // number of blocks is refused: false, nothing written.
    [[nodiscard]] bool DecryptFile(const QString& source, const QString& destination, bool overwrite,
                                   const QString& keyText, bool base64);

private:
    void cbcEncrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const override;
    void cbcDecrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const override;

    TwofishCore m_core;
};

// The number of key bytes a Twofish key text of the given length in bits gives: 32, 24, 16 or 8, and 0 for none.
[[nodiscard]] int twofishKeyBytes(int keyBits);
