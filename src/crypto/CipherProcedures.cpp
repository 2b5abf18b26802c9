// The four cipher procedures: each call makes its own cipher object, so no key survives between calls.
#include "crypto/CipherProcedures.h"

#include "crypto/TextCipher.h"
#include "crypto/clsTwofish.h"

namespace {
constexpr int kFailed = 99;
}

QString CifraTesto(const QString& text, const QString& key) {
    try {
        // An empty key selects the fixed key.
        return TextCipher(key).encipher(text);
    } catch (...) {
        return {};
    }
}

QString DecifraTesto(const QString& text, const QString& key) {
    try {
        return TextCipher(key).decipher(text).value_or(QString{});
    } catch (...) {
        return {};
    }
}

int CifraFile(const QString& source, const QString& destination, const QString& key) {
    try {
        clsTwofish cipher;
        // The outcome is deliberately not looked at: a missing source also gives 0.
        static_cast<void>(cipher.EncryptFile(
            source, destination.isEmpty() ? source + QStringLiteral(".cifrato") : destination, true, key, false));
        return 0;
    } catch (...) {
        return kFailed;
    }
}

int DecifraFile(const QString& source, const QString& destination, const QString& key) {
    try {
        clsTwofish cipher;
        static_cast<void>(cipher.DecryptFile(
            source, destination.isEmpty() ? source + QStringLiteral(".decifrato") : destination, true, key, false));
        return 0;
    } catch (...) {
        return kFailed;
    }
}
