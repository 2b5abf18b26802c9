// Number texts of the tracing sheet: scores, totals and the index are handed from one computation to the next as
// label texts with two decimals and the decimal comma; weights are shown in their shortest decimal form.
#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

// The value with two decimals and the decimal comma, pattern "##0.00" ("0,50", "13,13", "-15,00", "102,11").
// Rounding is half away from zero applied to the value's 15-significant-digit decimal form, which is how the
// registry's original platform formatted numbers: 13.125 gives "13,13", and 2.675 (held in binary as
// 2.67499999999999982...) reads 2.67500000000000 at 15 digits and gives "2,68". Stored tracings were computed
// that way, so every score the sheet shows must round the same. A value that rounds to zero shows "0,00" without
// a sign; a value that is not finite shows "0,00".
[[nodiscard]] QString formatScore(double value);

// The value rounded to two decimals by the same rule as formatScore (what storing a label's value keeps).
[[nodiscard]] double roundScore(double value);

// Reads a label text back: optional blanks around, an optional minus sign, digits and at most one decimal comma.
// Empty when the text is not such a number.
[[nodiscard]] std::optional<double> parseScoreText(QStringView text);

// parseScoreText, with 0 for a text that cannot be read.
[[nodiscard]] double scoreTextValue(QStringView text);

// A weight as text: its shortest decimal form at 15 significant digits, with the decimal comma ("1", "1,5").
[[nodiscard]] QString weightText(double weight);

// A stored field or a typed value as a number: null is 0, numbers are themselves, booleans 1 or 0, texts are read
// with a decimal comma or a decimal point. Empty for anything else (an unreadable text, a list, a date ...).
[[nodiscard]] std::optional<double> numberFromVariant(const QVariant& value);
