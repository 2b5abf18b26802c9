// qotarn-tool init: makes a new program folder from the factory tree built into the tool.
#include "ToolCommand.h"
#include "shell/Installation.h"
#include "shell/ProgramFolder.h"

#include <ostream>

namespace {

void printInitUsage(std::ostream& os) {
    os << "Usage: qotarn-tool init --home DIR\n\n"
       << "Makes DIR a new QO-TARN program folder from the factory tree: the SYSTEM folder with its sub-folders,\n"
       << "the ciphered configuration sys.key, the empty registry qo.cvd and staff database staff.cvd, the\n"
       << "templates, skins and demonstration page. DIR is created when missing. A folder that already holds an\n"
       << "installation (a SYSTEM folder) is refused and left untouched.\n"
       << "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";
}

} // namespace

int runInitCommand(const QStringList& args, ToolStreams& io) {
    QString home;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printInitUsage(io.out);
            return 0;
        }
        if (arg == QLatin1String("--home") && i + 1 < args.size()) {
            home = args.at(++i);
        } else {
            io.err << "qotarn-tool init: unexpected argument '" << arg << "'\n";
            printInitUsage(io.err);
            return 1;
        }
    }
    if (home.isEmpty()) {
        home = qEnvironmentVariable("QOTARN_HOME");
    }
    if (home.isEmpty()) {
        io.err << "qotarn-tool init: no program folder: give --home DIR or set QOTARN_HOME\n";
        return 1;
    }
    QString error;
    if (!MakeProgramFolder(home, error)) {
        io.err << "qotarn-tool init: " << error << '\n';
        return 1;
    }
    io.out << "program folder made: " << Installation(home).programFolder() << '\n';
    return 0;
}
