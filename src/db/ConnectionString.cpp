// Making and reading connection strings.
#include "db/ConnectionString.h"

#include "core/Installation.h"
#include "crypto/CipherProcedures.h"

#include <QDir>

namespace {

// Writes and reads the key=value text that carries a database path and its password.
// makeConnectionString quotes values that would otherwise be misread, and parseConnectionString
// undoes that quoting, so a change to one side needs the same change to the other.
// BuildConnectionString joins the pieces: it resolves the file's path, deciphers the password and
// formats both.
const QString kDataSourceKey = QStringLiteral("Data Source");
const QString kPasswordKey = QStringLiteral("Password");

bool needsQuotes(const QString& value) {
    if (value.isEmpty()) {
        // Leaves before front() and back(), which need a non-empty string. An empty value is
        // written as nothing after the '=' and reads back as empty.
        return false;
    }
    return value.contains(u';') || value.contains(u'=') || value.contains(u'"') || value.contains(u'\'') ||
           value.front().isSpace() || value.back().isSpace();
}

QString quoted(const QString& value) {
    if (!needsQuotes(value)) {
        return value;
    }
    QString escaped = value;
    // With the quotes doubled, a"b;c is written as "a""b;c" and the reader takes the pair as one
    // quote.
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + escaped + u'"';
}

} // namespace

QString makeConnectionString(const QString& dataSource, const QString& password) {
    return kDataSourceKey + u'=' + quoted(dataSource) + u';' + kPasswordKey + u'=' + quoted(password);
}

std::optional<ConnectionInfo> parseConnectionString(const QString& text) {
    std::optional<QString> dataSource;
    QString password;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        while (pos < size && (text.at(pos).isSpace() || text.at(pos) == u';')) {
            ++pos;
        }
        if (pos >= size) {
            break;
        }
        const qsizetype equals = text.indexOf(u'=', pos);
        if (equals < 0) {
            // Text without a further '=' cannot be a key and value, so the whole string is refused
            // instead of a part being used.
            return std::nullopt;
        }
        const QString key = text.mid(pos, equals - pos).trimmed();
        pos = equals + 1;
        while (pos < size && text.at(pos).isSpace()) {
            ++pos;
        }
        QString value;
        if (pos < size && (text.at(pos) == u'"' || text.at(pos) == u'\'')) {
            const QChar quote = text.at(pos++);
            bool closed = false;
            while (pos < size) {
                const QChar c = text.at(pos++);
                // pos already stands after c here. Only the quote that opened the value counts, so
                // 'a"b' gives a"b without doubling; a pair of the opening quote adds one and the
                // value goes on.
                if (c != quote) {
                    value += c;
                } else if (pos < size && text.at(pos) == quote) {
                    value += quote;
                    ++pos;
                } else {
                    closed = true;
                    break;
                }
            }
            if (!closed) {
                return std::nullopt;
            }
            while (pos < size && text.at(pos).isSpace()) {
                ++pos;
            }
            if (pos < size && text.at(pos) != u';') {
                return std::nullopt;
            }
        } else {
            qsizetype end = text.indexOf(u';', pos);
            if (end < 0) {
                end = size;
            }
            value = text.mid(pos, end - pos).trimmed();
            // pos stays on the ';', which the blank-skipping loop at the top of the next round
            // passes over.
            pos = end;
        }
        if (key.compare(kDataSourceKey, Qt::CaseInsensitive) == 0) {
            // A key given twice keeps its last value.
            dataSource = value;
        } else if (key.compare(kPasswordKey, Qt::CaseInsensitive) == 0) {
            password = value;
        }
    }
    if (!dataSource || dataSource->isEmpty()) {
        return std::nullopt;
    }
    return ConnectionInfo{*dataSource, password};
}

QString databaseFilePath(const QString& systemFolder, const QString& fileName) {
    // File names in the configuration may be written with backslashes, as on the system the values come from.
    QString name = fileName;
    name.replace(u'\\', u'/');
    // A name written in another case than the file's on disk reaches the same file.
    return QDir::toNativeSeparators(
        resolvePathCase(QDir::cleanPath(QDir::fromNativeSeparators(systemFolder) + u'/' + name)));
}

QString BuildConnectionString(const QString& systemFolder, const QString& fileName, const QString& encipheredPassword) {
    return makeConnectionString(databaseFilePath(systemFolder, fileName), DecifraTesto(encipheredPassword));
}
