// The picture save panel: the clipboard, the four file formats into the program folder, the report and its
// question, a file that cannot be written, names that would leave the program folder, a name already taken,
// and a name that would write over a file of the installation.
#include "core/Installation.h"
#include "support/RecordingDesktop.h"
#include "support/ScriptedPresenter.h"
#include "ui/frmSaveImage.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Kind = ScriptedPresenter::Kind;

// Drives the real save panel the way a user would: a test sets the radio buttons and the name
// field, clicks the save button, then looks at the disk, the panel's result and what two recorders
// saw. The scripted presenter notes each message and hands out queued answers, so answers must be
// queued before the click that uses them. The recording desktop notes clipboard pictures and
// opened documents. Both recorders live as long as the test, so calls are cleared wherever an
// earlier click would blur the count.
ChartPicture samplePicture() {
    QImage image(120, 90, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(Qt::red);
    painter.drawEllipse(10, 10, 60, 50);
    // The return statement copies the image while the painter is still in scope, so painting is
    // ended by hand before that copy is made.
    painter.end();
    return {image, QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")};
}

class SaveImageTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs without a
    // usable folder.
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }
    [[nodiscard]] Installation installation() const { return Installation(m_home.path()); }

    // Plays the program folder. It is new for each test, so names used by one test are free again
    // in the next, and it is deleted with its content at the end.
    QTemporaryDir m_home;
    ScopedScriptedPresenter m_presenter;
    ScopedRecordingDesktop m_desktop;
};

TEST_F(SaveImageTest, ShowsThePartsControlsAndWritesEachFormatIntoTheProgramFolder) {
    struct Case {
        int option;
        const char* file;
        const char* reader; // empty for the SVG
    };
    // The option is the index into Option2 and also decides the extension. The reader column is
    // the format name Qt reports, which for the .jpg file is "jpeg".
    const Case cases[] = {
        {0, "QOGRAFO.svg", ""}, {1, "grafo1.bmp", "bmp"}, {2, "grafo1.jpg", "jpeg"}, {3, "grafo1.png", "png"}};
    for (const Case& c : cases) {
        frmSaveImage save(installation(), samplePicture());
        save.load();
        EXPECT_EQ(save.windowTitle(), QStringLiteral("Salva grafo QO su file"));
        EXPECT_EQ(save.Option1[0]->text(), QStringLiteral("system clipboard"));
        EXPECT_EQ(save.Option1[1]->text(), QStringLiteral("File du disco"));
        EXPECT_EQ(save.FrameBitmapFormat->title(), QStringLiteral("Selezionate il formato desiderato"));
        EXPECT_EQ(save.cmdSalvaBitmapNI->text(), QStringLiteral("REGISTRA ADESSO"));
        EXPECT_EQ(save.Option2[0]->objectName(), QStringLiteral("Option2(0)"));
        save.Option2[static_cast<std::size_t>(c.option)]->setChecked(true);
        // Option 0 leaves the name field alone, so its file shows the name the panel starts with.
        // The others type a name with blanks around it: "  grafo1 " with option 2 must end as
        // grafo1.jpg.
        if (c.option > 0) {
            save.txtNomeFile->setText(QStringLiteral("  grafo1 "));
        }
        // One answer is enough, because none of the four files exists yet; a name already taken
        // would raise a question of its own first.
        m_presenter->clearCalls();
        m_presenter->queueAnswer(kAnswerOk);
        QTest::mouseClick(save.cmdSalvaBitmapNI, Qt::LeftButton);

        const QString path = QDir(m_home.path()).filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(QFileInfo(path).isFile()) << c.file;
        // For the SVG only the file's existence is checked here; its bytes are compared in the
        // test that replaces an existing file.
        if (*c.reader != '\0') {
            QImageReader reader(path);
            EXPECT_EQ(reader.format(), QByteArray(c.reader)) << c.file;
            EXPECT_EQ(reader.size(), QSize(120, 90)) << c.file;
        }
        ASSERT_EQ(m_presenter->calls().size(), 1);
        EXPECT_EQ(m_presenter->calls()[0].kind, Kind::YesNo);
        EXPECT_EQ(m_presenter->calls()[0].text,
                  QStringLiteral("REPORT: il file \r\n") + QDir::toNativeSeparators(path) +
                      QStringLiteral("\r\n è ora disponibile!\r\n\r\nGradite aprire subito il file con la applicazione "
                                     "associata nel vostro sistema?"));
        // The recorder is shared by all four passes, so the document just opened is the last one
        // in its list.
        EXPECT_EQ(m_desktop.openedDocuments.last(), path);
        EXPECT_EQ(save.result(), QDialog::Accepted);
    }
    // An empty name gets a generated one of eight characters.
    frmSaveImage save(installation(), samplePicture());
    // Two blanks count as an empty name. Eight generated characters plus the four of ".png" make
    // 12.
    EXPECT_EQ(QFileInfo(save.targetPath(QStringLiteral("  "), frmSaveImage::Format::Png)).fileName().size(), 12);
}

