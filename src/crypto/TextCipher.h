// The text cipher: deterministic authenticated encryption of short texts (surnames, passwords) into one line.
//
// Synthetic-vector form: the vector is the first 16 bytes of HMAC-SHA-256 over the UTF-8 text under the MAC key;
// the text is enciphered with Twofish-256 in counter mode from that vector; the result is Base64 of vector and
// ciphered bytes, without line breaks. The same text and key always give the same result, texts that only begin
// alike give unrelated results, and a damaged or foreign value is refused on deciphering.
#pragma once

#include "crypto/TwofishCore.h"

#include <QByteArray>
#include <QString>
#include <optional>

class TextCipher {
public:
    // Works with the key text given, or with the default key, the fixed cipher key, when it is empty.
    explicit TextCipher(const QString& keyText = {});

    // Derives the MAC and cipher keys from the key text (UTF-8). The empty text selects the default key.
    void setKey(const QString& keyText);

    [[nodiscard]] QString encipher(const QString& plainText) const;
    // std::nullopt when the value is not Base64, too short, or does not authenticate under this key.
    [[nodiscard]] std::optional<QString> decipher(const QString& cipherText) const;

private:
    [[nodiscard]] QByteArray applyCounterMode(const QByteArray& vector, QByteArrayView bytes) const;

    QByteArray m_macKey;
    TwofishCore m_cipher;
};
