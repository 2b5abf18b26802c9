// The four cipher procedures the rest of the program calls.
#pragma once

#include <QString>

// Enciphers a short text (UTF-8) with the text cipher; an empty key means the fixed key.
// Returns the empty text when anything fails.
[[nodiscard]] QString CifraTesto(const QString& text, const QString& key = {});
// Deciphers a text made by CifraTesto with the same key; the empty text when the value does not decipher.
[[nodiscard]] QString DecifraTesto(const QString& text, const QString& key = {});

// Enciphers a file into the ciphered container (Twofish, raw output, overwriting). An empty destination means
// source + ".cifrato". Returns 0, or 99 when an error was raised; a missing source also gives 0.
int CifraFile(const QString& source, const QString& destination, const QString& key);
// Deciphers a container file (raw input, overwriting). An empty destination means source + ".decifrato".
// Returns 0, or 99 when an error was raised.
int DecifraFile(const QString& source, const QString& destination, const QString& key);
