// qotarn-tool db: not available in this build yet.
#include "ToolCommand.h"

#include <ostream>

int runDbCommand(const QStringList& /*args*/, ToolStreams& io)
{
    io.err << "qotarn-tool db: not available in this build\n";
    return 1;
}
