// qotarn-tool cipher: enciphers a file into the ciphered container, or deciphers one, with Twofish or Blowfish.
// Also holds the key options shared with the text-cipher command.
#include "CipherKeyOption.h"
#include "ToolCommand.h"
#include "crypto/CipherSettings.h"
#include "crypto/clsBlowfish.h"
#include "crypto/clsTwofish.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <ostream>

// Transforms one whole file in memory: the key is settled first, the source is read, one of two
// ciphers behind a common base class works on the bytes, and the destination is touched only after
// all of that has succeeded. The cipher object keeps its outcome in a status, which is read after
// enciphering, after deciphering and after Base64 decoding. The key helpers work in two steps for
// any command that uses them: the options are added before parsing and the key is resolved from
// the parsed line.
const char* const kCipherKeyOptionsHelp =
    "  --key TEXT                the key text. A key on the command line can be seen by other users of\n"
    "                            this machine: prefer --key-file or the QOTARN_CIPHER_KEY variable\n"
    "  --key-file PATH           read the key text from the first line of PATH (UTF-8)\n"
    "  --help                    show this help\n";

const char* const kCipherKeyDefaultHelp =
    "\n"
    "Without --key or --key-file the key is the installation's fixed key: the value of the environment\n"
    "variable QOTARN_CIPHER_KEY when it is set and not empty, else the key the program uses by default.\n";

// Call this before parsing. The two names are looked up again by resolveCipherKey, so a change
// here needs the same change there.
void addCipherKeyOptions(CommandLine& line) {
    line.addOption(QStringLiteral("key"), QStringLiteral("TEXT"));
    line.addOption(QStringLiteral("key-file"), QStringLiteral("PATH"));
}

// Takes the first source that is given, in the order --key, --key-file, fixed key; with both
// options the file is not even opened. An option that is given but yields no key is an error and
// never falls back to the fixed key, since the data would then be enciphered under a key the user
// did not choose. The error text is set only when the result is empty.
std::optional<QString> resolveCipherKey(const CommandLine& line, QString& error) {
    if (line.isSet(QStringLiteral("key"))) {
        const QString keyText = line.value(QStringLiteral("key"));
        if (keyText.isEmpty()) {
            error = QStringLiteral("the key given with --key is empty");
            return std::nullopt;
        }
        return keyText;
    }
    if (line.isSet(QStringLiteral("key-file"))) {
        const QString keyFile = line.value(QStringLiteral("key-file"));
        QFile file(keyFile);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read the key file %1: %2").arg(keyFile, file.errorString());
            return std::nullopt;
        }
        // The line is read with its line end, and CR and LF are both removed, so a file saved on
        // Windows or on Linux gives the same key. Spaces are kept and are part of the key.
        const QString firstLine = QString::fromUtf8(file.readLine()).remove(u'\n').remove(u'\r');
        if (firstLine.isEmpty()) {
            error = QStringLiteral("the key file %1 holds no key on its first line").arg(keyFile);
            return std::nullopt;
        }
        return firstLine;
    }
    return fixedCipherKey();
}

namespace {

constexpr const char* kCipherUsage =
    "Usage: qotarn-tool cipher encrypt|decrypt [options] SRC DST\n"
    "\n"
    "encrypt  enciphers the file SRC into the ciphered container DST (the form of the configuration file\n"
    "         sys.key); decrypt deciphers the container SRC into the plain file DST.\n"
    "DST is replaced when it exists. On success nothing is printed and the exit status is 0. On an error\n"
    "(missing source, unwritable destination, a wrong key, a file that is not a container) one line goes to\n"
    "standard error, DST is left as it was, and the exit status is 1.\n"
    "\n"
    "What deciphering checks: that the container is a whole number of blocks, and that its size descriptor\n"
    "fits its length. Nothing more: the container holds no integrity check, so a wrong key is refused but a\n"
    "damaged container can decipher, exit status 0, to wrong bytes (a changed bit garbles its block and flips\n"
    "the same bit of the next one). Where integrity matters, use the text cipher (text-cipher), which refuses\n"
    "any changed value, or keep a digest of the file beside it (qotarn-tool digest sha256 --file PATH).\n"
    "\n"
    "Options:\n"
    "  --algo twofish|blowfish   the block cipher (default twofish, the one the program uses)\n"
    "  --base64                  the container is Base64 text (CR LF after every 76 characters)\n"
    "                            instead of bytes\n";

} // namespace

int runCipherCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("cipher", QString::fromUtf8(kCipherUsage) + QString::fromUtf8(kCipherKeyOptionsHelp) +
                                   QString::fromUtf8(kCipherKeyDefaultHelp));
    addCipherKeyOptions(line);
    line.addOption(QStringLiteral("algo"), QStringLiteral("NAME"));
    line.addOption(QStringLiteral("base64"));
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    const QStringList& positional = line.positional();
    const auto fail = [&line, &io](const QString& message) { return line.fail(io, message); };
    // The size is tested first, so the first word is read only when it exists.
    if (positional.size() != 3 ||
        (positional[0] != QLatin1String("encrypt") && positional[0] != QLatin1String("decrypt"))) {
        return line.usageError(io, QStringLiteral("expected encrypt|decrypt SRC DST"));
    }
    // The name is lowered before it is compared, so Twofish and TWOFISH are accepted too.
    const QString algorithm =
        line.isSet(QStringLiteral("algo")) ? line.value(QStringLiteral("algo")).toLower() : QStringLiteral("twofish");
    const bool base64 = line.isSet(QStringLiteral("base64"));
    // This refusal must come before the cipher is chosen: the choice below tests only for twofish
    // and takes everything else as blowfish.
    if (algorithm != QLatin1String("twofish") && algorithm != QLatin1String("blowfish")) {
        return fail(QStringLiteral("unknown algorithm %1: use twofish or blowfish").arg(algorithm));
    }
    const bool encrypt = positional[0] == QLatin1String("encrypt");
    const QString& source = positional[1];
    const QString& destination = positional[2];
    QString error;
    // The key is resolved before the source is looked at, so when both are wrong the key is the
    // one reported.
    const std::optional<QString> key = resolveCipherKey(line, error);
    if (!key) {
        return fail(error);
    }

    // Both ciphers are used through the base class, so the steps below are the same for either;
    // block size and name are asked of the object.
    std::unique_ptr<CipherContainer> cipher;
    if (algorithm == QLatin1String("twofish")) {
        cipher = std::make_unique<clsTwofish>();
    } else {
        cipher = std::make_unique<clsBlowfish>();
    }
    // The key must be set before the first enciphering or deciphering call.
    cipher->Key(*key);

    // A folder or a missing path is told apart here from a file that exists but cannot be opened.
    if (!QFileInfo(source).isFile()) {
        return fail(QStringLiteral("source file not found: %1").arg(source));
    }
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
    }
    // readAll returns what it has even when reading breaks off, so the error state is checked
    // afterwards; a shortened source would otherwise be enciphered as if it were whole.
    QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) {
        return fail(QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
    }
    if (bytes.isEmpty()) {
        return fail(QStringLiteral("source file is empty: %1").arg(source));
    }

    // Everything is decided in memory first, so a failure never leaves a destination behind.
    if (encrypt) {
        // The buffer is changed in place: plain bytes go in, the container comes out. The status
        // is read before Base64 is applied, so a failed result is never encoded.
        cipher->EncryptByte(bytes);
        if (cipher->status() != CipherStatus::Ok) {
            return fail(cipher->errorText());
        }
        if (base64) {
            bytes = cipher->EncodeArray64(bytes).toLatin1();
        }
    } else {
        // The reverse order of enciphering: the text is turned back into bytes first, because only
        // those can be counted in blocks.
        if (base64) {
            bytes = cipher->DecodeArray64(QString::fromLatin1(bytes));
            if (cipher->status() != CipherStatus::Ok) {
                return fail(QStringLiteral("%1 is not Base64 text").arg(source));
            }
        }
        // The length is noted now because deciphering works on the same buffer and the message
        // below needs the length of the container.
        const qsizetype cipheredSize = bytes.size();
        cipher->DecryptByte(bytes);
        // A Twofish block has 16 bytes and a Blowfish block 8, so a container of 56 bytes is seven
        // whole blocks for Blowfish but three and a half for Twofish, and choosing the wrong
        // --algo can end in the first error case.
        switch (cipher->status()) {
        case CipherStatus::Ok:
            break;
        case CipherStatus::NotWholeBlocks:
            return fail(QStringLiteral("%1 is not a %2 container: its length (%3 bytes) is not a whole number of "
                                       "%4-byte blocks")
                            .arg(source, cipher->algorithmName())
                            .arg(cipheredSize)
                            .arg(cipher->blockSize()));
        // A wrong key and a damaged file look the same at this point, because only the deciphered
        // size is seen not to fit; the message therefore names both.
        case CipherStatus::BadSizeDescriptor:
            return fail(
                QStringLiteral("cannot decipher %1: wrong key or damaged file (%2)").arg(source, cipher->errorText()));
        default:
            return fail(cipher->errorText());
        }
    }

    QSaveFile output(destination);
    // The previous destination is replaced only by the commit, which runs after all the bytes were
    // taken. A full disk or a refused folder leaves it as it was.
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit()) {
        return fail(QStringLiteral("cannot write %1: %2").arg(destination, output.errorString()));
    }
    return 0;
}
