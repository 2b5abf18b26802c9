// Texts of the cipher statuses.
#include "crypto/CipherStatus.h"

// Turns a cipher status into a one-line English message, filling in the algorithm name where the
// wording uses it. Ok gives an empty text, so a caller can take an empty result as no error.
QString cipherStatusText(CipherStatus status, const QString& algorithmName) {
    switch (status) {
    case CipherStatus::Ok:
        return {};
    case CipherStatus::NoKey:
        return QStringLiteral("No %1 key was set").arg(algorithmName);
    case CipherStatus::SourceMissing:
        return QStringLiteral("Source file not found");
    case CipherStatus::DestinationExists:
        return QStringLiteral("Destination file exists and may not be overwritten");
    case CipherStatus::EmptySource:
        return QStringLiteral("Nothing to process: the source is empty");
    case CipherStatus::ReadFailed:
        return QStringLiteral("Source file could not be read");
    case CipherStatus::WriteFailed:
        return QStringLiteral("Destination file could not be written");
    case CipherStatus::NotWholeBlocks:
        return QStringLiteral("Not a %1 container: the length is not a whole number of blocks").arg(algorithmName);
    case CipherStatus::BadSizeDescriptor:
        return QStringLiteral("Incorrect size descriptor in %1 decryption").arg(algorithmName);
    case CipherStatus::BadBase64:
        return QStringLiteral("Invalid Base64 text");
    case CipherStatus::Failed:
        return QStringLiteral("%1 operation failed").arg(algorithmName);
    }
    // The switch has no default, so compilers can warn about an enumerator without a case. This
    // return covers a value outside the enumeration, which would otherwise run off the end.
    return {};
}
