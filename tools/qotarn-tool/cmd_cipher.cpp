// qotarn-tool cipher: not available in this build yet.
#include "ToolCommand.h"

#include <ostream>

int runCipherCommand(const QStringList& /*args*/, ToolStreams& io)
{
    io.err << "qotarn-tool cipher: not available in this build\n";
    return 1;
}
