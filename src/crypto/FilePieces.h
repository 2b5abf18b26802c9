// Reading a whole file in pieces of 64 KiB (a whole number of 64-byte digest blocks), for the file digests.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Hands every piece of the file to consume, in order; false when the file cannot be opened or a read fails.
[[nodiscard]] bool readFileInPieces(const QString& path, const std::function<void(const QByteArray&)>& consume);
