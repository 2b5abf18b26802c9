// The one home of the QuestionariDolore table: the pain classification questionnaire kept with a tracing
// (frmDoloreENG), one row per tracing, named by the tracing row's ID (which renumbering never changes). The table's
// trigger removes a tracing's questionnaire together with the tracing. A registry made before the table gets it
// from the start-up upgrades (RegistryUpgrade.h).
#pragma once

#include "base/Result.h"
#include "registry/tables/TableRowWriter.h"

#include <QString>
#include <QVariantHash>
#include <optional>

class Database;

inline constexpr char kPainQuestionnaireTable[] = "QuestionariDolore";

// Stores the questionnaire of the tracing with this ID (its columns as named by the caller; IDTracciato and
// NumeroPaziente are the module's), replacing the one stored before, in one transaction (the caller's, when it
// holds one). Fails, writing nothing, for a name that is no column of the table and when no tracing has the ID.
[[nodiscard]] Status storePainQuestionnaire(Database& db, qint64 tracingId, const ColumnValues& columns);
// The stored questionnaire of the tracing: column name (as the schema spells it) -> value as stored; nullopt when
// the tracing has none.
[[nodiscard]] Result<std::optional<QVariantHash>> readPainQuestionnaire(Database& db, qint64 tracingId);
