// The host facts and the computations over them.
#include "hostinfo/HostFacts.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QSharedMemory>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Turns the contents of Linux's system files and measured values into the records and texts of the
// host panel. The parsers produce the facts that a HostSource hands out, and
// gatherSystemInformation asks the source it is given for them and formats the answers. The other
// computations work on plain arguments, so they can be called in any order. The only lasting state
// that changes is the installed source, which hostSource creates when needed and setHostSource
// swaps.
HostSource::~HostSource() = default;

namespace {

std::unique_ptr<HostSource>& installedSource() {
    static std::unique_ptr<HostSource> source;
    return source;
}

// A fixed locale keeps the grouping point and the decimal comma the same whatever the computer's
// own settings are.
const QLocale& italian() {
    static const QLocale locale(QLocale::Italian, QLocale::Italy);
    return locale;
}

// A whole of zero gives 0 instead of a division by zero, so a computer without swap reports 0
// percent of it free.
double percentOf(qint64 part, qint64 whole) {
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// "key: value" or "KEY=value" lines into their value, by key.
QString valueOf(const QString& text, const QString& key, QChar separator) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Only the first separator splits the line, so the value may contain more of them.
        const qsizetype at = line.indexOf(separator);
        // The position test skips lines with no separator (-1) or nothing before it (0). The whole
        // key must match, so "NAME" does not pick up "PRETTY_NAME", and the first matching line
        // wins.
        if (at > 0 && line.left(at).trimmed() == key) {
            QString value = line.mid(at + 1).trimmed();
            // The size test keeps a lone quote from counting as both the opening and the closing
            // one. VERSION_ID="12" gives 12.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

qint64 kilobytes(const QString& meminfo, const QString& key) {
    const QString value = valueOf(meminfo, key, QLatin1Char(':'));
    // The value "16384 kB" is cut at the space and gives 16384 * 1024 = 16777216 bytes. A missing
    // key gives an empty text, which converts to 0.
    return value.section(QLatin1Char(' '), 0, 0).toLongLong() * 1024;
}

} // namespace

double DriveFacts::usedPercent() const {
    // Free space is what the user may still fill, so space the file system keeps back from users
    // counts as used.
    return percentOf(totalBytes - freeBytes, totalBytes);
}

double DriveFacts::freePercent() const {
    return percentOf(freeBytes, totalBytes);
}

double HostMemory::physicalPercentFree() const {
    return percentOf(physicalAvailable, physicalTotal);
}

double HostMemory::swapPercentFree() const {
    return percentOf(swapFree, swapTotal);
}

int HostMemory::load() const {
    // Rounded to the nearest whole percent: 6 GiB used of 16 GiB is 37.5 and gives 38.
    return static_cast<int>(std::lround(percentOf(physicalUsed(), physicalTotal)));
}

// The reference is valid only while the installed source lives. setHostSource passes ownership of
// that object to its caller, so do not keep the reference across such a call.
HostSource& hostSource() {
    std::unique_ptr<HostSource>& source = installedSource();
    if (!source) {
        source = makeLinuxHostSource();
    }
    return *source;
}

std::unique_ptr<HostSource> setHostSource(std::unique_ptr<HostSource> source) {
    // This is null when no source had been installed or created yet. Otherwise the caller can put
    // the old source back by passing it in again.
    std::unique_ptr<HostSource> previous = std::move(installedSource());
    installedSource() = std::move(source);
    return previous;
}

OsFacts parseOsRelease(const QString& osRelease, const QString& kernelRelease) {
    OsFacts facts;
    facts.name = valueOf(osRelease, QStringLiteral("PRETTY_NAME"), QLatin1Char('='));
    if (facts.name.isEmpty()) {
        facts.name = valueOf(osRelease, QStringLiteral("NAME"), QLatin1Char('='));
    }
    facts.version = valueOf(osRelease, QStringLiteral("VERSION_ID"), QLatin1Char('='));
    facts.extra = kernelRelease.trimmed();
    // The third number is optional: "6.1.0-18-amd64" gives 6, 1 and 0, and for "6.8-rc1" the empty
    // third capture converts to 0. A release that does not start with two numbers leaves all three
    // at 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(facts.extra);
    if (match.hasMatch()) {
        facts.major = match.captured(1).toInt();
        facts.minor = match.captured(2).toInt();
        facts.build = match.captured(3).toInt();
    }
    return facts;
}

ProcessorFacts parseCpuInfo(const QString& cpuinfo) {
    ProcessorFacts facts;
    facts.model = valueOf(cpuinfo, QStringLiteral("model name"), QLatin1Char(':'));
    // Some ARM boards have no "model name" line but do have a "Model" line.
    if (facts.model.isEmpty()) {
        facts.model = valueOf(cpuinfo, QStringLiteral("Model"), QLatin1Char(':'));
    }
    const double mhz = valueOf(cpuinfo, QStringLiteral("cpu MHz"), QLatin1Char(':')).toDouble();
    // The file repeats its block for each logical processor, and the first speed found is used.
    // 2893.4 MHz becomes 289 tens, so 2890; a missing line gives 0.
    facts.mhz = static_cast<int>(std::lround(mhz / 10.0)) * 10;
    return facts;
}

HostMemory parseMemInfo(const QString& meminfo) {
    HostMemory status;
    status.physicalTotal = kilobytes(meminfo, QStringLiteral("MemTotal"));
    status.physicalAvailable = kilobytes(meminfo, QStringLiteral("MemAvailable"));
    // Very old kernels have no MemAvailable line, which reads as 0. MemFree then stands in; it
    // leaves out cache that could be reclaimed, so it usually gives a lower figure.
    if (status.physicalAvailable == 0) {
        status.physicalAvailable = kilobytes(meminfo, QStringLiteral("MemFree"));
    }
    status.swapTotal = kilobytes(meminfo, QStringLiteral("SwapTotal"));
    status.swapFree = kilobytes(meminfo, QStringLiteral("SwapFree"));
    return status;
}

QStringList parseDpkgStatus(const QString& status) {
    QStringList packages;
    // Package records are separated by a blank line, so each piece holds the fields of one
    // package.
    for (const QString& stanza : status.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const QString state = valueOf(stanza, QStringLiteral("Status"), QLatin1Char(':'));
        const QString name = valueOf(stanza, QStringLiteral("Package"), QLatin1Char(':'));
        // The leading space matters: "install ok installed" passes, while "install ok
        // half-installed" and "deinstall ok config-files" do not.
        if (name.isEmpty() || !state.endsWith(QStringLiteral(" installed"))) {
            continue;
        }
        const QString version = valueOf(stanza, QStringLiteral("Version"), QLatin1Char(':'));
        packages << (version.isEmpty() ? name : name + QLatin1Char(' ') + version);
    }
    packages.sort(Qt::CaseInsensitive);
    return packages;
}

QString groupedNumber(qint64 value) {
    return italian().toString(value);
}

QString oneDecimal(double value) {
    return italian().toString(value, 'f', 1);
}

QString megabytes(qint64 units) {
    return groupedNumber(units) + QStringLiteral(" MB");
}

SystemInformation gatherSystemInformation(const HostSource& source, const QString& programDrive,
                                          const QDateTime& when) {
    SystemInformation info;
    const OsFacts os = source.os();
    info.OSName = os.name;
    // The build is the third number of the kernel release, so "6.1.0-18-amd64" is written "6.1
    // (Build 0)".
    info.OSVersion = QString::number(os.major) + QLatin1Char('.') + QString::number(os.minor) +
                     QStringLiteral(" (Build ") + QString::number(os.build) + QLatin1Char(')');
    info.OSServicePack = os.extra;
    const HostMemory memory = source.memory();
    // The division drops any part of a MiB and one is then added: 16303.5 MiB gives "16.304 MB".
    // An exact number of MiB goes up by one too.
    info.RAM = megabytes(memory.physicalTotal / 1048576 + 1);
    const ProcessorFacts processor = source.processor();
    info.ProcessorInfo = QString::number(processor.mhz) + QStringLiteral("MHz ") + processor.model;
    const NetworkFacts network = source.network();
    info.DomainName = network.domainName;
    info.UserName = network.userName;
    info.MachineName = network.machineName;
    info.IpAddress = network.addresses.join(QStringLiteral(", "));
    info.UsingDHCP = network.usingDhcp;
    info.MacAddress = network.hardwareAddress;
    // When the path has no drive, both space texts stay empty, which differs from a drive with "0"
    // free.
    if (const std::optional<DriveFacts> drive = source.drive(programDrive)) {
        info.TotalDriveSpace = QString::number(std::llround(static_cast<double>(drive->totalBytes) / 1.024e6));
        info.FreeDriveSpace = QString::number(std::llround(static_cast<double>(drive->freeBytes) / 1.024e6));
    }
    info.ScreenResolution = source.screenResolution();
    info.ScanDate = when;
    info.Applications = source.applications();
    return info;
}

QString driveTypeText(int typeCode) {
    switch (typeCode) {
    case 1:
        return QStringLiteral("No root dir");
    case 2:
        return QStringLiteral("Removeable");
    case 3:
        return QStringLiteral("Fixed");
    case 4:
        return QStringLiteral("Remote");
    case 5:
        return QStringLiteral("CD-ROM");
    case 6:
        return QStringLiteral("Ram Disk");
    default:
        return QStringLiteral("Undetermined");
    }
}

QStringList driveFlagTexts(int flags) {
    // The order of this table is the order of the texts, not that of the bits: long file names
    // come third although their bit is 14. Bits not listed here are ignored.
    static const std::pair<int, const char*> kFlags[] = {
        {kFlagCaseSensitive, "Case-sensitive searches"},
        {kFlagCasePreserved, "Alphabetic case preserved"},
        {kFlagLongNames, "Supports long file names"},
        {kFlagUnicode, "Supports Unicode file names"},
        {kFlagAcls, "Persistent ACLs"},
        {kFlagFileCompression, "Supports per-file compression"},
        {kFlagVolumeCompressed, "Entire volume compressed"},
    };
    QStringList texts;
    for (const auto& [bit, text] : kFlags) {
        if ((flags & bit) != 0) {
            texts << QString::fromLatin1(text);
        }
    }
    return texts;
}

RecordingEstimate estimateRecording(qint64 freeBytes, double reservedPercent) {
    const double free = static_cast<double>(freeBytes);
    // With 100e9 bytes free and 10 percent reserved, 90e9 remain, which gives about 5722279
    // milliseconds and 3.18 records.
    const double usable = free - free * reservedPercent / 100.0;
    return {usable / 15728.0, usable / (5.6623104e10 / 2.0)};
}

CapabilityIndex capabilityFrom(qint64 workloadNs, double freeShare) {
    // The reference machine runs the workload in 4 ms and scores 75.
    constexpr double kReferenceNs = 4.0e6;
    constexpr double kReferenceScore = 75.0;
    CapabilityIndex index;
    // The score falls as the time grows: 8 ms gives 37.5, rounded to 38, and 3 ms gives 100, where
    // the clamp holds anything faster. A time of zero or less scores 0 instead of dividing by it.
    const double cpu = workloadNs > 0 ? kReferenceScore * kReferenceNs / static_cast<double>(workloadNs) : 0.0;
    index.cpu = static_cast<int>(std::lround(std::clamp(cpu, 0.0, 100.0)));
    index.storage = static_cast<int>(std::lround(std::clamp(freeShare * 100.0, 0.0, 100.0)));
    // Adding one before the integer division rounds a half up: 75 and 40 give 116 / 2 = 58.
    index.overall = (index.cpu + index.storage + 1) / 2;
    return index;
}

qint64 timeReferenceWorkload() {
    // A fixed mix of integer arithmetic the compiler cannot fold away.
    QElapsedTimer timer;
    timer.start();
    // Writes to a volatile must really be made, so the loop cannot be removed although its result
    // is not used.
    volatile std::uint32_t sink = 0;
    // The start value must not be zero, because the shifts and exclusive-ors below would then
    // yield zero forever.
    std::uint32_t state = 2463534242U;
    // The number of rounds and the steps in them belong with the 4 ms reference in capabilityFrom;
    // changing either here shifts the processor score.
    for (int i = 0; i < 4'000'000; ++i) {
        state ^= state << 13U;
        state ^= state >> 17U;
        state ^= state << 5U;
        sink = sink + (state % 97U);
    }
    return timer.nsecsElapsed();
}

Result<QStringList> runSharedMemoryTest(const QString& key, int bytes) {
    // Element 500 is the four bytes from offset 2000, so the block must hold at least 2004 bytes;
    // the default of 12345 does.
    constexpr int kElement = 500;
    QStringList log;
    const auto address = [](const void* data) {
        return QStringLiteral("Address = ") +
               QString::number(reinterpret_cast<quintptr>(data), 16).toUpper(); // NOLINT: shown, not used
    };
    QSharedMemory one(key);
    log << QStringLiteral("Allocate memory, requested bytes: ") + QString::number(bytes);
    // A block with this key may already exist, for instance while another process holds it. It is
    // then joined instead of created, so its size and first contents may differ from those of a
    // fresh one.
    if (!one.create(bytes) && !(one.error() == QSharedMemory::AlreadyExists && one.attach())) {
        return Result<QStringList>::failure(one.errorString());
    }
    log << address(one.data()) << QStringLiteral("Allocation = ") + QString::number(one.size());
    const auto element = [](const QSharedMemory& block) {
        std::int32_t value = 0;
        std::memcpy(&value, static_cast<const char*>(block.constData()) + kElement * sizeof(std::int32_t),
                    sizeof value);
        return QString::number(value);
    };
    log << QStringLiteral("Capture Array One");
    log << QStringLiteral("Array One: ") + element(one);
    const std::int32_t assigned = 111222333;
    std::memcpy(static_cast<char*>(one.data()) + kElement * sizeof(std::int32_t), &assigned, sizeof assigned);
    log << QStringLiteral("Assign Array One = 111222333");
    log << QStringLiteral("Array One: ") + element(one) << QStringLiteral("Array Two: ");
    // A second object with the same key maps the same block, possibly at another address, so the
    // value written through the first should be read back through this one.
    QSharedMemory two(key);
    log << QStringLiteral("Capture Array Two");
    if (!two.attach()) {
        return Result<QStringList>::failure(two.errorString());
    }
    log << QStringLiteral("Array One: ") + element(one) << QStringLiteral("Array Two: ") + element(two);
    log << QStringLiteral("Query shared memory status") << address(two.data())
        << QStringLiteral("Allocation = ") + QString::number(two.size());
    // The block outlives this detach because the second object is still attached, so its element
    // can still be read. The first has no mapping from here on and is logged without a value.
    one.detach();
    log << QStringLiteral("Release Array One") << QStringLiteral("Array One: ")
        << QStringLiteral("Array Two: ") + element(two);
    two.detach();
    log << QStringLiteral("Release Array Two") << QStringLiteral("Array Two: ");
    log << QStringLiteral("Close all memory");
    return log;
}
