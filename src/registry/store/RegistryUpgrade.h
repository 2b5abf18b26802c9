// Bringing a registry made by an earlier version up to the schema of this one, without ever losing a row: the
// unique index on the patient number, the folded surname column with its index and the audit trail's table, which
// a registry made before them lacks. Start-up runs them on the registry it opened.
#pragma once

#include "base/Result.h"

#include <QList>
#include <QStringList>

class Database;

// The tables of the schema that registries made by earlier versions may lack, and that the upgrades below add:
// the audit trail and the pain questionnaires.
[[nodiscard]] QStringList tablesAddedByUpgrades();

// The name of the unique index on Pazienti.NumeroPaziente.
inline constexpr char kPatientNumberIndex[] = "UX_Pazienti_NumeroPaziente";

// Makes the unique index on the patient number when the registry lacks it (and drops the plain index it replaces),
// in one transaction. When cases already share a number the index cannot be made: nothing is changed and the
// failure names the shared numbers, so that the run can say so and go on (new numbers are still checked against
// every case). Success when the index is there afterwards.
[[nodiscard]] Status ensureUniquePatientNumbers(Database& db);
// The patient numbers held by more than one case, in ascending order (at most limit of them).
[[nodiscard]] Result<QList<qint64>> sharedPatientNumbers(Database& db, int limit = 10);

// Gives a registry made before the folded surname column (PatientTable.h) that column and its index, and fills the
// column of every case that lacks it (rows written by older versions or by other programs), in one transaction.
[[nodiscard]] Status ensureSurnameSearchKeys(Database& db);

// Gives a registry made before the audit trail (AuditTrail.h) its table RegistroModifiche and the table's indexes,
// in one transaction; nothing when it has them. Runs before any other upgrade that writes rows, so that those
// writes are recorded too.
[[nodiscard]] Status ensureAuditTrail(Database& db);

// Gives a registry made before the pain questionnaires (PainQuestionnaireTable.h) their table, in one transaction; a
// registry that has it is left as it is.
[[nodiscard]] Status ensurePainQuestionnaireTable(Database& db);

// Gives a registry made before them the rASRM columns that keep which matrix cells were chosen (ASRMcelle) and the
// subtotal of the endometriosis rows (ASRMendometriosi), in one transaction; rows stored before stay null there.
[[nodiscard]] Status ensureStagingColumns(Database& db);
