// The user profile panel: what is typed is the run's at once but reaches the configuration only through
// "REGISTRA UTENTE", every field comes back at the next start, the banner hides when its picture is missing, and Esc
// asks first when the exit confirmation is on.
#include "profiles/ui/frmUserProfile.h"

#include "core/ConfigFile.h"
#include "core/Settings.h"
#include "profiles/ui/frmInfoUser.h"
#include "support/PanelTest.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Kind = ScriptedPresenter::Kind;

// Ties a text box to its setting through a pointer to member, so one loop can type into every box
// and read settings().*box.setting back.
struct ProfileBox {
    const char* name;
    QString Settings::*setting;
    int maxLength;
    const char* typed;
};

// The texts stay within their limits even with the three blanks that one test adds: "Bianchi"
// becomes 10 characters of 20. A longer text would be cut by the box and the comparison would
// fail. The logo box is left out because editing it changes no setting.
const ProfileBox kBoxes[] = {
    {"TXTIstituzione", &Settings::Istituzione, 100, "Ospedale Sant'Anna"},
    {"txtDipartimento", &Settings::Dipartimento, 100, "Ginecologia"},
    {"txtIndirizzo", &Settings::Indirizzo, 100, "Via Roma 1"},
    {"txtCittà", &Settings::Città, 20, "Torino"},
    {"txtCapZip", &Settings::CapZip, 20, "10126"},
    {"txtTitolo", &Settings::Titolo, 20, "Prof."},
    {"txtNomeCapo", &Settings::NomeCapo, 20, "Bianchi"},
    {"txtTelefoni", &Settings::Telefoni, 100, "011 123456"},
    {"txteMail", &Settings::eMail, 100, "gine@example.org"},
};

// Panel and tests share the one settings() object: edits show up there at once, and restart()
// wipes it, so whatever is present afterwards came from the configuration.
class UserProfile : public PanelTest {
protected:
    // Types into a box as a user would.
    static void type(QLineEdit* box, const QString& text) {
        // Loading may already have filled the box, and the keys would be added to that text.
        // keyClicks then sends key events one by one, as real typing does.
        box->clear();
        QTest::keyClicks(box, text);
    }
    // A new start: the settings from their defaults, the profile read from the configuration.
    static void restart() {
        // The reset must come before the read; otherwise edits left in memory could pass for saved
        // ones.
        settings() = defaultSettings();
        ASSERT_TRUE(ReadUserProfile());
    }
    void writePicture(const QString& name) {
        QImage picture(40, 20, QImage::Format_RGB32);
        // A QImage built from a size has undefined pixels until it is filled.
        picture.fill(Qt::darkGreen);
        // The format is named because the files end in ".img", from which Qt could not choose one.
        ASSERT_TRUE(picture.save(inSystem(name), "PNG"));
    }
};

TEST_F(UserProfile, FillsFromTheSettingsWithoutChangingThem) {
    // The blanks are the probe: typing trims, so if filling the box ran the same path the setting
    // would turn into "Rossi".
    settings().NomeCapo = QStringLiteral("  Rossi  ");
    settings().FileLogoTestata = QStringLiteral("logo.bmp");
    frmUserProfile panel(context());
    ASSERT_TRUE(load(panel));
    EXPECT_EQ(panel.box(QStringLiteral("txtNomeCapo"))->text(), QStringLiteral("  Rossi  "));
    EXPECT_EQ(settings().NomeCapo, QStringLiteral("  Rossi  ")) << "filling is no typing";
    EXPECT_EQ(panel.box(QStringLiteral("txtFileLogo"))->text(), QStringLiteral("logo.bmp"));
    EXPECT_TRUE(panel.box(QStringLiteral("txtFileLogo"))->isHidden());
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("QO-TARN : profilo utente  (user : )"));
    for (const ProfileBox& box : kBoxes) {
        // The names are converted from UTF-8 because "txtCittà" holds an accented letter.
        EXPECT_EQ(panel.box(QString::fromUtf8(box.name))->maxLength(), box.maxLength) << box.name;
        EXPECT_EQ(panel.box(QString::fromUtf8(box.name))->accessibleDescription(), QString::fromUtf8(box.name));
    }
}

