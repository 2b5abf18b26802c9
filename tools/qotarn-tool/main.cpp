// qotarn-tool: the technician's command-line companion of QO-TARN.
#include "ToolCommand.h"
#include "core/platform/PlatformLayer.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char* argv[]) {
    // Files the tool makes (program folders, deciphered copies) are for their owner only.
    restrictNewFilesToOwner();
    QCoreApplication app(argc, argv);
    ToolStreams io{std::cin, std::cout, std::cerr};
    return runQotarnTool(app.arguments().mid(1), io);
}
