// Text input and output helpers shared by the subcommands.
#include "ToolCommand.h"

#include <QCoreApplication>
#include <QLockFile>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>

// Carries text between Qt strings and the standard streams as UTF-8, and prepares values from
// outside for one-line messages. printable() walks a text by code point, asking shownAsEscape()
// what to replace and hexDigits() for the digits. instanceLockHolder() turns a lock file's record
// into words for a refusal.
std::ostream& operator<<(std::ostream& os, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return os.write(utf8.constData(), utf8.size());
}

QString readInputText(std::istream& in) {
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!text.empty() && text.back() == '\n') {
        // "abc\r\n" gives "abc", while "abc\n\n" keeps one line end and a lone final CR stays.
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    return QString::fromStdString(text);
}

InstanceLockHolder instanceLockHolder(const QString& lockFile) {
    qint64 pid = 0;
    QString host;
    QString application;
    // The QLockFile is only queried here, never locked. When no record can be read, the holder
    // stays unnamed and is not reported as the program.
    if (!QLockFile(lockFile).getLockInfo(&pid, &host, &application)) {
        return {false, QStringLiteral("another program")};
    }
    // Another command of the tool names itself "qotarn-tool <command>"; anything else holding it is the program.
    return {!application.startsWith(QLatin1String("qotarn-tool")),
            QStringLiteral("%1 (pid %2)").arg(application).arg(pid)};
}

namespace {

bool shownAsEscape(char32_t code) {
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString hexDigits(char32_t code, int width) {
    return QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString printable(const QString& value) {
    QString shown;
    shown.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar unit = value.at(i);
        char32_t code = unit.unicode();
        qsizetype units = 1;
        if (unit.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, value.at(i + 1));
            units = 2;
        }
        if (!shownAsEscape(code)) {
            shown.append(value.mid(i, units));
        } else if (code < 0x100) {
            shown += QStringLiteral("\\x") + hexDigits(code, 2);
        } else if (code < 0x10000) {
            shown += QStringLiteral("\\u") + hexDigits(code, 4);
        } else {
            shown += QStringLiteral("\\U") + hexDigits(code, 8);
        }
        // The loop adds one itself, so a pair skips just its second half.
        i += units - 1;
    }
    return shown;
}
