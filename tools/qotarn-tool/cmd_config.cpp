// qotarn-tool config: the technician's access to an installation's ciphered configuration.
#include "HomeArguments.h"
#include "ToolCommand.h"
#include "core/ConfigFile.h"
#include "core/Installation.h"

#include <QFile>
#include <QSaveFile>
#include <istream>
#include <iterator>
#include <ostream>

namespace {

void printConfigUsage(std::ostream& os) {
    os << "Usage: qotarn-tool config decrypt --home DIR OUT\n"
       << "       qotarn-tool config encrypt --home DIR IN\n\n"
       << "decrypt  writes the installation's configuration (SYSTEM/sys.key deciphered, or SYSTEM/sys.sys when\n"
       << "         that plain override exists) as plain text into OUT; OUT '-' is the standard output.\n"
       << "encrypt  stores the plain configuration IN ('-' is the standard input) back: it is enciphered into\n"
       << "         SYSTEM/sys.key, which is replaced in one step (and written into SYSTEM/sys.sys too when that\n"
       << "         override exists, since start-up enciphers it again). A text with no [section] is refused.\n"
       << "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";
}

bool acceptsConfigWords(const QStringList& words) {
    return words.size() == 2 &&
           (words.first() == QLatin1String("decrypt") || words.first() == QLatin1String("encrypt"));
}

int decrypt(const QString& out, ToolStreams& io) {
    QString error;
    const std::optional<QByteArray> plain = ReadPlainConfig(error);
    if (!plain) {
        io.err << "qotarn-tool config decrypt: " << error << '\n';
        return 1;
    }
    if (out == QLatin1String("-")) {
        io.out.write(plain->constData(), plain->size());
        io.out.flush();
        return io.out ? 0 : 1;
    }
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(*plain) != plain->size() || !file.commit()) {
        io.err << "qotarn-tool config decrypt: cannot write " << out << '\n';
        return 1;
    }
    return 0;
}

int encrypt(const QString& in, ToolStreams& io) {
    QByteArray plain;
    if (in == QLatin1String("-")) {
        const std::string text{std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>()};
        plain = QByteArray::fromStdString(text);
    } else {
        QFile file(in);
        if (!file.open(QIODevice::ReadOnly)) {
            io.err << "qotarn-tool config encrypt: cannot read " << in << '\n';
            return 1;
        }
        plain = file.readAll();
    }
    QString error;
    if (!StorePlainConfig(plain, error)) {
        io.err << "qotarn-tool config encrypt: " << error << '\n';
        return 1;
    }
    io.out << "configuration stored in " << installation().configFile() << '\n';
    return 0;
}

} // namespace

int runConfigCommand(const QStringList& args, ToolStreams& io) {
    const auto parsed = parseHomeArguments(args, "config", printConfigUsage, acceptsConfigWords, io);
    if (const int* exitCode = std::get_if<int>(&parsed)) {
        return *exitCode;
    }
    const auto& [home, positional] = std::get<HomeArguments>(parsed);
    const ScopedInstallation scoped{Installation(home)};
    if (!installation().holdsInstallation()) {
        io.err << "qotarn-tool config: " << installation().programFolder()
               << " holds no installation (no SYSTEM folder); make one with qotarn-tool init\n";
        return 1;
    }
    return positional.first() == QLatin1String("decrypt") ? decrypt(positional.at(1), io)
                                                          : encrypt(positional.at(1), io);
}
