// The main menu's wiring.
#include "app/MainMenuWiring.h"

#include "context/AppContext.h"
#include "core/Settings.h"

// Binds the menu's actions to the context's panel opener. The callbacks hold the context by
// reference and ask it for the opener when they run, so it must outlive them.
MainMenuActions mainMenuActionsFor(AppContext& context) {
    MainMenuActions actions;
    actions.newCase = [&context](QWidget& menu) { context.opener().openPatientChart(menu, ChartMode::NewCase, 0); };
    actions.registry = [&context](QWidget& menu) { context.opener().openRegistryBrowser(menu); };
    actions.maintenance = [&context](QWidget& menu) { context.opener().openMaintenance(menu); };
    actions.simulation = [&context](QWidget& menu) {
        static_cast<void>(context.opener().openTracing(menu, TracingMode::Simulation, {}));
    };
    actions.profile = [&context](QWidget& menu) {
        // A stored profile shows its head physician on the menu at once.
        if (context.opener().openUserProfile(menu)) {
            // The action receives a plain QWidget, so any other kind of window is left as it is.
            if (auto* mainMenu = qobject_cast<frmIPE*>(&menu)) {
                mainMenu->showHeadPhysician(context.settings().NomeCapo);
            }
        }
    };
    return actions;
}
