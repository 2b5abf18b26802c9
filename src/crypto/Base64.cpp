// Base64 encoding and decoding.
#include "crypto/Base64.h"

#include <array>
#include <cstdint>

namespace {

// Turns bytes into Base64 text and back through two tables: the alphabet gives the character for a
// 6-bit value, and a table derived from it at compile time gives the value for a character.
// Encoding cuts each three bytes into four characters and then breaks long text into lines if
// asked. Decoding gathers four characters back into three bytes, skipping padding and line breaks
// on the way.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qsizetype kLineLength = 76;
// Lies outside the values 0 to 63, so one byte per table entry can hold either a value or this
// marker.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) {
        entry = kInvalid;
    }
    for (std::uint8_t i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

} // namespace

QString encodeBase64(QByteArrayView bytes, Base64Lines lines) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const qsizetype size = bytes.size();
    QByteArray text;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((size + 2) / 3 * 4);
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        text.append(kAlphabet[(group >> 18) & 63]);
        text.append(kAlphabet[(group >> 12) & 63]);
        text.append(kAlphabet[(group >> 6) & 63]);
        text.append(kAlphabet[group & 63]);
    }
    if (const qsizetype rest = size - i; rest > 0) {
        // The missing low bytes count as zero: a single byte 0x41 gives the group 0x410000 and the
        // text "QQ==".
        const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (rest == 2 ? std::uint32_t{data[i + 1]} << 8 : 0);
        text.append(kAlphabet[(group >> 18) & 63]);
        text.append(kAlphabet[(group >> 12) & 63]);
        text.append(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        text.append('=');
    }
    if (lines == Base64Lines::SingleLine || text.size() <= kLineLength) {
        return QString::fromLatin1(text);
    }
    QByteArray wrapped;
    wrapped.reserve(text.size() + text.size() / kLineLength * 2);
    for (qsizetype start = 0; start < text.size(); start += kLineLength) {
        const QByteArrayView line = QByteArrayView(text).sliced(start, std::min(kLineLength, text.size() - start));
        wrapped.append(line);
        // A last line of exactly 76 characters also gets its break, so 152 characters end in CR
        // LF.
        if (line.size() == kLineLength) {
            wrapped.append("\r\n");
        }
    }
    return QString::fromLatin1(wrapped);
}

std::optional<QByteArray> decodeBase64(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'=') {
            continue;
        }
        // Only the pair is skipped; a lone CR or LF goes on to the table and makes the whole text
        // invalid.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            continue;
        }
        // The table has 256 entries, so wider characters must be turned away before indexing.
        const std::uint8_t value = c < 256 ? kDecode[c] : kInvalid;
        if (value == kInvalid) {
            return std::nullopt;
        }
        group = (group << 6) | value;
        if (++count == 4) {
            bytes.append(static_cast<char>(group >> 16));
            bytes.append(static_cast<char>(group >> 8));
            bytes.append(static_cast<char>(group));
            group = 0;
            count = 0;
        }
    }
    // Two characters left over carry 12 bits, the low 4 being filler: "QQ" gives 0x410, and 0x410
    // >> 4 is 0x41. Three carry 18 bits with 2 of filler.
    switch (count) {
    case 0:
        break;
    case 2:
        bytes.append(static_cast<char>(group >> 4));
        break;
    case 3:
        bytes.append(static_cast<char>(group >> 10));
        bytes.append(static_cast<char>(group >> 2));
        break;
    default:
        return std::nullopt; // one character left over cannot encode a byte
    }
    return bytes;
}
