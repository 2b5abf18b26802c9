// The main menu's wiring.
#include "app/MainMenuWiring.h"

#include "registry/AppContext.h"

MainMenuActions mainMenuActionsFor(AppContext& context) {
    MainMenuActions actions;
    actions.newCase = [&context](QWidget& menu) { context.opener().openPatientChart(menu, ChartMode::NewCase, 0); };
    actions.registry = [&context](QWidget& menu) { context.opener().openRegistryBrowser(menu); };
    actions.maintenance = [&context](QWidget& menu) { context.opener().openMaintenance(menu); };
    actions.simulation = [&context](QWidget& menu) {
        static_cast<void>(context.opener().openTracing(menu, TracingMode::Simulation, {}));
    };
    return actions;
}
