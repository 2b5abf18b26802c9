// How dates and times are stored in the databases: ISO 8601 text, "yyyy-MM-dd" for a date and
// "yyyy-MM-ddTHH:mm:ss" (local time, no zone) for a moment. Both sort correctly as text.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

[[nodiscard]] QString dbDateText(const QDate& date);
[[nodiscard]] QString dbDateTimeText(const QDateTime& moment);

// A stored date; a stored moment gives its date part. Nullopt for any other text.
[[nodiscard]] std::optional<QDate> parseDbDate(QStringView text);
// A stored moment; a stored date gives its midnight. Nullopt for any other text.
[[nodiscard]] std::optional<QDateTime> parseDbDateTime(QStringView text);
