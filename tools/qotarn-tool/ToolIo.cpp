// Text input and output helpers shared by the subcommands.
#include "ToolCommand.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <string>

std::ostream& operator<<(std::ostream& os, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return os.write(utf8.constData(), utf8.size());
}

QString readInputText(std::istream& in) {
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    return QString::fromStdString(text);
}
