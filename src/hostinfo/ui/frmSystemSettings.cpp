// The host system settings panel frmSystemSettings.
#include "hostinfo/ui/frmSystemSettings.h"

#include "context/AppContext.h"
#include "core/Clock.h"
#include "core/ConfigFile.h"
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "core/Utilities.h"
#include "hostinfo/DurationText.h"
#include "hostinfo/TechnicalReport.h"
#include "ui/ControlNames.h"
#include "ui/Sounds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// One row joins a check box to the setting it edits. Creating the boxes, filling them and applying
// the defaults all loop over these rows, so a new setting needs a row here and room in
// settingBoxes.
struct SettingBox {
    const char* name;
    const char* caption;
    // A pointer to a member, not a value: the row names the field and settings().*setting reaches
    // it in the live object. The fields are text, so a bool is converted on the way in and out.
    QString Settings::*setting;
    bool automated; // the value of "Automated setting"
};

// A row's index is also the box's index in settingBoxes and its place on screen from top to
// bottom. Reordering rows moves the boxes and can break kMusicBox.
const SettingBox kBoxTable[] = {
    {"chkAnimazioniProgramma", "program animation and sprites", &Settings::AnimazioniProgramma, true},
    {"chkSuoniSistema", "Alerting sounds and effects", &Settings::SuonoAudio, true},
    {"chkAutoManutenzione", "Auto maintenance and journaling", &Settings::ManutenzioneAutomatica, true},
    {"chkRicordaScadenze", "Remember scheduled tasks", &Settings::RicordaScadenze, false},
    {"chkTuttiAvvisi", "show all on-screen warning messages", &Settings::MostraTuttiGliAvvertimenti, true},
    {"chkChiediPrimaSOvrascrittura", "always confirm before overwrite", &Settings::ChiediConfermaSoprascrittur, true},
    {"chkConfermaEsciProg", "Confirm exit program windows", &Settings::ConfermaUscitaProgramma, true},
    {"chkVerificaDBDopo", "verify database on program closure", &Settings::VerificaDBUscita, false},
    {"CheckAssistenteAudio", "Audio assistant", &Settings::AssistenteAudio, false},
    {"chkVerificaDBPrima", "verify database before usage (Pro)", &Settings::VerificaDBEntrata, false},
    {"chkMusica", "Background music", &Settings::MusicaSottofondo, false},
    {"chkAuditLog", "Save log and audit procedures", &Settings::ArchiviaAuditLocale, true},
};
// Zero-based row of chkMusica in the table above. It must be changed along with any row inserted
// or removed before that one.
constexpr int kMusicBox = 10;

// Object name and caption of each value, in the order of driveValueTexts() and of the report's
// captions. The three lists are matched by index alone.
const char* const kDriveLabels[][2] = {
    {"lblTotalSize", "Total size (MB) :"}, {"lblFreeSpace", "Free space (MB) :"},  {"lblVolumeName", "Volume name :"},
    {"lblRootName", "Root name :"},        {"lblVolumeSerial", "Volume serial :"}, {"lblDriveType", "Drive type :"},
    {"lblMaxNameSize", "Max name size :"}, {"lblFileSystem", "File system :"},     {"lblSectorSize", "Sector size :"},
    {"lblClusterSize", "Cluster size :"},  {"lblUsedPercent", "Used % :"},         {"lblFreePercent", "Free % :"},
    {"lblReturnValue", "Return value :"},
};

// The tab "User && PC features": caption label name, caption, value label name; in the report's order.
const char* const kFeatureLabels[][3] = {
    {"lblDate", "Time Stamp :", "lblDateValue"},
    {"lblUserName", "User Name:", "lblUserNameValue"},
    {"lblMachineName", "Machine Name:", "lblMachineNameValue"},
    {"lblIP", "IP Address:", "lblIPValue"},
    {"lblDomain", "Domain Name:", "lblDomainValue"},
    {"lblDHCP", "Using DHCP:", "lblDHCPValue"},
    {"lblMACAddress", "MAC Address:", "lblMACAddressValue"},
    {"lblOSName", "OS Name:", "lblOSNameValue"},
    {"lblOSVersion", "OS Version:", "lblOSVersionValue"},
    {"lblOSServicePack", "Service Pack:", "lblOSServicePackValue"},
    {"lblRAM", "R.A.M.:", "lblRAMValue"},
    {"lblProcessor", "Processor:", "lblProcessorValue"},
    {"lblHDDTotal", "HDD Total:", "lblHDDTotalValue"},
    {"lblHDDRemaining", "HDD Remaining:", "lblHDDRemainingValue"},
    {"lblScreen", "Screen Res. :", "lblScreenValue"},
};

// Makes a named label at a fixed place. The parent owns it, so callers may ignore the returned
// pointer.
QLabel* caption(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    nameControl(label, name);
    // Set explicitly because Qt would otherwise guess, and a text that looks like markup would be
    // rendered instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

// A framed label for a fact, tied to the caption that describes it. Model names, volume labels and
// paths come from the host, hence plain text here as well.
QLabel* value(QWidget* parent, const QString& name, QLabel* captionLabel, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    valueLabel(label, name, captionLabel);
    label->setFrameShape(QFrame::StyledPanel);
    label->setGeometry(place);
    return label;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
    QPushButton* pressed = namedButton(name, text, parent);
    // In a dialog, Enter presses an auto-default button. Without this, Enter in the drive box
    // could also set off a button of the panel.
    pressed->setAutoDefault(false);
    pressed->setGeometry(place);
    return pressed;
}

QProgressBar* bar(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
    auto* shown = new QProgressBar(parent);
    nameControl(shown, name, text);
    shown->setRange(0, 100);
    shown->setGeometry(place);
    // A progress bar takes no keyboard focus by default; this lets Tab reach it, so that its name
    // and value can be read out.
    shown->setFocusPolicy(Qt::StrongFocus);
    return shown;
}

QListWidget* list(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
    auto* shown = new QListWidget(parent);
    nameControl(shown, name, text);
    shown->setGeometry(place);
    return shown;
}

// The thirteen drive values as the labels and the report show them.
QStringList driveValueTexts(const DriveFacts& drive) {
    // Sizes are whole megabytes of 1048576 bytes, and the division drops the rest: 1572864 bytes
    // show as 1. The order is that of kDriveLabels. The device stands in the serial row, and the
    // last text is constant because this runs only for a drive that was found.
    return {groupedNumber(drive.totalBytes / 1048576),
            groupedNumber(drive.freeBytes / 1048576),
            drive.volumeName,
            drive.root,
            drive.device,
            driveTypeText(drive.typeCode),
            QString::number(drive.maxNameSize),
            drive.fileSystem,
            QString::number(drive.sectorSize),
            QString::number(drive.clusterSize),
            oneDecimal(drive.usedPercent()),
            oneDecimal(drive.freePercent()),
            QStringLiteral("1")};
}

// Draws a wheel of six spokes that depends on nothing but frame and size, so no picture has to be
// stored. Fifty frames make a full turn: 50 * 7.2 = 360 degrees.
QPixmap animationFrame(int frame, const QSize& size) {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the centre so that the rotations turn the wheel around its hub and not
    // around the top left corner.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(frame * 7.2);
    // The shorter side decides, and 2 pixels are kept back so that the 3 pixel pen is not cut off
    // at the edge.
    const qreal radius = std::min(size.width(), size.height()) / 2.0 - 2;
    for (int spoke = 0; spoke < 6; ++spoke) {
        // The hue must stay below 360, hence the remainder. Spoke 5 in frame 49 gives 300 + 196 =
        // 496, which becomes 136.
        painter.setPen(QPen(QColor::fromHsv((spoke * 60 + frame * 4) % 360, 200, 220), 3));
        painter.drawLine(QPointF(0, 0), QPointF(0, -radius));
        // Rotations add up, so each spoke is drawn by the same upward line, 60 degrees further on.
        painter.rotate(60);
    }
    return picture;
}

} // namespace

