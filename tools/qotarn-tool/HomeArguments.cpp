// Parsing of --home DIR for the subcommands that work on a program folder.
#include "HomeArguments.h"

#include <ostream>

// Splits a subcommand's arguments into the program folder and the words left over, or ends the
// command early with an exit code as the variant's other alternative. A "--" word other than
// --help and --home is refused here, so a command takes its own options out first with
// takeSwitch() and takeOptionValue(), which shorten the list in place.
std::variant<HomeArguments, int> parseHomeArguments(const QStringList& args, const char* command,
                                                    UsagePrinter printUsage, bool (*acceptsWords)(const QStringList&),
                                                    ToolStreams& io) {
    HomeArguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(io.out);
            return 0;
        }
        // A --home that is the last word has no value and falls through to the unknown-option
        // refusal.
        if (arg == QLatin1String("--home") && i + 1 < args.size()) {
            parsed.home = args.at(++i);
        } else if (arg.startsWith(QLatin1String("--"))) {
            io.err << "qotarn-tool " << command << ": unknown option '" << arg << "'\n";
            return 1;
        } else {
            parsed.words.append(arg);
        }
    }
    if (!acceptsWords(parsed.words)) {
        printUsage(io.err);
        return 1;
    }
    if (parsed.home.isEmpty()) {
        parsed.home = qEnvironmentVariable("QOTARN_HOME");
    }
    if (parsed.home.isEmpty()) {
        io.err << "qotarn-tool " << command << ": no program folder: give --home DIR or set QOTARN_HOME\n";
        return 1;
    }
    return parsed;
}

bool takeSwitch(QStringList& args, const QString& name) {
    return args.removeAll(name) > 0;
}

std::optional<QString> takeOptionValue(QStringList& args, const QString& name) {
    const qsizetype at = args.indexOf(name);
    if (at < 0) {
        return std::nullopt;
    }
    // With the name gone, its value has the same index: in "--cases 100 x", removing item 0 puts
    // "100" at 0, and takeAt() leaves "x".
    args.removeAt(at);
    return at < args.size() ? args.takeAt(at) : QString();
}
