// A demonstration registry: synthetic cases with invented names, each marked as demonstration data in its
// annotations and registered by the chart's registration service, with 1 to 6 dated tracings (ordinals 1..n by
// date) whose answers are scored by the tracing sheet, so that totals, index and level agree with the weights of the
// registry. The levels are spread so that all three occur once there are at least three cases.
#pragma once

#include "base/Result.h"

#include <QString>
#include <array>

class Database;

// The text that opens the annotations of every demonstration case.
inline constexpr char16_t kDemoAnnotation[] =
    u"DATI DIMOSTRATIVI - caso inventato, non riguarda alcuna paziente reale.";

struct DemoReport {
    int cases = 0;
    int tracings = 0;
    std::array<int, 3> tracingsPerLevel{}; // how many tracings have LivelloQO 0, 1 and 2
};

// Adds the cases to the registry in one transaction; the same seed and clock give the same registry.
[[nodiscard]] Result<DemoReport> fillDemoRegistry(Database& db, int cases, quint32 seed = 1);