PieChart::PieChart(QWidget* parent) : QWidget(parent) {}

// Replaces the slices and asks for a repaint. The shares are also written into the accessible
// name, because a painted chart holds no text that assistive technology could read.
void PieChart::setSlices(const QList<QPair<QString, double>>& slices) {
    m_slices = slices;
    QStringList told;
    for (const auto& [name, share] : slices) {
        told << name + QStringLiteral(" ") + oneDecimal(share) + QStringLiteral("%");
    }
    setAccessibleName(told.join(QStringLiteral(", ")));
    update();
}

void PieChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pie stays round in a wide widget: the shorter side less 4 leaves a margin of 2 pixels at
    // each edge, and the room to the right goes to the legend.
    const int side = std::min(width(), height()) - 4;
    const QRect circle(2, 2, side, side);
    static const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e)};
    // The shares are scaled to their own sum, so they need not add up to 100. Shares of 40, 60 and
    // 20 make 120 and get spans of -1920, -2880 and -960, together a full circle. Negative shares
    // count as 0.
    double total = 0;
    for (const auto& slice : m_slices) {
        total += std::max(0.0, slice.second);
    }
    // Qt measures pie angles in sixteenths of a degree from three o'clock, so 90 * 16 starts at
    // the top. Negative spans run clockwise, and 5760 is 360 * 16.
    int start = 90 * 16;
    int index = 0;
    for (const auto& [name, share] : m_slices) {
        // With no slices or nothing but zeros the total is 0; the test avoids dividing by it. The
        // cast cuts fractions, so a sliver of a few sixteenths may stay open at the end.
        const int span = total > 0 ? static_cast<int>(-5760.0 * std::max(0.0, share) / total) : 0;
        painter.setBrush(kColours[index % 3]);
        painter.setPen(Qt::white);
        painter.drawPie(circle, start, span);
        // The white pen outlines the slices and would be hard to see as text, so the legend
        // switches to the palette's text colour.
        painter.setPen(palette().color(QPalette::WindowText));
        // Shows the share as it was given, not the scaled one, in rows of 16 pixels beside the
        // pie.
        painter.drawText(QRect(side + 8, 4 + index * 16, width() - side - 8, 16), Qt::AlignLeft,
                         name + QStringLiteral(" ") + oneDecimal(share) + QStringLiteral("%"));
        start += span;
        ++index;
    }
}

