// The host facts from Linux's own sources.
#include "hostinfo/HostFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScreen>
#include <QStorageInfo>
#include <QStringList>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Upper limit on the list that driveRoots() returns. A machine with many bind mounts or snapshots
// then yields 32 entries at most, taken in mount order.
constexpr int kMostDrives = 32;

// File systems that hold no files of the user (kernel views, containers' layers).
bool isPseudoFileSystem(const QString& type) {
    // Built once and matched whole and case-sensitively. tmpfs is absent on purpose of the test:
    // such mounts stay in the list and get code 6 from typeCodeOf(). Only driveRoots() applies
    // this filter, so drive() still answers for a path on an overlay or squashfs mount.
    static const QStringList kPseudo = {
        QStringLiteral("proc"),        QStringLiteral("sysfs"),    QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),      QStringLiteral("cgroup"),   QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"),  QStringLiteral("debugfs"),  QStringLiteral("tracefs"),
        QStringLiteral("pstore"),      QStringLiteral("bpf"),      QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),   QStringLiteral("configfs"), QStringLiteral("fusectl"),
        QStringLiteral("binfmt_misc"), QStringLiteral("autofs"),   QStringLiteral("efivarfs"),
        QStringLiteral("nsfs"),        QStringLiteral("overlay"),  QStringLiteral("squashfs"),
    };
    return kPseudo.contains(type);
}

// Sorts a volume by device name and file system, and the first match wins. The order matters:
// optical devices also start with "/dev/", so they must be caught before the disk branch. There
// "sr0" would be cut to "sr", no such entry would open, and the result would be 3 instead of 5.
int typeCodeOf(const QStorageInfo& volume, const QString& type) {
    const QString device = QString::fromUtf8(volume.device());
    // Either sign is enough: an image mounted through a loop device has no "/dev/sr" name but is
    // still caught by its file system.
    if (device.startsWith(QStringLiteral("/dev/sr")) || type == QStringLiteral("iso9660") ||
        type == QStringLiteral("udf")) {
        return 5;
    }
    if (type == QStringLiteral("tmpfs") || type == QStringLiteral("ramfs")) {
        return 6;
    }
    static const QStringList kRemote = {QStringLiteral("nfs"),  QStringLiteral("nfs4"),  QStringLiteral("cifs"),
                                        QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs"),
                                        QStringLiteral("9p")};
    if (kRemote.contains(type)) {
        return 4;
    }
    if (device.startsWith(QStringLiteral("/dev/"))) {
        // The whole disk of a partition: sda1 -> sda, nvme0n1p1 -> nvme0n1.
        QString disk = device.mid(5);
        // Disks whose own name ends in a digit put a "p" before the partition number. Cutting
        // digits alone would turn nvme0n1p1 into "nvme0n1p", which is no disk, so these names take
        // the captured part instead.
        static const QRegularExpression numberedDisk(QStringLiteral("^((?:nvme\\d+n\\d+)|(?:mmcblk\\d+))p\\d+$"));
        if (const QRegularExpressionMatch match = numberedDisk.match(disk); match.hasMatch()) {
            disk = match.captured(1);
        } else {
            // The empty check guards back(), which must not be called on an empty string. With
            // sda12 the loop removes "2" and then "1" and stops at sda.
            while (!disk.isEmpty() && disk.back().isDigit()) {
                disk.chop(1);
            }
        }
        // An absolute path, not one below the root of LinuxHostSource: the volume being judged
        // comes from the running system, so its removable flag must too.
        QFile removable(QStringLiteral("/sys/block/") + disk + QStringLiteral("/removable"));
        // The kernel ends the value with a line feed, hence the trim before comparing. A device
        // without such an entry, for instance one below /dev/mapper, fails to open and is reported
        // as 3.
        if (removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1") {
            return 2;
        }
        return 3;
    }
    // Reached by volumes whose device is no /dev/ path. drive() has already rejected invalid
    // volumes before calling, so 0 cannot come from there.
    return volume.isValid() ? 3 : 0;
}

