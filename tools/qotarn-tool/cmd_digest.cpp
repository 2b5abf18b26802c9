// qotarn-tool digest: the SHA-256 or MD5 digest of a text or a file, in the letter case the program uses.
#include "ToolCommand.h"
#include "crypto/clsMD5.h"
#include "crypto/clsSHA256.h"

#include <optional>
#include <ostream>

namespace {

constexpr const char* kUsage =
    "Usage: qotarn-tool digest sha256|md5 TEXT\n"
    "       qotarn-tool digest sha256|md5 --file PATH\n"
    "\n"
    "Prints the digest as hexadecimal digits: SHA-256 in lower case, MD5 in upper case.\n"
    "TEXT is digested one byte per character, as the program digests texts (characters beyond Latin-1 do not\n"
    "keep their value); --file digests the exact bytes of a file.\n"
    "Put \"--\" before a TEXT that begins with \"--\".\n";

constexpr const char* kCommand = "qotarn-tool digest: ";

int fail(ToolStreams& io, const QString& message) {
    io.err << kCommand << message << '\n';
    return 1;
}

std::optional<QString> sha256OfFile(const QString& path) {
    const std::optional<QByteArray> digest = clsSHA256::digestFile(path);
    if (!digest) {
        return std::nullopt;
    }
    return QString::fromLatin1(digest->toHex());
}

} // namespace

int runDigestCommand(const QStringList& args, ToolStreams& io) {
    std::optional<QString> file;
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (optionsEnded) {
            positional.append(word);
        } else if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            io.out << kUsage;
            return 0;
        } else if (word == QLatin1String("--file")) {
            if (i + 1 >= args.size()) {
                return fail(io, QStringLiteral("--file needs a path"));
            }
            file = args[++i];
        } else if (word.startsWith(QLatin1String("--"))) {
            return fail(io, QStringLiteral("unknown option %1 (see qotarn-tool digest --help)").arg(word));
        } else {
            positional.append(word);
        }
    }
    const qsizetype expected = file ? 1 : 2;
    if (positional.size() != expected ||
        (positional[0] != QLatin1String("sha256") && positional[0] != QLatin1String("md5"))) {
        return fail(io, QStringLiteral("expected sha256|md5 and either TEXT or --file PATH (see qotarn-tool digest "
                                       "--help)"));
    }
    const bool sha256 = positional[0] == QLatin1String("sha256");
    std::optional<QString> digest;
    if (file) {
        digest = sha256 ? sha256OfFile(*file) : std::optional<QString>(clsMD5().DigestFileToHexStr(*file));
        if (!digest || digest->isEmpty()) {
            return fail(io, QStringLiteral("cannot read %1").arg(*file));
        }
    } else if (sha256) {
        QString text = positional[1];
        digest = clsSHA256().SHA256(text);
    } else {
        digest = clsMD5().DigestStrToHexStr(positional[1]);
    }
    io.out << *digest << '\n';
    return 0;
}