// Builds all controls and wires them, but asks the host nothing yet. onLoad() brings in the
// settings and calls refresh(), which fills the labels and lists from HostSource;
// technicalReport() later collects most of its text from those same controls. Three timers drive
// the memory test, the performance display and the end of that display.
frmSystemSettings::frmSystemSettings(AppContext& context, QWidget* parent)
    : QoPanel(QStringLiteral("frmSystemSettings"), parent), m_context(context) {
    setWindowTitle(QStringLiteral("Host System Settings"));
    setSizeTwips(11700, 8700);
    setEscapeTitle(QStringLiteral("EXIT PANEL REQUEST"));

    SSTab1 = new QTabWidget(this);
    nameControl(SSTab1, QStringLiteral("SSTab1"), QStringLiteral("Host System Settings"));
    SSTab1->setGeometry(twipsRect(120, 120, 11460, 7260));
    auto* settingsTab = new QWidget;
    auto* storageTab = new QWidget;
    auto* featuresTab = new QWidget;
    addNamedTab(SSTab1, settingsTab, QStringLiteral("System and NELTA settings"));
    addNamedTab(SSTab1, storageTab, QStringLiteral("Space Storage resources"));
    // In a tab title a single ampersand marks a shortcut key; the doubled one shows as one "&".
    addNamedTab(SSTab1, featuresTab, QStringLiteral("User && PC features"));
    // The three tabs always fit; the tab bar's own arrows keep their names for assistive technology.
    SSTab1->setUsesScrollButtons(false);
    for (QToolButton* arrow : SSTab1->tabBar()->findChildren<QToolButton*>()) {
        nameControl(arrow, arrow->objectName());
    }
    buildSettingsTab(settingsTab);
    buildStorageTab(storageTab);
    buildFeaturesTab(featuresTab);

    // Outside the tabs: refresh, close, the performance display, the report.
    caption(this, QStringLiteral("lbInvitoPerformance"), QStringLiteral("clic on the bar visual performance test"),
            twipsRect(120, 7440, 3600, 240));
    const char* const levels[] = {" excellent system", " your system", " critical system"};
    for (int i = 0; i < 3; ++i) {
        ProgLivelloOttimo[static_cast<std::size_t>(i)] =
            bar(this, arrayMemberName(QStringLiteral("ProgLivelloOttimo"), i), QString::fromLatin1(levels[i]),
                twipsRect(120, 7710 + i * 300, 2400, 240));
        // The bar shows its level's name in place of a percentage.
        ProgLivelloOttimo[static_cast<std::size_t>(i)]->setFormat(QString::fromLatin1(levels[i]));
        // These values are more than decoration: showPerformance() reads the clicked bar's value
        // as the height to count up to.
        ProgLivelloOttimo[static_cast<std::size_t>(i)]->setValue(i == 0 ? 95 : i == 1 ? 60 : 25);
        // A progress bar has no click signal, so eventFilter() watches for the mouse press and
        // calls showPerformance() with the bar's index.
        ProgLivelloOttimo[static_cast<std::size_t>(i)]->installEventFilter(this);
    }
    ScalaGraduataPerformance = new QFrame(this);
    nameControl(ScalaGraduataPerformance, QStringLiteral("ScalaGraduataPerformance"), QStringLiteral("scale"));
    ScalaGraduataPerformance->setFrameShape(QFrame::Box);
    ScalaGraduataPerformance->setGeometry(twipsRect(2700, 7710, 3600, 840));
    // Both coloured strips are children of the scale, so their positions are relative to it and it
    // clips them at its edges.
    lbperformance = new QFrame(ScalaGraduataPerformance);
    nameControl(lbperformance, QStringLiteral("lbperformance"), QStringLiteral("Video quality"));
    lbperformance->setAutoFillBackground(true);
    lbDiskSpace = new QFrame(ScalaGraduataPerformance);
    nameControl(lbDiskSpace, QStringLiteral("lbDiskSpace"), QStringLiteral("Disk space"));
    lbDiskSpace->setAutoFillBackground(true);
    // Width 0 hides the strips until a test gives them a length. Later code changes the width and
    // leaves position and height as set here.
    lbperformance->setGeometry(0, twips(120), 0, twips(240));
    lbDiskSpace->setGeometry(0, twips(480), 0, twips(240));
    CMDpERFORMANCE =
        button(this, QStringLiteral("CMDpERFORMANCE"), QStringLiteral("TEST"), twipsRect(6420, 7710, 1200, 420));
    AniGIF = new QLabel(this);
    nameControl(AniGIF, QStringLiteral("AniGIF"), QStringLiteral("animation"));
    AniGIF->setGeometry(twipsRect(7740, 7620, 720, 720));
    AniGIF->setPixmap(animationFrame(0, AniGIF->size()));
    Image3 = namedPictureButton(QStringLiteral("Image3"), QStringLiteral("technical report"),
                                style()->standardIcon(QStyle::SP_FileDialogDetailedView), this);
    Image3->setGeometry(twipsRect(8640, 7680, 600, 600));
    Command3 = button(this, QStringLiteral("Command3"), QStringLiteral("REFRESH"), twipsRect(9360, 7740, 1500, 480));
    Command1 = button(this, QStringLiteral("Command1"), QStringLiteral("x"), twipsRect(11040, 7740, 480, 480));
    Command1->setToolTip(QStringLiteral("close panel"));
    // The visible text is a lone "x", so the purpose is given separately for assistive technology.
    Command1->setAccessibleName(QStringLiteral("close panel"));

    TimerMemoria.setObjectName(QStringLiteral("TimerMemoria"));
    // Once a second while the memory test runs; startMemoryTest() starts it and onMemoryTick()
    // stops it.
    TimerMemoria.setInterval(1000);
    TimerPerformance.setObjectName(QStringLiteral("TimerPerformance"));
    TimerPerformance.setInterval(333);
    TimerFermaTest.setObjectName(QStringLiteral("TimerFermaTest"));
    TimerFermaTest.setInterval(5000);
    // Fires once per start. A repeating timer would call toggleJitter() every five seconds and
    // switch the display on and off without end.
    TimerFermaTest.setSingleShot(true);
    connect(&TimerMemoria, &QTimer::timeout, this, &frmSystemSettings::onMemoryTick);
    connect(&TimerPerformance, &QTimer::timeout, this, &frmSystemSettings::onPerformanceTick);
    connect(&TimerFermaTest, &QTimer::timeout, this, &frmSystemSettings::onStopTest);

    connect(Command3, &QPushButton::clicked, this, &frmSystemSettings::refresh);
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(CMDpERFORMANCE, &QPushButton::clicked, this, &frmSystemSettings::toggleJitter);
    connect(Image3, &QToolButton::clicked, this, &frmSystemSettings::writeReport);
}

