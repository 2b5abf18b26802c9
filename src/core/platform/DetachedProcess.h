// Starting a program that outlives its starter and receives its input on a pipe: the way to hand a secret (a
// database password) to a helper program without putting it on the command line or in the environment, where other
// users of the machine could read it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Starts program (an absolute path) with the arguments, detached: it is not a child of this process, nobody waits
// for it and it runs on when this process ends. Its standard input reads the input bytes, then end of file; its
// standard output and error go to the null device; it inherits the environment and no other open file. The input
// is written into the pipe before the program starts, so it must fit the pipe (at most 4096 bytes). Returns the
// program's process id once it is running, nullopt when it could not be started.
[[nodiscard]] std::optional<qint64> startDetachedWithInput(const QString& program, const QStringList& arguments,
                                                           const QByteArray& input);
