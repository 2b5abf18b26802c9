// The platform layer over Qt and /proc.
#include "core/platform/PlatformLayer.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryFile>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

// Answers file, disk, random and host requests through Qt, going to POSIX calls or the text of
// /proc where more is needed. The random generator is the one object here that changes between
// calls, and draws and reseeds reach it under its mutex. Host and volume facts are read anew on
// each call. Larger operations are built from smaller ones, as checkUpFolder is from makeFolder
// and removePath. Failures come back as false, an empty or zero value, or nullopt.
constexpr std::uint32_t kFnv32Offset = 2166136261u;
constexpr std::uint32_t kFnv32Prime = 16777619u;
constexpr std::uint64_t kFnv64Offset = 14695981039346656037ull;
constexpr std::uint64_t kFnv64Prime = 1099511628211ull;

struct RandomSource {
    std::mutex mutex;
    QRandomGenerator generator{QRandomGenerator::securelySeeded()};
};

// The static is built at the first call and C++ lets one thread alone build it, so no caller sees
// a half-seeded generator. Callers must hold the mutex for as long as they touch the generator,
// since even a draw changes its state.
RandomSource& randomSource() {
    static RandomSource source;
    return source;
}

// "key : value" lines of a /proc file; the value of the first line with the key.
QString procValue(const QString& file, const QString& key) {
    QFile proc(file);
    if (!proc.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const QStringList lines = QString::fromUtf8(proc.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // The trim drops the padding that /proc/cpuinfo puts before its colons, and colon > 0
        // passes over blank lines. That file repeats its keys for each processor, so the first
        // processor answers for all.
        if (colon > 0 && line.left(colon).trimmed() == key) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

// A /proc/meminfo value ("12345 kB") in bytes.
std::int64_t memInfoBytes(const QString& key) {
    const QString value = procValue(QStringLiteral("/proc/meminfo"), key);
    // A missing key gives an empty text, which converts to 0. "16384 kB" becomes 16384 * 1024 =
    // 16777216.
    return value.section(QLatin1Char(' '), 0, 0).toLongLong() * 1024;
}

bool hasWildcard(const QString& text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

// Judges by the file system's name alone, so any named type not listed counts as fixed (3), a vfat
// memory stick included. Codes 1 and 2 are not produced here.
int driveTypeCode(const QStorageInfo& storage) {
    static const QStringList remote{QStringLiteral("nfs"),  QStringLiteral("nfs4"),      QStringLiteral("cifs"),
                                    QStringLiteral("smb3"), QStringLiteral("smbfs"),     QStringLiteral("sshfs"),
                                    QStringLiteral("9p"),   QStringLiteral("fuse.sshfs")};
    const QString type = QString::fromLatin1(storage.fileSystemType()).toLower();
    if (remote.contains(type)) {
        return 4;
    }
    if (type == QLatin1String("iso9660") || type == QLatin1String("udf")) {
        return 5;
    }
    if (type == QLatin1String("tmpfs") || type == QLatin1String("ramfs")) {
        return 6;
    }
    return type.isEmpty() ? 0 : 3;
}

// The flags are inferred from the file system's name, not asked of the volume. For example ext4
// gets 1 + 2 + 4 + 8 + 16384 = 16399, vfat 2 + 4 + 16384 = 16390, and msdos just 2.
std::uint32_t driveFlags(const QStorageInfo& storage) {
    const QString type = QString::fromLatin1(storage.fileSystemType()).toLower();
    const bool msdos = type == QLatin1String("msdos");
    const bool caseFolding = msdos || type == QLatin1String("vfat") || type == QLatin1String("exfat") ||
                             type == QLatin1String("ntfs") || type == QLatin1String("ntfs3") ||
                             type == QLatin1String("fuseblk");
    std::uint32_t flags = DriveInfo::kCasePreserved;
    if (!caseFolding) {
        flags |= DriveInfo::kCaseSensitive;
    }
    if (!msdos) {
        flags |= DriveInfo::kUnicodeNames | DriveInfo::kLongNames;
    }
    static const QStringList withAcls{QStringLiteral("ext4"),  QStringLiteral("ext3"), QStringLiteral("xfs"),
                                      QStringLiteral("btrfs"), QStringLiteral("ntfs"), QStringLiteral("ntfs3")};
    if (withAcls.contains(type)) {
        flags |= DriveInfo::kPersistentAcls;
    }
    if (type == QLatin1String("btrfs") || type == QLatin1String("ntfs") || type == QLatin1String("ntfs3")) {
        flags |= DriveInfo::kFileCompression;
    }
    return flags;
}

int maxNameLength(const QString& root) {
#ifdef Q_OS_UNIX
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(root).constData(), &info) == 0) {
        return static_cast<int>(info.f_namemax);
    }
#else
    Q_UNUSED(root);
#endif
    return 255;
}

} // namespace

std::int32_t hashText32(const QString& text) {
    std::uint32_t hash = kFnv32Offset;
    for (const char byte : text.toUtf8()) {
        // The cast matters where char is signed: the byte 0xC3 would otherwise widen to 0xFFFFFFC3
        // and change the upper bits of the hash. The product wraps modulo 2^32, as unsigned
        // arithmetic guarantees.
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= kFnv32Prime;
    }
    // The same 32 bits read as signed, so about half the hashes are negative; an empty text gives
    // 2166136261 - 2^32 = -2128831035.
    return static_cast<std::int32_t>(hash);
}

std::uint64_t hashText64(const QString& text) {
    std::uint64_t hash = kFnv64Offset;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<std::uint8_t>(byte);
        hash *= kFnv64Prime;
    }
    return hash;
}

