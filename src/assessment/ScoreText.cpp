// Two-decimal score texts, their reading back, and weight texts.
#include "assessment/ScoreText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The largest double has 309 integer digits; two decimals, a sign and a comma fit well inside.
constexpr std::size_t kTextCapacity = 330;

// Writes the hundredths of value (rounded as formatScore documents) as decimal digits without leading zeros into
// out and returns how many were written; negative tells whether the value was below zero.
std::size_t hundredthsDigits(double value, char* out, bool& negative) {
    // 15 significant digits: d.dddddddddddddde[+-]xx
    std::array<char, 32> sci{};
    // Precision 14 puts every character at a fixed offset: one digit, the point, 14 digits, then
    // 'e' and the signed exponent. The value must be finite, since "inf" or "nan" would break
    // these offsets; formatScoreInto filters those out first.
    const auto result = std::to_chars(sci.data(), sci.data() + sci.size(), value, std::chars_format::scientific, 14);
    const char* p = sci.data();
    negative = *p == '-';
    if (negative) {
        ++p;
    }
    std::array<char, 15> digits{};
    digits[0] = p[0];
    std::memcpy(digits.data() + 1, p + 2, 14);
    const char* e = p + 16; // 'e'
    int exponent = 0;
    std::from_chars(e + 2, result.ptr, exponent);
    if (e[1] == '-') {
        exponent = -exponent;
    }

    // Digits at or above the hundredths place.
    const int kept = exponent + 3;
    std::size_t n = 0;
    if (kept <= 0) {
        // With kept == 0 the first digit stands in the thousandths place and alone decides the
        // rounding: 0.005 gives 1 hundredth, 0.0049 gives 0. Anything smaller is 0.
        out[n++] = kept == 0 && digits[0] >= '5' ? '1' : '0';
        return n;
    }
    // All 15 digits lie at or above the hundredths, so nothing is rounded and zeros fill the
    // remaining places. This branch also keeps digits[kept] below inside the array.
    if (kept >= 15) {
        std::memcpy(out, digits.data(), 15);
        n = 15;
        while (n < static_cast<std::size_t>(kept)) {
            out[n++] = '0';
        }
        return n;
    }
    std::memcpy(out + 1, digits.data(), static_cast<std::size_t>(kept));
    out[0] = '0'; // room for a carry out of the first digit
    n = static_cast<std::size_t>(kept) + 1;
    // The first dropped digit decides alone. 2.675 has the digits 267 and then 5, giving 268;
    // 9.995 carries through 0999 to 1000.
    if (digits[static_cast<std::size_t>(kept)] >= '5') {
        std::size_t i = n;
        while (i-- > 0) {
            if (out[i] == '9') {
                out[i] = '0';
            } else {
                ++out[i];
                break;
            }
        }
    }
    // Removes the unused carry place and other leading zeros but leaves one digit, so zero stays
    // "0". The ranges overlap, hence memmove.
    std::size_t lead = 0;
    while (lead + 1 < n && out[lead] == '0') {
        ++lead;
    }
    std::memmove(out, out + lead, n - lead);
    return n - lead;
}

// Writes no terminator; the returned length is the only end mark, and out must have room for
// kTextCapacity characters.
std::size_t formatScoreInto(double value, char* out) {
    if (!std::isfinite(value)) {
        std::memcpy(out, "0,00", 4);
        return 4;
    }
    std::array<char, kTextCapacity> digits{};
    bool negative = false;
    // The digits start two places in, leaving room for the padding zeros put in front below; at
    // least one digit comes back, so two are enough.
    std::size_t n = hundredthsDigits(value, digits.data() + 2, negative);
    const bool zero = n == 1 && digits[2] == '0';
    // At least one integer digit and always two decimals: pad "5" to "005".
    char* first = digits.data() + 2;
    while (n < 3) {
        *--first = '0';
        ++n;
    }
    std::size_t pos = 0;
    // Tested after rounding, so -0.001 shows "0,00" and not "-0,00".
    if (negative && !zero) {
        out[pos++] = '-';
    }
    std::memcpy(out + pos, first, n - 2);
    pos += n - 2;
    out[pos++] = ',';
    out[pos++] = first[n - 2];
    out[pos++] = first[n - 1];
    return pos;
}

// Reads an ASCII number with the given decimal separators; blanks around it are allowed.
std::optional<double> parseNumber(QStringView text, bool acceptPoint) {
    text = text.trimmed();
    std::array<char, 64> buffer{};
    // A text of 64 characters or more is refused, which keeps the writes below inside the buffer.
    if (text.isEmpty() || static_cast<std::size_t>(text.size()) >= buffer.size()) {
        return std::nullopt;
    }
    std::size_t n = 0;
    bool separatorSeen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            buffer[n++] = static_cast<char>(c);
        } else if (c == u'-' && i == 0) {
            // A minus counts only as the first character; a plus sign, an exponent or a grouping
            // blank makes the text unreadable.
            buffer[n++] = '-';
        } else if ((c == u',' || (acceptPoint && c == u'.')) && !separatorSeen) {
            // Just one separator is taken, so "1.234,5" is refused even where the point is
            // accepted.
            separatorSeen = true;
            buffer[n++] = '.';
        } else {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto result = std::from_chars(buffer.data(), buffer.data() + n, value);
    // Catches texts that pass the character check without being numbers, such as "-" or a lone
    // comma.
    if (result.ec != std::errc{} || result.ptr != buffer.data() + n) {
        return std::nullopt;
    }
    return value;
}

} // namespace

QString formatScore(double value) {
    std::array<char, kTextCapacity> text{};
    const std::size_t n = formatScoreInto(value, text.data());
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(n));
}

// Goes through the formatted text so that the number always equals what is shown: 2.675 gives
// 2.68, and a non-finite value gives 0.
double roundScore(double value) {
    std::array<char, kTextCapacity> text{};
    const std::size_t n = formatScoreInto(value, text.data());
    // from_chars reads only the point as decimal separator and would stop at a comma, losing the
    // decimals.
    std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), ',', '.');
    double rounded = 0;
    std::from_chars(text.data(), text.data() + n, rounded);
    return rounded;
}

std::optional<double> parseScoreText(QStringView text) {
    return parseNumber(text, false);
}

double scoreTextValue(QStringView text) {
    return parseNumber(text, false).value_or(0.0);
}

QString weightText(double weight) {
    std::array<char, 48> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), weight, std::chars_format::general, 15);
    QString shown = QString::fromLatin1(text.data(), result.ptr - text.data());
    shown.replace(QLatin1Char('.'), QLatin1Char(','));
    return shown;
}

std::optional<double> numberFromVariant(const QVariant& value) {
    if (value.isNull()) {
        return 0.0;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Infinity and NaN are refused here so that they cannot spread through a mean.
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    case QMetaType::QString:
        return parseNumber(value.toString(), true);
    case QMetaType::QByteArray:
        return parseNumber(QString::fromLatin1(value.toByteArray()), true);
    default:
        return std::nullopt;
    }
}
