// The compacting tool JC, seen from the program: where it is, how it is started (a separate process, never awaited,
// the registry password on its standard input, never on its command line), and how its outcome comes back through
// the completion file (CopyStatus.h).
//
// Command line: JC -src:<registry file> -dest:<copy file> [-richiesta:<token>]; the password is the first line of
// its standard input. It prints its progress, writes the completion file and exits 0 when the copy is made, 1 when
// it failed (the previous copy is kept), 2 for a wrong command line.
#pragma once

#include "base/Result.h"
#include "core/Installation.h"

#include <QString>
#include <QStringList>
#include <optional>

// The tool's name as the installation spells it (JC.exe on Windows).
[[nodiscard]] QString compactingToolFileName();
// Where the tool is: in the folder "\system" of the program folder when it is there (as the installation places
// it), else beside the running program (as it is built and installed here).
[[nodiscard]] QString compactingToolPath(const Installation& where);
// `pictures`: the folder of attached pictures the copy carries, when it is not the one beside the registry file
// (a registry on a server); empty otherwise.
[[nodiscard]] QStringList compactingToolArguments(const QString& source, const QString& destination,
                                                  const QString& request, const QString& pictures = QString());

// Writes the request into the completion file and starts the tool through the desktop service, the password on its
// standard input. Returns the request's token, or the failure (also written into the completion file).
[[nodiscard]] Result<QString> startCompactingTool(const QString& program, const QString& source,
                                                  const QString& destination, const QString& password,
                                                  const QString& pictures = QString());

// The end of a copy, as the panel tells it.
struct CopyOutcome {
    bool succeeded = false;
    QString message; // the tool's line: the rows copied, or what failed
};

// The outcome of the copy asked for with this token, once the tool is done with it (or was stopped); nullopt while
// it is still running or has not begun.
[[nodiscard]] std::optional<CopyOutcome> requestOutcome(const QString& copyFile, const QString& token);
// The outcome of the last copy when nobody has told it yet and the tool is not running any more.
[[nodiscard]] std::optional<CopyOutcome> unannouncedOutcome(const QString& copyFile);
// Records that the last outcome has been told.
void markOutcomeAnnounced(const QString& copyFile);
