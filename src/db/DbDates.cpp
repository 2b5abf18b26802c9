// Date and time texts of the databases.
#include "db/DbDates.h"

namespace {

// Writes dates and moments in one fixed text form each and reads both back. The parsers trim the
// text, let its length (10 or 19 characters) choose the form, then let Qt check the values, so a
// wrong length or an impossible date gives nullopt. An invalid date or moment is written as a null
// string.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");
constexpr qsizetype kDateLength = 10;
constexpr qsizetype kDateTimeLength = 19;

} // namespace

QString dbDateText(const QDate& date) {
    return date.isValid() ? date.toString(kDateFormat) : QString();
}

QString dbDateTimeText(const QDateTime& moment) {
    // The stored text carries no zone: a moment kept in another zone is written as its local time.
    return moment.isValid() ? moment.toLocalTime().toString(kDateTimeFormat) : QString();
}

std::optional<QDate> parseDbDate(QStringView text) {
    text = text.trimmed();
    if (text.size() != kDateLength && text.size() != kDateTimeLength) {
        return std::nullopt;
    }
    // The time part must be valid too: "2024-05-01T99:00:00" gives nullopt, not its date.
    if (text.size() == kDateTimeLength && !parseDbDateTime(text)) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(text.left(kDateLength).toString(), kDateFormat);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDateTime> parseDbDateTime(QStringView text) {
    text = text.trimmed();
    if (text.size() == kDateLength) {
        const QDate date = QDate::fromString(text.toString(), kDateFormat);
        // startOfDay gives the day's first existing moment where a clock change skips midnight.
        return date.isValid() ? std::optional<QDateTime>(date.startOfDay()) : std::nullopt;
    }
    if (text.size() != kDateTimeLength) {
        return std::nullopt;
    }
    const QDateTime moment = QDateTime::fromString(text.toString(), kDateTimeFormat);
    return moment.isValid() ? std::optional<QDateTime>(moment) : std::nullopt;
}
