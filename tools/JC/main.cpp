// JC, the database compacting tool: writes a compacted, password-protected reserve copy of the registry, the
// previous copy surviving until the new one is proven (maintenance/ReserveCopy.h).
//
//     JC -src:<registry file> -dest:<copy file> [-immagini:<folder>] [-richiesta:<token>]
//                                               password: first line of standard input
//     JC -src:<server URL> -dest:<dump file> [-immagini:<folder>] [-richiesta:<token>]
//                                               the server's password, or an empty line
// The copy carries the attached pictures of the folder given (by default the one beside the registry file).
//
// A registry on a server is copied with the server's dump program (maintenance/ServerReserveCopy.h).
// The password never comes on the command line, where every user of the machine can read it: an argument "-w..."
// is refused. Progress goes to standard output in steps of ten percent; the outcome to the completion file beside
// the copy (maintenance/CopyStatus.h) and to the exit status: 0 copy made, 1 copy failed (the previous one kept),
// 2 wrong command line or no password.
#include "core/Clock.h"
#include "db/Database.h"
#include "maintenance/CopyStatus.h"
#include "maintenance/ReserveCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

struct Arguments {
    QString source;
    QString destination;
    QString request;
    QString pictures;
};

int usage(const char* problem) {
    std::fprintf(stderr,
                 "JC: %s\n"
                 "usage: JC -src:<registry file> -dest:<copy file> [-immagini:<folder>] [-richiesta:<token>]\n"
                 "       JC -src:<server URL> -dest:<dump file> [-immagini:<folder>] [-richiesta:<token>]\n"
                 "       the registry password is read from the first line of standard input\n"
                 "       (for a server, an empty line leaves it to the user's libpq password file)\n",
                 problem);
    return 2;
}

QString rowsText(const TableCounts& counts) {
    QStringList parts;
    for (const char* table : {"Pazienti", "Tracciati"}) {
        parts << QStringLiteral("%1 %2").arg(QLatin1String(table)).arg(counts.value(QLatin1String(table)));
    }
    return QStringLiteral("reserve copy made: ") + parts.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    Arguments arguments;
    for (const QString& word : app.arguments().mid(1)) {
        if (word.startsWith(QLatin1String("-src:"), Qt::CaseInsensitive)) {
            const QString source = word.mid(5);
            arguments.source = Database::isServerUrl(source) ? source : QDir::cleanPath(source);
        } else if (word.startsWith(QLatin1String("-dest:"), Qt::CaseInsensitive)) {
            arguments.destination = QDir::cleanPath(word.mid(6));
        } else if (word.startsWith(QLatin1String("-immagini:"), Qt::CaseInsensitive)) {
            arguments.pictures = QDir::cleanPath(word.mid(10));
        } else if (word.startsWith(QLatin1String("-richiesta:"), Qt::CaseInsensitive)) {
            arguments.request = word.mid(11);
        } else if (word.startsWith(QLatin1String("-w"), Qt::CaseInsensitive)) {
            return usage("the password is read from standard input, never from the command line");
        } else {
            return usage("unknown argument");
        }
    }
    if (arguments.source.isEmpty() || arguments.destination.isEmpty()) {
        return usage("-src: and -dest: are needed");
    }
    std::string line;
    std::getline(std::cin, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    const QString password = QString::fromStdString(line);
    // A server's password may come from the user's libpq password file instead.
    if (password.isEmpty() && !Database::isServerUrl(arguments.source)) {
        return usage("no password on standard input");
    }

    const QString statusFile = copyStatusFile(arguments.destination);
    CopyStatus status;
    status.request = arguments.request;

    ReserveCopyRequest request;
    request.source = arguments.source;
    request.password = password;
    request.destination = arguments.destination;
    request.pictures = arguments.pictures;
    request.started = [&] {
        status.state = CopyState::Running;
        status.started = generalDateText(now());
        static_cast<void>(writeCopyStatus(statusFile, status));
    };
    int shown = -1;
    request.progress = [&shown](int percent) {
        if (percent / 10 != shown / 10 || percent == 100) {
            shown = percent;
            std::printf("JC: %d%%\n", percent);
            std::fflush(stdout);
        }
    };

    const auto recordOutcome = [&](const Result<TableCounts>& made) {
        status.state = made ? CopyState::Succeeded : CopyState::Failed;
        status.finished = generalDateText(now());
        status.message = made ? rowsText(*made) : made.error();
        if (status.started.isEmpty()) {
            status.started = status.finished;
        }
        static_cast<void>(writeCopyStatus(statusFile, status));
    };
    request.finished = recordOutcome;

    const Result<TableCounts> made = makeReserveCopy(request);
    if (status.state != CopyState::Succeeded && status.state != CopyState::Failed) {
        recordOutcome(made); // the copy's lock could not be taken
    }
    if (!made) {
        std::fprintf(stderr, "JC: %s\n", qPrintable(made.error()));
        return 1;
    }
    std::printf("JC: %s\n", qPrintable(status.message));
    return 0;
}
