// QO-TARN: the program's start. Reads this platform's own options (--home, --gallery, ...), prints the help on the
// terminal, then runs the entry procedure with the real panels and lives as long as the main menu.
#include "app/PanelGallery.h"
#include "app/Startup.h"
#include "app/WidgetStartupScreens.h"
#include "app/frmIPE.h"
#include "app/frmShellSwitches.h"
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "core/ProgramVersion.h"
#include "core/Settings.h"
#include "core/platform/FileLock.h"
#include "core/platform/PlatformLayer.h"
#include "ui/PanelSupport.h"
#include "ui/WidgetDesktopService.h"
#include "ui/WidgetPresenter.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStandardPaths>
#include <cstdio>
#include <optional>

namespace {

struct ProgramOptions {
    QString home;          // --home DIR
    QString galleryFolder; // --gallery DIR
    QString gallerySkin;   // --skin NAME
    bool startupProbe = false;
    QStringList switches; // everything else: the system's command line
    QString error;
};

ProgramOptions parseOptions(int argc, char** argv) {
    ProgramOptions options;
    for (int i = 1; i < argc; ++i) {
        const QString word = QString::fromLocal8Bit(argv[i]);
        const auto value = [&]() -> QString {
            if (i + 1 < argc) {
                return QString::fromLocal8Bit(argv[++i]);
            }
            options.error = word + QStringLiteral(" needs a value");
            return {};
        };
        if (word == QLatin1String("--home")) {
            options.home = value();
        } else if (word == QLatin1String("--gallery")) {
            options.galleryFolder = value();
        } else if (word == QLatin1String("--skin")) {
            options.gallerySkin = value();
        } else if (word == QLatin1String("--startup-probe")) {
            options.startupProbe = true;
        } else {
            options.switches << word;
        }
    }
    return options;
}

// Where a window can be opened: a display on X11 or Wayland, or a platform chosen on purpose (offscreen).
bool displayAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

void printHelp() {
    QStringList lines{
        QStringLiteral("QO-TARN %1 - registro clinico dell'endometriosi").arg(programVersionText()),
        QString(),
        QStringLiteral("usage: qotarn [options] [switches]"),
        QString(),
        QStringLiteral("Switches (found anywhere on the command line, in any case):"),
    };
    for (const QString& line : frmShellSwitches::switchLines()) {
        lines << (line.isEmpty() ? line : QStringLiteral("  ") + line);
    }
    lines << QString() << QStringLiteral("Options:")
          << QStringLiteral(
                 "  --home DIR        the program folder (default: $QOTARN_HOME, else %1); a new one is made "
                 "from the factory installation")
                 .arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
          << QStringLiteral("  --gallery DIR     render the panels into PNG files in DIR and end (needs no display)")
          << QStringLiteral("  --skin NAME       with --gallery: the skin to render with (default.skn, salvia.skn)")
          << QStringLiteral("  --startup-probe   start without the splash pauses and end once the main menu is shown "
                            "(measurements)");
    std::fputs(lines.join(QLatin1Char('\n')).toLocal8Bit().append('\n').constData(), stdout);
}

int renderGallery(const ProgramOptions& options) {
    // The skins come straight from the factory tree linked into the program.
    settings() = defaultSettings();
    settings().folders.dirSkins = QStringLiteral(":/factory/SYSTEM/skins");
    settings().skinInUse = options.gallerySkin.isEmpty() ? settings().DefaultSkin : options.gallerySkin;
    const GalleryResult result = renderPanelGallery(options.galleryFolder);
    for (const QString& file : result.files) {
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(file)));
    }
    if (!result.ok) {
        std::fprintf(stderr, "qotarn: %s\n", qPrintable(result.error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The program folder holds the registry: nothing this process creates is for other users of the machine.
    restrictNewFilesToOwner();
    QCoreApplication::setApplicationName(QStringLiteral("qotarn"));
    FileLock::setHolderName(QStringLiteral("QO-TARN")); // who writes, in the registry's writer lock
    const ProgramOptions options = parseOptions(argc, argv);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "qotarn: %s\n", qPrintable(options.error));
        return 2;
    }
    const QString commandLine = options.switches.join(QLatin1Char(' '));
    if (AsksForHelp(commandLine)) {
        printHelp();
        if (!displayAvailable()) {
            return 0;
        }
    }
    if (!options.galleryFolder.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // the run ends with the main menu, not with the splash
    QFont face = QApplication::font();
    face.setPointSize(9);
    QApplication::setFont(face);

    if (!options.galleryFolder.isEmpty()) {
        return renderGallery(options);
    }

    setMessagePresenter(std::make_unique<WidgetPresenter>());
    setDesktopService(makeWidgetDesktopService());

    WidgetStartupScreens screens;
    StartupOptions startup;
    startup.commandLine = commandLine;
    startup.installation = Installation::fromHome(options.home);
    startup.screens = &screens;
    std::optional<ScopedPauseHook> noPauses;
    if (options.startupProbe) {
        noPauses.emplace([](int) {});
    }
    const StartupResult result = RunEntryProcedure(startup);
    switch (result.outcome) {
    case StartupOutcome::MainMenu:
        break;
    case StartupOutcome::ProgramFolderFailed:
    case StartupOutcome::ProgramFolderReadOnly:
    case StartupOutcome::NetworkUnreachable:
    case StartupOutcome::RegistryMissing:
    case StartupOutcome::SecondInstance:
        return 1; // the run could not take place: scripts starting the program see it
    case StartupOutcome::SwitchHelp:
    case StartupOutcome::Tutorial:
    case StartupOutcome::StaffRefused:
    case StartupOutcome::SystemSettings:
        return 0;
    }
    if (options.startupProbe) {
        QApplication::processEvents(); // the menu is painted
        screens.menu()->close();
        return 0;
    }
    return QApplication::exec();
}
