// The reserve copy of a registry on a server.
#include "maintenance/ServerReserveCopy.h"

#include "core/platform/PlatformLayer.h"
#include "db/Database.h"
#include "maintenance/ImageFolderCopy.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <functional>

namespace {

// pg_restore writes a table's rows between "COPY <table> (...) FROM stdin;" and a line "\.".
const QByteArray kCopyStart = QByteArrayLiteral("COPY ");
const QByteArray kTableStart = QByteArrayLiteral("CREATE TABLE ");
const QByteArray kCopyEnd = QByteArrayLiteral("\\.");

QString programFromEnvironment(const char* variable, const char* fallback) {
    const QString named = qEnvironmentVariable(variable);
    return named.isEmpty() ? QString::fromLatin1(fallback) : named;
}

// Runs a server program with the password in its own environment only, handing each line of its standard output to
// `line` (without its line end); the failure names the program and what it wrote on standard error.
Status runServerProgram(const QString& program, const QStringList& arguments, const QString& password,
                        const std::function<void(const QByteArray&)>& line = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty()) {
        environment.insert(QStringLiteral("PGPASSWORD"), password);
    }
    process.setProcessEnvironment(environment);
    if (!line) {
        process.setStandardOutputFile(QProcess::nullDevice());
    }
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        return Status::failure(QStringLiteral("%1 cannot be started (%2)").arg(program, process.errorString()));
    }
    const auto readLines = [&process, &line] {
        while (process.canReadLine()) {
            QByteArray text = process.readLine();
            while (text.endsWith('\n') || text.endsWith('\r')) {
                text.chop(1);
            }
            line(text);
        }
    };
    if (line) {
        while (process.state() != QProcess::NotRunning) {
            if (!process.waitForReadyRead(-1)) {
                break; // finished, or its output closed: what is left is read below
            }
            readLines();
        }
        process.waitForFinished(-1);
        readLines();
        if (const QByteArray rest = process.readAll(); !rest.isEmpty()) {
            line(rest);
        }
    } else {
        process.waitForFinished(-1);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).simplified();
        return Status::failure(QStringLiteral("%1 failed (exit status %2)%3")
                                   .arg(program)
                                   .arg(process.exitCode())
                                   .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    }
    return Status::success();
}

// The last name of a qualified name at the start of text ("public"."Pazienti" -> Pazienti), quotes undone.
QString lastNameOf(const QByteArray& text) {
    QString name;
    qsizetype at = 0;
    for (;;) {
        name.clear();
        if (at < text.size() && text.at(at) == '"') {
            ++at;
            while (at < text.size()) {
                if (text.at(at) == '"') {
                    if (at + 1 < text.size() && text.at(at + 1) == '"') {
                        name += u'"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                const qsizetype end = text.indexOf('"', at);
                const qsizetype stop = end < 0 ? text.size() : end;
                name += QString::fromUtf8(text.mid(at, stop - at));
                at = stop;
            }
        } else {
            const qsizetype start = at;
            while (at < text.size() && text.at(at) != '.' && text.at(at) != ' ' && text.at(at) != '(') {
                ++at;
            }
            name = QString::fromUtf8(text.mid(start, at - start));
        }
        if (at < text.size() && text.at(at) == '.') {
            ++at;
            continue;
        }
        return name;
    }
}

// The copy's steps after the snapshot: dump, check, replace.
Result<TableCounts> dumpAndProve(const ReserveCopyRequest& request, const QString& schema, const QString& snapshot,
                                 const TableCounts& expected) {
    const QString& destination = request.destination;
    const QString staging = stagingFileBeside(destination);
    auto dropStaging = qScopeGuard([&staging] { QFile::remove(staging); });
    // The dump holds the registry's rows in the clear (surnames stay enciphered): made readable by its owner only
    // before a byte is written (pg_dump keeps the permissions of the file it truncates).
    {
        QFile created(staging);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !created.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            return copyFailed(destination, QStringLiteral("cannot create %1: %2").arg(staging, created.errorString()));
        }
    }

    if (request.beforeStep) {
        if (Status step = request.beforeStep(CopyStep::Export); !step) {
            return copyFailed(destination, step.error());
        }
    }
    const QStringList arguments{
        QStringLiteral("--format=custom"),        QStringLiteral("--no-password"),
        QStringLiteral("--file=") + staging,      QStringLiteral("--schema=") + Database::quoteIdentifier(schema),
        QStringLiteral("--snapshot=") + snapshot, QStringLiteral("--dbname=") + request.source};
    if (Status dumped = runServerProgram(pgDumpProgram(), arguments, request.password); !dumped) {
        return copyFailed(destination, dumped.error());
    }
    if (request.progress) {
        request.progress(50);
    }

    if (request.beforeStep) {
        if (Status step = request.beforeStep(CopyStep::Check); !step) {
            return copyFailed(destination, step.error());
        }
    }
    const Result<TableCounts> held = readServerDump(staging);
    if (!held) {
        return copyFailed(destination, held.error());
    }
    if (Status registry = checkRegistryTables(*held, staging); !registry) {
        return copyFailed(destination, registry.error());
    }
    if (*held != expected) {
        return copyFailed(destination, QStringLiteral("the dump does not hold the rows the registry held"));
    }

    // The workstation's attached pictures, files beside no registry file: carried as the file's copy carries its own.
    CarriedPictures pictures;
    if (!request.pictures.isEmpty()) {
        if (Status staged = pictures.stage(request.pictures, destination); !staged) {
            return copyFailed(destination, staged.error());
        }
    }

    if (request.beforeStep) {
        if (Status step = request.beforeStep(CopyStep::Replace); !step) {
            return copyFailed(destination, step.error());
        }
    }
    if (!renameReplacing(staging, destination)) {
        return copyFailed(destination, QStringLiteral("cannot rename %1 over it").arg(staging));
    }
    dropStaging.dismiss();
    if (Status placed = pictures.putInPlace(); !placed) {
        return copyFailed(destination, QStringLiteral("the copy was made without its pictures: ") + placed.error());
    }
    if (request.progress) {
        request.progress(100);
    }
    return expected;
}

} // namespace

