// The key options shared by the cipher and text-cipher commands: --key TEXT, --key-file PATH, or the fixed key.
#pragma once

#include "CommandLine.h"

#include <QString>
#include <optional>

// Adds --key TEXT and --key-file PATH to the command's options.
void addCipherKeyOptions(CommandLine& line);
// The key to use: --key, else the first line of the key file, else the fixed key (QOTARN_CIPHER_KEY when set).
// std::nullopt with error set when the key file cannot be read or a key is empty.
[[nodiscard]] std::optional<QString> resolveCipherKey(const CommandLine& line, QString& error);

// The --help lines of the key options, and the paragraph on the default key that ends the help.
extern const char* const kCipherKeyOptionsHelp;
extern const char* const kCipherKeyDefaultHelp;
