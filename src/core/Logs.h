// The six logs of the program: the entry writer with its formats and StartLogs, which opens them for the run.
#pragma once

#include "core/LgLogger.h"

#include <QString>

enum class LogId {
    System,      // FileLogSistema, "sys.log"
    Acquisition, // FileLogCattura, "cattura.log"
    Database,    // FileLogDataBase, "db.log"
    Error,       // "korbaerr.log"
    Staff,       // "korbastaff.log"
    History,     // "korbasto.log"
};

// The logger of one log; before StartLogs (or when its folder is missing) writes to it fail silently.
[[nodiscard]] LgLogger& appLog(LogId id);

// Composes one entry and writes it with a single WriteLine. Formats: 1 date : text; 2 text; 3 rule, date : text;
// 4 date : text, rule; 5 rule, date : text, rule; 7 the five-line program entry. 0 and any other number act as 1.
void WriteLogEntry(LgLogger& logger, const QString& text, int format);

// Opens the six logs in the log folder (settings().folders.DirLogs, given its trailing separator; when start-up has
// not resolved it, the system folder + DirLogs). A missing log is created with the header; an existing one is
// appended to. The folder is never created: without it every log fails silently.
void StartLogs();
// Closes the six logs (their lines are already on disk).
void CloseLogs();

// The header of a new log, three lines, with the current general date.
[[nodiscard]] QString logHeaderText();
// The program file name without extension, as format 7 shows it.
[[nodiscard]] QString programFileName();
