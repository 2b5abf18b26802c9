// Means, normalisation, the exam table and the index levels.
#include "assessment/ScoreMath.h"

#include "assessment/ScoreText.h"

#include <QStringList>
#include <cmath>
#include <vector>

// Works on plain values without keeping any state between calls. The loosely typed mean checks and
// converts its elements, then hands them to the numeric mean, which does the arithmetic.
// Normalised totals leave as text from formatScore, and the exams total uses that same
// normalisation only for its top range. The index level is a bare number that a separate function
// turns into its wording.
MeanKind meanKindFromText(QStringView kind) {
    // The comparison is exact: a different case or a blank around the word falls through to the
    // arithmetic mean.
    if (kind == u"armonica") {
        return MeanKind::Harmonic;
    }
    if (kind == u"quadratica") {
        return MeanKind::Quadratic;
    }
    return MeanKind::Arithmetic;
}

double CalcolaMedia(std::span<const double> values, MeanKind kind) {
    if (values.empty()) {
        return 0.0;
    }
    const auto count = static_cast<double>(values.size());
    double sum = 0.0;
    switch (kind) {
    case MeanKind::Arithmetic:
        for (const double x : values) {
            sum += x;
        }
        return sum / count;
    case MeanKind::Harmonic:
        for (const double x : values) {
            // Skipping 0 avoids a division by zero, yet the value still counts below: 2, 0 and 4
            // give 3 / 0.75 = 4.
            if (x > 0) {
                sum += 1.0 / x;
            }
        }
        return sum > 0 ? count / sum : 0.0;
    case MeanKind::Quadratic:
        for (const double x : values) {
            sum += x * x;
        }
        return std::sqrt(sum / count);
    }
    return 0.0;
}

// Errors are reported in the result instead of thrown, and value stays 0 then, so ok() must be
// checked to tell a failure from a real mean of 0.
MeanResult CalcolaMedia(const QVariant& values, QStringView kind) {
    MeanResult result;
    QVariantList list;
    if (values.typeId() == QMetaType::QVariantList) {
        list = values.toList();
    } else if (values.typeId() == QMetaType::QStringList) {
        for (const QString& text : values.toStringList()) {
            list.append(text);
        }
    } else {
        result.errorNumber = kErrorExpectedArray;
        result.errorText = kErrorExpectedArrayText.toString();
        return result;
    }
    std::vector<double> numbers;
    numbers.reserve(static_cast<std::size_t>(list.size()));
    for (const QVariant& element : list) {
        // A boolean is an answer state, not a score.
        const std::optional<double> number =
            element.typeId() == QMetaType::Bool ? std::nullopt : numberFromVariant(element);
        // One unreadable element rejects the whole list; no mean is made of the remaining ones.
        if (!number) {
            result.errorNumber = kErrorNotNumeric;
            result.errorText = kErrorNotNumericText.toString();
            return result;
        }
        numbers.push_back(*number);
    }
    // An empty list arrives here without an error and gives 0.
    result.value = CalcolaMedia(numbers, meanKindFromText(kind));
    return result;
}

// The result is not clamped: a value above the maximum gives more than 100 and one below the
// minimum a negative text.
QString NormalizzaPunteggio(double value, double minimum, double maximum) {
    const double range = maximum - minimum;
    const double mapped = range != 0.0 ? (value - minimum) * 100.0 / range : 0.0;
    // Checked here because formatScore would turn a non-finite number into "0,00", and the failure
    // text "0,0" would be lost.
    if (range == 0.0 || !std::isfinite(mapped)) {
        return QStringLiteral("0,0");
    }
    return formatScore(mapped);
}

// The tests run from high to low and each relies on the earlier ones having failed, so their order
// matters. A border belongs to the upper step: -2.5 gives "10,00" and -5 gives "7,50".
QString examsTotalText(double v, double examsMaximum) {
    if (v > 5) {
        // For v = 7 and a maximum of 15 this is 22 * 100 / 30, shown as "73,33" plus the blank,
        // which parseScoreText trims when reading back.
        return NormalizzaPunteggio(v, -15.0, examsMaximum) + QLatin1Char(' ');
    }
    if (v > 0) {
        return QStringLiteral("20,00");
    }
    if (v == 0) {
        return QStringLiteral("0,00");
    }
    if (v >= -2.5) {
        return QStringLiteral("10,00");
    }
    if (v >= -5) {
        return QStringLiteral("7,50");
    }
    if (v >= -7.5) {
        return QStringLiteral("3,30");
    }
    return QStringLiteral("1,50");
}

// Each border belongs to the level below it: 15 gives 0, 30 gives 1 and 30.01 gives 2.
int indexLevel(double storedIndex) {
    // The level rises with the index: an index of exactly 30 is already an indication for surgery (the older rule
    // dropped it back to level 0 between 29.99 and 30.01). Rows stored under that rule keep their stored level.
    if (storedIndex > 15 && storedIndex <= 30) {
        return 1;
    }
    if (storedIndex > 30) {
        return 2;
    }
    return 0;
}

QString indexLevelText(int level) {
    switch (level) {
    case 0:
        return QStringLiteral("NO Indicazione");
    case 1:
        return QStringLiteral("Indicazione intervento");
    case 2:
        return QStringLiteral("Indicazione Endometriosi");
    default:
        return {};
    }
}