TEST_F(SaveImageTest, TheClipboardTakesThePictureAndAFailedWriteIsNoReport) {
    frmSaveImage save(installation(), samplePicture());
    save.load();
    // A child of a window that is not shown is never visible, so without this the check for the
    // hidden frame would prove nothing and the later one for the visible frame would fail.
    save.show();
    save.Option1[0]->setChecked(true);
    EXPECT_FALSE(save.FrameBitmapFormat->isVisible());
    QTest::mouseClick(save.cmdSalvaBitmapNI, Qt::LeftButton);
    ASSERT_EQ(m_desktop.clipboardPictures.size(), 1);
    EXPECT_EQ(m_desktop.clipboardPictures[0].image.size(), QSize(120, 90));
    EXPECT_FALSE(m_desktop.clipboardPictures[0].svg.isEmpty());
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].text,
              QStringLiteral("Grazie l'immagine WMF è ora disponibile nella clipboard!\r\n\r\nPotete ora usare la "
                             "funzione <incolla> in una altra applicazione contenitore"));
    // The clipboard route leaves the panel unaccepted, which lets the same panel go on to the file
    // case below.
    EXPECT_NE(save.result(), QDialog::Accepted);

    // A file that cannot be written (a folder holds its name): no file, no report, the panel stays.
    save.Option1[1]->setChecked(true);
    EXPECT_TRUE(save.FrameBitmapFormat->isVisible());
    save.Option2[3]->setChecked(true);
    // A folder in the way stops the write even for a user whom file permissions would not stop.
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("grafo.png")));
    save.txtNomeFile->setText(QStringLiteral("grafo"));
    m_presenter->clearCalls();
    QTest::mouseClick(save.cmdSalvaBitmapNI, Qt::LeftButton);
    ASSERT_EQ(m_presenter->callsOf(Kind::OkPanel).size(), 1);
    EXPECT_EQ(m_presenter->callsOf(Kind::OkPanel)[0].colourCode, kColourRed);
    // This also shows that a folder of that name does not raise the question about replacing a
    // file.
    EXPECT_TRUE(m_presenter->callsOf(Kind::YesNo).isEmpty());
    EXPECT_NE(save.result(), QDialog::Accepted);
    EXPECT_TRUE(m_desktop.openedDocuments.isEmpty());
}

