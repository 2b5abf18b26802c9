// The one option parser of the qotarn-tool commands.
#include "CommandLine.h"

#include <ostream>
#include <utility>

namespace {

const QString kHelp = QStringLiteral("help");
const QString kHome = QStringLiteral("home");

} // namespace

CommandLine::CommandLine(const char* command, QString usage)
    : m_command(QString::fromUtf8(command)), m_usage(std::move(usage)) {
    // "-x" is an unknown option x, never the letters x (no bundling of short options).
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
}

void CommandLine::addOption(const QString& name, const QString& valueName) {
    m_parser.addOption(QCommandLineOption(name, QString(), valueName));
}

void CommandLine::addHomeOption() {
    addOption(kHome, QStringLiteral("DIR"));
}

std::optional<int> CommandLine::parse(const QStringList& args, ToolStreams& io) {
    // The parser expects the program's name first.
    if (!m_parser.parse(QStringList{QStringLiteral("qotarn-tool")} + args)) {
        // Qt's texts end with a full stop ("Unknown option 'bogus'."); the line says where the usage is.
        QString reason = m_parser.errorText().simplified();
        if (reason.endsWith(QLatin1Char('.'))) {
            reason.chop(1);
        }
        return usageError(io, reason);
    }
    if (m_parser.isSet(kHelp)) {
        io.out << m_usage;
        return 0;
    }
    m_positional = m_parser.positionalArguments();
    return std::nullopt;
}

bool CommandLine::isSet(const QString& name) const {
    return m_parser.isSet(name);
}

QString CommandLine::value(const QString& name) const {
    return m_parser.value(name);
}

QString CommandLine::home() const {
    const QString given = m_parser.isSet(kHome) ? m_parser.value(kHome) : QString();
    return given.isEmpty() ? qEnvironmentVariable("QOTARN_HOME") : given;
}

std::optional<Installation> CommandLine::existingInstallation(ToolStreams& io) const {
    const QString folder = home();
    if (folder.isEmpty()) {
        static_cast<void>(fail(io, QStringLiteral("no program folder: give --home DIR or set QOTARN_HOME")));
        return std::nullopt;
    }
    Installation found(folder);
    if (!found.holdsInstallation()) {
        static_cast<void>(fail(io, QStringLiteral("%1 holds no installation (no SYSTEM folder); make one with "
                                                  "qotarn-tool init")
                                       .arg(found.programFolder())));
        return std::nullopt;
    }
    return found;
}

int CommandLine::fail(ToolStreams& io, const QString& message) const {
    // The reasons carry paths, names and database texts: shown escaped, they stay one harmless line.
    io.err << "qotarn-tool " << m_command << ": " << printable(message) << '\n';
    return 1;
}

int CommandLine::usageError(ToolStreams& io, const QString& message) const {
    return fail(io, QStringLiteral("%1 (see qotarn-tool %2 --help)").arg(message, m_command));
}
