// Window helpers over this program's own top-level windows, and the screen capture for printing.
#include "core/DesktopService.h"
#include "core/Utilities.h"
#include "support/ProgramFolderTest.h"
#include "support/ScriptedPresenter.h"
#include "ui/ScreenShot.h"
#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <memory>

namespace {

class NullDesktop final : public DesktopService {
public:
    bool openDocument(const QString&) override { return true; }
    bool startProgram(const QString& program, const QStringList&) override {
        started.append(program);
        return true;
    }
    void beep() override {}
    void setClipboardText(const QString&) override {}
    QStringList started;
};

} // namespace

using WindowHelperTest = ProgramFolderTest;

TEST_F(WindowHelperTest, FindShowAndRetitleAWindowOfThisProgram) {
    EXPECT_TRUE(ShowFoundWindow(0)); // nothing remembered yet: true, nothing done
    EXPECT_FALSE(SetFoundWindowText("x", 100));
    EXPECT_FALSE(FindWindowByTitle({}, 0));

    auto preview = std::make_unique<QWidget>();
    preview->setWindowTitle("Print preview");
    preview->show();
    // Minimized on purpose, so that the later check can tell that showing the found window also
    // restores it.
    preview->showMinimized();
    EXPECT_FALSE(FindWindowByTitle("Print", 0)); // the whole title only
    // Still true because the failed search left nothing remembered; the window stays minimized.
    EXPECT_TRUE(ShowFoundWindow(0));
    ASSERT_TRUE(FindWindowByTitle("Print preview", 10));
    EXPECT_TRUE(ShowFoundWindow(0));
    EXPECT_FALSE(preview->isMinimized());
    EXPECT_TRUE(SetFoundWindowText("Anteprima registro", 1000));
    EXPECT_EQ(preview->windowTitle(), "Anteprima registro");

    // Destroys the window while it is remembered. The helpers must notice this, and the answer is
    // now false, unlike the true given when nothing was ever remembered.
    preview.reset();
    EXPECT_FALSE(ShowFoundWindow(0)); // remembered, but gone
    EXPECT_FALSE(SetFoundWindowText("x", 100));
}

TEST_F(WindowHelperTest, UnloadAllFormsClosesEveryFormButTheMainOne) {
    QWidget main;
    // The object name is what sets this window apart from the panel, which has none and gets
    // closed.
    main.setObjectName("frmMain");
    main.show();
    QWidget panel;
    panel.show();
    QDialog modal;
    int result = -1;
    // Fires once the dialog's own event loop runs. A direct call before exec would come too early,
    // and exec would then wait for ever.
    QTimer::singleShot(0, [] { UnloadAllForms(); });
    result = modal.exec(); // ended by UnloadAllForms
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(main.isVisible());
}

TEST_F(WindowHelperTest, CenterFormPlacesTheFormInTheMiddleOfItsScreen) {
    QWidget form;
    form.resize(300, 200);
    form.move(0, 0);
    CenterForm(&form);
    const QRect available = form.screen()->availableGeometry();
    // One pixel of tolerance, since halving odd sizes rounds.
    EXPECT_LE(std::abs(form.frameGeometry().center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(form.frameGeometry().center().y() - available.center().y()), 1);
    CenterForm(nullptr);
}

TEST_F(WindowHelperTest, CaptureWritesThePictureAndTheViewerCommandFile) {
    ASSERT_TRUE(QDir().mkpath(inSystem("spool")));
    settings().FileComandoVisualizzatore = "SYSTEM\\spool\\visualizzatore.cmd";
    auto desktop = std::make_unique<NullDesktop>();
    // The service takes ownership of the desktop, so this plain pointer is good only until the
    // previous desktop is put back at the end.
    NullDesktop* recorder = desktop.get();
    auto previous = setDesktopService(std::move(desktop));

    QLabel form("Pannello registrazione software");
    form.resize(320, 120);
    // With no file name given, the picture goes to the spool folder, next to the command file that
    // tells the viewer where it is.
    EXPECT_EQ(ScreenShotToFile(&form, "modules\\viewer", true, {}, "commento"), 0);
    // A PNG picture under the configured name: readers find the format from the content.
    EXPECT_TRUE(readBytes(inSystem("spool/immagine.bmp")).startsWith("\x89PNG\r\n"));
    const QImage bitmap(inSystem("spool/immagine.bmp"));
    EXPECT_EQ(bitmap.size(), QSize(320, 120));
    EXPECT_TRUE(readBytes(inSystem("spool/visualizzatore.cmd"))
                    .contains("FileImmagine1=" + inSystem("spool/immagine.bmp").toUtf8() + "\r\n"));
    EXPECT_EQ(recorder->started.size(), 1);

    const QString png = home() + "/scheda.png";
    // With a file name given, the picture goes there instead.
    EXPECT_EQ(ScreenShotToFile(&form, "modules\\viewer", false, png, "c"), 0);
    EXPECT_FALSE(QImage(png, "PNG").isNull());
    setDesktopService(std::move(previous));
}

TEST_F(WindowHelperTest, FailedCaptureShowsTheSystemMessage) {
    ScopedScriptedPresenter presenter;
    EXPECT_EQ(ScreenShotToFile(nullptr, {}, false, {}, {}), 0);
    QLabel form("x");
    // The result is 0 here as well as after a good capture, so only the message tells them apart.
    // Both the missing form and the missing folder must raise it.
    EXPECT_EQ(ScreenShotToFile(&form, {}, false, home() + "/no/such/folder/x.bmp", {}), 0);
    ASSERT_EQ(presenter->calls().size(), 2);
    EXPECT_EQ(presenter->calls()[0].colourCode, kColourRed);
    EXPECT_EQ(presenter->calls()[0].title, "NELTA SOFTWARE LAYER REPORT");
    EXPECT_EQ(presenter->calls()[0].text, "ATTENTION\r\n\r\nAN ERROR OCCURRED WHILE CREATING BITMAP OF THE SCREEN");
}

TEST_F(WindowHelperTest, TheViewerIsFoundInTheProgramFolderElseBesideTheProgram) {
    // The process number keeps test runs going on at the same time from meeting in the program's
    // own directory, which they share.
    const QString name = QStringLiteral("qotarn-viewer-prova-%1").arg(QCoreApplication::applicationPid());
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    const QString inProgramFolder = home() + QLatin1Char('/') + name;
    EXPECT_EQ(viewerProgramPath(home(), name), inProgramFolder) << "found nowhere: the program folder's";

    writeBytes(besideProgram, "#!/bin/sh\n");
    EXPECT_EQ(viewerProgramPath(home(), name), besideProgram);
    writeBytes(inProgramFolder, "#!/bin/sh\n");
    EXPECT_EQ(viewerProgramPath(home(), name), inProgramFolder) << "the program folder comes first";
    // This file lies beside the test program and not in the test's folder, so it is removed by
    // hand.
    QFile::remove(besideProgram);
}
