// The host settings panel on fixed host facts: the interface check boxes and "Automated setting", the update that
// stores them for the next start, the drive analysis and its notice for a drive that does not exist, the memory
// test driven tick by tick, the technical report and the software list.
#include "hostinfo/ui/frmSystemSettings.h"

#include "core/ConfigFile.h"
#include "core/Settings.h"
#include "core/Utilities.h"
#include "support/PanelTest.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using Kind = ScriptedPresenter::Kind;

// A computer with one drive, "/fixed", of 1000 MiB, 400 MiB free.
class FixedHost final : public HostSource {
public:
    OsFacts os() const override { return {QStringLiteral("Test Linux 1"), QStringLiteral("1"), 6, 1, 0, "6.1.0-t"}; }
    ProcessorFacts processor() const override { return {QStringLiteral("Test CPU"), 2000}; }
    // The second figure is the free memory: 2 GiB free of 8 GiB gives a load of (8 - 2) / 8 = 75%,
    // which the memory test expects on its label. The total is 8192 MiB, and the feature list is
    // expected to show " 8.193 MB" for it, one more than that and with a dot between the
    // thousands.
    HostMemory memory() const override {
        ++memoryReads;
        return {8LL << 30, 2LL << 30, 0, 0};
    }
    NetworkFacts network() const override {
        return {QStringLiteral("pc1"),         QStringLiteral("anna"),    QString(),
                {QStringLiteral("192.0.2.7")}, QStringLiteral("unknown"), QStringLiteral("00:11:22:33:44:55")};
    }
    QStringList driveRoots() const override { return {QStringLiteral("/fixed")}; }
    // An empty result is how a drive that does not exist is reported. A path below the system
    // folder counts as the same drive, because the storage score is taken from the drive the
    // program lies on. An empty prefix matches any path, so systemFolder has to be filled in
    // before the panel asks, or the unknown drive of the notice test would be accepted too.
    std::optional<DriveFacts> drive(const QString& path) const override {
        // The root stands for the drive too: the panel analyses "/" first.
        if (path != QStringLiteral("/fixed") && path != QStringLiteral("/") && !path.startsWith(systemFolder)) {
            return std::nullopt;
        }
        DriveFacts facts;
        // The root stays "/fixed" whichever accepted path was asked for, so the report names
        // "/fixed" even when the panel analysed "/".
        facts.root = QStringLiteral("/fixed");
        facts.totalBytes = 1000LL * 1048576;
        facts.freeBytes = 400LL * 1048576;
        facts.volumeName = QStringLiteral("dati");
        facts.device = QStringLiteral("/dev/test1");
        facts.fileSystem = QStringLiteral("ext4");
        facts.typeCode = 3;
        facts.maxNameSize = 255;
        // Two flags are set, and the panel lists one line for each: a third flag here would change
        // the count of 2 expected in lstDriveFlags.
        facts.flags = kFlagCaseSensitive | kFlagLongNames;
        return facts;
    }
    QStringList applications() const override { return {QStringLiteral("bash 5.2"), QStringLiteral("zlib 1.2")}; }
    QString screenResolution() const override { return QStringLiteral("1600 X 1000"); }

    QString systemFolder;
    // Counts the calls of memory(), and is mutable because that method is const. Loading the panel
    // may add to it, so a test that counts sets it to 0 first.
    mutable int memoryReads = 0;
};

