// qotarn-tool digest: the SHA-256 or MD5 digest of a text or a file, in the letter case the program uses.
#include "CommandLine.h"
#include "ToolCommand.h"
#include "crypto/clsMD5.h"
#include "crypto/clsSHA256.h"

#include <optional>
#include <ostream>

namespace {

constexpr const char* kDigestUsage =
    "Usage: qotarn-tool digest sha256|md5 TEXT\n"
    "       qotarn-tool digest sha256|md5 --file PATH\n"
    "\n"
    "Prints the digest as hexadecimal digits: SHA-256 in lower case, MD5 in upper case.\n"
    "TEXT is digested one byte per character, as the program digests texts (characters beyond Latin-1 do not\n"
    "keep their value); --file digests the exact bytes of a file.\n"
    "Put \"--\" before a TEXT that begins with \"-\".\n";

// Passes an unreadable file on as nullopt. toHex writes lower-case digits, which is the letter
// case promised for SHA-256.
std::optional<QString> sha256OfFile(const QString& path) {
    const std::optional<QByteArray> digest = clsSHA256::digestFile(path);
    if (!digest) {
        return std::nullopt;
    }
    return QString::fromLatin1(digest->toHex());
}

} // namespace

// Picks one of four routes, from the algorithm and from whether --file is set, and brings them
// together in one optional text that is printed at the end.
int runDigestCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("digest", QString::fromUtf8(kDigestUsage));
    line.addOption(QStringLiteral("file"), QStringLiteral("PATH"));
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    const std::optional<QString> file =
        line.isSet(QStringLiteral("file")) ? std::optional<QString>(line.value(QStringLiteral("file"))) : std::nullopt;
    const QStringList& positional = line.positional();
    // With --file only the algorithm name is positional; without it the TEXT follows. The size is
    // compared before positional[0] is read, so an empty list is never indexed.
    const qsizetype expected = file ? 1 : 2;
    if (positional.size() != expected ||
        (positional[0] != QLatin1String("sha256") && positional[0] != QLatin1String("md5"))) {
        return line.usageError(io, QStringLiteral("expected sha256|md5 and either TEXT or --file PATH"));
    }
    const bool sha256 = positional[0] == QLatin1String("sha256");
    std::optional<QString> digest;
    if (file) {
        // The two algorithms report failure differently: SHA-256 by nullopt, MD5 by an empty text,
        // hence the double test below. An empty file is not mistaken for a failure, since even its
        // MD5 digest has 32 digits.
        digest = sha256 ? sha256OfFile(*file) : std::optional<QString>(clsMD5().DigestFileToHexStr(*file));
        if (!digest || digest->isEmpty()) {
            return line.fail(io, QStringLiteral("cannot read %1").arg(*file));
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
