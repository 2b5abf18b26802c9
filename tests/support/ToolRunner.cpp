// The in-process tool runner.
#include "support/ToolRunner.h"

#include <algorithm>
#include <sstream>

// Runs a command on string streams and gathers its exit code and both texts; error lines are
// counted by newline, so a last line without one is not counted.
int ToolRun::errLines() const {
    return static_cast<int>(std::count(err.begin(), err.end(), '\n'));
}

ToolRun runTool(ToolCommandFunction command, const QStringList& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    ToolStreams io{in, out, err};
    ToolRun result;
    result.code = command(args, io);
    result.out = out.str();
    result.err = err.str();
    return result;
}
