// The QApplication every widget test runs in (offscreen), and small helpers shared by the shell's tests.
#pragma once

#include <QString>

// The source tree (factory skins and sounds are read from it).
[[nodiscard]] QString sourcePath(const QString& relative);
