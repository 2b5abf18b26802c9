// The services of the patient chart on the run's registry connection: registering a new case with its first
// tracing, updating a stored chart, loading one, and the homonym check. The chart panel, the registry browser and
// the technician's import all go through them, so every case is registered the same way.
//
// A registration writes the Pazienti row and its first Tracciati row in one transaction: a failure at any step
// leaves nothing of the case. Its patient number is one no case and no tracing holds yet; a number already in use
// is replaced by a new one.
#pragma once

#include "base/Result.h"
#include "registry/PatientChart.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class Database;

struct RegisteredCase {
    qint64 id = 0;             // ID of the Pazienti row
    qint64 numeroPaziente = 0; // NumeroPaziente
    QString campoGUID;         // CampoGUID of the Pazienti row
    qint64 tracingId = 0;      // ID of the first Tracciati row
    QString tracingGUID;       // its CampoGUID
    QDateTime registeredAt;    // DataRegistrazione
    CaseChart chart;           // as stored: names without apostrophes, trimmed
};

// A stored chart as the chart panel shows it.
struct StoredCase {
    qint64 id = 0;
    qint64 numeroPaziente = 0;
    QString campoGUID;
    CaseChart chart;
};

struct Homonym {
    qint64 id = 0;
    qint64 numeroPaziente = 0;
    QString cognome; // CognomeInChiaro
    QString nome;
};

// The form in which surnames and names are compared for homonyms (normalizedNameForComparison): composed (NFC),
// case-folded, without invisible characters and with the blanks collapsed, so that "Èrcoli", "èrcoli", "ÈRCOLI"
// and "Èr\u200Bcoli" compare equal.
[[nodiscard]] QString homonymKey(const QString& text);
// The form in which two names are the same name, whatever a keyboard, a spreadsheet or a hostile file put in them:
// the invisible characters removed (isInvisibleCharacter), composed (NFC), case-folded, and every run of white
// space (blanks, tabs, line breaks, no-break spaces...) made one blank, none at either end. "Ro\u200Bssi",
// " ROSSI " and "rossi" give "rossi"; a name of invisible characters only gives the empty text.
[[nodiscard]] QString normalizedNameForComparison(const QString& text);
// The characters that show nothing and take no room: the format characters (soft hyphen U+00AD, zero-width space,
// non-joiner and joiner U+200B-U+200D, the direction marks, embeddings, overrides and isolates, word joiner
// U+2060, U+FEFF...) and the other characters the standard names default-ignorable (combining grapheme joiner,
// Hangul fillers, variation selectors).
[[nodiscard]] bool isInvisibleCharacter(char32_t code);
// The stored cases whose plain surname and name equal the given ones without regard to case.
[[nodiscard]] Result<QList<Homonym>> findHomonyms(Database& db, const QString& surname, const QString& name);

// The chart as registration stores it: apostrophes of surname and name replaced by blanks, surname, name and
// operator trimmed, and the speaking code made from them and the age.
[[nodiscard]] CaseChart chartForRegistration(const CaseChart& chart);

// Registers the case (chartForRegistration of it) and its first tracing in a transaction of its own. Refuses a
// chart that fails ControllaCampiObbligatori.
[[nodiscard]] Result<RegisteredCase> registerCase(Database& db, const CaseChart& chart);
// The same inside a transaction the caller holds (a whole file of cases in one transaction); the caller rolls back
// on failure. The caller holds the numbering lock (lockCaseNumbering) in that transaction.
[[nodiscard]] Result<RegisteredCase> insertCase(Database& db, const CaseChart& chart);
// Holds, until the open transaction ends, the lock under which cases get their numbers: workstations of a server
// register (and import) one at a time, so that a number found unused stays so until it is stored (the file's writer
// lock does the same there).
[[nodiscard]] Status lockCaseNumbering(Database& db);

enum class UpdateOutcome { Updated, NotFound, ChangedElsewhere };
// Updates the chart with this row ID: surname (plain and enciphered), name, operator, dates, age, flags, obstetric
// counts, annotations, CodiceCliente = siteCode and the moment of the update. The stored code is kept; the chart's
// code is written only where none is stored. NotFound when no row has the ID (nothing is written). Given the chart
// as it was loaded (`loaded`, what loadCaseByNumber gave), the update is made only if the stored chart is still the
// same: ChangedElsewhere, with nothing written, when another workstation or program changed it meanwhile, so that
// its change is never silently overwritten. One transaction (joining the caller's).
[[nodiscard]] Result<UpdateOutcome> updateCase(Database& db, qint64 id, const CaseChart& chart, const QString& siteCode,
                                               const std::optional<CaseChart>& loaded = std::nullopt);

// The chart of the case with this patient number (the first row holding it); nullopt when there is none. The
// surname is the deciphered Cognome, or CognomeInChiaro when Cognome does not decipher under the key in use.
[[nodiscard]] Result<std::optional<StoredCase>> loadCaseByNumber(Database& db, qint64 numeroPaziente);

// Whether the table can be read (the chart's data sources when it loads). The name is the program's own.
[[nodiscard]] Status canReadTable(Database& db, const QString& table);
