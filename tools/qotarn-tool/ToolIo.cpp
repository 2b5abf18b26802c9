// Text input and output helpers shared by the subcommands.
#include "ToolCommand.h"

#include <QCoreApplication>
#include <QLockFile>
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

InstanceLockHolder instanceLockHolder(const QString& lockFile) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!QLockFile(lockFile).getLockInfo(&pid, &host, &application)) {
        return {false, QStringLiteral("another program")};
    }
    // Another command of the tool names itself "qotarn-tool <command>"; anything else holding it is the program.
    return {!application.startsWith(QLatin1String("qotarn-tool")),
            QStringLiteral("%1 (pid %2)").arg(application).arg(pid)};
}
