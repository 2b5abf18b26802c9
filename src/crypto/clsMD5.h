// MD5 (RFC 1321): digests of texts (one byte per character, Latin-1) and files as upper-case hexadecimal.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class clsMD5 {
public:
    clsMD5();

    void MD5Init();
    // Adds the first byteCount bytes (at most all of them).
    void MD5Update(qsizetype byteCount, const QByteArray& bytes);
    void MD5Final();
    // The digest after MD5Final: 32 upper-case hexadecimal digits, bytes in digest order.
    [[nodiscard]] QString GetValues() const;

    [[nodiscard]] QString DigestStrToHexStr(const QString& text);
    // The empty text when the file cannot be read.
    [[nodiscard]] QString DigestFileToHexStr(const QString& path);

    // The four state words.
    [[nodiscard]] std::uint32_t RegisterA() const { return m_state[0]; }
    [[nodiscard]] std::uint32_t RegisterB() const { return m_state[1]; }
    [[nodiscard]] std::uint32_t RegisterC() const { return m_state[2]; }
    [[nodiscard]] std::uint32_t RegisterD() const { return m_state[3]; }

    [[nodiscard]] static std::uint32_t LongLeftRotate(std::uint32_t value, int bits);

private:
    void transform(const std::uint8_t* block);

    std::array<std::uint32_t, 4> m_state{};
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};
