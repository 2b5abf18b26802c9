// Reading a file in pieces for the file digests.
#include "crypto/FilePieces.h"

#include <QFile>

namespace {
constexpr qint64 kPiece = 64 * 1024;
}

bool readFileInPieces(const QString& path, const std::function<void(const QByteArray&)>& consume) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty()) {
            return false; // a read error before the end
        }
        consume(piece);
    }
    return file.error() == QFileDevice::NoError;
}
