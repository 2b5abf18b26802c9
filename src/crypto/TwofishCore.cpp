// Twofish: fixed tables built at compile time, the key schedule for 1 to 4 key word pairs, table-driven rounds.
#include "crypto/TwofishCore.h"

#include <QtEndian>
#include <bit>

namespace {

using Table = std::array<std::uint8_t, 256>;

// The 4-bit permutations t0 ... t3 of q0 and q1.
constexpr std::uint8_t kQ0Nibbles[4][16] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA},
};
constexpr std::uint8_t kQ1Nibbles[4][16] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA},
};

// Rotates a 4-bit value right by one. The shift by 3 carries bit 0 to bit 3 and the mask removes
// what spills over: 0x3 becomes 0x9. x must be below 16.
constexpr std::uint8_t ror4(std::uint8_t x) {
    return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 0xF);
}

// Builds one q permutation from its four nibble tables by two rounds of mixing and substitution.
// For q0 and x = 0, the first stage gives a = 0x8 and b = 0xE; the second looks up a1 = 0x6 and b1
// = 0xF, giving a = 0x9 and b = 0xA, hence 0xA9, the value asserted below.
constexpr Table makeQ(const std::uint8_t (&t)[4][16]) {
    Table q{};
    for (unsigned x = 0; x < 256; ++x) {
        std::uint8_t a = static_cast<std::uint8_t>(x >> 4);
        std::uint8_t b = static_cast<std::uint8_t>(x & 0xF);
        for (int stage = 0; stage < 2; ++stage) {
            const std::uint8_t a1 = a ^ b;
            // After the mask only the lowest bit of a survives the shift by 3, so it toggles just
            // the top bit of the nibble.
            const std::uint8_t b1 = static_cast<std::uint8_t>((a ^ ror4(b) ^ (a << 3)) & 0xF);
            a = t[2 * stage][a1];
            b = t[2 * stage + 1][b1];
        }
        // The halves change places here: b becomes the high nibble although it started as the low
        // one.
        q[x] = static_cast<std::uint8_t>((b << 4) | a);
    }
    return q;
}

constexpr Table kQ0 = makeQ(kQ0Nibbles);
constexpr Table kQ1 = makeQ(kQ1Nibbles);
static_assert(kQ0[0] == 0xA9 && kQ1[0] == 0x75);

// Multiplication in GF(2^8) modulo the given primitive polynomial.
constexpr std::uint8_t gfMultiply(std::uint8_t a, std::uint8_t b, unsigned polynomial) {
    // Shift-and-add multiplication: aa runs through a, 2a, 4a and so on, and is added by XOR for
    // each bit set in b. A zero factor gives zero.
    unsigned product = 0;
    unsigned aa = a;
    for (; b != 0; b >>= 1) {
        if (b & 1) {
            product ^= aa;
        }
        aa <<= 1;
        // The polynomial includes its x^8 term, so the XOR clears bit 8 and keeps aa within a
        // byte. Doubling 0xEF modulo 0x169 gives 0x1DE, reduced to 0xB7.
        if (aa & 0x100) {
            aa ^= polynomial;
        }
    }
    return static_cast<std::uint8_t>(product);
}

constexpr unsigned kMdsPolynomial = 0x169; // x^8 + x^6 + x^5 + x^3 + 1
constexpr unsigned kRsPolynomial = 0x14D;  // x^8 + x^6 + x^3 + x^2 + 1

// Row i yields output byte i and column j belongs to input byte j; makeMdsColumns and every user
// of its tables rely on this orientation.
constexpr std::uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};
// Maps eight key bytes to one S-box key word. It is used only while a key is being set, so unlike
// the MDS matrix it gets no lookup tables.
constexpr std::uint8_t kRs[4][8] = {
    {0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03},
};

// kMdsColumns[j][y]: column j of the MDS matrix times y, as a little-endian word.
constexpr std::array<std::array<std::uint32_t, 256>, 4> makeMdsColumns() {
    std::array<std::array<std::uint32_t, 256>, 4> columns{};
    for (int j = 0; j < 4; ++j) {
        for (unsigned y = 0; y < 256; ++y) {
            std::uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                // Row i lands in bits 8i to 8i + 7. Column 0 times 1 is therefore 0xEFEF5B01, with
                // the first row's 0x01 in the lowest byte.
                word |= std::uint32_t{gfMultiply(kMds[i][j], static_cast<std::uint8_t>(y), kMdsPolynomial)} << (8 * i);
            }
            columns[j][y] = word;
        }
    }
    return columns;
}

