// Bringing a registry made by an earlier version up to the schema of this one, without ever losing a row: today the
// unique index on the patient number, which a registry made before it lacks.
#pragma once

#include "core/Result.h"

#include <QList>

class Database;

// The name of the unique index on Pazienti.NumeroPaziente.
inline constexpr char kPatientNumberIndex[] = "UX_Pazienti_NumeroPaziente";

// Makes the unique index on the patient number when the registry lacks it (and drops the plain index it replaces),
// in one transaction. When cases already share a number the index cannot be made: nothing is changed and the
// failure names the shared numbers, so that the run can say so and go on (new numbers are still checked against
// every case). Success when the index is there afterwards.
[[nodiscard]] Status ensureUniquePatientNumbers(Database& db);
// The patient numbers held by more than one case, in ascending order (at most limit of them).
[[nodiscard]] Result<QList<qint64>> sharedPatientNumbers(Database& db, int limit = 10);