// Lays out the check boxes, the music buttons, the memory test and the capability bars. It creates
// and connects controls but sets no box, since the stored values arrive later through
// setBoxesFromSettings().
void frmSystemSettings::buildSettingsTab(QWidget* tab) {
    fraSettings = new QGroupBox(QStringLiteral("Program settings and automation"), tab);
    nameControl(fraSettings, QStringLiteral("fraSettings"), QStringLiteral("Program settings and automation"));
    fraSettings->setGeometry(twipsRect(120, 120, 5400, 4500));
    for (std::size_t i = 0; i < std::size(kBoxTable); ++i) {
        const SettingBox& entry = kBoxTable[i];
        // The boxes belong to the group and not to the tab, so applyDefaults() can lock them all
        // by disabling the group.
        auto* box = new QCheckBox(QString::fromLatin1(entry.caption), fraSettings);
        nameControl(box, QString::fromLatin1(entry.name), QString::fromLatin1(entry.caption));
        // Rows are 330 twips apart: the first box starts at 300 and the music box, row 10, at
        // 3600.
        box->setGeometry(twipsRect(180, 300 + static_cast<int>(i) * 330, 5100, 300));
        settingBoxes[i] = box;
        // The index is captured by value, so each handler keeps its own row after the loop has
        // moved on. Passing this as context ends the connection together with the panel.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            const SettingBox& changed = kBoxTable[i];
            if (i == kMusicBox) {
                // The choice goes straight into the settings in memory; writing them to disk is
                // left to updateSettings().
                m_context.settings().*changed.setting = on ? QStringLiteral("True") : QStringLiteral("False");
                // The two music buttons make sense only while music is wanted, so they follow the
                // box even while the panel is being filled.
                cambiaRepertorio->setVisible(on);
                volumiSistema->setVisible(on);
                // setBoxesFromSettings() flips boxes merely to show stored values. The flag keeps
                // those flips from starting or stopping sound, so opening the panel leaves the
                // playback alone.
                if (!m_filling) {
                    if (on) {
                        static_cast<void>(PlayMusic(this));
                    } else {
                        StopSounds();
                    }
                }
                return;
            }
            m_context.settings().*changed.setting = SettingFromBool(on);
        });
    }
    chkMusica = settingBoxes[kMusicBox];
    // A child of the tab and not of the group: it must stay usable while the group is disabled, or
    // automation could not be switched off again.
    chkDefaultSettings = new QCheckBox(QStringLiteral("Automated setting (NELTA default settings)"), tab);
    nameControl(chkDefaultSettings, QStringLiteral("chkDefaultSettings"),
                QStringLiteral("Automated setting (NELTA default settings)"));
    chkDefaultSettings->setGeometry(twipsRect(120, 4680, 5400, 300));
    connect(chkDefaultSettings, &QCheckBox::toggled, this, &frmSystemSettings::applyDefaults);

    // The music box's handler above uses this button and the next one, so no box may be toggled
    // before both exist.
    cambiaRepertorio = button(tab, QStringLiteral("cambiaRepertorio"), QStringLiteral("cambia repertorio pianistico"),
                              twipsRect(120, 5040, 2700, 360));
    volumiSistema = button(tab, QStringLiteral("volumiSistema"), QStringLiteral("consolle volumi"),
                           twipsRect(2880, 5040, 1800, 360));
    lbMusica = caption(tab, QStringLiteral("lbMusica"), QString(), twipsRect(4740, 5100, 1200, 240));
    lbMusica->hide();
    cambiaRepertorio->hide();
    volumiSistema->hide();
    // Lets eventFilter() show a hint in lbMusica while the pointer is over either button.
    cambiaRepertorio->installEventFilter(this);
    volumiSistema->installEventFilter(this);
    connect(cambiaRepertorio, &QPushButton::clicked, this, [this] { static_cast<void>(PlayMusic(this)); });
    connect(volumiSistema, &QPushButton::clicked, this, &frmSystemSettings::openVolumeControl);
    Command5 = button(tab, QStringLiteral("Command5"), QStringLiteral("UPDATE PROGRAM SETTINGS"),
                      twipsRect(120, 5520, 5400, 480));
    connect(Command5, &QPushButton::clicked, this, &frmSystemSettings::updateSettings);

    // The memory test, drawn over its grid.
    caption(tab, QStringLiteral("lbMemoria"), QStringLiteral("memory test"), twipsRect(5760, 120, 2400, 240));
    Command2 = button(tab, QStringLiteral("Command2"), QStringLiteral("TEST"), twipsRect(9960, 60, 1200, 360));
    connect(Command2, &QPushButton::clicked, this, &frmSystemSettings::startMemoryTest);
    ShapeReticolato = new QFrame(tab);
    nameControl(ShapeReticolato, QStringLiteral("ShapeReticolato"), QStringLiteral("memory test"));
    ShapeReticolato->setFrameShape(QFrame::Box);
    ShapeReticolato->setGeometry(twipsRect(5760, 480, 5400, 2520));
    picMemoryTest = new QFrame(tab);
    nameControl(picMemoryTest, QStringLiteral("picMemoryTest"), QStringLiteral("memory test"));
    picMemoryTest->setFrameShape(QFrame::Panel);
    picMemoryTest->setAutoFillBackground(true);
    // Takes the grid's geometry instead of repeating the numbers, so the result panel keeps
    // covering the grid exactly if that is moved.
    picMemoryTest->setGeometry(ShapeReticolato->geometry());
    const char* const memoryCaptions[] = {"physical used (bytes)",  "physical available (bytes)",  "physical % free",
                                          "page file used (bytes)", "page file available (bytes)", "page file % free"};
    for (int i = 0; i < 6; ++i) {
        QLabel* memoryCaption =
            caption(picMemoryTest, QStringLiteral("lbMemoriaDidascalia(%1)").arg(i),
                    QString::fromLatin1(memoryCaptions[i]), twipsRect(120, 120 + i * 300, 2700, 260));
        // Filled by index in onMemoryTick(): 0 to 2 are physical memory, 3 to 5 the page file,
        // each as used, available and percent free. The captions above must keep this order.
        memoryValues[static_cast<std::size_t>(i)] =
            value(picMemoryTest, arrayMemberName(QStringLiteral("lbMemoria"), i), memoryCaption,
                  twipsRect(2880, 120 + i * 300, 2340, 260));
    }
    lbMemoryLoad = caption(picMemoryTest, QStringLiteral("lbMemoryLoad"), QString(), twipsRect(120, 1980, 5100, 240));
    LbCountDown = caption(picMemoryTest, QStringLiteral("LbCountDown"),
                          QStringLiteral("5 sec memory test, please wait..."), twipsRect(120, 2220, 5100, 240));
    // Hidden until startMemoryTest() shows it; until then the empty grid below is visible.
    picMemoryTest->hide();

    // The capability index and the processor and system labels.
    caption(tab, QStringLiteral("lbCapability"), QStringLiteral("SYSTEM CAPABILITY INDEX"),
            twipsRect(5760, 3120, 5400, 260));
    QLabel* cpuCaption = caption(tab, QStringLiteral("lbCPUScore"), QStringLiteral("CPU score (speed vs class)"),
                                 twipsRect(5760, 3420, 2400, 260));
    ProgressCPUScore =
        bar(tab, QStringLiteral("ProgressCPUScore"), cpuCaption->text(), twipsRect(8220, 3420, 2940, 260));
    QLabel* storageCaption = caption(tab, QStringLiteral("lbStorageScore"), QStringLiteral("storage score"),
                                     twipsRect(5760, 3720, 2400, 260));
    ProgressStorageScore =
        bar(tab, QStringLiteral("ProgressStorageScore"), storageCaption->text(), twipsRect(8220, 3720, 2940, 260));
    QLabel* overallCaption =
        caption(tab, QStringLiteral("lbOverAll"), QStringLiteral("overall"), twipsRect(5760, 4020, 2400, 260));
    ProgressOverAll =
        bar(tab, QStringLiteral("ProgressOverAll"), overallCaption->text(), twipsRect(8220, 4020, 2940, 260));

    QLabel* cpuLabel =
        caption(tab, QStringLiteral("lbCPUDidascalia"), QStringLiteral("CPU :"), twipsRect(5760, 4440, 900, 260));
    lbCPU = value(tab, QStringLiteral("lbCPU"), cpuLabel, twipsRect(6720, 4440, 4440, 260));
    QLabel* osLabel =
        caption(tab, QStringLiteral("lbOSDidascalia"), QStringLiteral("OS :"), twipsRect(5760, 4800, 900, 260));
    // The system's name, its three version parts and the extra text share a single caption, as
    // they are read as one fact.
    lblOS = value(tab, QStringLiteral("lblOS"), osLabel, twipsRect(6720, 4800, 1500, 260));
    lblMajor = value(tab, QStringLiteral("lblMajor"), osLabel, twipsRect(8280, 4800, 600, 260));
    lblMinor = value(tab, QStringLiteral("lblMinor"), osLabel, twipsRect(8940, 4800, 600, 260));
    lblBuild = value(tab, QStringLiteral("lblBuild"), osLabel, twipsRect(9600, 4800, 1560, 260));
    lblSpecial = value(tab, QStringLiteral("lblSpecial"), osLabel, twipsRect(6720, 5160, 4440, 260));
}

