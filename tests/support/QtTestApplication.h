// The one QApplication of a widget test binary (offscreen), made before the first test and destroyed after the
// last. A test binary gets it by being declared with qo_test(... WIDGETS ...); nothing here is called.
#pragma once
