// The dispatcher of qotarn-tool: the first word names the command, the rest is the command's.
#include "ToolCommand.h"
#include "qotarn_version.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <array>
#include <ostream>
#include <string>

namespace {

// Maps the first word of the command line to a function through one table, which also feeds the
// help text, so a command added there is both listed and runnable. The tool's own --help and
// --version count only as the first word; after a command name they go to that command with the
// rest. While a command runs, the process-wide application name is changed to tell lock files who
// holds them, and it is put back when the command ends.
struct CommandEntry {
    const char* name;
    const char* summary;
    int (*run)(const QStringList&, ToolStreams&);
};

// The help prints the rows in this order. The declared size must equal the number of rows: with
// too few rows the last entry would have a null name, which the loops below read as text.
constexpr std::array<CommandEntry, 15> kCommands{{
    {"cipher", "encipher or decipher a file in the ciphered container (Twofish or Blowfish)", &runCipherCommand},
    {"text-cipher", "encipher or decipher a short text with the text cipher", &runTextCipherCommand},
    {"digest", "SHA-256 or MD5 digest of a text or a file", &runDigestCommand},
    {"init", "make a new program folder from the factory tree", &runInitCommand},
    {"config", "read or store the ciphered configuration of an installation", &runConfigCommand},
    {"db", "check the registry database of an installation, change a database password", &runDbCommand},
    {"backup", "make a reserve copy of an installation's registry (qobak.cvd + qobak.key)", &runBackupCommand},
    {"restore", "restore an installation's registry from a reserve copy", &runRestoreCommand},
    {"score", "score a tracing sheet given as JSON on standard input", &runScoreCommand},
    {"import", "add cases from a CSV file to an installation's registry", &runImportCommand},
    {"demo", "make a new program folder filled with demonstration cases", &runDemoCommand},
    {"export", "write an installation's tracings as a CSV file for statistics programs", &runExportCommand},
    {"attach", "attach still pictures to a tracing of an installation's registry", &runAttachCommand},
    {"audit", "list the audit trail of an installation's registry (every change of its rows)", &runAuditCommand},
    {"server", "switch an installation's registry to a PostgreSQL server, copy it there and back", &runServerCommand},
}};

void printUsage(std::ostream& os) {
    os << "qotarn-tool " << QOTARN_VERSION_TEXT << " - command-line companion of QO-TARN\n\n"
       << "Usage: qotarn-tool <command> [options]\n"
       << "       qotarn-tool <command> --help\n\n"
       << "Commands:\n";
    for (const auto& command : kCommands) {
        // Pads names to a 14-character column: "text-cipher" has 11 characters and gets 3 spaces.
        // A name may not exceed 14, since the unsigned subtraction would wrap to a huge count and
        // std::string would throw.
        os << "  " << command.name << std::string(14 - std::char_traits<char>::length(command.name), ' ')
           << command.summary << '\n';
    }
}

} // namespace

int runQotarnTool(const QStringList& args, ToolStreams& io) {
    if (args.isEmpty()) {
        printUsage(io.err);
        return 1;
    }
    const QString& name = args.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printUsage(io.out);
        return 0;
    }
    if (name == QLatin1String("--version")) {
        io.out << "qotarn-tool " << QOTARN_VERSION_TEXT << '\n';
        return 0;
    }
    for (const auto& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            // The command names itself in the locks it holds, so that whoever finds one taken can say who holds it
            // ("qotarn-tool import (pid 4242)").
            const QString previous = QCoreApplication::applicationName();
            QString holder = QStringLiteral("qotarn-tool ") + name;
            // Only db adds its subcommand, giving "qotarn-tool db passwd"; the word is looked for
            // anywhere in the arguments, not just right after the name.
            for (const QString& word : {QStringLiteral("passwd"), QStringLiteral("check")}) {
                if (name == QLatin1String("db") && args.contains(word)) {
                    holder += u' ' + word;
                }
            }
            QCoreApplication::setApplicationName(holder);
            // The guard puts the old name back once run() has returned its exit code, or when an
            // exception leaves it.
            const auto putBack = qScopeGuard([&previous] { QCoreApplication::setApplicationName(previous); });
            return command.run(args.mid(1), io);
        }
    }
    io.err << "qotarn-tool: unknown command '" << name << "' (see qotarn-tool --help)\n";
    return 1;
}
