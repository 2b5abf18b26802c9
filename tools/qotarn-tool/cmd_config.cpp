// qotarn-tool config: not available in this build yet.
#include "ToolCommand.h"

#include <ostream>

int runConfigCommand(const QStringList& /*args*/, ToolStreams& io)
{
    io.err << "qotarn-tool config: not available in this build\n";
    return 1;
}
