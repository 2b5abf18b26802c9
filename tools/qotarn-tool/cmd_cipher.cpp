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

const char* const kCipherKeyOptionsHelp =
    "  --key TEXT                the key text. A key on the command line can be seen by other users of\n"
    "                            this machine: prefer --key-file or the QOTARN_CIPHER_KEY variable\n"
    "  --key-file PATH           read the key text from the first line of PATH (UTF-8)\n"
    "  --help                    show this help\n";

const char* const kCipherKeyDefaultHelp =
    "\n"
    "Without --key or --key-file the key is the installation's fixed key: the value of the environment\n"
    "variable QOTARN_CIPHER_KEY when it is set and not empty, else the key the program uses by default.\n";

bool CipherKeyOption::take(const QStringList& args, qsizetype& index, QString& error) {
    const QString& word = args[index];
    const bool isKey = word == QLatin1String("--key");
    if (!isKey && word != QLatin1String("--key-file")) {
        return false;
    }
    if (index + 1 >= args.size()) {
        error = QStringLiteral("%1 needs a value").arg(word);
        return true;
    }
    (isKey ? keyText : keyFile) = args[++index];
    return true;
}

std::optional<QString> CipherKeyOption::resolve(QString& error) const {
    if (keyText) {
        if (keyText->isEmpty()) {
            error = QStringLiteral("the key given with --key is empty");
            return std::nullopt;
        }
        return *keyText;
    }
    if (keyFile) {
        QFile file(*keyFile);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read the key file %1: %2").arg(*keyFile, file.errorString());
            return std::nullopt;
        }
        const QString firstLine = QString::fromUtf8(file.readLine()).remove(u'\n').remove(u'\r');
        if (firstLine.isEmpty()) {
            error = QStringLiteral("the key file %1 holds no key on its first line").arg(*keyFile);
            return std::nullopt;
        }
        return firstLine;
    }
    return fixedCipherKey();
}

namespace {

constexpr const char* kUsage =
    "Usage: qotarn-tool cipher encrypt|decrypt [options] SRC DST\n"
    "\n"
    "encrypt  enciphers the file SRC into the ciphered container DST (the form of the configuration file\n"
    "         sys.key); decrypt deciphers the container SRC into the plain file DST.\n"
    "DST is replaced when it exists. On success nothing is printed and the exit status is 0. On an error\n"
    "(missing source, unwritable destination, a file that is not a container, a wrong key or a damaged file)\n"
    "one line goes to standard error, DST is left as it was, and the exit status is 1.\n"
    "\n"
    "Options:\n"
    "  --algo twofish|blowfish   the block cipher (default twofish, the one the program uses)\n"
    "  --base64                  the container is Base64 text (CR LF after every 76 characters)\n"
    "                            instead of bytes\n";

constexpr const char* kCommand = "qotarn-tool cipher: ";

int fail(ToolStreams& io, const QString& message) {
    io.err << kCommand << message << '\n';
    return 1;
}

} // namespace

int runCipherCommand(const QStringList& args, ToolStreams& io) {
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        io.out << kUsage << kCipherKeyOptionsHelp << kCipherKeyDefaultHelp;
        return 0;
    }
    CipherKeyOption keyOption;
    QString algorithm = QStringLiteral("twofish");
    bool base64 = false;
    QStringList positional;
    QString error;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (keyOption.take(args, i, error)) {
            if (!error.isEmpty()) {
                return fail(io, error);
            }
        } else if (word == QLatin1String("--algo")) {
            if (i + 1 >= args.size()) {
                return fail(io, QStringLiteral("--algo needs twofish or blowfish"));
            }
            algorithm = args[++i].toLower();
        } else if (word == QLatin1String("--base64")) {
            base64 = true;
        } else if (word.startsWith(QLatin1String("--"))) {
            return fail(io, QStringLiteral("unknown option %1 (see qotarn-tool cipher --help)").arg(word));
        } else {
            positional.append(word);
        }
    }
    if (positional.size() != 3 ||
        (positional[0] != QLatin1String("encrypt") && positional[0] != QLatin1String("decrypt"))) {
        return fail(io, QStringLiteral("expected encrypt|decrypt SRC DST (see qotarn-tool cipher --help)"));
    }
    if (algorithm != QLatin1String("twofish") && algorithm != QLatin1String("blowfish")) {
        return fail(io, QStringLiteral("unknown algorithm %1: use twofish or blowfish").arg(algorithm));
    }
    const bool encrypt = positional[0] == QLatin1String("encrypt");
    const QString& source = positional[1];
    const QString& destination = positional[2];
    const std::optional<QString> key = keyOption.resolve(error);
    if (!key) {
        return fail(io, error);
    }

    std::unique_ptr<CipherContainer> cipher;
    if (algorithm == QLatin1String("twofish")) {
        cipher = std::make_unique<clsTwofish>();
    } else {
        cipher = std::make_unique<clsBlowfish>();
    }
    cipher->Key(*key);

    if (!QFileInfo(source).isFile()) {
        return fail(io, QStringLiteral("source file not found: %1").arg(source));
    }
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        return fail(io, QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
    }
    QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) {
        return fail(io, QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
    }
    if (bytes.isEmpty()) {
        return fail(io, QStringLiteral("source file is empty: %1").arg(source));
    }

    // Everything is decided in memory first, so a failure never leaves a destination behind.
    if (encrypt) {
        cipher->EncryptByte(bytes);
        if (cipher->status() != CipherStatus::Ok) {
            return fail(io, cipher->errorText());
        }
        if (base64) {
            bytes = cipher->EncodeArray64(bytes).toLatin1();
        }
    } else {
        if (base64) {
            bytes = cipher->DecodeArray64(QString::fromLatin1(bytes));
            if (cipher->status() != CipherStatus::Ok) {
                return fail(io, QStringLiteral("%1 is not Base64 text").arg(source));
            }
        }
        const qsizetype cipheredSize = bytes.size();
        cipher->DecryptByte(bytes);
        switch (cipher->status()) {
        case CipherStatus::Ok:
            break;
        case CipherStatus::NotWholeBlocks:
            return fail(io, QStringLiteral("%1 is not a %2 container: its length (%3 bytes) is not a whole number of "
                                           "%4-byte blocks")
                                .arg(source, cipher->algorithmName())
                                .arg(cipheredSize)
                                .arg(cipher->blockSize()));
        case CipherStatus::BadSizeDescriptor:
            return fail(
                io,
                QStringLiteral("cannot decipher %1: wrong key or damaged file (%2)").arg(source, cipher->errorText()));
        default:
            return fail(io, cipher->errorText());
        }
    }

    QSaveFile output(destination);
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit()) {
        return fail(io, QStringLiteral("cannot write %1: %2").arg(destination, output.errorString()));
    }
    return 0;
}