// Lays out the drive choice, the thirteen values, the flags, the two charts and the recording
// estimates. Everything here except the fixed captions and the notice is filled by listDrives()
// and analyseDrive().
void frmSystemSettings::buildStorageTab(QWidget* tab) {
    QLabel* drivesCaption =
        caption(tab, QStringLiteral("lbDrives"), QStringLiteral("Drives :"), twipsRect(120, 150, 1200, 260));
    ComboDrives = new QComboBox(tab);
    nameControl(ComboDrives, QStringLiteral("ComboDrives"), QStringLiteral("Drives"));
    labelControl(drivesCaption, ComboDrives);
    // Editable so that listDrives() can show a text that is not an entry of the list.
    ComboDrives->setEditable(true);
    ComboDrives->setGeometry(twipsRect(1380, 120, 2700, 330));
    QLabel* driveCaption = caption(tab, QStringLiteral("lbDriveToAnalyze"), QStringLiteral("Drive to analyze :"),
                                   twipsRect(4260, 150, 1800, 260));
    txtDriveToAnalyze = new QLineEdit(QStringLiteral("/"), tab);
    nameControl(txtDriveToAnalyze, QStringLiteral("txtDriveToAnalyze"), QStringLiteral("Drive to analyze"));
    labelControl(driveCaption, txtDriveToAnalyze);
    txtDriveToAnalyze->setGeometry(twipsRect(6120, 120, 2700, 330));
    // textActivated comes from a choice by the user and not from filling the box in code, so
    // listDrives() triggers no analysis. setText() does not emit editingFinished, which is why
    // analyseDrive() is called explicitly.
    connect(ComboDrives, &QComboBox::textActivated, this, [this](const QString& drive) {
        txtDriveToAnalyze->setText(drive);
        analyseDrive();
    });
    // Analysed once the drive is typed (Enter or leaving the box), not at each character.
    connect(txtDriveToAnalyze, &QLineEdit::editingFinished, this, &frmSystemSettings::analyseDrive);

    for (std::size_t i = 0; i < driveValues.size(); ++i) {
        const int top = 600 + static_cast<int>(i) * 300;
        // The value carries the plain name and its caption the same name with a suffix, which
        // keeps object names on the tab distinct.
        QLabel* itsCaption = caption(tab, QString::fromLatin1(kDriveLabels[i][0]) + QStringLiteral("Didascalia"),
                                     QString::fromLatin1(kDriveLabels[i][1]), twipsRect(120, top, 1900, 260));
        driveValues[i] =
            value(tab, QString::fromLatin1(kDriveLabels[i][0]), itsCaption, twipsRect(2040, top, 2700, 260));
    }
    QLabel* flagsCaption =
        caption(tab, QStringLiteral("lbFlags"), QStringLiteral("Drive flags :"), twipsRect(4920, 600, 2400, 260));
    lstDriveFlags =
        list(tab, QStringLiteral("lstDriveFlags"), QStringLiteral("Drive flags"), twipsRect(4920, 900, 3000, 1800));
    labelControl(flagsCaption, lstDriveFlags);
    ChartDiskspace = new PieChart(tab);
    nameControl(ChartDiskspace, QStringLiteral("ChartDiskspace"));
    ChartDiskspace->setGeometry(twipsRect(8040, 600, 3300, 1800));
    chartCapability = new PieChart(tab);
    nameControl(chartCapability, QStringLiteral("chartCapability"));
    chartCapability->setGeometry(twipsRect(8040, 2520, 3300, 1800));

    // A grey copy, 15 twips to the right and below the real label, that serves as its shadow. It
    // is created first because later siblings lie on top; in the other order the grey text would
    // cover the black.
    lbRegistrabileOmbra =
        caption(tab, QStringLiteral("lbRegistrabileOmbra"), QString(), twipsRect(4935, 4575, 6300, 260));
    lbRegistrabileOmbra->setStyleSheet(QStringLiteral("color: #808080;"));
    lbTempoRegistrabile =
        caption(tab, QStringLiteral("lbTempoRegistrabile"), QString(), twipsRect(4920, 4560, 6300, 260));
    lbRecordsRegistrabili =
        caption(tab, QStringLiteral("lbRecordsRegistrabili"), QString(), twipsRect(4920, 4920, 6300, 260));
    QLabel* notice = caption(tab, QStringLiteral("lbNotice"),
                             QStringLiteral("IMPORTANT NOTICE") + QLatin1Char('\n') +
                                 QStringLiteral("The recording estimates keep free the share of the drive set by the "
                                                "program's minimum free-space percentage; the capability pie shows "
                                                "that share as \"usable\"."),
                             twipsRect(120, 4680, 4620, 1200));
    // The text is far longer than the label is wide, so it needs wrapping; the alignment below
    // keeps it at the top of its box.
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Places the fifteen facts on the left, the software and shared-memory lists on the right, and the
// buttons that renew or save them.
void frmSystemSettings::buildFeaturesTab(QWidget* tab) {
    for (std::size_t i = 0; i < featureValues.size(); ++i) {
        const int top = 120 + static_cast<int>(i) * 300;
        // The table gives three texts a row: the caption's name, its text and the value's name.
        // featureValues keeps the same index, which showSystemInformation() relies on.
        QLabel* itsCaption = caption(tab, QString::fromLatin1(kFeatureLabels[i][0]),
                                     QString::fromLatin1(kFeatureLabels[i][1]), twipsRect(120, top, 1500, 260));
        featureValues[i] =
            value(tab, QString::fromLatin1(kFeatureLabels[i][2]), itsCaption, twipsRect(1680, top, 4200, 260));
    }
    QLabel* applicationsCaption =
        caption(tab, QStringLiteral("lbApplications"), QStringLiteral("Software installed on computer"),
                twipsRect(6060, 120, 3600, 260));
    lstApplications =
        list(tab, QStringLiteral("lstApplications"), applicationsCaption->text(), twipsRect(6060, 420, 5160, 3000));
    labelControl(applicationsCaption, lstApplications);
    lblTotal = value(tab, QStringLiteral("lblTotal"), applicationsCaption, twipsRect(9720, 120, 1500, 260));
    QLabel* sharedCaption = caption(tab, QStringLiteral("lbShareMemory"), QStringLiteral("shared memory fingerprint"),
                                    twipsRect(6060, 3540, 3600, 260));
    ListaShareMemory =
        list(tab, QStringLiteral("ListaShareMemory"), sharedCaption->text(), twipsRect(6060, 3840, 5160, 2400));
    labelControl(sharedCaption, ListaShareMemory);
    cmdStart = button(tab, QStringLiteral("cmdStart"), QStringLiteral("Aggiorna"), twipsRect(120, 4800, 1500, 420));
    cmdGo =
        button(tab, QStringLiteral("cmdGo"), QStringLiteral("system memory shared"), twipsRect(1740, 4800, 2820, 420));
    cmdSave = button(tab, QStringLiteral("cmdSave"), QStringLiteral("Salva"), twipsRect(4680, 4800, 1200, 420));
    // These buttons repeat single steps of refresh(), so the facts or the shared-memory list can
    // be renewed without measuring the whole machine again.
    connect(cmdStart, &QPushButton::clicked, this, &frmSystemSettings::showSystemInformation);
    connect(cmdGo, &QPushButton::clicked, this, &frmSystemSettings::sharedMemoryTest);
    connect(cmdSave, &QPushButton::clicked, this, &frmSystemSettings::saveApplications);
}

QString frmSystemSettings::systemFolder() const {
    return m_context.systemFolder();
}

// Runs once the controls exist. The settings are read first, then copied to the boxes, and the
// host is queried last.
void frmSystemSettings::onLoad() {
    setWindowTitle(windowTitle() + QStringLiteral("  (user : ") + QString() + QStringLiteral(")"));
    static_cast<void>(ReadInterfaceSettings());
    setBoxesFromSettings();
    picMemoryTest->hide();
    SSTab1->setCurrentIndex(0);
    refresh();
}

void frmSystemSettings::setBoxesFromSettings() {
    // Raised for the whole loop and lowered after it. An early return in between would leave the
    // music box unable to start or stop sound.
    m_filling = true;
    for (std::size_t i = 0; i < std::size(kBoxTable); ++i) {
        // Read before the box is touched, because the box's own handler writes to this setting.
        // For a stored "on" in a checked box, the first call below stores "off" and the second
        // puts "on" back.
        const bool on = SettingIsTrue(m_context.settings().*kBoxTable[i].setting);
        settingBoxes[i]->setChecked(!on); // so that the reaction below runs whatever the box held
        settingBoxes[i]->setChecked(on);
    }
    m_filling = false;
}

// Switching automation on sets each box to its table value, and the boxes' handlers carry that
// into the settings. Switching it off merely unlocks the group: the former choices are not
// restored.
void frmSystemSettings::applyDefaults(bool automated) {
    if (automated) {
        for (std::size_t i = 0; i < std::size(kBoxTable); ++i) {
            // m_filling is not raised here, so turning the music box off this way also stops music
            // that is playing.
            settingBoxes[i]->setChecked(kBoxTable[i].automated);
        }
    }
    fraSettings->setEnabled(!automated);
}

void frmSystemSettings::updateSettings() {
    // Nobody logs on in this system, so no staff member holds the access level the change asks for.
    ShowTimedNotice(QStringLiteral("Attention : the current user [") + QString() +
                        QStringLiteral("] is not granted for this functionality"),
                    2222);
    static_cast<void>(WriteInterfaceSettings());
    static_cast<void>(ReadInterfaceSettings());
}

// Runs the steps one after another on the calling thread, so the panel does not respond until they
// are done. A step that fails shows its own message and returns, and the following steps still
// run.
void frmSystemSettings::refresh() {
    showProcessor();
    sharedMemoryTest();
    listDrives();
    showSystemInformation();
    analyseDrive();
    showCapability();
}

void frmSystemSettings::showProcessor() {
    const HostSource& source = hostSource();
    const ProcessorFacts processor = source.processor();
    // The speed is appended on the next line in either case, so even an unknown processor gets a
    // "/ ... MHz" part.
    lbCPU->setText(processor.model.isEmpty() ? QStringLiteral("Unknown CPU") : processor.model);
    lbCPU->setText(lbCPU->text() + QStringLiteral(" / ") + QString::number(processor.mhz) + QStringLiteral(" MHz"));
    // Cleared before the system is queried, so that a failed read leaves blanks and not the values
    // of an earlier refresh.
    for (QLabel* label : {lblOS, lblMajor, lblMinor, lblBuild, lblSpecial}) {
        label->clear();
    }
    const OsFacts os = source.os();
    // An empty extra text is taken as the sign that the version could not be read. The processor
    // line above has been set by then and stays.
    if (os.extra.isEmpty()) {
        ShowOkPanel(kColourRed, QStringLiteral("Error: the version of the operating system cannot be read"),
                    QStringLiteral("NOT CRITICAL HOSTING PLATFORM ERROR"));
        return;
    }
    lblOS->setText(QStringLiteral("Linux"));
    lblMajor->setText(QString::number(os.major));
    lblMinor->setText(QString::number(os.minor));
    lblBuild->setText(QString::number(os.build));
    lblSpecial->setText(os.extra);
}

void frmSystemSettings::sharedMemoryTest() {
    // Emptied before the test, so after a failure the list is blank and the report carries no
    // lines of an older run.
    ListaShareMemory->clear();
    const Result<QStringList> lines = runSharedMemoryTest();
    // The result holds either the lines or a failure; value() is reached only after this check has
    // passed.
    if (!lines) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("Attention : the program failed to allocate memory") + kCrLf + kCrLf +
                        QStringLiteral("Your system is unstable thus you are not suggested to use the program.") +
                        kCrLf + kCrLf + QStringLiteral("You should rather contact your technical assistance"),
                    QStringLiteral("Unexpected platform / system memory error"));
        return;
    }
    ListaShareMemory->addItems(lines.value());
}

