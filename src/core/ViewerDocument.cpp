// The viewer's command file.
#include "core/ViewerDocument.h"

#include "core/IniFile.h"

#include <QFileInfo>

namespace {

// Turns the command file into a ViewerDocument, checking from the outside in: path, file, section,
// kind, page count, then each page. The first check that fails ends the reading with its message.
// A document is returned only once each announced page has a picture name, so callers do not get a
// partly filled one.
constexpr char kSection[] = "Documento";
constexpr int kMostPages = 99;

} // namespace

Result<ViewerDocument> readViewerCommandFile(const QString& path) {
    using Read = Result<ViewerDocument>;
    // Path and reason are filled in by one arg call, so a "%2" in the path stays as it is.
    const auto fail = [&path](const QString& what) { return Read::failure(QStringLiteral("%1: %2").arg(path, what)); };
    if (path.isEmpty()) {
        return Read::failure(QStringLiteral("no command file was given"));
    }
    if (!QFileInfo(path).isFile()) {
        return fail(QStringLiteral("the command file does not exist"));
    }
    IniFile file;
    if (!file.load(path)) {
        return fail(QStringLiteral("the command file cannot be read"));
    }
    const QString section = QString::fromLatin1(kSection);
    if (!file.sections().contains(section, Qt::CaseInsensitive)) {
        return fail(QStringLiteral("the command file has no [Documento] section"));
    }
    const QString kind = file.value(section, QStringLiteral("TipoDocumento"));
    if (kind.compare(QLatin1String("IMG"), Qt::CaseInsensitive) != 0) {
        return fail(QStringLiteral("the document kind '%1' cannot be shown (only IMG)").arg(kind));
    }
    const QString pagesText = file.value(section, QStringLiteral("NumeroPagine"));
    bool ok = false;
    const int pages = pagesText.toInt(&ok);
    // Text such as "two" fails the conversion, while "0" and "100" convert and fall to the range
    // test.
    if (!ok || pages < 1 || pages > kMostPages) {
        return fail(QStringLiteral("NumeroPagine '%1' is not a number of pages from 1 to %2")
                        .arg(pagesText, QString::number(kMostPages)));
    }
    ViewerDocument document;
    // These five texts are taken as found; an empty one is no failure.
    document.title = file.value(section, QStringLiteral("TitoloDocumento"));
    document.skin = file.value(section, QStringLiteral("SkinPannelloConPath"));
    document.footer = file.value(section, QStringLiteral("TestoNotePiePagina"));
    document.upperBand = file.value(section, QStringLiteral("TestoCartiglioSup"));
    document.lowerBand = file.value(section, QStringLiteral("TestoCartiglioInf"));
    for (int page = 1; page <= pages; ++page) {
        // Pages are numbered from 1 without gaps: a count of 3 needs FileImmagine1 to
        // FileImmagine3, and higher numbers are not looked at. Whether the picture file exists is
        // not tested here.
        const QString image = file.value(section, QStringLiteral("FileImmagine%1").arg(page));
        if (image.isEmpty()) {
            return fail(QStringLiteral("no picture is named for page %1 (FileImmagine%1)").arg(page));
        }
        document.pages.append({image, file.value(section, QStringLiteral("CommentoImmagine%1").arg(page))});
    }
    return document;
}
