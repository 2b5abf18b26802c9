// The platform layer: this system's stand-in for the vendor routine library (file, disk, string, random and host
// routines). Every call that depends on the operating system lives here, so the rest of the program builds
// unchanged on another platform. Paths given here are native paths (see NativePath); nothing here shows anything.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Text hashes: FNV-1a over the UTF-8 bytes of the text, stable across runs and platforms.
[[nodiscard]] std::int32_t hashText32(const QString& text);
[[nodiscard]] std::uint64_t hashText64(const QString& text);

// The generator behind the random routines: seeded from the system so draws differ between runs; a fixed seed
// makes them reproducible (tests).
void seedRandom(std::optional<std::uint32_t> seed = std::nullopt);
// A uniformly drawn integer from low to high inclusive (the bounds may come in either order).
[[nodiscard]] std::int64_t randomInteger(std::int64_t low, std::int64_t high);
// A uniformly drawn real number in [0, 1).
[[nodiscard]] double randomReal();
// A text of upper-case letters and digits usable as a file name.
[[nodiscard]] QString randomFileName(int length = 8);

// Files matching a path whose last component may hold the wildcards * and ? (matched without regard to case;
// "*.*" matches every file, "name.*" also matches "name"). Folders are never listed.
[[nodiscard]] QStringList matchingFiles(const QString& pattern);
// Replaces the target by a copy of the source atomically: a failed copy leaves the old target.
[[nodiscard]] bool copyFileReplacing(const QString& source, const QString& target);
// Puts source in the place of target in one step (a rename; an existing target is replaced atomically) and makes the
// change durable: the source's content and the folder's entry are flushed to disk first and after. Both must lie in
// the same folder. A crash at any moment leaves the old target or the new one.
[[nodiscard]] bool renameReplacing(const QString& source, const QString& target);
// A lock file (QLockFile) that is empty and was last written some seconds ago was left by a process that died between
// creating it and writing its owner into it: QLockFile cannot tell it from a live lock and would wait for it for
// ever. Removes such a file, under the ".rmlock" guard QLockFile itself takes to remove a stale lock; true when it
// was removed. Callers run it before (and while) they try to take the lock.
bool removeAbandonedLockFile(const QString& path);
// Creates the folder with its missing parents; true when it exists afterwards.
[[nodiscard]] bool makeFolder(const QString& path);
// Removes what the path names: a file, a folder with everything in it, or a symbolic link - the link itself, never
// what it leads to (a folder reached through a link is left whole). True when nothing is left at the path.
bool removePath(const QString& path);
// True when a new file can be made in the folder (tried for real: rights, read-only volumes, full disks).
[[nodiscard]] bool folderIsWritable(const QString& path);
// Makes a folder tree private to its owner: every folder rwx------ and every file rw------- (POSIX permissions;
// nothing is done where the file system has none). True when every entry was changed.
[[nodiscard]] bool restrictTreeToOwner(const QString& path);
// From now on files and folders this process creates are private to its owner (a umask of 077 on POSIX; nothing
// elsewhere). Called first thing by the programs' main().
void restrictNewFilesToOwner();
// The folder check-up: leaves the folder existing and empty, ready for new work files.
[[nodiscard]] bool checkUpFolder(const QString& path);

// Host routines.
[[nodiscard]] QString processorType(); // the processor's model name
[[nodiscard]] int processorSpeedMHz(); // 0 when unknown
// The name of this computer on the network; and the operating system's user running this process (its login name;
// empty when the system does not say).
[[nodiscard]] QString hostName();
[[nodiscard]] QString operatingSystemUser();
// 1 to 3 for the Windows 9x family, 4 to 6 for the NT family (5 here on Windows), 0 on any other system.
[[nodiscard]] int platformCode();

struct VersionInfo {
    int major = 0;
    int minor = 0;
    int build = 0;
    QString extra; // the system's product name
};
// The operating system's version (kernel numbers); empty when they cannot be read.
[[nodiscard]] std::optional<VersionInfo> queryVersion();

// The roots of the mounted volumes (the drives of this system), at most 32.
[[nodiscard]] QStringList driveList();

struct DriveInfo {
    // Flag bits, as the drive analysis lists them.
    static constexpr std::uint32_t kCaseSensitive = 1u << 0;
    static constexpr std::uint32_t kCasePreserved = 1u << 1;
    static constexpr std::uint32_t kUnicodeNames = 1u << 2;
    static constexpr std::uint32_t kPersistentAcls = 1u << 3;
    static constexpr std::uint32_t kFileCompression = 1u << 4;
    static constexpr std::uint32_t kLongNames = 1u << 14;
    static constexpr std::uint32_t kVolumeCompressed = 1u << 15;

    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0; // available to this user
    QString volumeName;
    QString rootName;
    QString serial;   // the device that holds the volume
    int typeCode = 0; // 0 undetermined, 1 no root, 2 removable, 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk
    QString fileSystem;
    int sectorSize = 0;
    int clusterSize = 0;
    int maxNameLength = 0;
    std::uint32_t flags = 0;
    double usedPercent = 0;
    double freePercent = 0;
    int returnValue = 0; // 1 when the information was read
};
// The volume holding the native path (callers map a system path such as "C:\" with NativePath first); empty when
// the path does not exist or the volume is not ready.
[[nodiscard]] std::optional<DriveInfo> driveInformation(const QString& root);

struct MemoryStatus {
    std::int64_t physicalTotal = 0;
    std::int64_t physicalAvailable = 0;
    std::int64_t pageFileTotal = 0; // 0 when there is none
    std::int64_t pageFileAvailable = 0;
    int loadPercent = 0;
};
// The memory status of the host; empty where it cannot be read.
[[nodiscard]] std::optional<MemoryStatus> memoryStatus();