void seedRandom(std::optional<std::uint32_t> seed) {
    RandomSource& source = randomSource();
    const std::lock_guard lock(source.mutex);
    source.generator = seed ? QRandomGenerator(*seed) : QRandomGenerator::securelySeeded();
}

std::int64_t randomInteger(std::int64_t low, std::int64_t high) {
    if (low > high) {
        std::swap(low, high);
    }
    RandomSource& source = randomSource();
    const std::lock_guard lock(source.mutex);
    // Subtracting as unsigned avoids signed overflow for distant bounds; -5 and 5 still give a
    // span of 10.
    const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    // With the full 64-bit range, span + 1 would wrap to 0 and the remainder below would divide by
    // zero. Every raw draw is a valid result in that case.
    if (span == std::numeric_limits<std::uint64_t>::max()) {
        return static_cast<std::int64_t>(source.generator.generate64());
    }
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t range = span + 1;
    // The limit is a multiple of range, so each remainder has the same number of draws below it.
    // For range 6 the maximum leaves remainder 3, the limit is 2^64 - 4, and the top four draws
    // are thrown back.
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % range;
    std::uint64_t draw = 0;
    do {
        draw = source.generator.generate64();
    } while (draw >= limit);
    // The sum is formed unsigned and may wrap; the cast back gives the right negative number. With
    // low = -5 and a remainder of 3 the result is -2.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + draw % range);
}

double randomReal() {
    RandomSource& source = randomSource();
    const std::lock_guard lock(source.mutex);
    return source.generator.generateDouble();
}

QString randomFileName(int length) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString name;
    name.reserve(length);
    for (int i = 0; i < length; ++i) {
        // Each character takes and frees the generator's mutex inside randomInteger, so this
        // function must not hold it: std::mutex cannot be locked twice by one thread. The name is
        // not checked against existing files.
        name.append(alphabet.at(static_cast<qsizetype>(randomInteger(0, alphabet.size() - 1))));
    }
    return name;
}

QStringList matchingFiles(const QString& pattern) {
    const QFileInfo info(pattern);
    const QString name = info.fileName();
    // A path that ends in a slash has no last component and matches nothing.
    if (name.isEmpty()) {
        return {};
    }
    if (!hasWildcard(name)) {
        return info.isFile() ? QStringList{info.absoluteFilePath()} : QStringList{};
    }
    QStringList filters{name == QLatin1String("*.*") ? QStringLiteral("*") : name};
    // QDir lists an entry that fits either filter, and lists it once. "report.*" thus becomes
    // "report.*" plus "report", which lets the name without a dot through.
    if (name.endsWith(QLatin1String(".*")) && name != QLatin1String("*.*")) {
        filters.append(name.chopped(2));
    }
    const QDir dir = info.absoluteDir();
    QStringList result;
    const QStringList entries = dir.entryList(filters, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        result.append(dir.absoluteFilePath(entry));
    }
    return result;
}

