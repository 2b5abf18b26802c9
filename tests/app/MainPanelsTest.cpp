// The main menu, the splash, the switch help and the gallery (what the menu's buttons open: PanelOpenerTest).
#include "app/MainMenuWiring.h"
#include "app/PanelGallery.h"
#include "app/frmIPE.h"
#include "app/frmShellSwitches.h"
#include "app/frmSplash.h"
#include "app/frmSplashAutore.h"
#include "core/Settings.h"
#include "support/TestPaths.h"
#include "ui/PanelSupport.h"
#include "ui/Skins.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Records the pauses (the credits splash shows for one) and the panels opened modally.
struct PanelRecorder {
    // The lists come before the hooks on purpose: members are destroyed in reverse order, so both
    // hooks are gone before the lists their lambdas write to.
    QList<int> pauses;
    QStringList opened;
    ScopedPauseHook pauseHook{[this](int ms) { pauses << ms; }};
    // Answers in place of the modal loop, so a test is never left waiting for someone to close the
    // panel. The 0 equals QDialog::Rejected: the caller sees a panel that was dismissed.
    ScopedModalPanelHook modalHook{[this](QDialog& panel) {
        opened << panel.objectName();
        return 0;
    }};
};

// The first argument carries two strings, the volume and the physician's name. An empty volume
// selects the LOCALE caption with its fixed "C:", a filled one the NETWORK caption.
TEST(MainMenu, ShowsTheRunsFacts) {
    frmIPE local({QString(), QStringLiteral("Maria Bianchi")}, {}, {});
    EXPECT_EQ(local.windowTitle(), QStringLiteral("QO-TARN - menu principale"));
    EXPECT_EQ(local.size(), QSize(780, 580));
    EXPECT_EQ(local.lbModalitaNetwork->text(), QStringLiteral("Modalità LOCALE (Vol C:)"));
    // The object name keeps the accent that the C++ member drops, so a lookup by name must use the
    // accented spelling.
    EXPECT_EQ(local.lbModalitaNetwork->objectName(), QStringLiteral("lbModalitàNetwork"));
    EXPECT_EQ(local.LBlicenziatario->text(), QStringLiteral("Medico = Maria Bianchi"));
    EXPECT_EQ(local.lbVersione->text(), QStringLiteral("Versione : 1.0.0"));
    EXPECT_EQ(local.dxLabel1->text(), QStringLiteral("QO - TARN"));
    EXPECT_EQ(local.dxLabel2->text(), QStringLiteral("attività disponibili"));
    EXPECT_EQ(local.Command2->toolTip(), QStringLiteral("manutenzione e sicurezza dati"));

    // The volume brings its own colon, "Z:" giving "(Vol.Z:)". An empty physician leaves the bare
    // prefix with its trailing space.
    frmIPE network({QStringLiteral("Z:"), QString()}, {}, {});
    EXPECT_EQ(network.lbModalitaNetwork->text(), QStringLiteral("Modalità NETWORK (Vol.Z:)"));
    EXPECT_EQ(network.LBlicenziatario->text(), QStringLiteral("Medico = "));
}

// A button's state follows from whether the run supplied an action for it; an empty std::function
// in MainMenuActions means disabled.
TEST(MainMenu, ButtonsWithoutAPanelAreDisabledAndTheOthersOpenTheirs) {
    {
        frmIPE menu({}, {}, {});
        // The element type is spelled out so that all five buttons are handled as plain QWidget
        // pointers, whatever their own classes.
        for (QWidget* button : std::initializer_list<QWidget*>{menu.BTNuovoRecord, menu.BTDataBank, menu.BTeLEARNING,
                                                               menu.Command1, menu.Command2}) {
            EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        }
        // The closing button depends on no supplied action, so the menu can be left even when
        // nothing else works.
        EXPECT_TRUE(menu.dxColorBtn2->isEnabled());
    }
    // Declared before the actions and the menu because the lambdas hold it by reference and must
    // not outlive it.
    QStringList ran;
    MainMenuActions actions;
    // Records the name of the widget it receives, which proves that the menu passes itself as the
    // owner.
    actions.registry = [&ran](QWidget& menu) { ran << QStringLiteral("registro ") + menu.objectName(); };
    actions.maintenance = [&ran](QWidget&) { ran << QStringLiteral("manutenzione"); };
    {
        // Only registry and maintenance are set, so enabling is decided button by button:
        // BTDataBank comes alive while BTNuovoRecord stays off.
        frmIPE menu({}, actions, {});
        EXPECT_TRUE(menu.BTDataBank->isEnabled());
        EXPECT_FALSE(menu.BTNuovoRecord->isEnabled());
        QTest::mouseClick(menu.BTDataBank, Qt::LeftButton); // forwarded to the hidden btregistro
        menu.Command2->click();
        // Two clicks, two entries, in click order. A forwarded click that ran its action twice
        // would make three.
        EXPECT_EQ(ran, (QStringList{QStringLiteral("registro frmIPE"), QStringLiteral("manutenzione")}));
    }
}