QString pgDumpProgram() {
    return programFromEnvironment("QOTARN_PG_DUMP", "pg_dump");
}

QString pgRestoreProgram() {
    return programFromEnvironment("QOTARN_PG_RESTORE", "pg_restore");
}

Result<TableCounts> dumpServerRegistry(const ReserveCopyRequest& request) {
    const QString& destination = request.destination;
    // No other copy to this place runs now (the caller holds its lock): a staging file here is a leftover.
    sweepStagingFiles(destination);

    // One snapshot for the counts and the dump: pg_dump takes the one this transaction exports, so the rows the
    // dump must hold are known exactly, whatever the workstations write meanwhile.
    Database server;
    if (!server.openServer(request.source, request.password)) {
        return copyFailed(destination, server.lastError());
    }
    if (!server.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))) {
        return copyFailed(destination, server.lastError());
    }
    Statement moment = server.prepare(QStringLiteral("SELECT pg_export_snapshot(), current_schema()"));
    if (moment.step() != Statement::Step::Row) {
        return copyFailed(destination, statementError(moment, server));
    }
    const QString snapshot = moment.columnText(0).value_or(QString());
    const QString schema = moment.columnText(1).value_or(QString());
    moment = Statement();
    const Result<TableCounts> expected = countTableRows(server);
    if (!expected) {
        return copyFailed(destination, expected.error());
    }
    Result<TableCounts> made = dumpAndProve(request, schema, snapshot, *expected);
    static_cast<void>(server.exec(QStringLiteral("ROLLBACK")));
    return made;
}

Result<TableCounts> readServerDump(const QString& dumpFile) {
    TableCounts counts;
    QString inCopy;
    bool ended = true;
    const auto line = [&](const QByteArray& text) {
        if (!inCopy.isEmpty()) {
            if (text == kCopyEnd) {
                inCopy.clear();
                ended = true;
            } else {
                ++counts[inCopy];
            }
        } else if (text.startsWith(kCopyStart)) {
            inCopy = lastNameOf(text.mid(kCopyStart.size()));
            counts[inCopy]; // a table without rows counts 0
            ended = false;
        } else if (text.startsWith(kTableStart)) {
            counts[lastNameOf(text.mid(kTableStart.size()))];
        }
    };
    const Status read = runServerProgram(pgRestoreProgram(), {QStringLiteral("--file=-"), dumpFile}, QString(), line);
    if (!read) {
        return Result<TableCounts>::failure(read.error());
    }
    if (!ended) {
        return Result<TableCounts>::failure(
            QStringLiteral("the rows of %1 in %2 end before their end mark").arg(inCopy, dumpFile));
    }
    return counts;
}

QString serverRestoreCommand(const QString& address, const QString& dumpFile) {
    return QStringLiteral("pg_restore --clean --if-exists --single-transaction --dbname=\"%1\" \"%2\"")
        .arg(address, dumpFile);
}
