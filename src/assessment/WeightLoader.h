// Loading the indicator weights from the rows of the PesiIndicatori table, and the notices the tracing panel
// shows when the weights cannot be read.
#pragma once

#include "assessment/IndicatorWeights.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <span>

// One row of PesiIndicatori as the loader reads it. An empty optional is a field the row set does not have;
// a null Indicatore reads as the empty text.
struct WeightRow {
    std::optional<QString> indicatore;
    std::optional<QVariant> peso;
};

// Sets the defaults, then takes each row's Peso into the weight whose whole key equals the row's trimmed
// Indicatore, compared without regard to case; a row whose key is no weight's changes nothing. False when there
// are no rows, or at the first row that cannot be read (a missing field, a Peso that is not a number): the
// weights of the rows before it stay, the others keep their defaults.
//
// The key is compared whole: taking a weight whenever the row's key merely contains it would let longer keys
// overwrite shorter ones (the row pIDMIDPDRS would set pIDM and pDRS, every pVM... row pVM, and so on).
[[nodiscard]] bool CaricaPesiIndicatori(IndicatorWeights& weights, std::span<const WeightRow> rows);

// What the tracing panel shows while it loads its weights. The query failure panel (colour 255) shows
// kWeightsAccessFailedText, CR LF and the database's error description; each notice lasts kWeightsNoticeMs.
inline constexpr QStringView kWeightsAccessFailedText = u"ACCESSO DATI NON RIUSCITO";
// After the weights table could not be queried.
inline constexpr QStringView kWeightsTableUnreachableNotice =
    u"Non è stato possibile collegare la tabella dei pesi\r\n\r\nSaranno assunti i valori di default";
// After CaricaPesiIndicatori returned false.
inline constexpr QStringView kWeightsNotFoundNotice =
    u"Non è stato possibile trovare il file dei pesi\r\n\r\nSaranno assunti i valori di default";
inline constexpr int kWeightsNoticeMs = 1500;
