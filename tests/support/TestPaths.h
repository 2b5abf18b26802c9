// Paths of the source tree that tests read (the factory skins, schema scripts).
#pragma once

#include <QString>

[[nodiscard]] QString sourcePath(const QString& relative);
