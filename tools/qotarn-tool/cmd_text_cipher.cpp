// qotarn-tool text-cipher: enciphers or deciphers a short text (a surname, a password of the configuration).
#include "CipherKeyOption.h"
#include "ToolCommand.h"
#include "crypto/TextCipher.h"

#include <ostream>

namespace {

constexpr const char* kUsage =
    "Usage: qotarn-tool text-cipher encrypt|decrypt [options] TEXT\n"
    "\n"
    "encrypt  prints the ciphered form of TEXT, as the program stores surnames and passwords;\n"
    "decrypt  prints the plain text of a ciphered value.\n"
    "The same text and key always give the same value. A value that does not decipher with the key (damaged,\n"
    "or made with another key) prints an error on standard error and exits with 1.\n"
    "Put \"--\" before a TEXT that begins with \"--\".\n"
    "\n"
    "Options:\n";

constexpr const char* kCommand = "qotarn-tool text-cipher: ";

int fail(ToolStreams& io, const QString& message) {
    io.err << kCommand << message << '\n';
    return 1;
}

} // namespace

int runTextCipherCommand(const QStringList& args, ToolStreams& io) {
    CipherKeyOption keyOption;
    QStringList positional;
    QString error;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (optionsEnded) {
            positional.append(word);
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            io.out << kUsage << kCipherKeyOptionsHelp << kCipherKeyDefaultHelp;
            return 0;
        } else if (keyOption.take(args, i, error)) {
            if (!error.isEmpty()) {
                return fail(io, error);
            }
        } else if (word.startsWith(QLatin1String("--"))) {
            return fail(io, QStringLiteral("unknown option %1 (see qotarn-tool text-cipher --help)").arg(word));
        } else {
            positional.append(word);
        }
    }
    if (positional.size() != 2 ||
        (positional[0] != QLatin1String("encrypt") && positional[0] != QLatin1String("decrypt"))) {
        return fail(io, QStringLiteral("expected encrypt|decrypt TEXT (see qotarn-tool text-cipher --help)"));
    }
    const std::optional<QString> key = keyOption.resolve(error);
    if (!key) {
        return fail(io, error);
    }
    const TextCipher cipher(*key);
    if (positional[0] == QLatin1String("encrypt")) {
        io.out << cipher.encipher(positional[1]) << '\n';
        return 0;
    }
    const std::optional<QString> plain = cipher.decipher(positional[1]);
    if (!plain) {
        return fail(io,
                    QStringLiteral("the value does not decipher with this key (damaged, or made with another key)"));
    }
    io.out << *plain << '\n';
    return 0;
}