void frmSystemSettings::listDrives() {
    // The box alone is renewed. txtDriveToAnalyze keeps its text, so refresh() goes on analysing
    // the drive chosen before.
    ComboDrives->clear();
    const QStringList roots = hostSource().driveRoots();
    ComboDrives->addItems(roots);
    // Can happen in a container, whose overlay root is filtered out. The volume of the system
    // folder is then shown as edit text and not as an entry, so technicalReport(), which walks the
    // entries, lists no drive.
    if (roots.isEmpty()) {
        ComboDrives->setEditText(QStorageInfo(systemFolder()).rootPath());
    }
}

// Gathers the facts in one call and spreads them over the labels and the software list. The clock
// is passed in, so the time stamp is that of this call.
void frmSystemSettings::showSystemInformation() {
    const SystemInformation info = gatherSystemInformation(hostSource(), systemFolder(), now());
    const QString blank = QStringLiteral(" ");
    // In the order of kFeatureLabels, one text for each label. The loop below runs over the labels
    // and indexes this array, so it must never be shorter than featureValues.
    const QString values[] = {
        info.ScanDate.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
        info.UserName,
        info.MachineName,
        info.IpAddress,
        info.DomainName,
        info.UsingDHCP,
        info.MacAddress,
        info.OSName,
        info.OSVersion,
        info.OSServicePack,
        info.RAM,
        info.ProcessorInfo,
        megabytes(info.TotalDriveSpace.toLongLong()),
        megabytes(info.FreeDriveSpace.toLongLong()),
        info.ScreenResolution,
    };
    for (std::size_t i = 0; i < featureValues.size(); ++i) {
        // The leading space sets the text off from the frame. technicalReport() copies the labels
        // as shown, so the space appears in the report too.
        featureValues[i]->setText(blank + values[i]);
    }
    lstApplications->clear();
    for (const QString& application : info.Applications) {
        lstApplications->addItem(blank + application);
    }
    // Selects the first entry so that keyboard use starts at a defined row; an empty list has no
    // row to select.
    if (lstApplications->count() > 0) {
        lstApplications->setCurrentRow(0);
    }
    lblTotal->setText(QString::number(lstApplications->count()));
}

