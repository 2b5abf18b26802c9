// The common utilities every subsystem calls: file operations (wildcards allowed, system paths accepted), text
// files, time-stamp codes, random numbers, and the hand-over of a screen capture to the viewer module. They never
// throw: failures are results (true/false, or 0 for success and 99 for failure).
#pragma once

#include <QString>
#include <cstdint>

// Every path below may be written the system's way ("c:\QOTARN\x", "...\SYSTEM\grafiqo\12.*"): see NativePath.

// True when a file matches the path (wildcards allowed).
[[nodiscard]] bool FileExists(const QString& path);
// Copies, replacing the target atomically (a failed copy leaves the old target); true on success.
[[nodiscard]] bool CopyFileOver(const QString& source, const QString& target);
// Deletes every file matching the path or pattern; false when nothing matches or a match could not be deleted.
bool DeleteFileIfAny(const QString& pattern);
// Creates the folder (and its parents): 0 when it exists afterwards, 99 otherwise.
int MakeFolder(const QString& path);
// The path ending in exactly one separator (backslashes become separators); an empty path stays empty.
[[nodiscard]] QString AddBackslash(const QString& path);
// Replaces the file with the text followed by CR LF: 0, or 99 on failure. With confirm, the message panel tells
// "File scritto con successo! Grazie." or "Attenzione errore nella funzione".
int WriteTextFile(const QString& text, const QString& path, bool confirm = false);
// The whole file as text; empty when it is missing or unreadable.
[[nodiscard]] QString ReadTextFile(const QString& path);

// Decimal text of the absolute value of the 32-bit hash of the text: never negative, always a 32-bit number
// (the one hash whose absolute value does not fit gives 2147483647).
[[nodiscard]] QString TimeStampCode(const QString& text);
// TimeStampCode's rule for a given hash value.
[[nodiscard]] QString TimeStampCodeFromHash(std::int32_t hash);
// Decimal text of the 64-bit hash of the text (unsigned).
[[nodiscard]] QString TimeStampName(const QString& text);
// A uniformly drawn integer from low to high inclusive.
[[nodiscard]] int RandomInRange(int low, int high);
// A random real number in [0, 1).
[[nodiscard]] double RandomReal();

// The spool folder with its trailing separator: the one start-up resolved, else the system folder +
// dirSpoolSystema.
[[nodiscard]] QString SpoolFolder();
// The file a screen capture writes when no name is given: "immagine.bmp" in the spool folder.
[[nodiscard]] QString DefaultScreenShotFile();
// The viewer program to start: the program folder + viewerProgram when that file exists, else the file of that
// name beside the running program (where the program's own helper programs are installed) when it exists there.
[[nodiscard]] QString viewerProgramPath(const QString& programFolder, const QString& viewerProgram);
// The screen capture's last steps: writes the viewer's command file (FileComandoVisualizzatore, relative to the
// program folder) for the bitmap and its comment and, with runViewer, starts viewerProgramPath with the command
// file as its argument, without waiting. 0, or 99 when either step fails.
int HandToViewer(const QString& viewerProgram, bool runViewer, const QString& bitmapFile, const QString& comment);
