// qotarn-tool text-cipher: enciphers or deciphers a short text (a surname, a password of the configuration).
#include "CipherKeyOption.h"
#include "ToolCommand.h"
#include "crypto/TextCipher.h"

#include <ostream>

namespace {

// Turns one text into its ciphered form, or back, and prints the result on the output stream.
// runTextCipherCommand checks the verb and the number of arguments, resolves the key from the
// options, then fetches the text and gives it to a TextCipher built on that key. The key comes
// before the text, so a key that cannot be resolved ends the command before standard input is
// read.
constexpr const char* kTextCipherUsage =
    "Usage: qotarn-tool text-cipher encrypt|decrypt [options] TEXT\n"
    "\n"
    "encrypt  prints the ciphered form of TEXT, as the program stores surnames and passwords;\n"
    "decrypt  prints the plain text of a ciphered value.\n"
    "TEXT '-' reads the text from standard input instead (the whole input but one final line end), for a\n"
    "text too long for the command line or one that must not be seen in the process list.\n"
    "The same text and key always give the same value. A value that does not decipher with the key (damaged,\n"
    "or made with another key) prints an error on standard error and exits with 1.\n"
    "Put \"--\" before a TEXT that begins with \"-\".\n"
    "\n"
    "Options:\n";

} // namespace

int runTextCipherCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("text-cipher", QString::fromUtf8(kTextCipherUsage) + QString::fromUtf8(kCipherKeyOptionsHelp) +
                                        QString::fromUtf8(kCipherKeyDefaultHelp));
    // The key options must be known before parse runs; resolveCipherKey then reads them from the
    // same line object.
    addCipherKeyOptions(line);
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    const QStringList& positional = line.positional();
    // The size is tested first, so positional[0] is not touched when no argument was given.
    if (positional.size() != 2 ||
        (positional[0] != QLatin1String("encrypt") && positional[0] != QLatin1String("decrypt"))) {
        return line.usageError(io, QStringLiteral("expected encrypt|decrypt TEXT"));
    }
    QString error;
    const std::optional<QString> key = resolveCipherKey(line, error);
    if (!key) {
        return line.fail(io, error);
    }
    const QString text = positional[1] == QLatin1String("-") ? readInputText(io.in) : positional[1];
    const TextCipher cipher(*key);
    if (positional[0] == QLatin1String("encrypt")) {
        io.out << cipher.encipher(text) << '\n';
        return 0;
    }
    // The verb was limited to two words above, so this is decrypt. An empty result means failure,
    // not an empty text.
    const std::optional<QString> plain = cipher.decipher(text);
    if (!plain) {
        return line.fail(
            io, QStringLiteral("the value does not decipher with this key (damaged, or made with another key)"));
    }
    io.out << *plain << '\n';
    return 0;
}
