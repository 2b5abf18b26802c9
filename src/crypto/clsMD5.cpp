// MD5 as in RFC 1321.
#include "crypto/clsMD5.h"

#include "crypto/FilePieces.h"

#include <QtEndian>
#include <algorithm>
#include <bit>

namespace {

// One constant per step, indexed by the step number i in transform, so the order matters.
constexpr std::array<std::uint32_t, 64> kSineTable = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The row is the round and the column is i % 4: step 17 belongs to round 1 and rotates by 9.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

} // namespace

clsMD5::clsMD5() {
    MD5Init();
}

// Has to run before each new message, because MD5Final leaves the digest in the state for
// GetValues. Old buffer bytes may stay, since m_buffered tells how many are valid.
void clsMD5::MD5Init() {
    m_state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    m_buffered = 0;
    m_length = 0;
}

std::uint32_t clsMD5::LongLeftRotate(std::uint32_t value, int bits) {
    return std::rotl(value, bits);
}

void clsMD5::transform(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = qFromLittleEndian<std::uint32_t>(block + 4 * i);
    }
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f = 0;
        int g = 0;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            // The multipliers 5, 3 and 7 are odd, so each round uses each of the 16 words once, in
            // a different order. Round 1 begins with words 1, 6 and 11.
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        // Computed before the shuffle below, which overwrites the a and b it needs.
        const std::uint32_t next = b + LongLeftRotate(a + f + kSineTable[i] + x[g], kShifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void clsMD5::MD5Update(qsizetype byteCount, const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // A negative count adds nothing, and one beyond the array is cut to its size.
    auto remaining = static_cast<std::size_t>(std::clamp<qsizetype>(byteCount, 0, bytes.size()));
    m_length += remaining;
    while (remaining > 0) {
        // Takes no more than the free space. With 60 bytes buffered and 10 arriving, 4 complete
        // the block and 6 start the next, so m_buffered is below 64 between calls.
        const std::size_t take = std::min(remaining, m_buffer.size() - m_buffered);
        std::copy_n(data, take, m_buffer.data() + m_buffered);
        m_buffered += take;
        data += take;
        remaining -= take;
        if (m_buffered == m_buffer.size()) {
            transform(m_buffer.data());
            m_buffered = 0;
        }
    }
}

void clsMD5::MD5Final() {
    // Must be taken before padding, because MD5Update counts the padding bytes in m_length too.
    const std::uint64_t bitLength = m_length * 8;
    // Fills up to 56 bytes modulo 64: 3 buffered bytes get 53 more, while 60 get another 60 and
    // spill into a second block. At least one byte is added, so the 0x80 marker has its place.
    QByteArray padding(static_cast<qsizetype>((m_buffered < 56 ? 56 : 120) - m_buffered), '\0');
    padding[0] = static_cast<char>(0x80);
    QByteArray lengthBytes(8, '\0');
    qToLittleEndian(bitLength, lengthBytes.data());
    MD5Update(padding.size(), padding);
    // These eight bytes complete the block, which triggers the last transform and leaves the
    // buffer empty.
    MD5Update(lengthBytes.size(), lengthBytes);
}

QString clsMD5::GetValues() const {
    QByteArray digest(16, '\0');
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: a state word 0x67452301 would print as 01234567.
        qToLittleEndian(m_state[i], digest.data() + 4 * i);
    }
    return QString::fromLatin1(digest.toHex().toUpper());
}

QString clsMD5::DigestStrToHexStr(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    MD5Init();
    MD5Update(bytes.size(), bytes);
    MD5Final();
    return GetValues();
}

QString clsMD5::DigestFileToHexStr(const QString& path) {
    MD5Init();
    // After a failed read the state holds a partial message; the next digest call starts over with
    // MD5Init.
    if (!readFileInPieces(path, [this](const QByteArray& piece) { MD5Update(piece.size(), piece); })) {
        return {};
    }
    MD5Final();
    return GetValues();
}
