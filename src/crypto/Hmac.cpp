// HMAC-SHA-256.
#include "crypto/Hmac.h"

#include "crypto/clsSHA256.h"

namespace {
constexpr qsizetype kBlockSize = 64;
}

QByteArray hmacSha256(QByteArrayView key, QByteArrayView message) {
    // A key longer than one block is replaced by its 32-byte digest, while one of exactly 64 bytes
    // stays as it is; shorter results are then filled with zero bytes.
    QByteArray blockKey = key.size() > kBlockSize ? clsSHA256::digest(key) : key.toByteArray();
    blockKey.resize(kBlockSize, '\0');
    QByteArray innerPad(kBlockSize, '\0');
    QByteArray outerPad(kBlockSize, '\0');
    for (qsizetype i = 0; i < kBlockSize; ++i) {
        innerPad[i] = static_cast<char>(blockKey[i] ^ 0x36);
        outerPad[i] = static_cast<char>(blockKey[i] ^ 0x5c);
    }
    clsSHA256 hash;
    hash.update(innerPad);
    hash.update(message);
    const QByteArray inner = hash.finish();
    // finish() has reset the hash, so the outer pass starts afresh on the same object.
    hash.update(outerPad);
    hash.update(inner);
    return hash.finish();
}

bool constantTimeEqual(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Differences are collected without an early exit, so timing does not show where the first one
    // lies.
    unsigned difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    }
    return difference == 0;
}