// Multiplication distributes over XOR, so a full matrix product becomes four lookups joined by
// XOR.
constexpr std::array<std::array<std::uint32_t, 256>, 4> kMdsColumns = makeMdsColumns();

// The q permutations each byte position of h passes through, from the innermost stage (k = 4) to the output
// stage. With k key words only the last k + 1 are used; stage s is combined with key word 3 - s.
constexpr bool kUsesQ1[4][5] = {
    {true, true, false, false, true},
    {false, true, true, false, false},
    {false, false, false, true, true},
    {true, false, true, true, false},
};

// Sends one byte through the chain of q permutations and key bytes belonging to its position. A
// smaller k enters the chain later: with k = 2 and position 0 the result is q1(q0(q0(x) ^ L1) ^
// L0), where L1 and L0 are the lowest bytes of keyWords[1] and keyWords[0]. k must be 1 to 4.
std::uint8_t hByte(int position, std::uint8_t x, const std::uint32_t* keyWords, int k) {
    for (int stage = 4 - k; stage < 4; ++stage) {
        const auto keyByte = static_cast<std::uint8_t>(keyWords[3 - stage] >> (8 * position));
        x = (kUsesQ1[position][stage] ? kQ1[x] : kQ0[x]) ^ keyByte;
    }
    return kUsesQ1[position][4] ? kQ1[x] : kQ0[x];
}

// h(X, L) with k key words, for X whose four bytes are all equal (as in the subkey generation).
std::uint32_t hEqualBytes(std::uint8_t x, const std::uint32_t* keyWords, int k) {
    std::uint32_t z = 0;
    for (int position = 0; position < 4; ++position) {
        // The position selects both the q chain and the matrix column, so the two must stay
        // paired.
        z ^= kMdsColumns[position][hByte(position, x, keyWords, k)];
    }
    return z;
}

// Reads the bytes in a fixed order, whatever the host's byte order, and needs no alignment.
inline std::uint32_t load32(const std::uint8_t* p) {
    return qFromLittleEndian<std::uint32_t>(p);
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
    qToLittleEndian(v, p);
}

} // namespace

namespace twofish_detail {

std::uint8_t q0(std::uint8_t x) {
    return kQ0[x];
}
std::uint8_t q1(std::uint8_t x) {
    return kQ1[x];
}

// Uses the same column tables as the cipher itself, so a check of this function also checks those
// tables. The input (1, 0, 0, 0) gives 0xEFEF5B01.
std::uint32_t mdsMultiply(std::uint8_t y0, std::uint8_t y1, std::uint8_t y2, std::uint8_t y3) {
    return kMdsColumns[0][y0] ^ kMdsColumns[1][y1] ^ kMdsColumns[2][y2] ^ kMdsColumns[3][y3];
}

// Reads exactly eight bytes and computes each row as a field sum, which is XOR.
std::uint32_t rsMultiply(const std::uint8_t* eightBytes) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint8_t sum = 0;
        for (int j = 0; j < 8; ++j) {
            sum ^= gfMultiply(kRs[i][j], eightBytes[j], kRsPolynomial);
        }
        word |= std::uint32_t{sum} << (8 * i);
    }
    return word;
}

} // namespace twofish_detail

// Splits the key into 8-byte pairs of an even and an odd word, and derives one S-box key word from
// each pair. The even and odd words then produce the subkeys, the S-box words the tables. Nothing
// in the object is written before the length check has passed.
bool TwofishCore::setKey(const std::uint8_t* key, std::size_t length) {
    if (length != 8 && length != 16 && length != 24 && length != 32) {
        return false;
    }
    const int k = static_cast<int>(length / 8);
    std::uint32_t even[4] = {};
    std::uint32_t odd[4] = {};
    std::uint32_t sboxKey[4] = {}; // (S(k-1), ..., S0): the order in which g uses them
    for (int i = 0; i < k; ++i) {
        even[i] = load32(key + 8 * i);
        odd[i] = load32(key + 8 * i + 4);
        // Stored in reverse because hByte starts with the highest index. For a 16-byte key, S0
        // goes to sboxKey[1] and is applied first, S1 goes to sboxKey[0] and is applied last.
        sboxKey[k - 1 - i] = twofish_detail::rsMultiply(key + 8 * i);
    }
    // Twenty passes fill all 40 subkeys, two at a time, from the input bytes 2i and 2i + 1, that
    // is 0 to 39.
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t a = hEqualBytes(static_cast<std::uint8_t>(2 * i), even, k);
        const std::uint32_t b = std::rotl(hEqualBytes(static_cast<std::uint8_t>(2 * i + 1), odd, k), 8);
        // The pair is mixed by additions modulo 2^32, so unsigned wrap-around is intended. With a
        // = 1 and b = 2 the two subkeys are 3 and 5 rotated left by 9, which is 2560.
        m_subkeys[2 * i] = a + b;
        m_subkeys[2 * i + 1] = std::rotl(a + 2 * b, 9);
    }
    // Working out every byte value now folds the q chain, the S-box key and the MDS column into
    // one lookup per byte. After this the key length no longer affects the cost of a block.
    for (int position = 0; position < 4; ++position) {
        for (unsigned x = 0; x < 256; ++x) {
            m_sbox[position][x] = kMdsColumns[position][hByte(position, static_cast<std::uint8_t>(x), sboxKey, k)];
        }
    }
    return true;
}