TEST_F(SaveImageTest, ANameThatIsNoPlainFileNameIsRefusedAndNothingIsWritten) {
    // The program folder sits one level down, so that a file escaping it would be seen beside it.
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("programma")));
    const QString programFolder = QDir(m_home.path()).filePath(QStringLiteral("programma"));
    // Both kinds of slash are refused on every platform, as are names made of dots alone; " .. "
    // shows that blanks around the dots do not help.
    const char* refused[] = {"../fuori", "..\\fuori", "sotto/grafo", "sotto\\grafo", "/tmp/grafo",
                             ".",        "..",        "...",         " .. "};
    for (const char* name : refused) {
        frmSaveImage save(Installation(programFolder), samplePicture());
        save.load();
        save.txtNomeFile->setText(QString::fromLatin1(name));
        m_presenter->clearCalls();
        QTest::mouseClick(save.cmdSalvaBitmapNI, Qt::LeftButton);

        // The refusal is the only message: neither the replace question nor the report may come
        // with it.
        ASSERT_EQ(m_presenter->calls().size(), 1) << name;
        const ScriptedPresenter::Call& refusal = m_presenter->calls()[0];
        EXPECT_EQ(refusal.kind, Kind::OkPanel) << name;
        EXPECT_EQ(refusal.colourCode, kColourRed) << name;
        EXPECT_TRUE(refusal.text.contains(QString::fromLatin1(name).trimmed())) << name;
        EXPECT_NE(save.result(), QDialog::Accepted) << name;
    }
    EXPECT_TRUE(m_desktop.openedDocuments.isEmpty());
    // Hidden files are listed too, because a name of dots would give a hidden file: "." with
    // ".svg" is "..svg".
    EXPECT_EQ(QDir(m_home.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "nothing beside the folder";
    EXPECT_EQ(QDir(programFolder).entryList(QDir::Files | QDir::Hidden).size(), 0) << "nothing inside it";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/grafo.svg")));

    // Names with dots among other characters are names like any other.
    frmSaveImage save(Installation(programFolder), samplePicture());
    save.load();
    save.txtNomeFile->setText(QStringLiteral("grafo..v2"));
    // Declines to open the file after the report; the file must be there all the same.
    m_presenter->queueAnswer(kAnswerNo);
    QTest::mouseClick(save.cmdSalvaBitmapNI, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo(QDir(programFolder).filePath(QStringLiteral("grafo..v2.svg"))).isFile());
}

TEST_F(SaveImageTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
    // This is the name the panel proposes by itself, so the test types none.
    const QString path = QDir(m_home.path()).filePath(QStringLiteral("QOGRAFO.svg"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    // A file that cannot be opened reads as empty, which matches neither content expected below.
    const auto readBack = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    frmSaveImage save(installation(), samplePicture());
    save.load();

    // NO: the earlier file stays as it was, the panel stays open.
    m_presenter->queueAnswer(kAnswerNo);
    QTest::mouseClick(save.cmdSalvaBitmapNI, Qt::LeftButton);
    ASSERT_EQ(m_presenter->calls().size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].kind, Kind::YesNo);
    EXPECT_TRUE(m_presenter->calls()[0].text.contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(readBack(), QByteArray("earlier"));
    EXPECT_NE(save.result(), QDialog::Accepted);

    // OK: replaced, then the report.
    m_presenter->clearCalls();
    // Answers are used in order: OK to replacing the file, then NO to opening it.
    m_presenter->queueAnswer(kAnswerOk);
    m_presenter->queueAnswer(kAnswerNo);
    QTest::mouseClick(save.cmdSalvaBitmapNI, Qt::LeftButton);
    ASSERT_EQ(m_presenter->calls().size(), 2);
    EXPECT_TRUE(m_presenter->calls()[1].text.startsWith(QStringLiteral("REPORT: il file ")));
    EXPECT_EQ(readBack(), samplePicture().svg);
    // Declining to open the file does not matter here: the panel is accepted because the file was
    // written.
    EXPECT_EQ(save.result(), QDialog::Accepted);
}

TEST_F(SaveImageTest, TheInstallationsFilesAreNeverWrittenOver) {
    const QString home = m_home.path();
    ASSERT_TRUE(QDir().mkpath(home + "/SYSTEM"));
    const QByteArray registry("registro");
    {
        QFile file(home + "/SYSTEM/qo.cvd");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(registry) == registry.size());
    }
    // Plain names in the program folder that are links into the system folder, to a file or to none yet.
    ASSERT_TRUE(QFile::link(home + "/SYSTEM/qo.cvd", home + "/QOGRAFO.svg"));
    // This link points to a file that does not exist, so a plain test for existence would call the
    // name free, and writing through it would create nuovo.png in the system folder.
    ASSERT_TRUE(QFile::link(home + "/SYSTEM/nuovo.png", home + "/grafo.png"));
    const struct {
        int option;
        const char* name;
        const char* refused; // the file the refusal names
    } cases[] = {{0, "QOGRAFO", "QOGRAFO.svg"}, {3, "grafo", "grafo.png"}};
    for (const auto& c : cases) {
        frmSaveImage save(installation(), samplePicture());
        save.load();
        save.Option1[1]->setChecked(true);
        save.Option2[static_cast<std::size_t>(c.option)]->setChecked(true);
        save.txtNomeFile->setText(QString::fromLatin1(c.name));
        m_presenter->clearCalls();
        QTest::mouseClick(save.cmdSalvaBitmapNI, Qt::LeftButton);
        // One red message and no question: the user is not even offered to replace QOGRAFO.svg,
        // although that name exists through its link.
        ASSERT_EQ(m_presenter->calls().size(), 1) << c.name;
        EXPECT_EQ(m_presenter->calls()[0].colourCode, kColourRed) << c.name;
        // The message names the link in the program folder, the name the user knows, and not the
        // file it leads to.
        EXPECT_TRUE(m_presenter->calls()[0].text.contains(home + '/' + QString::fromLatin1(c.refused)))
            << m_presenter->calls()[0].text.toStdString();
        EXPECT_NE(save.result(), QDialog::Accepted) << c.name;
    }
    QFile file(home + "/SYSTEM/qo.cvd");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), registry);
    // The listing proves that nothing was created through the second link.
    EXPECT_EQ(QDir(home + "/SYSTEM").entryList(QDir::Files), QStringList{QStringLiteral("qo.cvd")});
    EXPECT_TRUE(m_desktop.openedDocuments.isEmpty());
}

} // namespace
