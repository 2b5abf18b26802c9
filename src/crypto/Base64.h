// Base64 (standard alphabet, "=" padding) shared by the cipher classes and the text cipher.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

enum class Base64Lines {
    Wrapped76,  // CR LF after every complete line of 76 characters when the text is longer than 76
    SingleLine, // never a line break
};

[[nodiscard]] QString encodeBase64(QByteArrayView bytes, Base64Lines lines = Base64Lines::Wrapped76);

// Removes every CR LF pair and every "=" and decodes the rest. std::nullopt when a character outside the
// alphabet remains or the length cannot come from whole bytes.
[[nodiscard]] std::optional<QByteArray> decodeBase64(QStringView text);