// g(X) and g(ROL(X, 8)) through the key-dependent tables.
#define QO_TWOFISH_G0(x) (s[0][(x)&0xFF] ^ s[1][((x) >> 8) & 0xFF] ^ s[2][((x) >> 16) & 0xFF] ^ s[3][(x) >> 24])
// The rotation is done by choosing other bytes instead of shifting the word: for X = 0x11223344,
// ROL(X, 8) is 0x22334411, so table 0 takes 0x11, the top byte of X. X must be a 32-bit unsigned
// word, since the shift by 24 has no mask.
#define QO_TWOFISH_G1(x) (s[0][(x) >> 24] ^ s[1][(x)&0xFF] ^ s[2][((x) >> 8) & 0xFF] ^ s[3][((x) >> 16) & 0xFF])

// Two rounds forward: (a, b) feed the round function that changes (c, d), then the other way round.
#define QO_TWOFISH_ENCRYPT_2ROUNDS(r)                                                                                  \
    t0 = QO_TWOFISH_G0(a);                                                                                             \
    t1 = QO_TWOFISH_G1(b);                                                                                             \
    c = std::rotr(c ^ (t0 + t1 + sk[2 * (r) + 8]), 1);                                                                 \
    d = std::rotl(d, 1) ^ (t0 + 2 * t1 + sk[2 * (r) + 9]);                                                             \
    t0 = QO_TWOFISH_G0(c);                                                                                             \
    t1 = QO_TWOFISH_G1(d);                                                                                             \
    a = std::rotr(a ^ (t0 + t1 + sk[2 * (r) + 10]), 1);                                                                \
    b = std::rotl(b, 1) ^ (t0 + 2 * t1 + sk[2 * (r) + 11])

// Undoes the two forward rounds, the later one first. Each round leaves the pair feeding it
// unchanged, so t0 and t1 can be computed again. The rotations are mirrored: where encryption XORs
// and then rotates right, this rotates left and then XORs. Like the forward macro it expects a to
// d, t0, t1, sk and s in scope.
#define QO_TWOFISH_DECRYPT_2ROUNDS(r)                                                                                  \
    t0 = QO_TWOFISH_G0(c);                                                                                             \
    t1 = QO_TWOFISH_G1(d);                                                                                             \
    a = std::rotl(a, 1) ^ (t0 + t1 + sk[2 * (r) + 10]);                                                                \
    b = std::rotr(b ^ (t0 + 2 * t1 + sk[2 * (r) + 11]), 1);                                                            \
    t0 = QO_TWOFISH_G0(a);                                                                                             \
    t1 = QO_TWOFISH_G1(b);                                                                                             \
    c = std::rotl(c, 1) ^ (t0 + t1 + sk[2 * (r) + 8]);                                                                 \
    d = std::rotr(d ^ (t0 + 2 * t1 + sk[2 * (r) + 9]), 1)

