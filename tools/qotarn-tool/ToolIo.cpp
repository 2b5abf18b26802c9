// Text output helpers shared by the subcommands.
#include "ToolCommand.h"

#include <ostream>

std::ostream& operator<<(std::ostream& os, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return os.write(utf8.constData(), utf8.size());
}
