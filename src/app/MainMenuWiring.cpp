// The main menu's wiring.
#include "app/MainMenuWiring.h"

#include "assessment/ui/frmDolore.h"
#include "registry/AppContext.h"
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

MainMenuActions mainMenuActionsFor([[maybe_unused]] AppContext& context) {
    MainMenuActions actions;
    actions.simulation = opens<frmDolore>(context);
    return actions;
}
