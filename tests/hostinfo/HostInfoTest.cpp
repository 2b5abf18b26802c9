// The host facts: the duration text of the recording estimates, the readers of Linux's own files, and the layout of
// the technical report.
#include "hostinfo/DurationText.h"
#include "hostinfo/HostFacts.h"
#include "hostinfo/TechnicalReport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Checks the host facts with fixed inputs, so that the results do not depend on the machine:
// durations, the texts of Linux system files, drive and capability figures, and the finished
// report. The parsers take file contents as strings, which lets the tests supply them directly.
// The shared memory test is the exception, as it runs against the real system and examines the log
// it returns. The report test compares the whole text, so spacing, separators and line ends all
// count.
TEST(FormatDuration, SplitsIntoHoursMinutesAndSecondsByStyle) {
    // Style 1 writes nothing, 2 hours, 3 hours and minutes, 4 and 0 all three. For 2147483647 ms,
    // 2147483 whole seconds less 24 days (2073600) leave 73883, which is 20h 31m 23s.
    const struct {
        // A double, because the overflow cases use 2147483648, one more than a signed 32-bit
        // integer holds. That limit applies to the raw value in either unit, and its text appears
        // even for style 1, which otherwise writes nothing.
        double value;
        int unit;
        int style;
        const char* text;
    } cases[] = {
        {61, kDurationSeconds, 4, "00h 01m 01s"},
        {61, kDurationSeconds, 3, "00h 01m"},
        {61, kDurationSeconds, 1, ""},
        {61, kDurationSeconds, 2, "00h"},
        {61999, 1, 4, "00h 01m 01s"}, // milliseconds; the part below one second is dropped
        {0, 1, 4, "00h 00m 00s"},
        {3600 * 12 + 5, kDurationSeconds, 0, "12h 00m 05s"},
        {86400000, 1, 4, "24h 00m 00s"}, // exactly one day stays hours
        {86400001, 1, 4, "00h 00m 00s"}, // one unit more: the day is split off and not written
        {86401, kDurationSeconds, 4, "00h 00m 01s"},
        {86400 * 3 + 7322, kDurationSeconds, 4, "02h 02m 02s"},
        {2147483647, 1, 4, "20h 31m 23s"}, // 24 days and 20 hours
        {86399999, 1, 4, "23h 59m 59s"},
        {2147483648.0, 1, 4, "OFg OFh OFm OFs"},
        {2147483648.0, kDurationSeconds, 1, "OFg OFh OFm OFs"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDuration(c.value, c.unit, c.style), QString::fromLatin1(c.text))
            << c.value << " unit " << c.unit << " style " << c.style;
    }
    // The day count that the text leaves out is still available here. A day is split off only
    // above 86400 seconds, so exactly 86400 gives 0 days and 24 hours.
    EXPECT_EQ(splitDuration(86400 * 3 + 7322, kDurationSeconds).days, 3);
    EXPECT_EQ(splitDuration(86400, kDurationSeconds).days, 0);
    EXPECT_TRUE(splitDuration(2147483648.0, 1).overflow);
}

