// qotarn-tool: the technician's command-line companion of QO-TARN.
#include "ToolCommand.h"
#include "qotarn_version.h"

#include <QCoreApplication>
#include <array>
#include <iostream>

namespace {

struct CommandEntry {
    const char* name;
    const char* summary;
    int (*run)(const QStringList&, ToolStreams&);
};

constexpr std::array<CommandEntry, 9> kCommands{{
    {"cipher", "encipher or decipher a file in the ciphered container (Twofish or Blowfish)", &runCipherCommand},
    {"text-cipher", "encipher or decipher a short text with the text cipher", &runTextCipherCommand},
    {"digest", "SHA-256 or MD5 digest of a text or a file", &runDigestCommand},
    {"init", "make a new program folder from the factory tree", &runInitCommand},
    {"config", "read or store the ciphered configuration of an installation", &runConfigCommand},
    {"db", "check the registry database of an installation", &runDbCommand},
    {"backup", "make a reserve copy of an installation's registry (qobak.cvd + qobak.key)", &runBackupCommand},
    {"restore", "restore an installation's registry from a reserve copy", &runRestoreCommand},
    {"score", "score a tracing sheet given as JSON on standard input", &runScoreCommand},
}};

void printUsage(std::ostream& os) {
    os << "qotarn-tool " << QOTARN_VERSION_TEXT << " - command-line companion of QO-TARN\n\n"
       << "Usage: qotarn-tool <command> [options]\n"
       << "       qotarn-tool <command> --help\n\n"
       << "Commands:\n";
    for (const auto& command : kCommands) {
        os << "  " << command.name << std::string(14 - std::char_traits<char>::length(command.name), ' ')
           << command.summary << '\n';
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        printUsage(std::cerr);
        return 1;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printUsage(std::cout);
        return 0;
    }
    if (name == QLatin1String("--version")) {
        std::cout << "qotarn-tool " << QOTARN_VERSION_TEXT << '\n';
        return 0;
    }
    for (const auto& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            ToolStreams io{std::cin, std::cout, std::cerr};
            return command.run(args, io);
        }
    }
    std::cerr << "qotarn-tool: unknown command '" << name << "' (see qotarn-tool --help)\n";
    return 1;
}
