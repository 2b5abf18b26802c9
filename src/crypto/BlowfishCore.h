// The Blowfish block cipher: standard key schedule, block and CBC routines (32-bit halves big-endian).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class BlowfishCore {
public:
    static constexpr std::size_t kBlockSize = 8;
    static constexpr std::size_t kMaxKeyBytes = 72; // the schedule cycles over at most this many bytes

    // Runs the standard schedule over the key bytes repeated cyclically. Returns false for an empty key,
    // leaving the previous key in place; bytes beyond kMaxKeyBytes cannot take part and are ignored.
    [[nodiscard]] bool setKey(const std::uint8_t* key, std::size_t length);

    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

    // Cipher-block chaining in place; chain holds the vector on entry and the last ciphered block on return.
    void encryptCbc(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const;
    void decryptCbc(std::uint8_t* data, std::size_t blockCount, std::uint8_t* chain) const;

private:
    void encryptHalves(std::uint32_t& left, std::uint32_t& right) const;
    void decryptHalves(std::uint32_t& left, std::uint32_t& right) const;

    std::array<std::uint32_t, 18> m_p{};
    std::array<std::array<std::uint32_t, 256>, 4> m_s{};
};