// Puts a FixedHost in place of the current host source for the length of one test. The source is
// shared by the whole process, so the one found at the start is kept and put back at the end.
class SystemSettings : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the code below would go on with a system folder that may not have been made.
        ASSERT_FALSE(HasFatalFailure());
        auto host = std::make_unique<FixedHost>();
        host->systemFolder = system();
        // The plain pointer is taken before the move, since the host source owns the object from
        // the next line on. It is good until TearDown and must not be deleted here.
        m_host = host.get();
        m_previous = setHostSource(std::move(host));
    }
    void TearDown() override {
        // Putting the previous source back hands the FixedHost out as an unused result, which
        // destroys it, so m_host dangles from here on. It is done before the base TearDown, while
        // the rest of the fixture still stands.
        setHostSource(std::move(m_previous));
        PanelTest::TearDown();
    }
    // The panel loaded (refreshed once) with no message left over.
    std::unique_ptr<frmSystemSettings> loaded() {
        auto panel = std::make_unique<frmSystemSettings>(context());
        EXPECT_TRUE(load(*panel));
        return panel;
    }
    // The states come in the order of settingBoxes, so a position in an expected list is the index
    // of the box.
    static QList<bool> boxes(const frmSystemSettings& panel) {
        QList<bool> states;
        for (const QCheckBox* box : panel.settingBoxes) {
            states << box->isChecked();
        }
        return states;
    }

    FixedHost* m_host = nullptr;
    std::unique_ptr<HostSource> m_previous;
};

TEST_F(SystemSettings, ShowsTheGatheredFactsAndMeasuresTheCapability) {
    const auto panel = loaded();
    EXPECT_TRUE(m_presenter->calls().isEmpty());
    EXPECT_EQ(panel->lbCPU->text(), QStringLiteral("Test CPU / 2000 MHz"));
    EXPECT_EQ(panel->lblSpecial->text(), QStringLiteral("6.1.0-t"));
    EXPECT_EQ(panel->featureValues[2]->text(), QStringLiteral(" pc1"));
    EXPECT_EQ(panel->featureValues[10]->text(), QStringLiteral(" 8.193 MB"));
    EXPECT_EQ(panel->lstApplications->count(), 2);
    EXPECT_EQ(panel->lblTotal->text(), QStringLiteral("2"));
    EXPECT_EQ(panel->driveValues[0]->text(), QStringLiteral("1.000"));
    EXPECT_EQ(panel->driveValues[11]->text(), QStringLiteral("40,0"));
    EXPECT_EQ(panel->lstDriveFlags->count(), 2);
    EXPECT_EQ(panel->ProgressStorageScore->value(), 40) << "the free share of the program's drive";
    // The overall score is the mean of the two scores, rounded up by the added 1: with a processor
    // score of 75 it is (75 + 40 + 1) / 2 = 58 for a mean of 57.5. The processor score is measured
    // on the machine running the test, so it is read from the panel and not fixed.
    EXPECT_EQ(panel->ProgressOverAll->value(), (panel->ProgressCPUScore->value() + 40 + 1) / 2);
    EXPECT_EQ(panel->SSTab1->count(), 3);
    // A single ampersand in a tab's text marks a shortcut key in Qt. The doubled one is shown as
    // one.
    EXPECT_EQ(panel->SSTab1->tabText(2), QStringLiteral("User && PC features"));
}

TEST_F(SystemSettings, AutomatedSettingChecksTheTableValuesAndGreysTheBox) {
    for (QString Settings::*setting : {&Settings::AnimazioniProgramma, &Settings::RicordaScadenze,
                                       &Settings::VerificaDBUscita, &Settings::ArchiviaAuditLocale}) {
        settings().*setting = QStringLiteral("0");
    }
    // Yes is stored as "-1" and no as "0". This setting starts as the opposite of its automated
    // value, so the test sees the table overrule it: box 3 goes from checked to unchecked and the
    // setting from "-1" to "0".
    settings().RicordaScadenze = QStringLiteral("-1");
    // The panel reads the section from the configuration when it loads, so values set only in
    // memory would be lost before the boxes are filled.
    ASSERT_TRUE(WriteInterfaceSettings());
    const auto panel = loaded();
    EXPECT_FALSE(panel->settingBoxes[0]->isChecked()) << "read from the configuration at loading";
    EXPECT_TRUE(panel->settingBoxes[3]->isChecked());

    panel->chkDefaultSettings->setChecked(true);
    const QList<bool> automated = {true, true, true, false, true, true, true, false, false, false, false, true};
    EXPECT_EQ(boxes(*panel), automated);
    EXPECT_FALSE(panel->fraSettings->isEnabled());
    // The settings in memory follow the check box at once, without a click on the update button.
    // They do not share one notation: most hold "0" or "-1", while MusicaSottofondo is expected as
    // the word "False".
    EXPECT_EQ(settings().RicordaScadenze, QStringLiteral("0"));
    EXPECT_EQ(settings().ArchiviaAuditLocale, QStringLiteral("-1"));
    EXPECT_EQ(settings().MusicaSottofondo, QStringLiteral("False"));

    panel->chkDefaultSettings->setChecked(false);
    EXPECT_TRUE(panel->fraSettings->isEnabled());
    EXPECT_EQ(boxes(*panel), automated) << "unchecking leaves the values";
}

