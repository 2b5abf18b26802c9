// The duration text.
#include "hostinfo/DurationText.h"

#include <cmath>

namespace {

// Splits a duration into whole parts and writes them as text. splitDuration does the arithmetic,
// and FormatDuration only chooses how many parts to show. Negative values count as zero.
constexpr double kLargest = 2147483647.0;

QString twoDigits(qint64 value) {
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

} // namespace

DurationParts splitDuration(double value, int unit) {
    DurationParts parts;
    // The raw value is compared before any conversion, so the limit lies near 24.8 days in
    // milliseconds but near 68 years in seconds.
    if (value > kLargest) {
        parts.overflow = true;
        return parts;
    }
    const bool inSeconds = unit == kDurationSeconds;
    const double oneDay = inSeconds ? 86400.0 : 86400000.0;
    // The remainder below one second is dropped.
    qint64 seconds = static_cast<qint64>(std::floor(std::max(0.0, inSeconds ? value : value / 1000.0)));
    // 90061 s becomes 1 day, 1 hour, 1 minute and 1 second, while 86400 s keeps its 24 hours.
    if (value >= oneDay + 1.0) {
        parts.days = seconds / 86400;
        seconds -= parts.days * 86400;
    }
    parts.hours = seconds / 3600;
    parts.minutes = static_cast<int>((seconds % 3600) / 60);
    parts.seconds = static_cast<int>(seconds % 60);
    return parts;
}

QString FormatDuration(double value, int unit, int style) {
    const DurationParts parts = splitDuration(value, unit);
    if (parts.overflow) {
        return QStringLiteral("OFg OFh OFm OFs");
    }
    // Only the hours left after the days are split off appear: 90061 s reads "01h 01m 01s" in the
    // default style.
    const QString hours = twoDigits(parts.hours) + QStringLiteral("h");
    switch (style) {
    case 1:
        return {};
    case 2:
        return hours;
    case 3:
        return hours + QStringLiteral(" ") + twoDigits(parts.minutes) + QStringLiteral("m");
    default:
        return hours + QStringLiteral(" ") + twoDigits(parts.minutes) + QStringLiteral("m ") +
               twoDigits(parts.seconds) + QStringLiteral("s");
    }
}
