// SHA-256: the text digest of the cipher library and a byte-level API for the keyed digest.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class clsSHA256 {
public:
    clsSHA256();

    // The digest of one byte per character (the low 8 bits of each UTF-16 code unit) as 64 lower-case hexadecimal
    // digits. Empties the caller's text.
    [[nodiscard]] QString SHA256(QString& text);

    // Byte-level use: reset, update any number of times, finish (which returns the 32 digest bytes and resets).
    void reset();
    void update(QByteArrayView bytes);
    [[nodiscard]] QByteArray finish();

    [[nodiscard]] static QByteArray digest(QByteArrayView bytes);
    // The 32 digest bytes of a file's contents; nothing when the file cannot be read.
    [[nodiscard]] static std::optional<QByteArray> digestFile(const QString& path);

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state{};
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};