TEST_F(SystemSettings, UpdateTellsTheUserIsNotGrantedAndStillStores) {
    const auto panel = loaded();
    panel->settingBoxes[3]->setChecked(true);  // RicordaScadenze
    panel->settingBoxes[6]->setChecked(false); // ConfermaUscitaProgramma
    panel->Command5->click();
    ASSERT_EQ(m_presenter->callsOf(Kind::TimedNotice).size(), 1);
    EXPECT_EQ(m_presenter->calls()[0].text,
              QStringLiteral("Attention : the current user [] is not granted for this functionality"));
    EXPECT_EQ(m_presenter->calls()[0].durationMs, 2222);

    // Memory is put back to the defaults before reading, so the two values below can only come
    // from what the update stored.
    settings() = defaultSettings();
    ASSERT_TRUE(ReadInterfaceSettings());
    EXPECT_EQ(settings().RicordaScadenze, QStringLiteral("-1"));
    EXPECT_EQ(settings().ConfermaUscitaProgramma, QStringLiteral("0"));
    const auto again = loaded();
    EXPECT_TRUE(again->settingBoxes[3]->isChecked());
}

TEST_F(SystemSettings, ADriveThatDoesNotExistGivesTheNoticeAndKeepsThePreviousValues) {
    const auto panel = loaded();
    const QString total = panel->driveValues[0]->text();
    // This path is neither "/" nor "/fixed" nor below the system folder, so FixedHost returns
    // nothing for it and the panel has no new values to show.
    panel->txtDriveToAnalyze->setText(QStringLiteral("/no/such/drive"));
    panel->analyseDrive();
    const QList<ScriptedPresenter::Call> notices = m_presenter->callsOf(Kind::TimedNotice);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].durationMs, 3000);
    EXPECT_TRUE(
        notices[0].text.startsWith(QStringLiteral("ATTENTION : the drive pointed is not available or is not valid!")));
    EXPECT_TRUE(notices[0].text.endsWith(QStringLiteral("Uuse the refresh button.")));
    EXPECT_EQ(panel->driveValues[0]->text(), total);
}

TEST_F(SystemSettings, TheMemoryTestRunsTenTicksWithThePanelDisabled) {
    const auto panel = loaded();
    // What loading read is dropped, so the total of 10 at the end stands for exactly one reading
    // per tick.
    m_host->memoryReads = 0;
    panel->Command2->click();
    EXPECT_TRUE(panel->TimerMemoria.isActive());
    EXPECT_FALSE(panel->SSTab1->isEnabled());
    for (int tick = 1; tick <= 10; ++tick) {
        // The ticks are called directly and the event loop does not run in between, so the timer
        // adds none of its own and the test need not wait ten seconds. The label counts down from
        // 10: after tick 3 it shows 10 - 3 = 7. The tenth tick stops the timer and enables the
        // tabs again.
        panel->onMemoryTick();
        if (tick == 3) {
            EXPECT_EQ(panel->LbCountDown->text(), QStringLiteral("7 sec remaining, please wait..."));
            EXPECT_EQ(panel->lbMemoryLoad->text(), QStringLiteral("75% Load at this moment"));
        }
    }
    EXPECT_FALSE(panel->TimerMemoria.isActive());
    EXPECT_TRUE(panel->SSTab1->isEnabled());
    // The panel is never shown here, so isVisible() would be false in any case. isHidden() tells
    // whether the picture itself was hidden.
    EXPECT_TRUE(panel->picMemoryTest->isHidden());
    EXPECT_EQ(m_host->memoryReads, 10);
}