// Both ways close the menu, emit unloaded once and take the other windows along; they differ only
// in whether the callback given as third constructor argument runs.
TEST(MainMenu, ChiudiRemovesWorkFilesTheCloseBoxDoesNot) {
    struct Case {
        const char* way;
        int removals;
    };
    for (const Case c : {Case{"CHIUDI", 1}, Case{"close box", 0}}) {
        SCOPED_TRACE(c.way);
        int removals = 0;
        frmIPE menu({}, {}, [&removals] { ++removals; });
        // Attached before anything closes, so a second emission during the same closing would be
        // counted too.
        QSignalSpy unloaded(&menu, &frmIPE::unloaded);
        QWidget other; // another window of the program goes with the menu
        menu.show();
        other.show();
        // Wrapped in std::string to compare the text; comparing two const char pointers with ==
        // would compare addresses.
        if (std::string(c.way) == "CHIUDI") {
            menu.dxColorBtn2->click();
        } else {
            menu.close();
        }
        EXPECT_EQ(removals, c.removals);
        EXPECT_EQ(unloaded.count(), 1);
        EXPECT_FALSE(menu.isVisible());
        EXPECT_FALSE(other.isVisible());
    }
}

// The mouse button decides, not only the widget: the right one leads to the timed credits, the
// left one to a modal panel.
TEST(MainMenu, MakerCreditsRightButtonShowsCreditsOtherButtonsTheAboutBox) {
    PanelRecorder recorder;
    frmIPE menu({}, {}, {});
    menu.show();
    QTest::mouseClick(menu.Label1, Qt::RightButton);
    EXPECT_EQ(recorder.pauses, QList<int>{2000});
    EXPECT_TRUE(recorder.opened.isEmpty());
    QTest::mouseClick(menu.Picture2, Qt::LeftButton);
    EXPECT_EQ(recorder.opened, QStringList{QStringLiteral("frmLogoCV")});
    // Still the single pause of the right click: the about box adds none.
    EXPECT_EQ(recorder.pauses.size(), 1);
}

// CLOSE is the one way out that passes through the credits, seen here as a 2000 ms pause. The keys
// must leave the pause list empty.
TEST(SwitchHelp, CloseShowsCreditsEnterAndEscJustClose) {
    {
        PanelRecorder recorder;
        frmShellSwitches help;
        EXPECT_EQ(help.windowTitle(), QStringLiteral("HELP FOR SHELL's SWITCH"));
        EXPECT_EQ(help.Command1->text(), QStringLiteral("CLOSE"));
        help.show();
        help.Command1->click();
        EXPECT_EQ(recorder.pauses, QList<int>{2000});
        EXPECT_FALSE(help.isVisible());
    }
    // The keys reach the panel through the CLOSE button, which has the focus when the panel comes up: Enter and Esc
    // only close the help, they never run CLOSE.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        PanelRecorder recorder;
        frmShellSwitches help;
        help.show();
        help.Command1->setFocus();
        // QDialog by itself lets Enter click a focused auto-default button, which here would run
        // CLOSE and record a pause. The empty list below shows that the panel handles the key
        // differently.
        QTest::keyClick(help.Command1, key);
        EXPECT_FALSE(help.isVisible()) << key;
        EXPECT_EQ(help.result(), QDialog::Rejected) << key;
        EXPECT_TRUE(recorder.pauses.isEmpty()) << key;
    }
    // Joined with line breaks, so each text sought below must stand whole within one line.
    const QString lines = frmShellSwitches::switchLines().join(QLatin1Char('\n'));
    for (const char* text : {"[SWITCH NAME]", "Explanation and description of the usage", "[system]",
                             "will call NELTA profiler (only granted password)", "[tutorial]",
                             "Square brakets are not written and combination of switches are allowed, still will be "
                             "processed with internal logics"}) {
        EXPECT_TRUE(lines.contains(QString::fromUtf8(text))) << text;
    }
}

