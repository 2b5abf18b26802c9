// qotarn-tool digest: not available in this build yet.
#include "ToolCommand.h"

#include <ostream>

int runDigestCommand(const QStringList& /*args*/, ToolStreams& io)
{
    io.err << "qotarn-tool digest: not available in this build\n";
    return 1;
}
