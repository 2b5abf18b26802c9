// The ciphered container: layout, chaining, size descriptor, string, file and Base64 forms.
#include "crypto/CipherContainer.h"

#include "crypto/Base64.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Wraps bytes in an enciphered container and opens it again, for byte arrays, strings and files.
// The string and file forms go through EncryptByte and DecryptByte, which check the key and the
// data in beginCall and run the subclass's cipher through runCbc. The outcome is kept in m_status,
// which the string and file forms read straight after the byte call to decide whether to go on. A
// container holds two random words, the plain size as a little-endian 32-bit number, the data, and
// zero padding up to a whole block.
constexpr qsizetype kHeaderSize = 12;
constexpr qsizetype kSizeOffset = 8;

// The non-const data() detaches a shared array first, so writes through the pointer do not reach
// other copies. The pointer is good only until the array is resized or replaced.
auto* bytePointer(QByteArray& bytes) {
    return reinterpret_cast<std::uint8_t*>(bytes.data());
}

} // namespace

CipherContainer::CipherContainer(std::size_t blockSize, QString algorithmName)
    : m_blockSize(blockSize), m_algorithmName(std::move(algorithmName)) {}

CipherContainer::~CipherContainer() = default;

void CipherContainer::setProgressHandler(ProgressHandler handler) {
    m_progress = std::move(handler);
}

QString CipherContainer::errorText() const {
    return cipherStatusText(m_status, m_algorithmName);
}

// A failed key setting also clears the flag left by an earlier good key, so later calls stop with
// NoKey.
void CipherContainer::setKeyResult(bool hasKey) {
    m_hasKey = hasKey;
    setStatus(hasKey ? CipherStatus::Ok : CipherStatus::NoKey);
}

CipherStatus CipherContainer::setStatus(CipherStatus status) {
    m_status = status;
    return status;
}

// Works in place from a zero vector. The size must be a whole number of blocks, since a remainder
// would be dropped from the block count. The chain outlives each piece, so the result is the same
// with or without a progress handler.
void CipherContainer::runCbc(QByteArray& bytes, Direction direction) {
    const auto total = static_cast<std::size_t>(bytes.size());
    std::uint8_t* data = bytePointer(bytes);
    std::vector<std::uint8_t> chain(m_blockSize, 0);
    const auto process = [&](std::size_t from, std::size_t to) {
        const std::size_t blocks = (to - from) / m_blockSize;
        if (direction == Direction::Encrypt) {
            cbcEncrypt(data + from, blocks, chain.data());
        } else {
            cbcDecrypt(data + from, blocks, chain.data());
        }
    };
    if (!m_progress) {
        process(0, total);
        return;
    }
    // Work in pieces that end where the next whole percent is reached, so reports cost nothing per block.
    std::size_t done = 0;
    std::size_t reported = 0;
    while (done < total) {
        // The fewest bytes that reach the next percent, then rounded up to a block. For 1000 bytes
        // in 16-byte blocks the first target is 1099 / 100 = 10, so the piece ends at 16 and
        // reports 1 percent; the next ends at 32 and reports 3.
        const std::size_t target = ((reported + 1) * total + 99) / 100;
        std::size_t end = (target + m_blockSize - 1) / m_blockSize * m_blockSize;
        // Each piece has at least one block, so the loop advances, and stays inside the array. The
        // bounds are in order because total is a whole number of blocks.
        end = std::clamp(end, done + m_blockSize, total);
        process(done, end);
        done = end;
        const std::size_t percent = done * 100 / total;
        if (percent > reported) {
            reported = percent;
            m_progress(static_cast<int>(percent));
        }
    }
}

// The key text is applied before the bytes are checked, so it takes effect even when the call then
// ends with EmptySource. Without a key text, the key set earlier is used.
bool CipherContainer::beginCall(const QByteArray& bytes, const QString& keyText) {
    if (!keyText.isEmpty()) {
        Key(keyText);
    }
    if (!m_hasKey) {
        setStatus(CipherStatus::NoKey);
        return false;
    }
    if (bytes.isEmpty()) {
        setStatus(CipherStatus::EmptySource);
        return false;
    }
    return true;
}

