// The compacting tool seen from the program.
#include "maintenance/CompactingTool.h"

#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/platform/PlatformLayer.h"
#include "maintenance/CopyStatus.h"
#include "maintenance/ReserveCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Hands a reserve copy to a separate program and follows it through a status file whose path is
// derived from the copy's own path. Starting a copy records a request under a random token and
// returns that token, which the caller then passes to requestOutcome until an outcome appears.
// Outcomes nobody has been told of are found by unannouncedOutcome, and markOutcomeAnnounced keeps
// them from being reported again.
const QString kInterrupted = QStringLiteral("the compacting tool stopped before the end of the copy");

// Every state other than Succeeded or Failed becomes an interruption, so callers must first rule
// out a copy that is still pending or running.
CopyOutcome outcomeOf(const CopyStatus& status) {
    if (status.state == CopyState::Succeeded) {
        return {true, status.message};
    }
    if (status.state == CopyState::Failed) {
        return {false, status.message};
    }
    return {false, kInterrupted};
}

} // namespace

QString compactingToolFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("JC.exe");
#else
    return QStringLiteral("JC");
#endif
}

QString compactingToolPath(const Installation& where) {
    const QString installed = where.path(QStringLiteral("\\system\\") + compactingToolFileName());
    // Without an application object Qt cannot supply the program's directory, so the installed
    // path is returned even if no file is there.
    if (QFileInfo(installed).isFile() || QCoreApplication::instance() == nullptr) {
        return installed;
    }
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(compactingToolFileName());
    // When neither place holds the tool, the result is the installed path, so a non-empty result
    // does not prove that the tool exists.
    return QFileInfo(beside).isFile() ? beside : installed;
}

QStringList compactingToolArguments(const QString& source, const QString& destination, const QString& request,
                                    const QString& pictures) {
    QStringList arguments{QStringLiteral("-src:") + source, QStringLiteral("-dest:") + destination};
    if (!pictures.isEmpty()) {
        arguments << QStringLiteral("-immagini:") + pictures;
    }
    if (!request.isEmpty()) {
        arguments << QStringLiteral("-richiesta:") + request;
    }
    return arguments;
}

Result<QString> startCompactingTool(const QString& program, const QString& source, const QString& destination,
                                    const QString& password, const QString& pictures) {
    const QString statusFile = copyStatusFile(destination);
    CopyStatus status;
    status.state = CopyState::Requested;
    status.request = randomFileName(12);
    status.started = generalDateText(now());
    // The request must be on disk before the program starts; written afterwards, it could
    // overwrite a state the tool had already recorded.
    if (Status written = writeCopyStatus(statusFile, status); !written) {
        return Result<QString>::failure(written.error());
    }
    // The password is not among the arguments: it travels as input, in UTF-8 and ended by a
    // newline.
    if (!desktopService().startProgramWithInput(program,
                                                compactingToolArguments(source, destination, status.request, pictures),
                                                password.toUtf8() + '\n')) {
        status.state = CopyState::Failed;
        status.finished = generalDateText(now());
        status.message = QStringLiteral("the compacting tool %1 cannot be started").arg(program);
        status.announced = true; // told right away by the caller
        static_cast<void>(writeCopyStatus(statusFile, status));
        return Result<QString>::failure(status.message);
    }
    return status.request;
}

std::optional<CopyOutcome> requestOutcome(const QString& copyFile, const QString& token) {
    const CopyStatus status = readCopyStatus(copyStatusFile(copyFile));
    // Only the token of the latest start for this copy matches, since each start replaces the
    // record.
    if (status.request != token) {
        return std::nullopt; // the tool has not begun this copy yet
    }
    if (status.state == CopyState::Succeeded || status.state == CopyState::Failed) {
        return outcomeOf(status);
    }
    // Asked for or running: over only when nobody holds the copy's lock; a "richiesta" may still be on its way.
    if (status.state == CopyState::Running && !reserveCopyRunning(copyFile)) {
        return outcomeOf(status);
    }
    return std::nullopt;
}

std::optional<CopyOutcome> unannouncedOutcome(const QString& copyFile) {
    const CopyStatus status = readCopyStatus(copyStatusFile(copyFile));
    // A request still in state Requested with the lock free counts as interrupted here, whereas
    // requestOutcome keeps waiting for it.
    if (status.state == CopyState::None || status.announced || reserveCopyRunning(copyFile)) {
        return std::nullopt;
    }
    return outcomeOf(status);
}

void markOutcomeAnnounced(const QString& copyFile) {
    const QString statusFile = copyStatusFile(copyFile);
    CopyStatus status = readCopyStatus(statusFile);
    // With no recorded copy, or one already announced, the file is left untouched, so repeated
    // calls are harmless.
    if (status.state != CopyState::None && !status.announced) {
        status.announced = true;
        static_cast<void>(writeCopyStatus(statusFile, status));
    }
}
