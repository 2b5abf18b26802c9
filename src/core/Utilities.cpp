// The common utilities, over the platform layer.
#include "core/Utilities.h"

#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/Installation.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "core/platform/PlatformLayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>

// Gives the program its file, text, hash, random number and viewer hand-over helpers as thin
// wrappers over the platform layer. Failure comes back as false, 99 or empty text, and an empty
// path counts as failure in the file operations. SpoolFolder and HandToViewer also read the
// settings record and the installation, so their results change with both. HandToViewer joins
// several of the others: it writes the command file with WriteTextFile, finds the program with
// viewerProgramPath and then starts it.
bool FileExists(const QString& path) {
    return !path.isEmpty() && !matchingFiles(NativePath(path)).isEmpty();
}

bool CopyFileOver(const QString& source, const QString& target) {
    if (source.isEmpty() || target.isEmpty()) {
        return false;
    }
    return copyFileReplacing(NativePath(source), NativePath(target));
}

bool DeleteFileIfAny(const QString& pattern) {
    if (pattern.isEmpty()) {
        return false;
    }
    const QStringList matches = matchingFiles(NativePath(pattern));
    // Starts false when nothing matches. In the loop the removal stands before the &&, so one
    // failure does not stop the rest: with three matches and the second locked, the first and
    // third still go and the result is false.
    bool deleted = !matches.isEmpty();
    for (const QString& file : matches) {
        deleted = QFile::remove(file) && deleted;
    }
    return deleted;
}

int MakeFolder(const QString& path) {
    return !path.isEmpty() && makeFolder(NativePath(path)) ? 0 : 99;
}

QString AddBackslash(const QString& path) {
    if (path.isEmpty()) {
        return path;
    }
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Trailing separators shrink to one: "c:\a\\" becomes "c:/a" here and "c:/a/" below. The
    // length test keeps a lone "/" from being emptied.
    while (result.size() > 1 && result.endsWith(QLatin1Char('/'))) {
        result.chop(1);
    }
    if (!result.endsWith(QLatin1Char('/'))) {
        result += QLatin1Char('/');
    }
    return result;
}

int WriteTextFile(const QString& text, const QString& path, bool confirm) {
    bool written = false;
    if (!path.isEmpty()) {
        // QSaveFile writes beside the target and replaces it only at commit, so a failed open or
        // short write leaves the old file as it was.
        QSaveFile file(NativePath(path));
        const QByteArray bytes = text.toUtf8() + "\r\n";
        written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    }
    // The text must be set before ShowOkPanel, which is called here without one. An empty path
    // also ends in the error message.
    if (confirm) {
        MessageText() = written ? QStringLiteral("File scritto con successo! Grazie.")
                                : QStringLiteral("Attenzione errore nella funzione");
        ShowOkPanel();
    }
    return written ? 0 : 99;
}

// A missing file, an unreadable one and an empty one look the same to the caller. The CR LF that
// WriteTextFile adds is not removed.
QString ReadTextFile(const QString& path) {
    QFile file(NativePath(path));
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QString TimeStampCodeFromHash(std::int32_t hash) {
    // The lowest value, -2147483648, has no positive counterpart in 32 bits, so negating it would
    // overflow. Other hashes just lose their sign, so 5 and -5 share the code "5".
    if (hash == std::numeric_limits<std::int32_t>::min()) {
        return QString::number(std::numeric_limits<std::int32_t>::max());
    }
    return QString::number(hash < 0 ? -hash : hash);
}

QString TimeStampCode(const QString& text) {
    return TimeStampCodeFromHash(hashText32(text));
}

QString TimeStampName(const QString& text) {
    return QString::number(hashText64(text));
}

int RandomInRange(int low, int high) {
    return static_cast<int>(randomInteger(low, high));
}

double RandomReal() {
    return randomReal();
}

QString SpoolFolder() {
    const Settings& record = settings();
    // Until start-up has resolved the folders, the raw setting is used. It is joined to the system
    // folder with no separator added, so one of the two has to bring it.
    const QString folder = record.folders.dirSpoolSystema.isEmpty()
                               ? installation().systemFolder() + record.dirSpoolSystema
                               : record.folders.dirSpoolSystema;
    return AddBackslash(NativePath(folder));
}

QString DefaultScreenShotFile() {
    return SpoolFolder() + QStringLiteral("immagine.bmp");
}

QString viewerProgramPath(const QString& programFolder, const QString& viewerProgram) {
    const QString inProgramFolder = NativePath(programFolder + QLatin1Char('\\') + viewerProgram);
    // A file in the program folder wins over one beside the executable. Without a name or an
    // application object there is no second place to look, since applicationDirPath needs the
    // application.
    if (QFileInfo(inProgramFolder).isFile() || viewerProgram.isEmpty() || QCoreApplication::instance() == nullptr) {
        return inProgramFolder;
    }
    // The program's own helper programs are installed beside it, not in the program folder (the user's data).
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QString(viewerProgram).replace(u'\\', u'/'));
    // When neither file exists the first path is returned, so a result does not prove that the
    // program is there.
    return QFileInfo(besideProgram).isFile() ? besideProgram : inProgramFolder;
}

int HandToViewer(const QString& viewerProgram, bool runViewer, const QString& bitmapFile, const QString& comment) {
    const Settings& record = settings();
    const QString programFolder = installation().programFolder();
    const QString commandFile = programFolder + QLatin1Char('\\') + record.FileComandoVisualizzatore;
    // readViewerCommandFile requires the section, the kind IMG, a page count and one FileImmagine
    // for each page; with one page announced, only FileImmagine1 is written.
    const QString lines =
        QStringList{
            QStringLiteral("[Documento]"),
            QStringLiteral("NumeroPagine = 1"),
            QStringLiteral("TitoloDocumento=CV Printing System"),
            QStringLiteral("SkinPannelloConPath=") + record.skinInUse,
            QStringLiteral("TipoDocumento = IMG"),
            QStringLiteral("FileImmagine1=") + bitmapFile,
            QStringLiteral("CommentoImmagine1=") + comment,
            QStringLiteral("FileRTF="),
            QStringLiteral("FileTXT="),
            QStringLiteral("TestoNotePiePagina=Data sistema : ") + generalDateText(now()),
            QStringLiteral("TestoCartiglioSup="),
            QStringLiteral("TestoCartiglioInf="),
        }
            .join(QStringLiteral("\r\n"));
    // Without a file name, commandFile would be just the program folder. The file must be complete
    // before the start below, because the viewer gets only its path.
    if (record.FileComandoVisualizzatore.isEmpty() || WriteTextFile(lines, commandFile) != 0) {
        return 99;
    }
    if (runViewer) {
        const QString program = viewerProgramPath(programFolder, viewerProgram);
        // An empty viewerProgram gives 99 although the command file has already been replaced.
        if (viewerProgram.isEmpty() || !desktopService().startProgram(program, {NativePath(commandFile)})) {
            return 99;
        }
    }
    return 0;
}
