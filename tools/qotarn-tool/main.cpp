// qotarn-tool: the technician's command-line companion of QO-TARN.
#include "ToolCommand.h"
#include "core/platform/PlatformLayer.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool standardErrorIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    // Files the tool makes (program folders, deciphered copies) are for their owner only.
    restrictNewFilesToOwner();
    QCoreApplication app(argc, argv);
    ToolStreams io{std::cin, std::cout, std::cerr, standardErrorIsTerminal()};
    return runQotarnTool(app.arguments().mid(1), io);
}
