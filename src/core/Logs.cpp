// Log entries and the opening of the program's logs.
#include "core/Logs.h"

#include "core/Clock.h"
#include "core/Installation.h"
#include "core/ProgramVersion.h"
#include "core/Settings.h"
#include "core/Utilities.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <array>
#include <memory>

namespace {

// Keeps a fixed set of loggers in static slots and formats the entries written to them.
// StartLogs() settles the log folder in the settings, then fills each slot with a logger opened on
// its file; appLog() returns the logger for an id, and CloseLogs() closes the files.
// WriteLogEntry() builds the text for a layout number and passes it to whichever logger it is
// given.
constexpr std::size_t kLogCount = 6;

std::array<std::unique_ptr<LgLogger>, kLogCount>& loggers() {
    static std::array<std::unique_ptr<LgLogger>, kLogCount> instances;
    return instances;
}

QString rule(int length) {
    return QString(length, QLatin1Char('_'));
}

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

// The id's numeric value is the slot index. A logger requested before StartLogs() is created
// closed, so writing to it stores an error instead of crashing. StartLogs() replaces the objects,
// so a reference must not be kept across that call.
LgLogger& appLog(LogId id) {
    auto& slot = loggers().at(static_cast<std::size_t>(id));
    if (!slot) {
        slot = std::make_unique<LgLogger>();
    }
    return *slot;
}

QString programFileName() {
    // The application path is available only once an application object exists; without one the
    // name falls back to "qotarn".
    const QString path = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath() : QString();
    const QString name = QFileInfo(path).completeBaseName();
    return name.isEmpty() ? QStringLiteral("qotarn") : name;
}

void WriteLogEntry(LgLogger& logger, const QString& text, int format) {
    // The clock is read once, so the date and time in layout 7 belong to the same moment even
    // around midnight.
    const QDateTime moment = now();
    const QString date = shortDateText(moment);
    const QString line67 = rule(67);
    const QString dated = date + QStringLiteral(" : ") + text;
    QString entry;
    switch (format) {
    case 2:
        entry = text;
        break;
    case 3:
        // For example, layout 3 with the text "Start" gives 67 underscores, a line break, then the
        // date and " : Start". WriteLine() adds the final line end, so no layout carries its own.
        entry = line67 + kCrLf + dated;
        break;
    case 4:
        entry = dated + kCrLf + line67;
        break;
    case 5:
        entry = line67 + kCrLf + dated + kCrLf + line67;
        break;
    case 7:
        entry = line67 + kCrLf + QLatin1Char('(') + programFileName() + QStringLiteral("  [") + programVersionText() +
                QStringLiteral("])") + kCrLf + date + QStringLiteral(" alle ") + longTimeText(moment) + kCrLf + text +
                kCrLf + line67;
        break;
    default:
        entry = dated;
        break;
    }
    logger.WriteLine(entry);
}

QString logHeaderText() {
    return QStringLiteral("LOGGER : PRIMA INIZIALIZZAZIONE") + kCrLf + rule(35) + kCrLf +
           QStringLiteral("Data odierna inizio attività : ") + generalDateText(now());
}

void StartLogs() {
    Settings& record = settings();
    // record is a reference: the default folder and the added final separator are stored in the
    // settings themselves. The separator is needed because file names are appended directly below.
    if (record.folders.DirLogs.isEmpty()) {
        record.folders.DirLogs = installation().systemFolder() + record.DirLogs;
    }
    record.folders.DirLogs = AddBackslash(record.folders.DirLogs);
    const QString folder = record.folders.DirLogs;

    // The position of each name is its slot index, so this order must agree with the values of
    // LogId.
    const std::array<QString, kLogCount> names{record.FileLogSistema,
                                               record.FileLogCattura,
                                               record.FileLogDataBase,
                                               QStringLiteral("korbaerr.log"),
                                               QStringLiteral("korbastaff.log"),
                                               QStringLiteral("korbasto.log")};
    const QString header = logHeaderText();
    for (std::size_t i = 0; i < kLogCount; ++i) {
        // Replacing the slot destroys any earlier logger, whose destructor closes its file before
        // the same path is opened again below.
        loggers()[i] = std::make_unique<LgLogger>();
        LgLogger& logger = *loggers()[i];
        const QString path = NativePath(folder + names[i]);
        // An existing log is continued without a header; the header goes only into a file being
        // created, since create mode would erase earlier entries.
        if (QFileInfo(path).isFile()) {
            logger.CreateLog(path, LgLogger::kModeAppend);
        } else {
            logger.CreateLog(path, LgLogger::kModeCreate);
            logger.WriteLine(header);
        }
    }
}

void CloseLogs() {
    // Slots never filled are null and skipped. The loggers stay in place after closing, so
    // references from appLog() remain valid.
    for (auto& slot : loggers()) {
        if (slot) {
            slot->CloseLog();
        }
    }
}
