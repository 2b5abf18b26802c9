// The arguments of the subcommands that work on a program folder: --home DIR (else QOTARN_HOME), --help and the
// command's own words.
#pragma once

#include "ToolCommand.h"

#include <QString>
#include <QStringList>
#include <iosfwd>
#include <optional>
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

// Removes a switch (such as --allow-homonyms) from the arguments; true when it was there.
[[nodiscard]] bool takeSwitch(QStringList& args, const QString& name);
// Removes an option with its value (such as --cases 100) from the arguments: the value, an empty text when the
// option has no value after it, nullopt when the option is absent.
[[nodiscard]] std::optional<QString> takeOptionValue(QStringList& args, const QString& name);
