// The completion file of a reserve copy made by the compacting tool, which the program starts and never awaits:
// the tool tells there how the copy went, and the maintenance panel reads it while it is open and the next time it
// opens, so that a copy is announced only when it succeeded and a failed or interrupted one is reported.
//
// NAME.esito beside NAME.cvd, a plain INI text (it holds no secret):
//
//     [COPIA DI RISERVA]
//     Stato=richiesta | in corso | riuscita | fallita
//     Richiesta=<the token of the panel's request, given to the tool as -richiesta:TOKEN>
//     Inizio=<dd/MM/yyyy HH:mm:ss>
//     Fine=<dd/MM/yyyy HH:mm:ss>
//     Esito=<one line: the rows copied, or what failed>
//     Annunciato=0 | 1   (the panel has told the user)
//
// "richiesta" is written by the panel before it starts the tool, "in corso" by the tool once it holds the copy's
// lock, "riuscita" or "fallita" by the tool at its end. A state "richiesta" or "in corso" whose copy lock is not
// held any more belongs to a tool that was stopped before its end.
#pragma once

#include "base/Result.h"

#include <QString>

enum class CopyState { None, Requested, Running, Succeeded, Failed };

struct CopyStatus {
    CopyState state = CopyState::None;
    QString request;
    QString started;
    QString finished;
    QString message;
    bool announced = false;
};

// NAME.esito for NAME.cvd.
[[nodiscard]] QString copyStatusFile(const QString& copyFile);
// A missing or unreadable file reads as state None.
[[nodiscard]] CopyStatus readCopyStatus(const QString& path);
// Replaces the file in one step.
[[nodiscard]] Status writeCopyStatus(const QString& path, const CopyStatus& status);
