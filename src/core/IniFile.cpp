// The INI layer of the configuration file.
#include "core/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Turns INI bytes into a list of lines, each holding its raw bytes beside a parsed kind, name and
// value. load() passes the file's bytes to setContent(), which splits them and has parseLine()
// classify each line. Lookups and edits go through findEntry() on the parsed fields, while
// content() and save() write the raw bytes alone. An edit must therefore update both forms of a
// line, or the saved file and the values read back would differ.
QString decodeLine(const QByteArray& raw) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(raw);
    // Stateless decoding reports a sequence cut off at the end of the line as an error instead of
    // waiting for more bytes. Latin-1 maps every byte to a character, so the fallback cannot fail.
    if (utf8.hasError()) {
        return QString::fromLatin1(raw);
    }
    return text;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimLeft(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && isBlank(text.at(start))) {
        ++start;
    }
    return text.mid(start);
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString singleLine(const QString& value) {
    QString result = value;
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

} // namespace

bool IniFile::load(const QString& path) {
    // Clearing before the file is touched makes the early returns leave an empty content, not the
    // lines of a file loaded before.
    m_lines.clear();
    QFile file(path);
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return false;
    }
    setContent(bytes);
    return true;
}

void IniFile::setContent(const QByteArray& bytes) {
    m_lines.clear();
    if (bytes.isEmpty()) {
        return;
    }
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty last piece; dropping that piece keeps
    // content() from adding an extra line on each save. The CR is cut from each line below.
    QList<QByteArray> rawLines = bytes.split('\n');
    if (rawLines.last().isEmpty()) {
        rawLines.removeLast(); // the end of the last line, not a line
    }
    for (QByteArray& raw : rawLines) {
        if (raw.endsWith('\r')) {
            raw.chop(1);
        }
        m_lines.push_back(parseLine(raw));
    }
}

IniFile::Line IniFile::parseLine(const QByteArray& raw) {
    Line line;
    line.raw = raw;
    QString text = decodeLine(raw);
    // A byte order mark would hide a '[' or become part of the first key name. It is taken off the
    // decoded text only; raw keeps it.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) {
        return line;
    }
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        // "[Data] x" gives the section "Data". An unclosed "[Data" stays Other, so it does not end
        // the current section and the entries below it still belong to the section above.
        if (close > 0) {
            line.kind = Line::Kind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // Covers both a line without '=' (-1) and one that starts with it (0), which has no key name.
    if (equals <= 0) {
        return line;
    }
    // Blanks are cut on the left only: "  DBStaff = x" yields the name "DBStaff " and the value
    // "x". The trimmed name serves just to reject a key made of blanks.
    const QString name = trimLeft(text.left(equals));
    if (name.trimmed().isEmpty()) {
        return line;
    }
    line.kind = Line::Kind::Entry;
    line.name = name;
    line.value = text.mid(equals + 1).trimmed();
    return line;
}

QByteArray IniFile::content() const {
    QByteArray bytes;
    for (const Line& line : m_lines) {
        bytes += line.raw;
        bytes += "\r\n";
    }
    return bytes;
}

bool IniFile::save(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = content();
    // On a short write the temporary file is dropped, so the file already at path keeps its
    // content.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// An exact name wins over a trimmed match even when it comes later: with "Key =1" followed by
// "Key=2", looking for "Key" returns the second line. The first trimmed match is remembered and
// used when the scan ends without an exact one. Each header resets inSection, so repeated blocks
// of the same section are all searched.
qsizetype IniFile::findEntry(const QString& section, const QString& key) const {
    qsizetype trimmedMatch = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < static_cast<qsizetype>(m_lines.size()); ++i) {
        const Line& line = m_lines[static_cast<size_t>(i)];
        if (line.kind == Line::Kind::Section) {
            inSection = sameName(line.name, section);
        } else if (inSection && line.kind == Line::Kind::Entry) {
            if (sameName(line.name, key)) {
                return i;
            }
            if (trimmedMatch < 0 && sameName(line.name.trimmed(), key.trimmed())) {
                trimmedMatch = i;
            }
        }
    }
    return trimmedMatch;
}

std::optional<QString> IniFile::find(const QString& section, const QString& key) const {
    const qsizetype index = findEntry(section, key);
    if (index < 0) {
        return std::nullopt;
    }
    return m_lines[static_cast<size_t>(index)].value;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
    return find(section, key).value_or(defaultValue);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const QString text = singleLine(value);
    const qsizetype existing = findEntry(section, key);
    if (existing >= 0) {
        Line& line = m_lines[static_cast<size_t>(existing)];
        line.value = text.trimmed();
        // The raw line is rebuilt from the name as found, so a key matched through trimming keeps
        // its final blank. Blanks around the new value go into raw but not into value, which is
        // what parsing the line again would give.
        line.raw = (line.name + QLatin1Char('=') + text).toUtf8();
        return;
    }
    Line entry;
    entry.kind = Line::Kind::Entry;
    entry.name = key;
    entry.value = text.trimmed();
    entry.raw = (key + QLatin1Char('=') + text).toUtf8();

    // After the last entry of the first block of the section.
    qsizetype insertAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < static_cast<qsizetype>(m_lines.size()); ++i) {
        const Line& line = m_lines[static_cast<size_t>(i)];
        if (line.kind == Line::Kind::Section) {
            // The next header ends the search, even one with the same name, so a new key goes into
            // the first block of a repeated section.
            if (inSection) {
                break;
            }
            inSection = sameName(line.name, section);
            if (inSection) {
                insertAt = i + 1;
            }
        } else if (inSection && line.kind == Line::Kind::Entry) {
            // With "[A]", "x=1", a blank line and "[B]", insertAt moves from 1 to 2, and the new
            // entry lands before the blank line that separates the sections.
            insertAt = i + 1;
        }
    }
    if (insertAt >= 0) {
        m_lines.insert(m_lines.begin() + insertAt, entry);
        return;
    }
    // Separates the new section from the text above with one empty line, unless the content is
    // empty or already ends with a blank line.
    if (!m_lines.empty() && !m_lines.back().raw.trimmed().isEmpty()) {
        m_lines.push_back(Line{});
    }
    Line header;
    header.kind = Line::Kind::Section;
    header.name = section;
    header.raw = (QLatin1Char('[') + section + QLatin1Char(']')).toUtf8();
    m_lines.push_back(header);
    m_lines.push_back(entry);
}

// Erases one line per call. When the key is repeated, the next findEntry() returns the following
// duplicate, so find() may still give a value afterwards.
void IniFile::remove(const QString& section, const QString& key) {
    const qsizetype existing = findEntry(section, key);
    if (existing >= 0) {
        m_lines.erase(m_lines.begin() + existing);
    }
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Line& line : m_lines) {
        if (line.kind == Line::Kind::Section && !names.contains(line.name, Qt::CaseInsensitive)) {
            names.append(line.name);
        }
    }
    return names;
}
