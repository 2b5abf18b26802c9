// The duration text of the recording estimates: hours, minutes and seconds of a value in seconds or milliseconds.
#pragma once

#include <QString>

inline constexpr int kDurationSeconds = 2; // any other unit is milliseconds

// The parts of a duration, largest first; days are split off only when the value exceeds one day by at least one
// unit (86400001 ms, 86401 s), so exactly one day stays 24 hours.
struct DurationParts {
    bool overflow = false; // the value is beyond 2147483647
    qint64 days = 0;
    qint64 hours = 0;
    int minutes = 0;
    int seconds = 0;
};
[[nodiscard]] DurationParts splitDuration(double value, int unit);

// style 1: no text; 2: "HHh"; 3: "HHh MMm"; any other: "HHh MMm SSs" (two digits at least, days not written).
// A value beyond 2147483647 gives "OFg OFh OFm OFs".
[[nodiscard]] QString FormatDuration(double value, int unit, int style);
