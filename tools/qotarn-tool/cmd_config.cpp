// qotarn-tool config: the technician's access to an installation's ciphered configuration.
#include "CommandLine.h"
#include "ToolCommand.h"
#include "core/ConfigFile.h"
#include "core/Installation.h"
#include "core/UserOutputPath.h"

#include <QFile>
#include <QSaveFile>
#include <istream>
#include <iterator>
#include <ostream>

namespace {

// Moves the configuration between its enciphered place and a plain file or stream. The command
// function checks the two words and puts the installation in force, then hands over to one of two
// helpers, which take the installation from that shared state and not from an argument.
// Deciphering, validation and storing are done by the two configuration calls; the helpers only
// carry bytes and report errors.
constexpr const char* kConfigUsage =
    "Usage: qotarn-tool config decrypt --home DIR OUT\n"
    "       qotarn-tool config encrypt --home DIR IN\n\n"
    "decrypt  writes the installation's configuration (SYSTEM/sys.key deciphered, or SYSTEM/sys.sys when\n"
    "         that plain override exists) as plain text into OUT; OUT '-' is the standard output. OUT may\n"
    "         not be a file of the installation (its system folder, spia.sys, a reserve copy's files).\n"
    "encrypt  stores the plain configuration IN ('-' is the standard input) back: it is enciphered into\n"
    "         SYSTEM/sys.key, which is replaced in one step (and written into SYSTEM/sys.sys too when that\n"
    "         override exists, since start-up enciphers it again). The previous sys.key is kept beside it as\n"
    "         SYSTEM/sys.key.bak (replaced each time). A text that is no whole configuration is refused and\n"
    "         nothing changes: it must hold the section [STRUTTURA SISTEMA] with the database passwords\n"
    "         PWDBRecords and \"PWDBStaff \" (enciphered with the text cipher under the cipher key in use).\n"
    "The plain configuration holds the enciphered database passwords: delete OUT when done.\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

int decrypt(const CommandLine& line, const QString& out, ToolStreams& io) {
    const Result<QByteArray> plain = ReadPlainConfig();
    if (!plain) {
        return line.fail(io, plain.error());
    }
    if (out == QLatin1String("-")) {
        // The bytes are written raw and with their length, not as formatted text, so a redirected
        // output holds exactly what was deciphered.
        io.out.write(plain->constData(), plain->size());
        io.out.flush();
        // The stream is tested after the flush, since a closed pipe or a full disk may show only
        // then; the exit status is the only sign of it.
        return io.out ? 0 : 1;
    }
    // Reached only for a real file: standard output has already returned and has no path to check.
    if (const Status allowed = checkUserOutputPath(installation(), out); !allowed) {
        return line.fail(io, allowed.error() + QStringLiteral("; nothing was written"));
    }
    QSaveFile file(out);
    // A failure in any of the three steps leaves a file already at OUT with its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(*plain) != plain->size() || !file.commit()) {
        return line.fail(io, QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    }
    return 0;
}

int encrypt(const CommandLine& line, const QString& in, ToolStreams& io) {
    QByteArray plain;
    if (in == QLatin1String("-")) {
        // These iterators take every byte, spaces and line ends included; formatted reading would
        // skip them and change the text.
        const std::string text{std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>()};
        plain = QByteArray::fromStdString(text);
    } else {
        QFile file(in);
        if (!file.open(QIODevice::ReadOnly)) {
            return line.fail(io, QStringLiteral("cannot read %1: %2").arg(in, file.errorString()));
        }
        plain = file.readAll();
    }
    // An empty or cut-off text is not judged in this function: it goes on as it is, and a refusal
    // comes back as the status.
    if (Status stored = StorePlainConfig(plain); !stored) {
        return line.fail(io, stored.error());
    }
    io.out << "configuration stored in " << printable(installation().configFile()) << '\n';
    return 0;
}

} // namespace

int runConfigCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("config", QString::fromUtf8(kConfigUsage));
    line.addHomeOption();
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    const QStringList& words = line.positional();
    // The count is tested first, because asking an empty list for its first word is not allowed.
    // It also guarantees the second word used at the end.
    if (words.size() != 2 || (words.first() != QLatin1String("decrypt") && words.first() != QLatin1String("encrypt"))) {
        return line.usageError(io, QStringLiteral("expected decrypt OUT or encrypt IN"));
    }
    const std::optional<Installation> found = line.existingInstallation(io);
    if (!found) {
        return 1;
    }
    // Must stand before the helpers are called and live as long as they run, since they ask for
    // the installation in force.
    const ScopedInstallation scoped{*found};
    return words.first() == QLatin1String("decrypt") ? decrypt(line, words.at(1), io) : encrypt(line, words.at(1), io);
}
