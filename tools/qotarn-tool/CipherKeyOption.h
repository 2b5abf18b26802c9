// The key options shared by the cipher and text-cipher commands: --key TEXT, --key-file PATH, or the fixed key.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct CipherKeyOption {
    std::optional<QString> keyText;
    std::optional<QString> keyFile;

    // When args[index] is --key or --key-file, takes it and its value (advancing index) and returns true; error is
    // set when the value is missing.
    [[nodiscard]] bool take(const QStringList& args, qsizetype& index, QString& error);
    // The key to use: --key, else the first line of the key file, else the fixed key (QOTARN_CIPHER_KEY when set).
    // std::nullopt with error set when the key file cannot be read or a key is empty.
    [[nodiscard]] std::optional<QString> resolve(QString& error) const;
};

// The --help lines of the key options, and the paragraph on the default key that ends the help.
extern const char* const kCipherKeyOptionsHelp;
extern const char* const kCipherKeyDefaultHelp;
