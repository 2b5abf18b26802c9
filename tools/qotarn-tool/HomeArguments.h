// The arguments of the subcommands that work on a program folder: --home DIR (else QOTARN_HOME), --help and the
// command's own words.
#pragma once

#include "ToolCommand.h"

#include <QString>
#include <QStringList>
#include <iosfwd>
#include <variant>

struct HomeArguments {
    QString home; // never empty
    QStringList words;
};

using UsagePrinter = void (*)(std::ostream&);

// The parsed arguments, or the exit code the command ends with: 0 after --help (usage on standard output);
// 1 after an unknown option, words the command does not accept (usage on standard error), or when no program
// folder is named. acceptsWords tells whether the command's words are the ones it expects.
[[nodiscard]] std::variant<HomeArguments, int> parseHomeArguments(const QStringList& args, const char* command,
                                                                  UsagePrinter printUsage,
                                                                  bool (*acceptsWords)(const QStringList&),
                                                                  ToolStreams& io);
