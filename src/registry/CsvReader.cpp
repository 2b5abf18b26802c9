// The CSV reader.
#include "registry/CsvReader.h"

#include <QStringDecoder>

namespace {

// Turns the bytes of a CSV text into records in two stages. The bytes are first decoded as a
// whole, strictly, and only when that fails are they walked again line by line to find the number
// for the message. A single loop then goes over the characters, keeping its place in a few flags
// that it shares with two closures, one ending a field and one ending a record. A failure at
// either stage gives up the whole text, so no partial list comes back.
Result<QString> decodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError()) {
        return text;
    }
    // Name the first line that does not decode.
    int line = 1;
    qsizetype start = 0;
    // The bound is inclusive so that a last line without a line feed is tried too, even an empty
    // one. A line feed byte never occurs inside a multi-byte UTF-8 sequence, so cutting there
    // splits no character.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        QStringDecoder lineDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decodedLine = lineDecoder.decode(bytes.sliced(start, end - start));
        if (lineDecoder.hasError()) {
            break;
        }
        start = end + 1;
        ++line;
    }
    return Result<QString>::failure(QStringLiteral("line %1: the text is not UTF-8").arg(line));
}

} // namespace

Result<QList<CsvRecord>> readCsv(const QByteArray& bytes) {
    using Records = Result<QList<CsvRecord>>;
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        view = view.sliced(3);
    }
    const Result<QString> decoded = decodeUtf8(view);
    if (!decoded) {
        return decoded.status();
    }
    const QString& text = *decoded;

    QList<CsvRecord> records;
    CsvRecord record;
    QString field;
    int line = 1;
    bool quoted = false;       // inside a quoted field
    bool afterQuote = false;   // a quoted field has just closed
    bool fieldStarted = false; // the record has a field or a separator so far
    const auto endField = [&] {
        record.fields << field;
        field.clear();
        afterQuote = false;
    };
    const auto endRecord = [&] {
        // An empty line leaves all three conditions false and adds nothing. A line of just "" is a
        // record with one empty field, and "a," gives two fields, the second empty.
        if (fieldStarted || !field.isEmpty() || afterQuote) {
            endField();
            records << record;
        }
        record = CsvRecord{};
        fieldStarted = false;
    };

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Runs before the character is used, so the record keeps the line of its first character
        // even when a quoted field carries it over several lines.
        if (record.fields.isEmpty() && !fieldStarted && field.isEmpty()) {
            record.line = line;
        }
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    // Steps over the second quote of the pair, which would otherwise be taken for
                    // the closing one: "a""b" in the file gives a"b.
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == u'\n') {
                    ++line;
                }
                field += c;
            }
            continue;
        }
        if (c == u',') {
            fieldStarted = true;
            endField();
        } else if (c == u'\n' || c == u'\r') {
            // CR LF is taken as one line end; handled separately, the two would count as two lines
            // and shift the numbers in later messages.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;
            }
            endRecord();
            ++line;
        } else if (afterQuote) {
            // Commas and line ends were handled above, so whatever else follows a closing quote,
            // even a blank, ends up here.
            return Records::failure(QStringLiteral("line %1: text after the closing quote of a field").arg(line));
        } else if (c == u'"') {
            if (!field.isEmpty()) {
                return Records::failure(QStringLiteral("line %1: a quote inside a field that is not quoted").arg(line));
            }
            quoted = true;
            fieldStarted = true;
        } else {
            field += c;
        }
    }
    if (quoted) {
        // An unclosed quote swallows the rest of the text, so the message names the line where the
        // record began, not the last one.
        return Records::failure(QStringLiteral("line %1: a quoted field is not closed").arg(record.line));
    }
    // Takes in a last record that has no line end after it; after a final line end this adds
    // nothing.
    endRecord();
    return records;
}