// The container is built in a separate buffer and moved into bytes only once it is complete, so an
// exception, even one from the progress handler, leaves the plain bytes alone.
void CipherContainer::EncryptByte(QByteArray& bytes, const QString& keyText) {
    try {
        if (!beginCall(bytes, keyText)) {
            return;
        }
        const qsizetype plainSize = bytes.size();
        const auto blockSize = static_cast<qsizetype>(m_blockSize);
        // The header and a block of padding are taken off the limit too, so the container's total
        // length also fits in 32 bits.
        if (plainSize > std::numeric_limits<std::int32_t>::max() - kHeaderSize - blockSize) {
            setStatus(CipherStatus::Failed); // the size descriptor cannot hold it
            return;
        }
        // Rounds up to whole blocks: with 16-byte blocks, 5 plain bytes give 32 / 16 * 16 = 32,
        // while 4 give exactly 16 and no padding.
        const qsizetype total = (kHeaderSize + plainSize + blockSize - 1) / blockSize * blockSize;
        QByteArray container(total, '\0');
        std::uint8_t* data = bytePointer(container);
        // The two random words stand in for a random vector, so they come from the system's secure source.
        QRandomGenerator* random = QRandomGenerator::system();
        // Each word lies between 0 and 0x7FFFFFFF. As the chain starts at zero, these words are
        // what lets equal plain bytes under one key give different containers.
        qToLittleEndian(random->bounded(quint32{0x80000000}), data);
        qToLittleEndian(random->bounded(quint32{0x80000000}), data + 4);
        qToLittleEndian(static_cast<std::int32_t>(plainSize), data + kSizeOffset);
        std::copy_n(bytes.constData(), plainSize, container.data() + kHeaderSize);
        runCbc(container, Direction::Encrypt);
        bytes = std::move(container);
        setStatus(CipherStatus::Ok);
    } catch (...) {
        setStatus(CipherStatus::Failed);
    }
}

void CipherContainer::DecryptByte(QByteArray& bytes, const QString& keyText) {
    try {
        if (!beginCall(bytes, keyText)) {
            return;
        }
        const qsizetype total = bytes.size();
        if (total % static_cast<qsizetype>(m_blockSize) != 0) {
            setStatus(CipherStatus::NotWholeBlocks);
            return;
        }
        // Deciphering a copy keeps the caller's bytes intact if the cipher or the progress handler
        // throws.
        QByteArray work = bytes;
        runCbc(work, Direction::Decrypt);
        // The descriptor is valid when the header and the padding account for the rest of the length.
        bool valid = false;
        qint64 plainSize = 0;
        // With 8-byte blocks, a single block passes the length check but ends before the
        // descriptor at offset 8.
        if (total >= kHeaderSize) {
            plainSize = qFromLittleEndian<std::int32_t>(work.constData() + kSizeOffset);
            // Slack is the header plus the padding. For 32 bytes in 16-byte blocks it must be 12
            // to 27, so only plain sizes from 5 to 20 are accepted.
            const qint64 slack = total - plainSize;
            valid =
                plainSize >= 0 && slack >= kHeaderSize && slack <= kHeaderSize + static_cast<qint64>(m_blockSize) - 1;
        }
        if (!valid) {
            bytes = std::move(work);
            setStatus(CipherStatus::BadSizeDescriptor);
            return;
        }
        bytes = work.mid(kHeaderSize, static_cast<qsizetype>(plainSize));
        setStatus(CipherStatus::Ok);
    } catch (...) {
        setStatus(CipherStatus::Failed);
    }
}

// Uses one byte per character, so the text has to be Latin-1. Without Base64, each ciphered byte
// becomes the character of the same code, which decryptText turns back into that byte.
QString CipherContainer::encryptText(const QString& text, const QString& keyText, bool base64) {
    QByteArray bytes = text.toLatin1();
    EncryptByte(bytes, keyText);
    if (m_status != CipherStatus::Ok) {
        return {};
    }
    return base64 ? encodeBase64(bytes) : QString::fromLatin1(bytes);
}

QString CipherContainer::decryptText(const QString& text, const QString& keyText, bool base64) {
    QByteArray bytes;
    if (base64) {
        std::optional<QByteArray> decoded = decodeBase64(text);
        if (!decoded) {
            setStatus(CipherStatus::BadBase64);
            return {};
        }
        bytes = std::move(*decoded);
    } else {
        bytes = text.toLatin1();
    }
    DecryptByte(bytes, keyText);
    // After BadSizeDescriptor the text is still returned, header and padding included, so the
    // caller has to look at the status as well.
    if (m_status != CipherStatus::Ok && m_status != CipherStatus::BadSizeDescriptor) {
        return {};
    }
    return QString::fromLatin1(bytes);
}

