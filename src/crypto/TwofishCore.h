// The Twofish block cipher: key schedule with key-dependent S-box tables, block and CBC routines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class TwofishCore {
public:
    static constexpr std::size_t kBlockSize = 16;

    // Runs the key schedule for a key of 8, 16, 24 or 32 bytes (k = 1, 2, 3 or 4 key word pairs) and builds the
    // key-dependent tables. Returns false, leaving the previous key in place, for any other length.
    [[nodiscard]] bool setKey(const std::uint8_t* key, std::size_t length);

    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

    // Cipher-block chaining over blockCount whole blocks in place; chain holds the vector on entry and the last
    // ciphered block on return, so a long buffer can be processed in pieces.
    void encryptCbc(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const;
    void decryptCbc(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const;

private:
    std::array<std::uint32_t, 40> m_subkeys{};
    std::array<std::array<std::uint32_t, 256>, 4> m_sbox{}; // key-dependent S-boxes folded with the MDS columns
};

// The fixed parts of the cipher, open to tests that check the schedules against the textbook formulas.
namespace twofish_detail {
[[nodiscard]] std::uint8_t q0(std::uint8_t x);
[[nodiscard]] std::uint8_t q1(std::uint8_t x);
// MDS · (y0, y1, y2, y3) as a little-endian word.
[[nodiscard]] std::uint32_t mdsMultiply(std::uint8_t y0, std::uint8_t y1, std::uint8_t y2, std::uint8_t y3);
// RS · (m0 ... m7) as a little-endian word.
[[nodiscard]] std::uint32_t rsMultiply(const std::uint8_t* eightBytes);
} // namespace twofish_detail