bool copyFileReplacing(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in the target's place at commit(), so each
    // early return leaves the old target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        // An empty chunk alone does not prove a failure; the error state tells a broken read from
        // the end of the file.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

bool restrictTreeToOwner(const QString& path) {
#ifdef Q_OS_UNIX
    const auto restrict = [](const QFileInfo& entry) {
        const QFileDevice::Permissions owner =
            entry.isDir()
                ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser | QFileDevice::ExeUser
                : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
        return QFile::setPermissions(entry.absoluteFilePath(), owner);
    };
    const QFileInfo root(path);
    if (!root.exists()) {
        return false;
    }
    // The root comes first, so that its owner has the rights to list and enter it before the walk
    // begins.
    bool all = restrict(root);
    if (root.isDir()) {
        QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            entries.next();
            // Changing permissions through a link would alter what it points to, perhaps outside
            // the tree, so links are skipped and do not affect the result.
            if (!entries.fileInfo().isSymLink()) {
                // restrict() stands before the && so that one failure does not keep later entries
                // from being changed.
                all = restrict(entries.fileInfo()) && all;
            }
        }
    }
    return all;
#else
    return QFileInfo::exists(path);
#endif
}

void restrictNewFilesToOwner() {
#ifdef Q_OS_UNIX
    ::umask(077);
#endif
}

namespace {

// fsync of a file or a folder (a folder's entries are made durable by syncing the folder itself).
bool flushToDisk(const QString& path) {
#ifdef Q_OS_UNIX
    // Read-only access is enough for fsync, and a folder cannot be opened for writing at all.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
#else
    Q_UNUSED(path);
    return true; // MoveFileEx with MOVEFILE_WRITE_THROUGH (std::filesystem::rename) flushes on Windows
#endif
}

} // namespace

bool renameReplacing(const QString& source, const QString& target) {
    // The content must reach the disk before the name does; otherwise a crash after the rename
    // could leave the target's name on incomplete data.
    if (!flushToDisk(source)) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(source.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        return false;
    }
    // The target is in place; a folder that cannot be flushed does not undo that.
    static_cast<void>(flushToDisk(QFileInfo(target).absolutePath()));
    return true;
}

namespace {

// A live process writes its lock's content right after creating it; an empty lock this old has no writer left.
constexpr qint64 kAbandonedLockAgeMs = 3000;

// Exactly 3000 ms is still too young, 3001 ms is old enough. A modification time in the future
// gives a negative age and keeps the file.
bool looksAbandoned(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() == 0 &&
           info.lastModified().msecsTo(QDateTime::currentDateTime()) > kAbandonedLockAgeMs;
}

} // namespace

bool removeAbandonedLockFile(const QString& path) {
    if (!looksAbandoned(path)) {
        return false;
    }
    QLockFile guard(path + QStringLiteral(".rmlock"));
    if (!guard.tryLock(0)) {
        return false;
    }
    // The second look is needed because another process may have removed the file and made a live
    // lock at the same path before the guard was taken.
    return looksAbandoned(path) && QFile::remove(path);
}

bool makeFolder(const QString& path) {
    return QDir().mkpath(path);
}

bool folderIsWritable(const QString& path) {
    if (!QFileInfo(path).isDir()) {
        return false;
    }
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral("write-probe-XXXXXX")));
    // The write may only fill a buffer, so flush() is what brings out a full disk. The probe file
    // is removed when the object goes out of scope.
    return probe.open() && probe.write("x", 1) == 1 && probe.flush();
}

bool removePath(const QString& path) {
    const QFileInfo info(path);
    // isDir() follows links, so the link test must come first, or a link to a folder would reach
    // removeRecursively(). exists() follows them too and is false for a dangling link, hence the
    // second isSymLink(). A path with nothing there counts as removed.
    if (info.isSymLink() || !info.isDir()) {
        return !(info.exists() || info.isSymLink()) || QFile::remove(path);
    }
    return QDir(path).removeRecursively();
}