// Reads the typed drive and renews the values, flags, estimates and both charts from one
// DriveFacts, so that they all describe the same moment.
void frmSystemSettings::analyseDrive() {
    const QString wanted = txtDriveToAnalyze->text().trimmed();
    const std::optional<DriveFacts> drive = hostSource().drive(wanted);
    // Leaves before anything is changed: after a wrong entry the figures of the last valid drive
    // remain on screen.
    if (!drive) {
        ShowTimedNotice(QStringLiteral("ATTENTION : the drive pointed is not available or is not valid!") + kCrLf +
                            kCrLf + QStringLiteral("Error message :") + QStringLiteral(" [") + wanted +
                            QStringLiteral("] does not exist") + kCrLf + kCrLf +
                            QStringLiteral("Uuse the refresh button."),
                        3000);
        return;
    }
    const QStringList texts = driveValueTexts(*drive);
    for (std::size_t i = 0; i < driveValues.size(); ++i) {
        // Goes by index, so driveValues, kDriveLabels and driveValueTexts() must keep one order.
        // value() would give an empty text if the list were shorter.
        driveValues[i]->setText(texts.value(static_cast<qsizetype>(i)));
    }
    lstDriveFlags->clear();
    lstDriveFlags->addItems(driveFlagTexts(drive->flags));

    const double reserved = m_context.settings().MinimaPercentualeLiberaDisco.toDouble();
    const RecordingEstimate estimate = estimateRecording(drive->freeBytes, reserved);
    lbTempoRegistrabile->setText(FormatDuration(estimate.milliseconds, 1, 4) +
                                 QStringLiteral(" (full DV acquisition quality)"));
    // The shadow must carry the same text as the label in front of it, so both have to change
    // together.
    lbRegistrabileOmbra->setText(lbTempoRegistrabile->text());
    lbRecordsRegistrabili->setText(oneDecimal(estimate.records) + QStringLiteral(" recs recordable"));
    ChartDiskspace->setSlices(
        {{QStringLiteral("total"), drive->usedPercent()}, {QStringLiteral("remains"), drive->freePercent()}});
    chartCapability->setSlices({{QStringLiteral("total"), drive->usedPercent()},
                                {QStringLiteral("remains"), drive->freePercent()},
                                {QStringLiteral("usable"), reserved * drive->usedPercent() / 100.0}});
}

// Judges the drive that holds the system folder, not the one typed on the storage tab. The result
// therefore does not change when another drive is analysed.
void frmSystemSettings::showCapability() {
    const std::optional<DriveFacts> drive = hostSource().drive(systemFolder());
    // capabilityFrom() is given a fraction and not a percentage: 35 percent free becomes 0.35. A
    // drive that cannot be read counts as having no free space.
    const double freeShare = drive ? drive->freePercent() / 100.0 : 0.0;
    const CapabilityIndex index = capabilityFrom(timeReferenceWorkload(), freeShare);
    ProgressCPUScore->setValue(index.cpu);
    ProgressStorageScore->setValue(index.storage);
    ProgressOverAll->setValue(index.overall);
}

// Shows the result panel over the grid and starts the ticks. The first reading comes with the
// first tick, a second later, since nothing is measured here.
void frmSystemSettings::startMemoryTest() {
    picMemoryTest->show();
    picMemoryTest->raise();
    // Blocks the tabs, and with them the TEST button, so the test cannot be started twice. REFRESH
    // lies outside the tabs and is disabled on its own.
    SSTab1->setEnabled(false);
    Command3->setEnabled(false);
    // The counter decides when the test ends, so it has to be back at 0 before the timer starts.
    m_memoryTicks = 0;
    LbCountDown->setText(QStringLiteral("5 sec memory test, please wait..."));
    TimerMemoria.start();
}

// Takes one reading for each tick and ends the test itself after the tenth. All figures come from
// the same HostMemory, so they fit together.
void frmSystemSettings::onMemoryTick() {
    constexpr int kTicks = 10;
    const HostMemory memory = hostSource().memory();
    memoryValues[0]->setText(groupedNumber(memory.physicalUsed()));
    memoryValues[1]->setText(groupedNumber(memory.physicalAvailable));
    memoryValues[2]->setText(oneDecimal(memory.physicalPercentFree()));
    // Without swap there is nothing to subtract or to take a percentage of, so the three page file
    // labels are left as they are.
    if (memory.swapTotal > 0) {
        memoryValues[3]->setText(groupedNumber(memory.swapTotal - memory.swapFree));
        memoryValues[4]->setText(groupedNumber(memory.swapFree));
        memoryValues[5]->setText(oneDecimal(memory.swapPercentFree()));
    }
    lbMemoryLoad->setText(QString::number(memory.load()) + QStringLiteral("% Load at this moment"));
    ++m_memoryTicks;
    // The counter has already been raised, so the text runs from 9 on the first tick down to 0 on
    // the last.
    LbCountDown->setText(QString::number(kTicks - m_memoryTicks) + QStringLiteral(" sec remaining, please wait..."));
    if (m_memoryTicks >= kTicks) {
        // Undoes what startMemoryTest() did. Leaving out one of these lines would keep the tabs or
        // REFRESH locked after the test.
        TimerMemoria.stop();
        picMemoryTest->hide();
        SSTab1->setEnabled(true);
        Command3->setEnabled(true);
    }
}

// Turns mouse presses on the level bars into tests and pointer movement over the music buttons
// into a hint. The rest goes on to QoPanel, which may have filters of its own.
bool frmSystemSettings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 3; ++i) {
            if (watched == ProgLivelloOttimo[static_cast<std::size_t>(i)]) {
                showPerformance(i);
                // Reports the press as handled, so it does not travel on to the bar.
                return true;
            }
        }
    }
    if (watched == cambiaRepertorio || watched == volumiSistema) {
        if (event->type() == QEvent::Enter) {
            // Set before the label is shown, so the hint of the other button never flashes up.
            lbMusica->setText(watched == cambiaRepertorio ? QStringLiteral("rnd piece")
                                                          : QStringLiteral("Win-consolle"));
            lbMusica->show();
        } else if (event->type() == QEvent::Leave) {
            lbMusica->hide();
        }
    }
    return QoPanel::eventFilter(watched, event);
}

