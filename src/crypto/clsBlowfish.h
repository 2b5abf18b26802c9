// The ciphered container over Blowfish: the same interface as clsTwofish with 8-byte blocks. The string and file
// routines empty the caller's text, key and path arguments after use, so no key text lingers in the caller.
#pragma once

#include "crypto/BlowfishCore.h"
#include "crypto/CipherContainer.h"

class clsBlowfish final : public CipherContainer {
public:
    clsBlowfish();

    // The key text's bytes (Latin-1) repeated cyclically by the standard schedule; no size classes.
    void Key(const QString& keyText, int minimumKeyBits = 0) override;

    // As clsTwofish; text and keyText are emptied.
    [[nodiscard]] QString EncryptString(QString& text, QString& keyText, bool base64);
    [[nodiscard]] QString DecryptString(QString& text, QString& keyText, bool base64);

    // The outcome itself is the result, so that the caller has to look at a failure. source, destination and
    // keyText are emptied.
    [[nodiscard]] CipherStatus EncryptFile(QString& source, QString& destination, bool overwrite, QString& keyText,
                                           bool base64);
    // As clsTwofish::DecryptFile (true also after an invalid size descriptor); the arguments are emptied.
    [[nodiscard]] bool DecryptFile(QString& source, QString& destination, bool overwrite, QString& keyText,
                                   bool base64);

private:
    void cbcEncrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const override;
    void cbcDecrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const override;

    BlowfishCore m_core;
};