TEST(LinuxFiles, ReadTheFactsThePanelShows) {
    const OsFacts os = parseOsRelease(QStringLiteral("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
                                                     "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
                                      QStringLiteral("6.1.0-18-amd64\n"));
    // The name comes from PRETTY_NAME, not from the shorter NAME line, and loses its quotes.
    EXPECT_EQ(os.name, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(os.version, QStringLiteral("12"));
    // These three numbers come from the kernel release, whereas version above comes from the
    // distribution's own file.
    EXPECT_EQ(QString::number(os.major) + u'.' + QString::number(os.minor) + u'.' + QString::number(os.build),
              QStringLiteral("6.1.0"));
    EXPECT_EQ(os.extra, QStringLiteral("6.1.0-18-amd64"));

    // The second processor repeats the model and has no clock line; the model is still reported
    // once, and 1796.344 MHz rounds to 1800.
    const ProcessorFacts processor = parseCpuInfo(QStringLiteral(
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
        "cpu MHz\t\t: 1796.344\n\nprocessor\t: 1\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"));
    EXPECT_EQ(processor.model, QStringLiteral("Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"));
    EXPECT_EQ(processor.mhz, 1800) << "rounded to tens";

    const HostMemory memory =
        parseMemInfo(QStringLiteral("MemTotal:        8000000 kB\nMemFree:  100 kB\nMemAvailable:    2000000 "
                                    "kB\nSwapTotal: 1000 kB\nSwapFree: 250 kB\n"));
    EXPECT_EQ(memory.physicalTotal, 8000000LL * 1024);
    // The load is based on MemAvailable: (8000000 - 2000000) / 8000000 is 75 %. Using MemFree
    // would give nearly 99 %.
    EXPECT_EQ(memory.load(), 75);
    EXPECT_DOUBLE_EQ(memory.swapPercentFree(), 25.0);

    // Only packages whose status is "installed"; removed ones that left their configuration are not.
    const QStringList packages = parseDpkgStatus(QStringLiteral(
        "Package: zlib1g\nStatus: install ok installed\nVersion: 1:1.2.13\n\n"
        "Package: oldtool\nStatus: deinstall ok config-files\nVersion: 1.0\n\n"
        "Package: bash\nStatus: install ok installed\nPriority: required\nVersion: 5.2.15-2+b2\n"
        "Description: GNU Bourne Again SHell\n Bash is an sh-compatible command language interpreter.\n"));
    // The result is sorted by name, as bash comes last in the input. The epoch in 1:1.2.13 shows
    // that only the first colon of a line separates field and value.
    EXPECT_EQ(packages, (QStringList{QStringLiteral("bash 5.2.15-2+b2"), QStringLiteral("zlib1g 1:1.2.13")}));
}

TEST(HostFacts, DriveTextsEstimatesAndCapability) {
    EXPECT_EQ(driveFlagTexts(kFlagCaseSensitive | kFlagLongNames | kFlagUnicode | kFlagVolumeCompressed),
              (QStringList{"Case-sensitive searches", "Supports long file names", "Supports Unicode file names",
                           "Entire volume compressed"}));
    // The spelling is part of the expected text and must match as it stands.
    EXPECT_EQ(driveTypeText(2), QStringLiteral("Removeable"));
    // A type number without a text of its own falls back to this one.
    EXPECT_EQ(driveTypeText(9), QStringLiteral("Undetermined"));
    // 10 % of 1 572 800 000 free bytes kept: 1 415 520 000 usable, 90 s of recording at 15 728 bytes a millisecond.
    const RecordingEstimate estimate = estimateRecording(1572800000, 10);
    EXPECT_DOUBLE_EQ(estimate.milliseconds, 90000.0);
    EXPECT_EQ(FormatDuration(estimate.milliseconds, 1, 4), QStringLiteral("00h 01m 30s"));
    // The usable bytes are divided by 28311552000, which gives just under 0.05 of a record.
    EXPECT_DOUBLE_EQ(estimate.records, 1415520000.0 / 28311552000.0);
    // Numbers are written the Italian way whatever the locale: dots between thousands and a comma
    // before decimals.
    EXPECT_EQ(groupedNumber(1234567), QStringLiteral("1.234.567"));
    EXPECT_EQ(oneDecimal(2.75), QStringLiteral("2,8"));

    const CapabilityIndex reference = capabilityFrom(4'000'000, 0.40);
    EXPECT_EQ(reference.cpu, 75) << "the reference time scores the reference score";
    EXPECT_EQ(reference.storage, 40);
    // The mean of 75 and 40 is 57.5, which rounds up to 58.
    EXPECT_EQ(reference.overall, 58);
    // A much shorter time than the reference would score far above the scale, so the result stops
    // at 100; a negative storage value stops at 0 in the next check.
    EXPECT_EQ(capabilityFrom(1'000, 1.5).cpu, 100) << "bounded";
    EXPECT_EQ(capabilityFrom(0, -1).storage, 0);
}

TEST(SharedMemory, TheSelfTestSeesTheValueThroughBothMappings) {
    // The process id makes the segment name unique, so test runs going on at the same time do not
    // share memory.
    const Result<QStringList> log = runSharedMemoryTest(QStringLiteral("qotarn-test-%1").arg(qint64(getpid())));
    ASSERT_TRUE(log.ok()) << log.error().toStdString();
    EXPECT_EQ(log->first(), QStringLiteral("Allocate memory, requested bytes: 12345"));
    EXPECT_TRUE(log->contains(QStringLiteral("Allocation = 12345")));
    const qsizetype captured = log->indexOf(QStringLiteral("Capture Array Two"));
    // indexOf returns -1 when the line is absent, so this must hold before the line two places
    // further on is read.
    ASSERT_GT(captured, 0);
    EXPECT_EQ(log->at(captured + 2), QStringLiteral("Array Two: 111222333"));
    EXPECT_EQ(log->last(), QStringLiteral("Close all memory"));
}

TEST(TechnicalReport, LaysOutTheGatheredValues) {
    TechnicalReportInput input;
    input.time = QStringLiteral("10:20:30");
    input.date = QStringLiteral("15/12/2026");
    input.cpu = QStringLiteral("Test CPU / 2000 MHz");
    input.os = QStringLiteral("Linux");
    input.major = QStringLiteral("6");
    input.minor = QStringLiteral("1");
    input.build = QStringLiteral("0");
    input.special = QStringLiteral("6.1.0-18-amd64");
    // The values have no labels and are matched by position: the drive name followed by 13 values
    // fills the 14 lines from Drive to ReturnVal in the expected text.
    input.drives = {
        {QStringLiteral("/"),
         {"100", "40", "root", "/", "/dev/sda1", "Fixed", "255", "ext4", "4096", "4096", "60,0", "40,0", "1"}}};
    // One value for each of the 15 captions below, numbered so that a shifted or swapped line
    // shows up.
    for (int i = 0; i < 15; ++i) {
        input.features << QStringLiteral(" f%1").arg(i);
    }
    input.applications = {QStringLiteral(" bash 5.2")};
    input.sharedMemory = {QStringLiteral("Close all memory")};
    const QString rule = QString(53, u'_');
    const QString shortRule = QString(39, u'_');
    // The long rule follows the date directly, with no line break, and the version numbers are
    // joined with hyphens. Lines end in CR LF.
    QString expected =
        QStringLiteral("INIZIO REPORT TECHNICAL SYSTEM SCENARIO\r\n"
                       "rischieta alle ore 10:20:30 del giorno 15/12/2026") +
        rule + QStringLiteral("\r\nProfilo del PC e dell'utente\r\n") + rule +
        QStringLiteral("\r\n Computer :\tTest CPU / 2000 MHz\r\n OS ver   :\tLinux 6-1-0\r\n"
                       " special  :\t6.1.0-18-amd64\r\n") +
        rule +
        QStringLiteral("\r\n Drive    :\t/\r\n tot size :\t100\r\n free sp  :\t40\r\n Vol label:\troot\r\n"
                       " Root     :\t/\r\n VolSerial:\t/dev/sda1\r\n Type drv :\tFixed\r\n"
                       " Size     :\t255\r\n FileSyst :\text4\r\n SectSize :\t4096\r\n"
                       " ClusSize :\t4096\r\n Used %   :\t60,0\r\n Free %   :\t40,0\r\n"
                       " ReturnVal:\t1\r\n") +
        rule + QStringLiteral("\r\n");
    const char* const captions[] = {" Data     : ", " User     : ", " Nome PC  : ", " IP addr  : ", " Dominio  : ",
                                    " DHCP     : ", " MAC Addr : ", " Nome OS  : ", " Vers OS  : ", " SP v. OS : ",
                                    " RAM      : ", " CPU      : ", " HDD tot  : ", " HDD free : ", " Screen   : "};
    // Caption and value are paired by index, with a tab between them; the value's own leading
    // space is kept.
    for (int i = 0; i < 15; ++i) {
        expected += QString::fromLatin1(captions[i]) + u'\t' + QStringLiteral(" f%1\r\n").arg(i);
    }
    expected += shortRule + QStringLiteral("\r\n\r\n") + shortRule +
                QStringLiteral("\r\n\r\nSOFTWARE INSTALLATO SUL PC\r\n bash 5.2\r\n\r\n\r\n") + shortRule +
                QStringLiteral("MEMORIA CONDIVISA\r\nClose all memory\r\n\r\n\r\n");
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(buildTechnicalReport(input).toStdString(), expected.toStdString());
}

} // namespace
