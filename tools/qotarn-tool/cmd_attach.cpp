// qotarn-tool attach: attaches still pictures to a tracing of an installation's registry, as the attached images
// panel does.
#include "CommandLine.h"
#include "SettingsRestorer.h"
#include "ToolCommand.h"
#include "clinical/AttachedImages.h"
#include "core/Installation.h"
#include "db/Database.h"
#include "registry/store/InstallationRegistry.h"
#include "registry/store/RegistryLocation.h"

#include <QFileInfo>
#include <ostream>

namespace {

// Checks the command line before touching the installation, then opens its registry and hands all
// the files to attachImages() in one call. A stage that fails ends the command with a one-line
// error and status 1, so the later stages can rely on what the earlier ones found. Success prints
// one line per picture and a total.
constexpr const char* kAttachUsage =
    "Usage: qotarn-tool attach --home DIR NUMBER ORDINAL FILE...\n\n"
    "Attaches the picture files to follow-up ORDINAL of patient NUMBER, in the tracing's first free slots (a\n"
    "tracing holds at most 10 images), as the attached images panel does: each file is decoded whole, then\n"
    "copied into the installation's picture folder (SYSTEM/immagini, also for a registry on a server) under a\n"
    "name the program gives it, readable by its owner only, and its row written, all in one transaction. A file\n"
    "that is no picture, damaged or truncated, larger than the configured limits ([IMMAGINI ALLEGATE]\n"
    "MaxMegabyte, default 50, and MaxMegapixel, default 100), a tracing that is not in the registry, or more\n"
    "files than free slots refuse the command, and nothing is copied or written.\n"
    "Without --home, the folder named by the environment variable QOTARN_HOME is used.\n";

} // namespace

int runAttachCommand(const QStringList& args, ToolStreams& io) {
    CommandLine line("attach", QString::fromUtf8(kAttachUsage));
    line.addHomeOption();
    if (const std::optional<int> exitCode = line.parse(args, io)) {
        return *exitCode;
    }
    const QStringList words = line.positional();
    if (words.size() < 3) {
        return line.usageError(io, QStringLiteral("expected a patient number, an ordinal and at least one file"));
    }
    bool numberOk = false;
    bool ordinalOk = false;
    // A failed conversion yields 0, which could pass for a patient number, so the flags decide:
    // "12 1" is accepted, "12 x" leaves ordinalOk false. Ordinals count from 1, so 0 is refused
    // although it converts.
    const TracingKey tracing{words[0].toLongLong(&numberOk), words[1].toInt(&ordinalOk)};
    if (!numberOk || !ordinalOk || tracing.ordinal < 1) {
        return line.usageError(io, QStringLiteral("the patient number and the ordinal must be whole numbers"));
    }
    QStringList files;
    for (const QString& file : words.mid(2)) {
        // Relative names are resolved against the current directory here, before the installation
        // is put in use; the report at the end shows these full paths.
        files << QFileInfo(file).absoluteFilePath();
    }
    const std::optional<Installation> found = line.existingInstallation(io);
    if (!found) {
        return 1;
    }
    // installationRegistryLocation() takes no argument, so the installation must be in use before
    // it is called. Locals are destroyed in reverse order: the database goes first, then the
    // caller's settings return, and this object goes last.
    const ScopedInstallation scoped{*found};
    const SettingsRestorer restorer;
    const Result<RegistryLocation> location = installationRegistryLocation();
    if (!location) {
        return line.fail(io, location.error());
    }
    Result<Database> opened = openRegistry(*location);
    if (!opened) {
        return line.fail(io, opened.error());
    }
    const Result<QList<int>> taken =
        attachImages(opened.value(), location->pictureFolder(), tracing, files, configuredPictureLimits());
    if (!taken) {
        return line.fail(io, printable(taken.error()) + QStringLiteral("; nothing was attached"));
    }
    // Pairs slot i with file i, which relies on attachImages() returning one slot for each file,
    // in the order of the files.
    for (int i = 0; i < taken->size(); ++i) {
        io.out << "slot " << taken->at(i) << ": " << printable(files[i]) << '\n';
    }
    io.out << taken->size() << " images attached to tracing " << tracing.ordinal << " of patient "
           << tracing.patientNumber << '\n';
    return 0;
}
