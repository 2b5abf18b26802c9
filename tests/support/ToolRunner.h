// Runs a qotarn-tool command in-process with its standard streams captured.
#pragma once

#include "ToolCommand.h"

#include <QStringList>
#include <string>

struct ToolRun {
    int code = 0;
    std::string out;
    std::string err;

    // The error output's number of lines.
    [[nodiscard]] int errLines() const;
};

using ToolCommandFunction = int (*)(const QStringList&, ToolStreams&);

// One command (or the whole tool, runQotarnTool), input given as its standard input.
[[nodiscard]] ToolRun runTool(ToolCommandFunction command, const QStringList& args, const std::string& input = {});
