// SHA-256 as in FIPS 180-2.
#include "crypto/clsSHA256.h"

#include "crypto/FilePieces.h"

#include <QtEndian>
#include <algorithm>
#include <bit>

namespace {

// One constant per step of compress, indexed by i.
constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

} // namespace

clsSHA256::clsSHA256() {
    reset();
}

// Shared by the constructor and finish(). The buffer keeps its old bytes, which no longer count
// once m_buffered is 0.
void clsSHA256::reset() {
    m_state = kInitialState;
    m_buffered = 0;
    m_length = 0;
}

// Expands one 64-byte block to 64 schedule words, runs 64 steps on a copy of the state and adds
// the outcome to the state.
void clsSHA256::compress(const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i) {
        // Words are read highest byte first, unlike in clsMD5: the bytes 00 00 00 01 give 1.
        w[i] = qFromBigEndian<std::uint32_t>(block + 4 * i);
    }
    for (int i = 16; i < 64; ++i) {
        // The last term is a plain shift, not a rotation, here and in s1.
        const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    std::uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        // Each bit of e selects the matching bit of f when set and of g when clear.
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
        const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // Runs from h down to a so that each value is read before it is overwritten; e needs the
        // old d, and t1 and t2 were computed from the old values.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

// Completes a partly filled buffer first, then compresses whole blocks straight from the input,
// and keeps the tail. With 10 bytes buffered and 200 arriving, 54 complete the first block, two
// more blocks are taken directly and 18 bytes remain.
void clsSHA256::update(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto remaining = static_cast<std::size_t>(bytes.size());
    m_length += remaining;
    if (m_buffered > 0) {
        const std::size_t take = std::min(remaining, m_buffer.size() - m_buffered);
        std::copy_n(data, take, m_buffer.data() + m_buffered);
        m_buffered += take;
        data += take;
        remaining -= take;
        // Returning here protects the buffered bytes: the copy at the end writes to the start of
        // the buffer and would replace them.
        if (m_buffered < m_buffer.size()) {
            return;
        }
        compress(m_buffer.data());
        m_buffered = 0;
    }
    for (; remaining >= m_buffer.size(); remaining -= m_buffer.size(), data += m_buffer.size()) {
        compress(data);
    }
    std::copy_n(data, remaining, m_buffer.data());
    m_buffered = remaining;
}

// Pads directly in the buffer instead of through update, so m_length stays the length of the
// message.
QByteArray clsSHA256::finish() {
    const std::uint64_t bitLength = m_length * 8;
    // There is room for the marker because update leaves fewer than 64 bytes buffered.
    m_buffer[m_buffered++] = 0x80;
    // The length needs the last eight bytes. A tail of 55 bytes reaches 56 with the marker and
    // still fits; a tail of 56 reaches 57, so this block is closed with zeros and the length goes
    // into another one.
    if (m_buffered > 56) {
        std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_buffered), m_buffer.end(), 0);
        compress(m_buffer.data());
        m_buffered = 0;
    }
    std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_buffered), m_buffer.begin() + 56, 0);
    qToBigEndian(bitLength, m_buffer.data() + 56);
    compress(m_buffer.data());
    QByteArray result(32, '\0');
    for (int i = 0; i < 8; ++i) {
        qToBigEndian(m_state[i], result.data() + 4 * i);
    }
    // Only after the state has been copied out. hmacSha256 relies on this to reuse one object for
    // both passes.
    reset();
    return result;
}

QByteArray clsSHA256::digest(QByteArrayView bytes) {
    clsSHA256 hash;
    hash.update(bytes);
    return hash.finish();
}

QString clsSHA256::SHA256(QString& text) {
    QByteArray bytes(text.size(), '\0');
    // Each UTF-16 unit contributes its low byte only: "A" gives 0x41 and U+20AC gives 0xAC.
    std::transform(text.cbegin(), text.cend(), bytes.begin(),
                   [](QChar c) { return static_cast<char>(c.unicode() & 0xFF); });
    // The caller's string is empty on return; the bytes to be digested were copied before.
    text.clear();
    return QString::fromLatin1(digest(bytes).toHex());
}

std::optional<QByteArray> clsSHA256::digestFile(const QString& path) {
    clsSHA256 hash;
    // A failed read gives no value, which keeps it apart from an empty file, whose digest is a
    // regular result.
    if (!readFileInPieces(path, [&hash](const QByteArray& piece) { hash.update(piece); })) {
        return std::nullopt;
    }
    return hash.finish();
}
