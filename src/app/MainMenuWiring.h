// The one place where the main menu's buttons meet the panels they open, through the run's panel opener. A new
// panel reached from the menu adds one line to mainMenuActionsFor().
#pragma once

#include "app/frmIPE.h"

class AppContext;

// The menu's actions for a run: each opens its panel modally over the menu, with the run's context.
[[nodiscard]] MainMenuActions mainMenuActionsFor(AppContext& context);
