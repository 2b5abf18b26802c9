// HMAC-SHA-256 (RFC 2104) over the library's own SHA-256.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

[[nodiscard]] QByteArray hmacSha256(QByteArrayView key, QByteArrayView message);

// Compares two byte strings in time that depends on their lengths only.
[[nodiscard]] bool constantTimeEqual(QByteArrayView a, QByteArrayView b);
