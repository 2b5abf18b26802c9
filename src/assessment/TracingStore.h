// The tracing record in the registry: the checks and texts of the register command, and storing a registered
// tracing with its two chart files (AssegnaRecordSetDelTracciatoPuntato); the rows are read with
// registry/tables/TracingReads.h. Everything works on the run's open registry connection.
#pragma once

#include "base/Result.h"
#include "registry/tables/TracingReads.h"
#include "registry/tables/TracingRow.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class Database;

// --- the register command ---

enum class RegistrationCheck {
    Ok,
    IndexNotComputed,        // the index shown is below 1: refused
    DateMissing,             // no date: refused
    DateBeforeFirstInterview // a new tracing dated before the first interview: asks the physician
};

// The checks of the register command, in their order. shownIndex is the index label's value; date is the date
// editor's (empty for the empty mask or a text that is no date); only an editable date (a new tracing) is
// compared with the first-interview date.
[[nodiscard]] RegistrationCheck checkRegistration(double shownIndex, const std::optional<QDate>& date,
                                                  bool dateEditable, const std::optional<QDate>& firstInterview);

// The date editor's text, day/month/year: empty for the empty mask "__/__/____" and for a text that is no date.
[[nodiscard]] std::optional<QDate> parseTracingDate(QStringView text);
inline constexpr QStringView kEmptyDateMask = u"__/__/____";

inline constexpr QStringView kIndexNotComputedText = u"ATTENZIONE, Valore di Varenta non calcolato!";
[[nodiscard]] QString dateMissingText();
[[nodiscard]] QString dateBeforeFirstInterviewText();
// The modal notice after a registration (kRegisteredNoticeMs).
[[nodiscard]] QString registeredNotice();
inline constexpr int kRegisteredNoticeMs = 1111;
// The message after a failed store (colour code 255).
[[nodiscard]] QString graveStoreErrorText(int errorNumber, const QString& description, const QString& source);

// --- storing ---

struct TracingRegistration {
    // What the sheet stores (TracingSheet::storeScoresInto): QO, LivelloQO, the totals, answers and raw values.
    TracingRow scores;
    QDate tracingDate;
    QString installationCode;
    // The contents of the radial chart's ".GGB" file and of the group chart's ".GGV" file.
    QByteArray radialChart;
    QByteArray groupChart;
};

// The chart file names of a tracing row (registry/tables/ChartFiles.h): "<ordinal>-<number>.GGB" and ".GGV".
[[nodiscard]] QString radialChartFileName(const TracingRow& row);
[[nodiscard]] QString groupChartFileName(const TracingRow& row);

struct StoredTracing {
    // Why a chart file could not be written into the chart folder; empty when both were.
    QString chartFilesError;
    // True when nothing was stored: the row was stored, renumbered or deleted by another workstation or program
    // since `current` was read, and is not overwritten.
    bool changedElsewhere = false;
};

// Stores a registration into the tracing row `current` (a row PuntaADOControlloTracciato gave, which names its ID,
// NumeroPaziente and OrdinaleFollowup). The chart files are written first, whole or not at all, into the chart
// folder (created when missing); then, in one transaction, the row's columns in the register command's order
// (the totals, answers and raw values, fileGrafoBase, fileGrafoVenn, DataTracciato, CodiceCliente) and the bytes of
// both charts into GrafoVenn and GrafoBase. A chart file that cannot be written keeps its previous file and path,
// the rest is stored (the chart bytes too) and the outcome says why; any failure of the database leaves the whole
// row as it was. It stores only if the row still holds what `current` holds in the columns it writes and those that
// name its chart files (changedElsewhere otherwise, with nothing written).
[[nodiscard]] Result<StoredTracing> AssegnaRecordSetDelTracciatoPuntato(Database& db, const QString& systemFolder,
                                                                        const TracingRow& current,
                                                                        const TracingRegistration& registration);
