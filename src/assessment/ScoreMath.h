// The arithmetic of the tracing sheet that works on plain values: the means, the normalisation of a raw group
// value to its 0-100 total, the exam table and the index levels.
#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>
#include <span>

enum class MeanKind { Arithmetic, Harmonic, Quadratic };

// "aritmetica", "armonica", "quadratica"; any other text, the empty text included, is the arithmetic mean.
[[nodiscard]] MeanKind meanKindFromText(QStringView kind);

// The mean of the values (the number of values is the number of answers, zeros included). The harmonic mean
// takes only values above 0 into the sum of reciprocals but counts every value; when no value is above 0 it is 0.
// No values give 0.
[[nodiscard]] double CalcolaMedia(std::span<const double> values, MeanKind kind);

inline constexpr int kErrorExpectedArray = 20000;
inline constexpr int kErrorNotNumeric = 20001;
inline constexpr QStringView kErrorExpectedArrayText = u"Expected: Array";
inline constexpr QStringView kErrorNotNumericText = u"At least one element in the array is not numeric";

struct MeanResult {
    double value = 0;
    int errorNumber = 0; // 0, kErrorExpectedArray or kErrorNotNumeric
    QString errorText;
    [[nodiscard]] bool ok() const { return errorNumber == 0; }
};

// CalcolaMedia over loosely typed values: values must be a list (QVariantList or QStringList), else error 20000;
// each element must be null (counts 0), a number or a number text, else error 20001.
[[nodiscard]] MeanResult CalcolaMedia(const QVariant& values, QStringView kind);

// (value - minimum) * 100 / (maximum - minimum) with two decimals (formatScore); "0,0" when the mapping fails
// (maximum equal to minimum, or a result that is not a finite number).
[[nodiscard]] QString NormalizzaPunteggio(double value, double minimum, double maximum);

// The exams total shown for the raw exam score v: fixed texts from 20,00 down to 1,50 for v from 5 down to
// -15, and above 5 the normalised v (minimum -15) followed by a blank.
[[nodiscard]] QString examsTotalText(double examScore, double examsMaximum);

// The level stored with a tracing for its stored index: 1 for 15 < QO < 30, 2 for QO > 30, otherwise 0
// (0 or less, exactly 15 and exactly 30 included).
[[nodiscard]] int indexLevel(double storedIndex);
// "NO Indicazione", "Indicazione intervento", "Indicazione Endometriosi"; empty for any other level.
[[nodiscard]] QString indexLevelText(int level);