TEST_F(UserProfile, TypedValuesAreUsedThisRunButLostWithoutSaving) {
    {
        // The panel lives only in this block, so the checks after it also show that destroying it
        // neither saves the edits nor takes them back.
        frmUserProfile panel(context());
        ASSERT_TRUE(load(panel));
        for (const ProfileBox& box : kBoxes) {
            type(panel.box(QString::fromUtf8(box.name)), QStringLiteral("  ") + QString::fromUtf8(box.typed) + u' ');
            EXPECT_EQ(settings().*box.setting, QString::fromUtf8(box.typed)) << box.name << ": trimmed, at once";
        }
        // Leaves without saving, so saved() stays false.
        panel.Command5->click();
        EXPECT_FALSE(panel.saved());
    }
    EXPECT_EQ(settings().NomeCapo, QStringLiteral("Bianchi")) << "kept for the rest of the run";
    restart();
    for (const ProfileBox& box : kBoxes) {
        EXPECT_EQ(settings().*box.setting, QString()) << box.name << " never reached the configuration";
    }
}

TEST_F(UserProfile, SavedFieldsComeBackAtTheNextStart) {
    settings().FileLogoTestata = QStringLiteral("intestazione.bmp");
    {
        frmUserProfile panel(context());
        ASSERT_TRUE(load(panel));
        for (const ProfileBox& box : kBoxes) {
            type(panel.box(QString::fromUtf8(box.name)), QString::fromUtf8(box.typed));
        }
        // The logo box is shown only: editing it changes nothing.
        panel.box(QStringLiteral("txtFileLogo"))->setText(QStringLiteral("altro.bmp"));
        // Saves. A success is silent: the presenter must have received no call at all.
        panel.Command7->click();
        EXPECT_TRUE(panel.saved());
        EXPECT_TRUE(m_presenter->calls().isEmpty());
    }
    restart();
    for (const ProfileBox& box : kBoxes) {
        EXPECT_EQ(settings().*box.setting, QString::fromUtf8(box.typed)) << box.name;
    }
    // The box held "altro.bmp" when the save ran, so the stored name comes from the setting and
    // not from the box.
    EXPECT_EQ(settings().FileLogoTestata, QStringLiteral("intestazione.bmp"));
    // A second panel closes the circle: typed, saved, read at the start and shown again, accented
    // box name included.
    frmUserProfile again(context());
    ASSERT_TRUE(load(again));
    EXPECT_EQ(again.box(QStringLiteral("txtCittà"))->text(), QStringLiteral("Torino"));
}

TEST_F(UserProfile, AFailedSaveTellsAndKeepsTheEdits) {
    // A configuration that does not decipher is never overwritten.
    writeBytes(inSystem(QStringLiteral("sys.key")), QByteArray("not a ciphered configuration"));
    frmUserProfile panel(context());
    ASSERT_TRUE(load(panel));
    type(panel.box(QStringLiteral("txtNomeCapo")), QStringLiteral("Verdi"));
    // The save has to fail on the bytes written above: saved() stays false and exactly one message
    // appears.
    panel.Command7->click();
    EXPECT_FALSE(panel.saved());
    ASSERT_EQ(m_presenter->callsOf(Kind::OkPanel).size(), 1);
    // Looks at the first of all calls, so nothing may be shown before this message. Only its
    // beginning is compared, which leaves room for details after it.
    EXPECT_TRUE(m_presenter->calls()[0].text.startsWith(
        QStringLiteral("Attention error occurred while updating User profile in NELTA configuration template")));
    // A failed save does not roll the setting back.
    EXPECT_EQ(settings().NomeCapo, QStringLiteral("Verdi"));
}

TEST_F(UserProfile, PicturesFromTheSystemFolderAndTheBannerHiddenWhenMissing) {
    {
        frmUserProfile panel(context());
        ASSERT_TRUE(load(panel));
        // isHidden and not isVisible: the panel is never shown here, so isVisible would be false
        // for every child, hidden on purpose or not.
        EXPECT_TRUE(panel.picBanner->isHidden());
        EXPECT_FALSE(panel.ImgLogoUser->pixmap().isNull()) << "the design-time logo stays";
    }
    // Written only after the first panel has gone, so the same test sees the panel both without
    // and with the files.
    writePicture(QStringLiteral("bannercliente.img"));
    writePicture(QStringLiteral("logocliente.img"));
    frmUserProfile panel(context());
    ASSERT_TRUE(load(panel));
    EXPECT_FALSE(panel.picBanner->isHidden());
    // 40 by 20 is the size writePicture uses, which shows that the file was loaded and its picture
    // not rescaled.
    EXPECT_EQ(panel.imgBannerCliente->pixmap().size(), QSize(40, 20));
    EXPECT_EQ(panel.ImgLogoUser->pixmap().size(), QSize(40, 20));
}