// The first check that fails decides the status, and bytes is ready for use only on Ok. A
// directory given as source counts as missing.
CipherStatus CipherContainer::readSource(const QString& source, const QString& destination, bool overwrite,
                                         QByteArray& bytes) {
    if (!QFileInfo(source).isFile()) {
        return CipherStatus::SourceMissing;
    }
    if (!overwrite && QFileInfo::exists(destination)) {
        return CipherStatus::DestinationExists;
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        return CipherStatus::ReadFailed;
    }
    bytes = file.readAll();
    // readAll reports no failure itself, so this check tells a broken read from a file that is
    // empty.
    if (file.error() != QFileDevice::NoError) {
        return CipherStatus::ReadFailed;
    }
    return bytes.isEmpty() ? CipherStatus::EmptySource : CipherStatus::Ok;
}

CipherStatus CipherContainer::writeDestination(const QString& destination, const QByteArray& bytes) {
    // Written beside the destination and renamed over it, so a failed write never leaves it half-written
    // or removed.
    QSaveFile file(destination);
    // A short write counts as a failure. commit is reached only after everything was written;
    // without it, QSaveFile drops its temporary file and the destination stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return CipherStatus::WriteFailed;
    }
    return CipherStatus::Ok;
}

// Holds the whole file in memory and touches the destination only after enciphering has succeeded.
CipherStatus CipherContainer::encryptFile(const QString& source, const QString& destination, bool overwrite,
                                          const QString& keyText, bool base64) {
    try {
        QByteArray bytes;
        if (const CipherStatus read = readSource(source, destination, overwrite, bytes); read != CipherStatus::Ok) {
            return setStatus(read);
        }
        EncryptByte(bytes, keyText);
        if (m_status != CipherStatus::Ok) {
            return m_status;
        }
        return setStatus(writeDestination(destination, base64 ? encodeBase64(bytes).toLatin1() : bytes));
    } catch (...) {
        return setStatus(CipherStatus::Failed);
    }
}

CipherStatus CipherContainer::decryptFile(const QString& source, const QString& destination, bool overwrite,
                                          const QString& keyText, bool base64) {
    try {
        QByteArray bytes;
        if (const CipherStatus read = readSource(source, destination, overwrite, bytes); read != CipherStatus::Ok) {
            return setStatus(read);
        }
        if (base64) {
            // Line breaks must be CR LF pairs here; a file that ends in a lone LF gives BadBase64.
            std::optional<QByteArray> decoded = decodeBase64(QString::fromLatin1(bytes));
            if (!decoded) {
                return setStatus(CipherStatus::BadBase64);
            }
            bytes = std::move(*decoded);
        }
        DecryptByte(bytes, keyText);
        const CipherStatus deciphered = m_status;
        if (deciphered != CipherStatus::Ok && deciphered != CipherStatus::BadSizeDescriptor) {
            return deciphered;
        }
        // After an invalid size descriptor the whole deciphered buffer is still written, and the status
        // keeps saying so.
        const CipherStatus written = writeDestination(destination, bytes);
        // A failed write takes precedence over BadSizeDescriptor in the reported status.
        return setStatus(written == CipherStatus::Ok ? deciphered : written);
    } catch (...) {
        return setStatus(CipherStatus::Failed);
    }
}

// Needs no key, but still replaces the status of the previous call.
QString CipherContainer::Encode64(const QString& text) {
    setStatus(CipherStatus::Ok);
    return encodeBase64(text.toLatin1());
}

QString CipherContainer::Decode64(const QString& text) {
    return QString::fromLatin1(DecodeArray64(text));
}

QString CipherContainer::EncodeArray64(const QByteArray& bytes) {
    setStatus(CipherStatus::Ok);
    return encodeBase64(bytes);
}

// Invalid text and empty text both give an empty array; only the status tells them apart.
QByteArray CipherContainer::DecodeArray64(const QString& text) {
    std::optional<QByteArray> decoded = decodeBase64(text);
    setStatus(decoded ? CipherStatus::Ok : CipherStatus::BadBase64);
    return decoded.value_or(QByteArray{});
}
