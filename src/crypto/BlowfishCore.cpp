// Blowfish as published by Schneier: 16 rounds, P-array and four key-dependent S-boxes.
#include "crypto/BlowfishCore.h"

#include "crypto/BlowfishTables.h"

#include <QtEndian>

namespace {

// Derives key-dependent tables from a key and uses them to encipher and decipher 8-byte blocks,
// singly or chained. setKey has to succeed first, because the block and CBC routines work from m_p
// and m_s, which start as zeros. Those routines load a block as two big-endian halves, pass them
// through encryptHalves or decryptHalves and store them back. setKey itself runs encryptHalves on
// the tables while it is still replacing them.
inline std::uint32_t load32(const std::uint8_t* p) {
    return qFromBigEndian<std::uint32_t>(p);
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
    qToBigEndian(v, p);
}

} // namespace

// The sums wrap modulo 2^32, and the cipher depends on that. The argument is expanded four times,
// so it must be free of side effects.
#define QO_BLOWFISH_F(x)                                                                                               \
    (((m_s[0][(x) >> 24] + m_s[1][((x) >> 16) & 0xFF]) ^ m_s[2][((x) >> 8) & 0xFF]) + m_s[3][(x)&0xFF])
#define QO_BLOWFISH_ROUND(a, b, n) (a) ^= QO_BLOWFISH_F(b) ^ m_p[n]

// The rounds take turns changing r and l instead of swapping them, which is why the halves are
// crossed over when stored at the end. Entry 0 of m_p goes in before the rounds, 1 to 16 within
// them and 17 after.
void BlowfishCore::encryptHalves(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left ^ m_p[0];
    std::uint32_t r = right;
    QO_BLOWFISH_ROUND(r, l, 1);
    QO_BLOWFISH_ROUND(l, r, 2);
    QO_BLOWFISH_ROUND(r, l, 3);
    QO_BLOWFISH_ROUND(l, r, 4);
    QO_BLOWFISH_ROUND(r, l, 5);
    QO_BLOWFISH_ROUND(l, r, 6);
    QO_BLOWFISH_ROUND(r, l, 7);
    QO_BLOWFISH_ROUND(l, r, 8);
    QO_BLOWFISH_ROUND(r, l, 9);
    QO_BLOWFISH_ROUND(l, r, 10);
    QO_BLOWFISH_ROUND(r, l, 11);
    QO_BLOWFISH_ROUND(l, r, 12);
    QO_BLOWFISH_ROUND(r, l, 13);
    QO_BLOWFISH_ROUND(l, r, 14);
    QO_BLOWFISH_ROUND(r, l, 15);
    QO_BLOWFISH_ROUND(l, r, 16);
    left = r ^ m_p[17];
    right = l;
}

// The same steps with the m_p entries taken from 17 down to 0. Each round xors in the value that
// enciphering used, computed from the half that round left unchanged, and so cancels it.
void BlowfishCore::decryptHalves(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left ^ m_p[17];
    std::uint32_t r = right;
    QO_BLOWFISH_ROUND(r, l, 16);
    QO_BLOWFISH_ROUND(l, r, 15);
    QO_BLOWFISH_ROUND(r, l, 14);
    QO_BLOWFISH_ROUND(l, r, 13);
    QO_BLOWFISH_ROUND(r, l, 12);
    QO_BLOWFISH_ROUND(l, r, 11);
    QO_BLOWFISH_ROUND(r, l, 10);
    QO_BLOWFISH_ROUND(l, r, 9);
    QO_BLOWFISH_ROUND(r, l, 8);
    QO_BLOWFISH_ROUND(l, r, 7);
    QO_BLOWFISH_ROUND(r, l, 6);
    QO_BLOWFISH_ROUND(l, r, 5);
    QO_BLOWFISH_ROUND(r, l, 4);
    QO_BLOWFISH_ROUND(l, r, 3);
    QO_BLOWFISH_ROUND(r, l, 2);
    QO_BLOWFISH_ROUND(l, r, 1);
    left = r ^ m_p[0];
    right = l;
}

#undef QO_BLOWFISH_ROUND
#undef QO_BLOWFISH_F

bool BlowfishCore::setKey(const std::uint8_t* key, std::size_t length) {
    if (length == 0) {
        return false;
    }
    // Starting again from the constant tables keeps a new key from building on the previous one.
    m_p = blowfish_detail::kInitialP;
    m_s = blowfish_detail::kInitialS;
    std::size_t next = 0;
    // Takes four key bytes per entry, wrapping round at the end of the key: "abc" gives "abca",
    // then "bcab". The 18 entries use 72 bytes in all.
    for (auto& entry : m_p) {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word = (word << 8) | key[next];
            next = (next + 1) % length;
        }
        entry ^= word;
    }
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    // Each result is both stored and enciphered again for the next pair, and the entries just
    // stored already affect that next call. The order, m_p first and then the boxes, is therefore
    // part of the result.
    for (std::size_t i = 0; i < m_p.size(); i += 2) {
        encryptHalves(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto& box : m_s) {
        for (std::size_t i = 0; i < box.size(); i += 2) {
            encryptHalves(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
    return true;
}

// Both halves are read before anything is written, so in and out may be the same buffer.
void BlowfishCore::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    std::uint32_t left = load32(in);
    std::uint32_t right = load32(in + 4);
    encryptHalves(left, right);
    store32(out, left);
    store32(out + 4, right);
}

void BlowfishCore::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    std::uint32_t left = load32(in);
    std::uint32_t right = load32(in + 4);
    decryptHalves(left, right);
    store32(out, left);
    store32(out + 4, right);
}

// left and right carry the previous ciphered block from one turn to the next. Writing them back to
// chain lets a later call continue, so two calls on adjoining pieces equal one call on the whole.
void BlowfishCore::encryptCbc(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const {
    std::uint32_t left = load32(chain);
    std::uint32_t right = load32(chain + 4);
    for (std::size_t i = 0; i < blockCount; ++i, data += kBlockSize) {
        left ^= load32(data);
        right ^= load32(data + 4);
        encryptHalves(left, right);
        store32(data, left);
        store32(data + 4, right);
    }
    store32(chain, left);
    store32(chain + 4, right);
}

void BlowfishCore::decryptCbc(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const {
    std::uint32_t previousLeft = load32(chain);
    std::uint32_t previousRight = load32(chain + 4);
    for (std::size_t i = 0; i < blockCount; ++i, data += kBlockSize) {
        // Kept aside because the plain block overwrites the ciphered one in place, and the next
        // block still needs it.
        const std::uint32_t cipheredLeft = load32(data);
        const std::uint32_t cipheredRight = load32(data + 4);
        std::uint32_t left = cipheredLeft;
        std::uint32_t right = cipheredRight;
        decryptHalves(left, right);
        store32(data, left ^ previousLeft);
        store32(data + 4, right ^ previousRight);
        previousLeft = cipheredLeft;
        previousRight = cipheredRight;
    }
    store32(chain, previousLeft);
    store32(chain + 4, previousRight);
}