namespace {

// One cipher block as little-endian words. It is passed by value, so the input is fully read
// before any output is written.
struct Block {
    std::uint32_t w[4];
};

// Subkeys 0 to 3 whiten the input, 4 to 7 the output, and 8 to 39 serve the sixteen rounds, four
// per macro call. The macro argument is the number of the first round: 14 uses subkeys 36 to 39.
inline Block encryptWords(Block in, const std::array<std::uint32_t, 40>& sk,
                          const std::array<std::array<std::uint32_t, 256>, 4>& s) {
    std::uint32_t a = in.w[0] ^ sk[0];
    std::uint32_t b = in.w[1] ^ sk[1];
    std::uint32_t c = in.w[2] ^ sk[2];
    std::uint32_t d = in.w[3] ^ sk[3];
    std::uint32_t t0 = 0;
    std::uint32_t t1 = 0;
    QO_TWOFISH_ENCRYPT_2ROUNDS(0);
    QO_TWOFISH_ENCRYPT_2ROUNDS(2);
    QO_TWOFISH_ENCRYPT_2ROUNDS(4);
    QO_TWOFISH_ENCRYPT_2ROUNDS(6);
    QO_TWOFISH_ENCRYPT_2ROUNDS(8);
    QO_TWOFISH_ENCRYPT_2ROUNDS(10);
    QO_TWOFISH_ENCRYPT_2ROUNDS(12);
    QO_TWOFISH_ENCRYPT_2ROUNDS(14);
    // The halves leave in exchanged order, c and d first; decryptWords loads them in that same
    // order.
    return Block{{c ^ sk[4], d ^ sk[5], a ^ sk[6], b ^ sk[7]}};
}

inline Block decryptWords(Block in, const std::array<std::uint32_t, 40>& sk,
                          const std::array<std::array<std::uint32_t, 256>, 4>& s) {
    // Removes the output whitening first, then runs the rounds from last to first, and finally
    // removes the input whitening.
    std::uint32_t c = in.w[0] ^ sk[4];
    std::uint32_t d = in.w[1] ^ sk[5];
    std::uint32_t a = in.w[2] ^ sk[6];
    std::uint32_t b = in.w[3] ^ sk[7];
    std::uint32_t t0 = 0;
    std::uint32_t t1 = 0;
    QO_TWOFISH_DECRYPT_2ROUNDS(14);
    QO_TWOFISH_DECRYPT_2ROUNDS(12);
    QO_TWOFISH_DECRYPT_2ROUNDS(10);
    QO_TWOFISH_DECRYPT_2ROUNDS(8);
    QO_TWOFISH_DECRYPT_2ROUNDS(6);
    QO_TWOFISH_DECRYPT_2ROUNDS(4);
    QO_TWOFISH_DECRYPT_2ROUNDS(2);
    QO_TWOFISH_DECRYPT_2ROUNDS(0);
    return Block{{a ^ sk[0], b ^ sk[1], c ^ sk[2], d ^ sk[3]}};
}

inline Block loadBlock(const std::uint8_t* p) {
    return Block{{load32(p), load32(p + 4), load32(p + 8), load32(p + 12)}};
}

inline void storeBlock(std::uint8_t* p, const Block& block) {
    for (int i = 0; i < 4; ++i) {
        store32(p + 4 * i, block.w[i]);
    }
}

} // namespace

#undef QO_TWOFISH_ENCRYPT_2ROUNDS
#undef QO_TWOFISH_DECRYPT_2ROUNDS
#undef QO_TWOFISH_G0
#undef QO_TWOFISH_G1

// in and out may be the same 16-byte buffer, because the whole block is loaded before the result
// is stored. A key must have been set first.
void TwofishCore::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    storeBlock(out, encryptWords(loadBlock(in), m_subkeys, m_sbox));
}

void TwofishCore::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    storeBlock(out, decryptWords(loadBlock(in), m_subkeys, m_sbox));
}

// Each block is XORed with the ciphered block before it, so the blocks have to be handled in
// order. With blockCount 0 the chain is written back unchanged.
void TwofishCore::encryptCbc(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const {
    Block previous = loadBlock(chain);
    for (std::size_t i = 0; i < blockCount; ++i, data += kBlockSize) {
        Block block = loadBlock(data);
        for (int w = 0; w < 4; ++w) {
            block.w[w] ^= previous.w[w];
        }
        previous = encryptWords(block, m_subkeys, m_sbox);
        storeBlock(data, previous);
    }
    storeBlock(chain, previous);
}

void TwofishCore::decryptCbc(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const {
    Block previous = loadBlock(chain);
    for (std::size_t i = 0; i < blockCount; ++i, data += kBlockSize) {
        // The ciphered block is kept in its own variable because storeBlock overwrites it in
        // place, and the next block still needs it as its chaining value.
        const Block ciphered = loadBlock(data);
        Block plain = decryptWords(ciphered, m_subkeys, m_sbox);
        for (int w = 0; w < 4; ++w) {
            plain.w[w] ^= previous.w[w];
        }
        storeBlock(data, plain);
        previous = ciphered;
    }
    storeBlock(chain, previous);
}
