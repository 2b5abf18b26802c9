// The interface every qotarn-tool subcommand implements, so that commands can be run in-process by tests.
#pragma once

#include <QStringList>
#include <iosfwd>

struct ToolStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // The error stream is a terminal a person watches: long commands show their progress there. Never when it goes
    // to a file or a pipe, where the progress lines would only be noise.
    bool errIsTerminal = false;
};

// The whole tool: args are the words after the program's name; returns the process exit code.
[[nodiscard]] int runQotarnTool(const QStringList& args, ToolStreams& io);

// Each returns the process exit code; args are the words after the subcommand's name.
[[nodiscard]] int runCipherCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runTextCipherCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runDigestCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runInitCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runConfigCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runDbCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runScoreCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runImportCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runDemoCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runExportCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runAttachCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runAuditCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runServerCommand(const QStringList& args, ToolStreams& io);

// The whole of standard input as UTF-8 text, without one final line end (LF or CR LF) as echo or an editor
// leaves it.
[[nodiscard]] QString readInputText(std::istream& in);
[[nodiscard]] int runBackupCommand(const QStringList& args, ToolStreams& io);
[[nodiscard]] int runRestoreCommand(const QStringList& args, ToolStreams& io);

// Writes text as UTF-8.
std::ostream& operator<<(std::ostream& os, const QString& text);

// Who holds the program's single-instance lock of the installation, for a refusal: the program itself, or another
// command of the tool ("qotarn-tool restore (pid 4242)").
struct InstanceLockHolder {
    bool program = false;
    QString text;
};
[[nodiscard]] InstanceLockHolder instanceLockHolder(const QString& lockFile);

// A value read from a file, the registry or the command line as the tool's messages show it: control characters
// (C0, DEL, C1: escape sequences, line breaks, NUL), the line and paragraph separators, and the bidirectional and
// other invisible format characters (U+202E, U+2066, zero-width spaces, U+FEFF...) written as escapes, "\x1B",
// "\u202E", so that nothing a file holds moves the cursor, recolours the terminal, ends the line or reorders it.
// Every message that shows such a value shows it through this.
[[nodiscard]] QString printable(const QString& value);
