// The ciphered container shared by clsTwofish and clsBlowfish: header, padding, CBC with a zero vector, the size
// descriptor check, the string, file and Base64 forms and the progress reports. Subclasses supply the key
// schedule and the block cipher.
#pragma once

#include "crypto/CipherStatus.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

class CipherContainer {
public:
    // Receives a whole percentage while blocks are processed: at most once per percent, 100 last.
    using ProgressHandler = std::function<void(int percent)>;

    CipherContainer(const CipherContainer&) = delete;
    CipherContainer& operator=(const CipherContainer&) = delete;
    virtual ~CipherContainer();

    // Prepares the key from a key text (one byte per character, Latin-1); when the text gives fewer than
    // minimumKeyBits bits, zero bytes make up the difference. An empty text with no minimum leaves no key.
    virtual void Key(const QString& keyText, int minimumKeyBits = 0) = 0;

    // Turns the plain bytes into the ciphered container, setting Key first when keyText is not empty.
    // On any failure the bytes are left untouched and status() says why.
    void EncryptByte(QByteArray& bytes, const QString& keyText = {});
    // Inverse of EncryptByte. Data that is not a whole number of blocks is refused untouched (NotWholeBlocks).
    // When the size descriptor is invalid (wrong key, damaged data) the bytes stay as deciphered, all of them,
    // and status() is BadSizeDescriptor.
    void DecryptByte(QByteArray& bytes, const QString& keyText = {});

    [[nodiscard]] QString Encode64(const QString& text);
    [[nodiscard]] QString Decode64(const QString& text);
    [[nodiscard]] QString EncodeArray64(const QByteArray& bytes);
    [[nodiscard]] QByteArray DecodeArray64(const QString& text);

    void setProgressHandler(ProgressHandler handler);

    // The outcome of the last call.
    [[nodiscard]] CipherStatus status() const { return m_status; }
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] bool hasKey() const { return m_hasKey; }
    [[nodiscard]] const QString& algorithmName() const { return m_algorithmName; }
    [[nodiscard]] std::size_t blockSize() const { return m_blockSize; }

protected:
    CipherContainer(std::size_t blockSize, QString algorithmName);

    // Records the outcome of Key: whether the block cipher now holds a usable key.
    void setKeyResult(bool hasKey);

    // The block cipher in CBC over whole blocks in place; chain carries the vector across pieces.
    virtual void cbcEncrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const = 0;
    virtual void cbcDecrypt(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const = 0;

    // The string and file forms; the subclasses give them their public names and argument conventions.
    [[nodiscard]] QString encryptText(const QString& text, const QString& keyText, bool base64);
    [[nodiscard]] QString decryptText(const QString& text, const QString& keyText, bool base64);
    [[nodiscard]] CipherStatus encryptFile(const QString& source, const QString& destination, bool overwrite,
                                           const QString& keyText, bool base64);
    [[nodiscard]] CipherStatus decryptFile(const QString& source, const QString& destination, bool overwrite,
                                           const QString& keyText, bool base64);

private:
    enum class Direction { Encrypt, Decrypt };

    // Sets the key when a key text is given; false (with the status set) when there is no key or no bytes.
    [[nodiscard]] bool beginCall(const QByteArray& bytes, const QString& keyText);
    void runCbc(QByteArray& bytes, Direction direction);
    [[nodiscard]] CipherStatus readSource(const QString& source, const QString& destination, bool overwrite,
                                          QByteArray& bytes);
    [[nodiscard]] CipherStatus writeDestination(const QString& destination, const QByteArray& bytes);
    CipherStatus setStatus(CipherStatus status);

    std::size_t m_blockSize;
    QString m_algorithmName;
    ProgressHandler m_progress;
    CipherStatus m_status = CipherStatus::Ok;
    bool m_hasKey = false;
};
