// The outcome of the last operation of a cipher object, readable after every call.
#pragma once

#include <QString>

enum class CipherStatus {
    Ok,
    NoKey,             // no key was set before enciphering or deciphering
    SourceMissing,     // the source file does not exist
    DestinationExists, // the destination exists and overwriting was not allowed
    EmptySource,       // nothing to encipher or decipher
    ReadFailed,        // the source file could not be read
    WriteFailed,       // the destination could not be written
    NotWholeBlocks,    // ciphered data whose length is not a whole number of blocks (refused, untouched)
    BadSizeDescriptor, // deciphered, but the size descriptor is invalid: wrong key or damaged data
    BadBase64,         // the Base64 text does not decode
    Failed,            // an unexpected failure (for example out of memory)
};

// A one-line English description of a status; algorithmName ("Twofish", "Blowfish") completes the size
// descriptor message.
[[nodiscard]] QString cipherStatusText(CipherStatus status, const QString& algorithmName);
