// The viewer's command file: what the screen capture writes reads back whole, and a missing or malformed file is
// refused with one line naming the file and the fault.
#include "core/Settings.h"
#include "core/Utilities.h"
#include "core/ViewerDocument.h"
#include "support/ProgramFolderTest.h"

#include <QDir>

namespace {

// Checks readViewerCommandFile on files that HandToViewer writes and on texts composed by hand. A
// good file gives a Result holding title, skin, footer and a list of pages; a bad one gives an
// error that starts with the file's path. write() stores its text under one fixed name in the
// SYSTEM folder, so each call replaces the file of the one before, and a text has to be read
// before the next is written.
class ViewerDocumentTest : public ProgramFolderTest {
protected:
    QString write(const QByteArray& text) {
        const QString path = inSystem(QStringLiteral("comando.cmd"));
        writeBytes(path, text);
        return path;
    }
};

TEST_F(ViewerDocumentTest, ReadsWhatTheScreenCaptureWrites) {
    ASSERT_TRUE(QDir().mkpath(inSystem(QStringLiteral("spool"))));
    settings().FileComandoVisualizzatore = QStringLiteral("SYSTEM\\spool\\visualizzatore.cmd");
    settings().skinInUse = QStringLiteral("salvia.skn");
    // The false keeps the viewer from being started; the command file is written all the same, and
    // that file is read back here.
    ASSERT_EQ(HandToViewer(QStringLiteral("qotarn-viewer"), false, QStringLiteral("/tmp/immagine.bmp"),
                           QStringLiteral("QO-TARN : SCHEDA PAZIENTE = stampa")),
              0);
    const Result<ViewerDocument> document = readViewerCommandFile(inSystem(QStringLiteral("spool/visualizzatore.cmd")));
    ASSERT_TRUE(document.ok()) << document.error().toStdString();
    EXPECT_EQ(document->title, QStringLiteral("CV Printing System"));
    EXPECT_EQ(document->skin, QStringLiteral("salvia.skn"));
    EXPECT_EQ(document->footer, QStringLiteral("Data sistema : 07/03/2024 09:05:04"));
    EXPECT_TRUE(document->upperBand.isEmpty());
    ASSERT_EQ(document->pages.size(), 1);
    EXPECT_EQ(document->pages[0].imageFile, QStringLiteral("/tmp/immagine.bmp"));
    // The comment itself contains an equals sign, so the reader has to split a line at the first
    // one and keep the rest as value.
    EXPECT_EQ(document->pages[0].comment, QStringLiteral("QO-TARN : SCHEDA PAZIENTE = stampa"));
}

TEST_F(ViewerDocumentTest, ReadsSeveralPagesInAnyLetterCase) {
    // Section and keys are in lower case, blanks surround some equals signs, and a comment line
    // comes first. The picture keys count from 1 and the list from 0, so FileImmagine2 ends up in
    // pages[1].
    const Result<ViewerDocument> document =
        readViewerCommandFile(write("; a comment\r\n[documento]\r\nnumeropagine = 2\r\ntipodocumento = img\r\n"
                                    "FileImmagine1=a.png\r\nFileImmagine2 = b.png\r\nCommentoImmagine2=seconda\r\n"));
    ASSERT_TRUE(document.ok()) << document.error().toStdString();
    ASSERT_EQ(document->pages.size(), 2);
    EXPECT_EQ(document->pages[1].imageFile, QStringLiteral("b.png"));
    EXPECT_EQ(document->pages[1].comment, QStringLiteral("seconda"));
    // A page without a comment entry is accepted and gets an empty comment; a page without a
    // picture is refused in the next test.
    EXPECT_TRUE(document->pages[0].comment.isEmpty());
}

TEST_F(ViewerDocumentTest, AMissingOrMalformedFileIsRefusedWithOneLine) {
    // Each pair holds a file text and a part of the expected message. The RTF text is complete
    // apart from its kind, so nothing else can cause the refusal. A missing page count is quoted
    // as '', and 0 is refused like a word. The last text contains zero bytes, so its length of 18
    // is given; otherwise it would end at the first of them.
    const std::pair<QByteArray, const char*> cases[] = {
        {"[Altro]\r\nNumeroPagine = 1\r\n", "has no [Documento] section"},
        {"[Documento]\r\nTipoDocumento = RTF\r\nNumeroPagine = 1\r\nFileImmagine1=a.png\r\n",
         "the document kind 'RTF' cannot be shown (only IMG)"},
        {"[Documento]\r\nTipoDocumento = IMG\r\nFileImmagine1=a.png\r\n", "NumeroPagine '' is not a number of pages"},
        {"[Documento]\r\nTipoDocumento = IMG\r\nNumeroPagine = uno\r\n", "NumeroPagine 'uno' is not a number"},
        {"[Documento]\r\nTipoDocumento = IMG\r\nNumeroPagine = 0\r\n", "NumeroPagine '0' is not a number"},
        {"[Documento]\r\nTipoDocumento = IMG\r\nNumeroPagine = 2\r\nFileImmagine1=a.png\r\nFileImmagine2=\r\n",
         "no picture is named for page 2 (FileImmagine2)"},
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), "has no [Documento] section"},
    };
    for (const auto& [text, fault] : cases) {
        const QString path = write(text);
        const Result<ViewerDocument> document = readViewerCommandFile(path);
        ASSERT_FALSE(document.ok()) << text.toStdString();
        // The message begins with the path, so a user can tell which file is at fault.
        EXPECT_TRUE(document.error().startsWith(path + QStringLiteral(": "))) << document.error().toStdString();
        EXPECT_TRUE(document.error().contains(QString::fromLatin1(fault))) << document.error().toStdString();
        EXPECT_FALSE(document.error().contains(u'\n'));
    }
    const Result<ViewerDocument> missing = readViewerCommandFile(inSystem(QStringLiteral("nessuno.cmd")));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().endsWith(QLatin1String("the command file does not exist")));
    // An empty path is refused as an error as well.
    EXPECT_FALSE(readViewerCommandFile(QString()).ok());
}

} // namespace
