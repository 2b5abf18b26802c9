// The desktop service of the live program: the default one, with the windowing system's beep.
#pragma once

#include <memory>

class DesktopService;

[[nodiscard]] std::unique_ptr<DesktopService> makeWidgetDesktopService();
