// qotarn-tool init: makes a new program folder from the factory tree built into the tool.
#include "HomeArguments.h"
#include "ToolCommand.h"
#include "core/Installation.h"
#include "core/ProgramFolder.h"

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

bool acceptsNoWords(const QStringList& words) {
    return words.isEmpty();
}

} // namespace

int runInitCommand(const QStringList& args, ToolStreams& io) {
    const auto parsed = parseHomeArguments(args, "init", printInitUsage, acceptsNoWords, io);
    if (const int* exitCode = std::get_if<int>(&parsed)) {
        return *exitCode;
    }
    const QString& home = std::get<HomeArguments>(parsed).home;
    QString error;
    if (!MakeProgramFolder(home, error)) {
        io.err << "qotarn-tool init: " << error << '\n';
        return 1;
    }
    io.out << "program folder made: " << Installation(home).programFolder() << '\n';
    return 0;
}
