// The program's own version as the panels show it.
#pragma once

#include <QString>

// "major.minor.revision"
[[nodiscard]] QString programVersionText();
