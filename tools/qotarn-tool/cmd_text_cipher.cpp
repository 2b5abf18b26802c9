// qotarn-tool text-cipher: not available in this build yet.
#include "ToolCommand.h"

#include <ostream>

int runTextCipherCommand(const QStringList& /*args*/, ToolStreams& io)
{
    io.err << "qotarn-tool text-cipher: not available in this build\n";
    return 1;
}
