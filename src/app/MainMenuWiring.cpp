// The main menu's wiring.
#include "app/MainMenuWiring.h"

#include "assessment/ui/frmDolore.h"
#include "maintenance/ui/frmManutenzione.h"
#include "registry/AppContext.h"
#include "registry/ui/frmQODB.h"
#include "registry/ui/frmSchedaPazienteOQ.h"
#include "ui/PanelSupport.h"

namespace {

// An action that opens Panel(context, arguments..., menu) modally over the menu.
template <typename Panel, typename... Arguments>
[[maybe_unused]] MainMenuActions::Action opens(AppContext& context, Arguments... arguments) {
    return [&context, arguments...](QWidget& menu) {
        Panel panel(context, arguments..., &menu);
        openModalPanel(panel);
    };
}

} // namespace

MainMenuActions mainMenuActionsFor(AppContext& context) {
    MainMenuActions actions;
    actions.newCase = opens<frmSchedaPazienteOQ>(context, ChartMode::NewCase);
    actions.registry = [&context](QWidget& menu) { openRegistryBrowser(context, menu); };
    actions.maintenance = [&context](QWidget& menu) { openMaintenancePanel(context, menu); };
    actions.simulation = opens<frmDolore>(context);
    return actions;
}
