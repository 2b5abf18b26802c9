// qotarn-tool score: not available in this build yet.
#include "ToolCommand.h"

#include <ostream>

int runScoreCommand(const QStringList& /*args*/, ToolStreams& io)
{
    io.err << "qotarn-tool score: not available in this build\n";
    return 1;
}
