// The surgery findings of a tracing as the surgery panel shows and stores them: which tracing row it works on, how
// a stored kind of procedure is recognised, the columns it writes and in which order, its questions and notices, and
// whether a case still lacks its date of first diagnosis.
#pragma once

#include "base/Result.h"
#include "registry/tables/TracingKey.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Database;

// The choices of ComboIntervento, in their order.
inline const QStringList kSurgeryTypes = {QStringLiteral("Laparoscopia"), QStringLiteral("Laparotomia")};

// What a stored TipoIntervento selects: no selection (null), one of kSurgeryTypes (its index), or nothing changed
// (a text that names neither).
enum class SurgeryTypeChoice { NoSelection, Laparoscopia, Laparotomia, LeaveAsIs };
// "roscopi" found after the first character (any case) is a laparoscopy, else "rotomi" there a laparotomy: older
// rows hold free texts such as "laparoscopia operativa".
[[nodiscard]] SurgeryTypeChoice surgeryTypeChoice(const QVariant& stored);

// The columns of Tracciati the panel writes, in the order it writes them.
[[nodiscard]] const QStringList& surgeryColumns();

// The ID of the tracing row of the key; nullopt when there is none.
[[nodiscard]] Result<std::optional<qint64>> tracingRowId(Database& db, const TracingKey& tracing);

// Whether the case with this number has no date of first diagnosis (null DataPrimaDiagnosiEndometriosi); false when
// there is no such case.
[[nodiscard]] Result<bool> lacksFirstDiagnosis(Database& db, qint64 patientNumber);

// The panel's texts.
[[nodiscard]] QString surgeryDateMissingQuestion();
[[nodiscard]] QString surgeryStoredNotice();
[[nodiscard]] QString firstDiagnosisQuestion();
[[nodiscard]] QString stagingWithoutDateText();
