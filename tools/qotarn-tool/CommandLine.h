// The one option parser of every qotarn-tool command (over QCommandLineParser) and its one failure path: --help
// on every command, --home DIR (or --home=DIR) on the commands that work on a program folder, and every refusal
// as one line "qotarn-tool <command>: <reason>" on standard error with exit status 1.
#pragma once

#include "ToolCommand.h"
#include "core/Installation.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

class CommandLine {
public:
    // command: the command's name ("cipher"); usage: its help text, printed by --help.
    CommandLine(const char* command, QString usage);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // A flag (valueName empty) or an option with a value ("--algo NAME", also "--algo=NAME").
    void addOption(const QString& name, const QString& valueName = {});
    // --home DIR, read with home() and existingInstallation().
    void addHomeOption();

    // Parses the words after the command's name. Nothing when the command goes on; else the exit status it ends
    // with: 0 after --help (the usage on standard output), 1 after an unknown option or a missing value (one line
    // naming the option on standard error).
    [[nodiscard]] std::optional<int> parse(const QStringList& args, ToolStreams& io);

    [[nodiscard]] bool isSet(const QString& name) const;
    [[nodiscard]] QString value(const QString& name) const;
    [[nodiscard]] const QStringList& positional() const { return m_positional; }

    // The program folder: --home, else the environment variable QOTARN_HOME; empty when neither names one.
    [[nodiscard]] QString home() const;
    // The installation of home() that must already exist; nothing after a one-line error.
    [[nodiscard]] std::optional<Installation> existingInstallation(ToolStreams& io) const;

    // One line "qotarn-tool <command>: <message>" on standard error, the message shown through printable();
    // returns 1, the status to exit with.
    [[nodiscard]] int fail(ToolStreams& io, const QString& message) const;
    // A command line the command cannot run: the reason and where the usage is; returns 1.
    [[nodiscard]] int usageError(ToolStreams& io, const QString& message) const;

private:
    QString m_command;
    QString m_usage;
    QCommandLineParser m_parser;
    QStringList m_positional;
};
