// Start-up time. ProcessToMainMenu runs the real program (offscreen, --startup-probe: no narration pauses, ends
// once the main menu is shown) and times the whole process, library loading and exit included; the program
// folder is made by a first run outside the timing, as on every start after the first. EntryProcedure times the
// entry procedure alone inside one process, from the splash to the menu shown.
#include "app/Startup.h"
#include "app/WidgetStartupScreens.h"
#include "app/frmIPE.h"
#include "core/Logs.h"
#include "core/Settings.h"
#include "ui/PanelSupport.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

bool runProgram(const QString& home) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QOTARN_PROGRAM), {QStringLiteral("--home"), home, QStringLiteral("--startup-probe")});
    return program.waitForFinished(30000) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

void ProcessToMainMenu(benchmark::State& state) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("qotarn"));
    if (!runProgram(folder)) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        if (!runProgram(folder)) {
            state.SkipWithError("the program did not start");
            return;
        }
    }
}
BENCHMARK(ProcessToMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void EntryProcedure(benchmark::State& state) {
    QTemporaryDir home;
    const ScopedPauseHook noPauses([](int) {});
    StartupOptions options;
    options.installation = Installation(home.filePath(QStringLiteral("qotarn")));
    static_cast<void>(RunEntryProcedure(options)); // makes the program folder
    for (auto _ : state) {
        WidgetStartupScreens screens;
        options.screens = &screens;
        StartupResult result = RunEntryProcedure(options);
        if (result.outcome != StartupOutcome::MainMenu) {
            state.SkipWithError("start-up did not reach the main menu");
            return;
        }
        QApplication::processEvents();
        state.PauseTiming();
        screens.menu()->close();
        state.ResumeTiming();
    }
}
BENCHMARK(EntryProcedure)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
