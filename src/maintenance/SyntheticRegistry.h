// Synthetic registry rows for measurements, reliability runs and the panel gallery: cases and tracings that no
// physician entered, every one marked as such (CodiceCliente and surname "SINTETICO", patient codes "SINT-..."), so
// that they can never be taken for real cases.
#pragma once

#include "base/Result.h"

class Database;

struct SyntheticRegistry {
    int cases = 100;
    int tracingsPerCase = 2;
    // Bytes of each of the two chart columns of a tracing (GrafoBase, GrafoVenn); 0 leaves them empty.
    int chartBytes = 0;
};

inline constexpr char kSyntheticMark[] = "SINTETICO";

// Appends the rows in one transaction, numbering the cases after the ones present.
[[nodiscard]] Status insertSyntheticCases(Database& registry, const SyntheticRegistry& shape);