TEST(CreditsSplash, ItsTextIsLightOnItsDarkPictureUnderEverySkin) {
    // The splash opens over the main menu or the switch help, whose skin styles every label of its children.
    const Settings saved = settings();
    // settings() hands out the shared object, hence the copy taken first and put back at the end.
    // ApplySkin gets a bare file name, so the folder has to be set before it is called.
    settings().folders.dirSkins = sourcePath(QStringLiteral("factory/skins"));
    for (const QString& skin : QDir(settings().folders.dirSkins).entryList({QStringLiteral("*.skn")})) {
        frmIPE menu({}, {}, {});
        // The skin goes on the menu before the splash is created as its child, the situation in
        // which the parent's style reaches the splash's labels.
        ASSERT_TRUE(ApplySkin(&menu, skin)) << skin.toStdString();
        frmSplashAutore splash(&menu);
        for (QLabel* label : splash.findChildren<QLabel*>()) {
            // The splash is never shown, so its labels have not been polished yet. Without this
            // call the palette would not reflect the style sheet in force.
            label->ensurePolished();
            // Lightness runs from 0 to 255: white (255) passes, a middle grey (128) fails. The
            // label's own foreground role is asked for, as it names the colour the text is drawn
            // in.
            EXPECT_GT(label->palette().color(label->foregroundRole()).lightness(), 200)
                << skin.toStdString() << " " << label->objectName().toStdString();
        }
    }
    settings() = saved;
}

TEST(Splash, NarratesAndShowsTheDistributorLogoWhenItLoads) {
    frmSplash splash;
    EXPECT_EQ(splash.size(), QSize(662, 441));
    EXPECT_EQ(splash.lbVersione->text(), QStringLiteral("Ver. Ed. : 1.0.0"));
    EXPECT_EQ(splash.progress->value(), 33);
    // isVisibleTo asks whether the logo would appear if the splash were shown. Plain isVisible
    // would be false throughout, since this test never shows the splash.
    EXPECT_FALSE(splash.ImageLogoCliente->isVisibleTo(&splash));
    // The bar takes the value given even when it is lower than the present one, here from 33 down
    // to 20.
    splash.setMonitor(QStringLiteral("Scanning System structure..."), 20);
    EXPECT_EQ(splash.lbMonitor->text(), QStringLiteral("Scanning System structure..."));
    EXPECT_EQ(splash.progress->value(), 20);
    // Without a second argument only the text changes; the bar stays at 20.
    splash.setMonitor(QStringLiteral("(unchanged bar)"));
    EXPECT_EQ(splash.progress->value(), 20);

    QTemporaryDir folder;
    const QString garbage = folder.filePath(QStringLiteral("rotto.img"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. What remains is an empty file, which holds no picture to load.
    QFile(garbage).open(QIODevice::WriteOnly);
    EXPECT_FALSE(splash.showDistributorLogo(garbage));
    EXPECT_FALSE(splash.ImageLogoCliente->isVisibleTo(&splash));
    const QString logo = folder.filePath(QStringLiteral("dlogo.img"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The format is named because the .img suffix tells QImage nothing about how to write the
    // file.
    ASSERT_TRUE(picture.save(logo, "PNG"));
    EXPECT_TRUE(splash.showDistributorLogo(logo));
    EXPECT_TRUE(splash.ImageLogoCliente->isVisibleTo(&splash));
}

TEST(Gallery, RendersEveryPanel) {
    QTemporaryDir folder;
    const Settings saved = settings();
    settings().folders.dirSkins = sourcePath(QStringLiteral("factory/skins"));
    settings().skinInUse = QStringLiteral("default.skn");
    // With the variable set, the pictures go to that folder and outlast the test; otherwise they
    // vanish with the temporary one.
    const QString output = qEnvironmentVariable("QOTARN_GALLERY_DIR", folder.path());
    const GalleryResult result = renderPanelGallery(output);
    // Restored before the ASSERT, which leaves the test at once when it fails and would otherwise
    // pass the changed settings on to later tests.
    settings() = saved;
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.unnamedControls.isEmpty()) << "controls without their name and description:\n"
                                                  << result.unnamedControls.join(u'\n').toStdString();
    EXPECT_TRUE(result.misreadLabels.isEmpty()) << "labels read as something else than they show:\n"
                                                << result.misreadLabels.join(u'\n').toStdString();
    // Some names carry a suffix for a variant of the same panel, such as a new and a filled
    // patient chart, and each variant has its own picture.
    for (const char* name : {"frmSplash", "frmIPE", "frmShellSwitches", "frmOKGrazie_short_red",
                             "frmSINOpiccola_long_green", "FRMspotTemporizzato", "frmSplashAutore",
                             "frmSchedaPazienteOQ_nuovo", "frmSchedaPazienteOQ_scheda", "frmManutenzione"}) {
        const QString file = QDir(output).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        EXPECT_TRUE(result.files.contains(file)) << name;
        // A missing or unreadable file gives a null QImage, so being listed in the result is not
        // enough: the picture must really be on disk.
        EXPECT_FALSE(QImage(file).isNull()) << name;
    }
}

} // namespace
