// qotarn-tool init: not available in this build yet.
#include "ToolCommand.h"

#include <ostream>

int runInitCommand(const QStringList& /*args*/, ToolStreams& io)
{
    io.err << "qotarn-tool init: not available in this build\n";
    return 1;
}