// Builds the flag set from the file system's name and its name limit, without asking the volume
// itself. ext4 with a limit of 255 gets case-sensitive, case-preserved, Unicode, long names and
// ACLs; msdos with a limit of 12 gets 0.
int flagsOf(const QString& type, int maxName) {
    static const QStringList kFat = {QStringLiteral("vfat"), QStringLiteral("msdos"), QStringLiteral("exfat"),
                                     QStringLiteral("fat")};
    static const QStringList kAcls = {QStringLiteral("ext2"), QStringLiteral("ext3"),  QStringLiteral("ext4"),
                                      QStringLiteral("xfs"),  QStringLiteral("btrfs"), QStringLiteral("f2fs"),
                                      QStringLiteral("jfs"),  QStringLiteral("tmpfs"), QStringLiteral("zfs")};
    int flags = 0;
    if (!kFat.contains(type)) {
        flags |= kFlagCaseSensitive;
    }
    if (type != QStringLiteral("msdos")) {
        flags |= kFlagCasePreserved | kFlagUnicode;
    }
    // A limit of exactly 12 does not count as long names. If statvfs() failed in drive(), the
    // limit is whatever DriveFacts starts with.
    if (maxName > 12) {
        flags |= kFlagLongNames;
    }
    if (kAcls.contains(type)) {
        flags |= kFlagAcls;
    }
    if (type == QStringLiteral("btrfs") || type == QStringLiteral("f2fs") || type == QStringLiteral("zfs")) {
        flags |= kFlagFileCompression;
    }
    // driveRoots() leaves squashfs out, so for that type this matters when a path on such a mount
    // is typed in.
    if (type == QStringLiteral("squashfs") || type == QStringLiteral("erofs") || type == QStringLiteral("cramfs")) {
        flags |= kFlagVolumeCompressed;
    }
    return flags;
}

// Answers each question afresh and keeps nothing but the root folder. Facts found in text files
// are read below that root and handed to the parse functions; screen, drives, names and network
// cards come from Qt and system calls and always describe the running machine. Pointing the root
// at another folder therefore changes the first group and leaves the second as it is.
class LinuxHostSource final : public HostSource {
public:
    explicit LinuxHostSource(QString root) : m_root(std::move(root)) {}

    OsFacts os() const override {
        struct utsname names {};
        QString kernel;
        // If uname() fails, the kernel text stays empty and the release file is still parsed, so
        // one missing source does not lose the other.
        if (uname(&names) == 0) {
            kernel = QString::fromUtf8(names.release);
        }
        QString release = read(QStringLiteral("etc/os-release"));
        // The copy in etc takes precedence and the one in usr/lib is the fallback. read() gives an
        // empty text for a missing file as well as for an empty one, so both cases lead here.
        if (release.isEmpty()) {
            release = read(QStringLiteral("usr/lib/os-release"));
        }
        return parseOsRelease(release, kernel);
    }

    ProcessorFacts processor() const override { return parseCpuInfo(read(QStringLiteral("proc/cpuinfo"))); }

    HostMemory memory() const override { return parseMemInfo(read(QStringLiteral("proc/meminfo"))); }

    NetworkFacts network() const override {
        NetworkFacts facts;
        facts.machineName = QHostInfo::localHostName();
        facts.domainName = QHostInfo::localDomainName();
        // LOGNAME is used when USER is not set at all. A USER that is set but empty gives an empty
        // name, and the account database below then supplies it.
        facts.userName = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
        if (facts.userName.isEmpty()) {
            // getpwuid() returns a pointer into storage that a later call may overwrite, so the
            // name is copied into a QString at once. It returns null for a user id without an
            // account, as can happen in containers.
            if (const passwd* account = getpwuid(getuid()); account != nullptr) {
                facts.userName = QString::fromLocal8Bit(account->pw_name);
            }
        }
        QString leases;
        for (const QNetworkInterface& card : QNetworkInterface::allInterfaces()) {
            const auto cardFlags = card.flags();
            if (cardFlags.testFlag(QNetworkInterface::IsLoopBack) || !cardFlags.testFlag(QNetworkInterface::IsUp)) {
                continue;
            }
            // The first card that has a hardware address wins, while the addresses of all accepted
            // cards are gathered. The two need not belong together: a tunnel without a hardware
            // address still adds its IP.
            if (facts.hardwareAddress.isEmpty() && !card.hardwareAddress().isEmpty()) {
                facts.hardwareAddress = card.hardwareAddress();
            }
            for (const QNetworkAddressEntry& entry : card.addressEntries()) {
                facts.addresses << entry.ip().toString();
            }
        }
        facts.usingDhcp = dhcpInUse();
        return facts;
    }