TEST_F(UserProfile, EscAsksWhenTheExitConfirmationIsOn) {
    const struct {
        const char* confirm;
        int answer;
        bool closes;
        // With "0" Esc closes at once and nothing is asked. With "-1" one question comes first:
        // answer 0 keeps the panel open, answer 1 closes it.
        int questions;
    } cases[] = {{"0", 0, true, 0}, {"-1", 0, false, 1}, {"-1", 1, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.confirm) + " answer " + std::to_string(c.answer));
        settings().ConfermaUscitaProgramma = QString::fromLatin1(c.confirm);
        // Drops the calls of the round before, so the count below belongs to this case alone.
        m_presenter->clearCalls();
        // An answer is queued only where a question is due, so none is left over for the next
        // case.
        if (c.questions > 0) {
            m_presenter->queueAnswer(c.answer);
        }
        frmUserProfile panel(context());
        ASSERT_TRUE(load(panel));
        // The panel must be on screen first; otherwise isVisible would be false whatever Esc did.
        panel.show();
        QTest::keyClick(&panel, Qt::Key_Escape);
        EXPECT_EQ(panel.isVisible(), !c.closes);
        const QList<ScriptedPresenter::Call> asked = m_presenter->callsOf(Kind::YesNo);
        ASSERT_EQ(asked.size(), c.questions);
        if (!asked.isEmpty()) {
            EXPECT_EQ(asked[0].title, QStringLiteral("EXIT PANEL"));
            EXPECT_EQ(asked[0].colourCode, 255);
        }
    }
}

TEST_F(UserProfile, PrintsThroughTheViewerAndOpensTheInformation) {
    QStringList opened;
    // Notes each modal panel handed to it and answers 0. It writes to opened by reference, so that
    // list is declared first and outlives it.
    const ScopedModalPanelHook record([&opened](QDialog& panel) {
        opened << panel.objectName() + QStringLiteral(" / ") + panel.windowTitle();
        return 0;
    });
    ASSERT_TRUE(QDir().mkpath(inSystem(QStringLiteral("spool"))));
    // The setting is a backslash path starting at SYSTEM, while the test reads the same file back
    // through inSystem with a forward slash; the panel has to resolve the one to the other.
    settings().FileComandoVisualizzatore = QStringLiteral("SYSTEM\\spool\\visualizzatore.cmd");
    settings().ModuleEXEVisualizzatore = QStringLiteral("qotarn-viewer");
    frmUserProfile panel(context());
    ASSERT_TRUE(load(panel));
    // One click has two effects, checked in turn: the command file is written, with CR LF line
    // ends, and one program is started.
    panel.Command21->click();
    const QByteArray command = readBytes(inSystem(QStringLiteral("spool/visualizzatore.cmd")));
    EXPECT_TRUE(command.contains("CommentoImmagine1=Pannello registrazione software\r\n")) << command.toStdString();
    EXPECT_EQ(m_desktop.startedPrograms.size(), 1) << "the viewer shows the panel's picture";
    panel.Command6->click();
    // Comparing the whole list also shows that the print click before it opened no modal panel.
    EXPECT_EQ(opened, QStringList{QStringLiteral("frmInfoUser / USER PROFILE INFORMATION")});

    // The hook only recorded the panel that Command6 opened, so a separate one is loaded here to
    // check its text and its Enter key.
    frmInfoUser information(context());
    ASSERT_TRUE(load(information));
    EXPECT_TRUE(information.lbPrivacy->text().endsWith(QStringLiteral("in materia di Privacy (Dlg196/03)")));
    information.show();
    QTest::keyClick(&information, Qt::Key_Return);
    EXPECT_FALSE(information.isVisible()) << "Enter closes it";
}

} // namespace