TEST_F(SystemSettings, WritesTheReportAndTheSoftwareList) {
    const auto panel = loaded();
    panel->Image3->click();
    ASSERT_EQ(m_desktop.clipboardTexts.size(), 1);
    const QString report = m_desktop.clipboardTexts[0];
    EXPECT_TRUE(report.startsWith(QStringLiteral("INIZIO REPORT TECHNICAL SYSTEM SCENARIO\r\n")));
    EXPECT_TRUE(report.contains(QStringLiteral(" Drive    :\t/fixed\r\n tot size :\t1.000\r\n")));
    EXPECT_TRUE(report.contains(QStringLiteral(" Nome PC  : \t pc1\r\n")));
    // The file holds the same text as the clipboard with one more line end after it.
    EXPECT_EQ(QString::fromUtf8(readBytes(inSystem(QStringLiteral("report.sys")))), report + QStringLiteral("\r\n"));
    // value(0) gives an empty call when there was no notice, so the comparison fails with a
    // message where an index would go out of bounds.
    EXPECT_EQ(m_presenter->callsOf(Kind::TimedNotice).value(0).text,
              QStringLiteral("Technical report and specification updated..."));

    ASSERT_TRUE(QDir().mkpath(SpoolFolder())); // start-up makes it
    panel->cmdSave->click();
    EXPECT_EQ(QString::fromUtf8(readBytes(SpoolFolder() + QStringLiteral("Poll.dat"))),
              QStringLiteral(" bash 5.2\r\n zlib 1.2\r\n"));
}

TEST_F(SystemSettings, EscWithoutConfirmationClosesAtOnce) {
    for (const char* confirm : {"0", "-1"}) {
        settings().ConfermaUscitaProgramma = QString::fromLatin1(confirm);
        ASSERT_TRUE(WriteInterfaceSettings()); // the panel reads the section again when it loads
        // Loading and earlier rounds must not count: the number of questions below is that of this
        // round's Esc alone.
        m_presenter->clearCalls();
        const auto panel = loaded();
        panel->show();
        QTest::keyClick(panel.get(), Qt::Key_Escape);
        const bool confirmed = QString::fromLatin1(confirm) == QStringLiteral("-1");
        // With "-1" the panel asks and, told no, stays open. With "0" it closes without a
        // question.
        EXPECT_EQ(panel->isVisible(), confirmed) << "the queued answer is NO";
        ASSERT_EQ(m_presenter->callsOf(Kind::YesNo).size(), confirmed ? 1 : 0);
        if (confirmed) {
            EXPECT_EQ(m_presenter->callsOf(Kind::YesNo)[0].title, QStringLiteral("EXIT PANEL REQUEST"));
        }
    }
}

TEST_F(SystemSettings, ThePerformanceDisplayJittersUntilItsStopTimer) {
    const auto panel = loaded();
    QTest::mouseClick(panel->ProgLivelloOttimo[1], Qt::LeftButton);
    EXPECT_EQ(panel->CMDpERFORMANCE->text(), QStringLiteral("STOP"));
    EXPECT_TRUE(panel->TimerPerformance.isActive());
    EXPECT_TRUE(panel->TimerFermaTest.isActive());
    // One tick and the stop are called by hand, so the test does not wait for either timer. The
    // click on a level bar has the same effect as starting from the button, whose text shows which
    // of the two states the display is in.
    panel->onPerformanceTick();
    panel->onStopTest();
    EXPECT_EQ(panel->CMDpERFORMANCE->text(), QStringLiteral("TEST"));
    EXPECT_FALSE(panel->TimerPerformance.isActive());
}

} // namespace
