// Reading a file in pieces for the file digests.
#include "crypto/FilePieces.h"

#include <QFile>

namespace {
constexpr qint64 kPiece = 64 * 1024;
}

bool readFileInPieces(const QString& path, const std::function<void(const QByteArray&)>& consume) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return false;
    }
    // Pipes, FIFOs and files such as those under /proc tell neither their size nor their end in advance (atEnd()
    // is true before anything was read): only a read that returns nothing marks the end.
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(piece.data(), kPiece);
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return file.error() == QFileDevice::NoError;
        }
        consume(count == kPiece ? piece : piece.left(count));
    }
}