bool checkUpFolder(const QString& path) {
    if (!makeFolder(path)) {
        return false;
    }
    bool emptied = true;
    const QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Removal goes on after a failure, so as much as possible is emptied even when the result
        // is false.
        emptied = removePath(entry.absoluteFilePath()) && emptied;
    }
    return emptied;
}

QString processorType() {
    const QString model = procValue(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    return model.isEmpty() ? QSysInfo::currentCpuArchitecture() : model;
}

int processorSpeedMHz() {
    const QString value = procValue(QStringLiteral("/proc/cpuinfo"), QStringLiteral("cpu MHz"));
    return static_cast<int>(std::lround(value.toDouble()));
}

QString hostName() {
    return QSysInfo::machineHostName();
}

QString operatingSystemUser() {
#ifdef Q_OS_UNIX
    // The account the process runs as, not a name the environment could be given.
    if (const struct passwd* account = ::getpwuid(::geteuid()); account != nullptr && account->pw_name != nullptr) {
        // getpwuid returns storage that a later lookup may overwrite, so the name is copied at
        // once.
        return QString::fromLocal8Bit(account->pw_name);
    }
    return qEnvironmentVariable("USER");
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

int platformCode() {
#ifdef Q_OS_WIN
    return 5;
#else
    return 0;
#endif
}

std::optional<VersionInfo> queryVersion() {
    // The second and third numbers are optional and a missing one reads as 0: "6.8.0-45-generic"
    // gives 6, 8, 0 and "10" gives 10, 0, 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(QSysInfo::kernelVersion());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    VersionInfo version;
    version.major = match.captured(1).toInt();
    version.minor = match.captured(2).toInt();
    version.build = match.captured(3).toInt();
    version.extra = QSysInfo::prettyProductName();
    return version;
}

QStringList driveList() {
    QStringList roots;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        if (volume.isValid() && volume.isReady() && roots.size() < 32) {
            roots.append(volume.rootPath());
        }
    }
    return roots;
}

std::optional<DriveInfo> driveInformation(const QString& root) {
    const QString& path = root;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return std::nullopt;
    }
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady()) {
        return std::nullopt;
    }
    DriveInfo drive;
    drive.totalBytes = storage.bytesTotal();
    drive.freeBytes = storage.bytesAvailable();
    drive.volumeName = storage.name();
    drive.rootName = storage.rootPath();
    drive.serial = QString::fromLocal8Bit(storage.device());
    drive.typeCode = driveTypeCode(storage);
    drive.fileSystem = QString::fromLatin1(storage.fileSystemType());
    drive.sectorSize = storage.blockSize();
    drive.clusterSize = storage.blockSize();
    drive.maxNameLength = maxNameLength(storage.rootPath());
    drive.flags = driveFlags(storage);
    // A volume that reports no size keeps both percentages at 0. The share uses bytesFree(), which
    // includes space reserved from ordinary users, while freeBytes leaves it out: of 100 GB with
    // 20 free and 15 available, freeBytes is 15 GB and freePercent 20.
    if (drive.totalBytes > 0) {
        drive.freePercent = 100.0 * static_cast<double>(storage.bytesFree()) / static_cast<double>(drive.totalBytes);
        drive.usedPercent = 100.0 - drive.freePercent;
    }
    drive.returnValue = 1;
    return drive;
}

std::optional<MemoryStatus> memoryStatus() {
    MemoryStatus status;
    status.physicalTotal = memInfoBytes(QStringLiteral("MemTotal"));
    // Without a readable /proc/meminfo the total is 0, and stopping here also keeps the division
    // below from a zero divisor.
    if (status.physicalTotal <= 0) {
        return std::nullopt;
    }
    status.physicalAvailable = memInfoBytes(QStringLiteral("MemAvailable"));
    status.pageFileTotal = memInfoBytes(QStringLiteral("SwapTotal"));
    status.pageFileAvailable = memInfoBytes(QStringLiteral("SwapFree"));
    // The available share is rounded down, so the load rounds up: 6000 of 16000 gives 100 - 37 =
    // 63.
    status.loadPercent = static_cast<int>(100 - status.physicalAvailable * 100 / status.physicalTotal);
    return status;
}
