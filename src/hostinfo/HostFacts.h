// The facts the host settings panel shows about the computer, the interface that gathers them (the program reads
// Linux's own sources, tests give fixed values), and the computations over them: the system information record, the
// drive analysis, the memory status, the recording estimates, the capability measurement and the shared-memory
// self-test.
#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The operating system: its name, version numbers and extra text (the kernel release).
struct OsFacts {
    QString name;    // PRETTY_NAME of os-release ("Debian GNU/Linux 12 (bookworm)")
    QString version; // VERSION_ID ("12")
    int major = 0;   // of the kernel release
    int minor = 0;
    int build = 0;
    QString extra; // the whole kernel release ("6.1.0-18-amd64")
};

struct ProcessorFacts {
    QString model; // "model name" of cpuinfo; empty when unknown
    int mhz = 0;   // the speed, rounded to tens
};

struct NetworkFacts {
    QString machineName;
    QString userName;
    QString domainName;
    QStringList addresses;   // the host's own addresses, loopback left out
    QString usingDhcp;       // "True", "False" or "unknown"
    QString hardwareAddress; // of the first interface that is up and not loopback
};

// One drive (mount point) as the drive analysis shows it. Sizes in bytes.
struct DriveFacts {
    QString root;
    qint64 totalBytes = 0;
    qint64 freeBytes = 0; // available to the user
    QString volumeName;
    QString device; // shown as the volume serial: the device the file system lives on
    QString fileSystem;
    int typeCode = 0; // 0 undetermined, 1 no root dir, 2 removable, 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk
    int maxNameSize = 0;
    int sectorSize = 0;
    int clusterSize = 0;
    int flags = 0; // bits as driveFlagTexts reads them
    bool readOnly = false;
    [[nodiscard]] double usedPercent() const;
    [[nodiscard]] double freePercent() const;
};

// Memory in bytes; swap fields zero when there is no swap.
struct HostMemory {
    qint64 physicalTotal = 0;
    qint64 physicalAvailable = 0;
    qint64 swapTotal = 0;
    qint64 swapFree = 0;
    [[nodiscard]] qint64 physicalUsed() const { return physicalTotal - physicalAvailable; }
    [[nodiscard]] double physicalPercentFree() const;
    [[nodiscard]] double swapPercentFree() const;
    [[nodiscard]] int load() const; // percentage of physical memory in use
};

// Where the facts come from.
class HostSource {
public:
    virtual ~HostSource();
    [[nodiscard]] virtual OsFacts os() const = 0;
    [[nodiscard]] virtual ProcessorFacts processor() const = 0;
    [[nodiscard]] virtual HostMemory memory() const = 0;
    [[nodiscard]] virtual NetworkFacts network() const = 0;
    // The mount points of real file systems, at most 32.
    [[nodiscard]] virtual QStringList driveRoots() const = 0;
    // The drive holding the path; empty when the path is no drive (it does not exist).
    [[nodiscard]] virtual std::optional<DriveFacts> drive(const QString& path) const = 0;
    // The installed packages, by name and version.
    [[nodiscard]] virtual QStringList applications() const = 0;
    // Width x height of the screen in pixels; empty without a screen.
    [[nodiscard]] virtual QString screenResolution() const = 0;
};

// The source of the program: /etc/os-release, uname, /proc/cpuinfo, /proc/meminfo, the mounted volumes, the
// network interfaces and the dpkg status file. root prefixes every file read (tests point it at a folder of their
// own).
[[nodiscard]] std::unique_ptr<HostSource> makeLinuxHostSource(const QString& root = QStringLiteral("/"));

// The source the panel uses: the Linux one unless a test installed another (nullptr restores it).
HostSource& hostSource();
std::unique_ptr<HostSource> setHostSource(std::unique_ptr<HostSource> source);

// Readers of Linux's own files.
[[nodiscard]] OsFacts parseOsRelease(const QString& osRelease, const QString& kernelRelease);
[[nodiscard]] ProcessorFacts parseCpuInfo(const QString& cpuinfo);
[[nodiscard]] HostMemory parseMemInfo(const QString& meminfo);
// The installed packages of a dpkg status file: "name version" of every package whose status is "installed".
[[nodiscard]] QStringList parseDpkgStatus(const QString& status);

// The system-information record of one gathering (clsGetSystemInfo).
struct SystemInformation {
    QString OSVersion, OSName, OSServicePack, RAM, ProcessorInfo, DomainName, UserName, MachineName, IpAddress,
        UsingDHCP, TotalDriveSpace, FreeDriveSpace, ScreenResolution, MacAddress;
    QDateTime ScanDate;
    QStringList Applications;
};
// Gathers the record; programDrive is the path whose drive gives the drive spaces.
[[nodiscard]] SystemInformation gatherSystemInformation(const HostSource& source, const QString& programDrive,
                                                        const QDateTime& when);

// Numbers as the panel writes them: "#,#" (whole, grouped: "1.234.567"), "#.#" / "0.0" (one decimal, comma).
[[nodiscard]] QString groupedNumber(qint64 value);
[[nodiscard]] QString oneDecimal(double value);
// "###,###" + " MB" of a size in units of 1.024e6 bytes (the drive spaces) or MiB.
[[nodiscard]] QString megabytes(qint64 units);

// The drive analysis' texts.
[[nodiscard]] QString driveTypeText(int typeCode);
// The flag texts for each bit set, in the panel's order.
[[nodiscard]] QStringList driveFlagTexts(int flags);
inline constexpr int kFlagCaseSensitive = 1 << 0;
inline constexpr int kFlagCasePreserved = 1 << 1;
inline constexpr int kFlagUnicode = 1 << 2;
inline constexpr int kFlagAcls = 1 << 3;
inline constexpr int kFlagFileCompression = 1 << 4;
inline constexpr int kFlagLongNames = 1 << 14;
inline constexpr int kFlagVolumeCompressed = 1 << 15;

// The video acquisition estimates over a drive's free space.
struct RecordingEstimate {
    double milliseconds = 0; // of full DV recording
    double records = 0;
};
[[nodiscard]] RecordingEstimate estimateRecording(qint64 freeBytes, double reservedPercent);

// The system capability index: a short processor measurement against a fixed reference, the free-space share of
// the program's drive, and their mean; each 0 to 100.
struct CapabilityIndex {
    int cpu = 0;
    int storage = 0;
    int overall = 0;
};
// Scores from a measured time of the reference workload (nanoseconds) and the drive's free share (0..1).
[[nodiscard]] CapabilityIndex capabilityFrom(qint64 workloadNs, double freeShare);
// Runs the reference workload and times it (a few milliseconds).
[[nodiscard]] qint64 timeReferenceWorkload();

// The shared memory self-test on the platform's named shared memory: its log lines, or why the block could not be
// had.
[[nodiscard]] Result<QStringList> runSharedMemoryTest(const QString& key = QStringLiteral("SharedMemoryTest"),
                                                      int bytes = 12345);