// Plays the clicked bar's level: the bar counts up, the wheel jumps to a frame, and both strips
// get a colour and a length from that level's band. It displays random figures and measures
// nothing.
void frmSystemSettings::showPerformance(int index) {
    QProgressBar* clicked = ProgLivelloOttimo[static_cast<std::size_t>(index)];
    // Must be read before the loop, because its first step sets the bar to 1. The loop ends on
    // this value, so the next click finds the same level.
    const int target = clicked->value();
    for (int step = 1; step <= target; ++step) {
        clicked->setValue(step);
    }
    // Starting frame of the wheel for each level. Frame 50 has the angle of frame 0 but other
    // hues, and the next tick wraps it round to 1.
    m_aniFrame = index == 0 ? 1 : index == 1 ? 11 : 50;
    AniGIF->setPixmap(animationFrame(m_aniFrame, AniGIF->size()));
    struct Band {
        int low, high;
        QColor colour;
    };
    // 0xC000 green, FF0000 blue and 0xFF red, as BGR colour values.
    const Band bands[] = {{75, 90, QColor(0, 0xC0, 0)}, {45, 55, QColor(0, 0, 0xFF)}, {20, 30, QColor(0xFF, 0, 0)}};
    // Chosen by the same index as the bar, so the three bands must stay in the order of the bars.
    const Band& band = bands[index];
    const int scale = ScalaGraduataPerformance->width();
    for (QFrame* shown : {lbperformance, lbDiskSpace}) {
        QPalette colours = shown->palette();
        colours.setColor(QPalette::Window, band.colour);
        shown->setPalette(colours);
        // Multiplies before dividing so that whole numbers keep the share: a scale of 240 and a
        // draw of 80 give 192, while 80 / 100 first would be 0. Each strip draws its own number,
        // so the lengths usually differ.
        shown->resize(scale * RandomInRange(band.low, band.high) / 100, shown->height());
    }
    toggleJitter();
    // Starting the timer while it runs begins its five seconds anew.
    TimerFermaTest.start();
}

// Flips the state and makes the button's text and the timer follow it. TimerPerformance is started
// and stopped here and nowhere else, so m_jitter stays in step with it.
void frmSystemSettings::toggleJitter() {
    m_jitter = !m_jitter;
    CMDpERFORMANCE->setText(m_jitter ? QStringLiteral("STOP") : QStringLiteral("TEST"));
    if (m_jitter) {
        TimerPerformance.start();
    } else {
        TimerPerformance.stop();
    }
}

// Moves both strips by a random amount and turns the wheel one frame further, about three times a
// second.
void frmSystemSettings::onPerformanceTick() {
    const int scale = ScalaGraduataPerformance->width();
    for (QFrame* shown : {lbperformance, lbDiskSpace}) {
        // The limits keep a strip from getting a negative width or running past the scale, however
        // many moves fall in the same direction.
        const int width = std::clamp(shown->width() + twips(RandomInRange(-100, 100)), 0, scale);
        shown->resize(width, shown->height());
    }
    // Stays within 0 to 49. Frame 49 stands at 352.8 degrees, so the step back to 0 continues the
    // turn without a jump.
    m_aniFrame = (m_aniFrame + 1) % 50;
    AniGIF->setPixmap(animationFrame(m_aniFrame, AniGIF->size()));
}

void frmSystemSettings::onStopTest() {
    toggleJitter();
}

// Collects the report from what the panel currently shows, so it matches the screen even if the
// host has changed since. The drives are the exception: the panel shows a single one, so all
// entries of the list are read again here.
QString frmSystemSettings::technicalReport() const {
    TechnicalReportInput input;
    // Taken once, so time and date belong together even if midnight passes in between.
    const QDateTime when = now();
    input.time = when.toString(QStringLiteral("hh:mm:ss"));
    input.date = when.toString(QStringLiteral("dd/MM/yyyy"));
    input.cpu = lbCPU->text();
    input.os = lblOS->text();
    input.major = lblMajor->text();
    input.minor = lblMinor->text();
    input.build = lblBuild->text();
    input.special = lblSpecial->text();
    for (int i = 0; i < ComboDrives->count(); ++i) {
        const QString root = ComboDrives->itemText(i);
        const std::optional<DriveFacts> drive = hostSource().drive(root);
        // A drive that has gone since the list was filled is kept with no values. Its name then
        // appears in the report above empty lines.
        input.drives.append({root, drive ? driveValueTexts(*drive) : QStringList()});
    }
    for (const QLabel* shown : featureValues) {
        input.features << shown->text();
    }
    for (int i = 0; i < lstApplications->count(); ++i) {
        input.applications << lstApplications->item(i)->text();
    }
    for (int i = 0; i < ListaShareMemory->count(); ++i) {
        input.sharedMemory << ListaShareMemory->item(i)->text();
    }
    return buildTechnicalReport(input);
}

// Puts one and the same text on the clipboard and into report.sys in the system folder. It is
// built once, so the two copies cannot differ.
void frmSystemSettings::writeReport() {
    const QString report = technicalReport();
    desktopService().setClipboardText(report);
    ShowTimedNotice(QStringLiteral("Technical report and specification updated..."), 3000);
    // The cast states that the result is ignored. The clipboard was filled earlier and does not
    // depend on this write.
    static_cast<void>(WriteTextFile(report, QDir(systemFolder()).filePath(QStringLiteral("report.sys"))));
}

void frmSystemSettings::saveApplications() {
    // With nothing listed the method ends here, and an existing Poll.dat is left untouched.
    if (lstApplications->count() == 0) {
        return;
    }
    QStringList lines;
    for (int i = 0; i < lstApplications->count(); ++i) {
        // Takes the entries as shown, including the leading space that showSystemInformation()
        // adds.
        lines << lstApplications->item(i)->text();
    }
    // The writer ends the last line.
    static_cast<void>(WriteTextFile(lines.join(kCrLf), SpoolFolder() + QStringLiteral("Poll.dat")));
}

// Tries the known mixers in this order and stops at the first that starts. The message below
// appears only when none of them does.
void frmSystemSettings::openVolumeControl() {
    for (const char* candidate : {"pavucontrol", "pavucontrol-qt", "mate-volume-control", "xfce4-mixer"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(candidate));
        // findExecutable() gives an empty path for a program that is not installed, and the test
        // skips it. One that is found but fails to start does not end the search either.
        if (!program.isEmpty() && desktopService().startProgram(program, {})) {
            return;
        }
    }
    ShowOkPanel(kColourNone, QStringLiteral("No volume control of the desktop was found on this computer."),
                QStringLiteral("consolle volumi"));
}