    QStringList driveRoots() const override {
        QStringList roots;
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
            // The size test drops mounts that report no capacity, which would otherwise give a
            // drive with nothing to measure.
            if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0 ||
                isPseudoFileSystem(QString::fromUtf8(volume.fileSystemType()))) {
                continue;
            }
            roots << volume.rootPath();
            // Tested after the append, so the list ends with exactly kMostDrives entries and never
            // more.
            if (roots.size() == kMostDrives) {
                break;
            }
        }
        return roots;
    }

    // Accepts any existing path, not just a mount point: a folder yields the volume that holds it,
    // and facts.root then differs from what was asked. No value means blank, missing or not ready.
    std::optional<DriveFacts> drive(const QString& path) const override {
        if (path.trimmed().isEmpty() || !QFileInfo::exists(path.trimmed())) {
            return std::nullopt;
        }
        const QStorageInfo volume(path.trimmed());
        if (!volume.isValid() || !volume.isReady()) {
            return std::nullopt;
        }
        DriveFacts facts;
        facts.root = volume.rootPath();
        facts.totalBytes = volume.bytesTotal();
        // The space open to the current user, which can be less than the free blocks when the file
        // system keeps some back for root.
        facts.freeBytes = volume.bytesAvailable();
        // Many volumes carry no label; displayName() then falls back to the root path, so the
        // field still shows something.
        facts.volumeName = volume.name().isEmpty() ? volume.displayName() : volume.name();
        facts.device = QString::fromUtf8(volume.device());
        facts.fileSystem = QString::fromUtf8(volume.fileSystemType());
        facts.readOnly = volume.isReadOnly();
        struct statvfs numbers {};
        // encodeName() turns the path into the bytes the system call expects. On failure the three
        // sizes keep their defaults and the rest of the facts are still returned.
        if (statvfs(QFile::encodeName(facts.root).constData(), &numbers) == 0) {
            facts.maxNameSize = static_cast<int>(numbers.f_namemax);
            facts.sectorSize = static_cast<int>(numbers.f_frsize);
            facts.clusterSize = static_cast<int>(numbers.f_bsize);
        }
        facts.typeCode = typeCodeOf(volume, facts.fileSystem);
        // Has to follow the statvfs() step, because the long-names flag depends on maxNameSize.
        facts.flags = flagsOf(facts.fileSystem, facts.maxNameSize);
        return facts;
    }

    // Reads the package database of dpkg. On a distribution without it read() gives an empty text,
    // and that is what gets parsed.
    QStringList applications() const override { return parseDpkgStatus(read(QStringLiteral("var/lib/dpkg/status"))); }

    QString screenResolution() const override {
        // primaryScreen() belongs to GUI applications, so the cast first makes sure that one is
        // running; a console program gets an empty text.
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        if (screen == nullptr) {
            return {};
        }
        // Qt gives the size in device-independent units, so the ratio brings it back to real
        // pixels: 1920 x 1080 at a ratio of 2 becomes "3840 X 2160".
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        return QString::number(pixels.width()) + QStringLiteral(" X ") + QString::number(pixels.height());
    }

private:
    // Names are passed without a leading slash, since filePath() returns an absolute name
    // unchanged and would bypass m_root. Callers cannot tell an unreadable file from an empty one:
    // both give an empty text.
    [[nodiscard]] QString read(const QString& relative) const {
        QFile file(QDir(m_root).filePath(relative));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A lease of NetworkManager or dhclient tells DHCP; a configuration that names only static addresses tells
    // the opposite; anything else is not known.
    [[nodiscard]] QString dhcpInUse() const {
        for (const QString& folder : {QStringLiteral("var/lib/NetworkManager"), QStringLiteral("var/lib/dhcp"),
                                      QStringLiteral("run/systemd/netif/leases")}) {
            const QDir leases(QDir(m_root).filePath(folder));
            // The folder's existence proves nothing, as it may hold other state. A file whose name
            // contains "lease", such as dhclient.leases, is needed.
            if (leases.exists() &&
                !leases.entryList(QDir::Files | QDir::NoDotAndDotDot).filter(QStringLiteral("lease")).isEmpty()) {
                return QStringLiteral("True");
            }
        }
        const QString interfaces = read(QStringLiteral("etc/network/interfaces"));
        // Tested before " static", so a machine with one card of each kind counts as using DHCP.
        // The leading space fits lines such as "iface eth0 inet dhcp".
        if (interfaces.contains(QStringLiteral(" dhcp"))) {
            return QStringLiteral("True");
        }
        if (interfaces.contains(QStringLiteral(" static"))) {
            return QStringLiteral("False");
        }
        return QStringLiteral("unknown");
    }

    QString m_root;
};

} // namespace

// The caller owns the source. With "/" as root it reads the running system's own files.
std::unique_ptr<HostSource> makeLinuxHostSource(const QString& root) {
    return std::make_unique<LinuxHostSource>(root);
}
