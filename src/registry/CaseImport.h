// The import of cases from a CSV file (a clinic moving from a spreadsheet): a header row of Pazienti column names,
// one case per row, every case registered by the chart's own registration service, the whole file in one
// transaction.
//
// Columns (names in any order and letter case): Cognome, Nome, MedicoIntervista, DataDiNascita (required);
// DataPrimaDiagnosiEndometriosi, DataPrimaIntervista, p, g, a, e, Familiarità (or Familiarita), Infertilità (or
// Infertilita), CasoControllo, Annotazioni (optional: a missing column or an empty cell takes the chart's default,
// today for the interview date, empty for the first diagnosis, 0 for counts and flags). Dates are dd/mm/yyyy, counts
// whole numbers from 0 to 99, flags 0 or 1.
//
// A file may come from anywhere: a row is refused, by its line and field, when a one-line field (every field but
// the annotations) holds a control character, a line or paragraph separator or a text direction control
// (U+202A-U+202E, U+2066-U+2069) once its ends are trimmed, when the annotations hold a control character other than
// tab and line ends, when a surname, name or operator is made of invisible characters only (see
// normalizedNameForComparison), and when the birth date is before 01/01/1900 or after today.
#pragma once

#include "base/Result.h"
#include "registry/PatientChart.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>

class Database;

struct ImportRow {
    int line = 0; // line of the file the row begins on (the header is line 1)
    CaseChart chart;
};

// The rows of the file as charts ready for registration (apostrophes blanked, names trimmed, age and speaking code
// computed for today), or one line naming the line of the file and the field of the first bad row.
[[nodiscard]] Result<QList<ImportRow>> parseCaseFile(const QByteArray& csv, const QDate& today);

// One line per row whose surname and name (without regard to case) are those of a stored case or of an earlier
// row of the file.
[[nodiscard]] Result<QStringList> importHomonyms(Database& db, const QList<ImportRow>& rows);

struct ImportReport {
    int imported = 0;
    QStringList homonyms; // as importHomonyms gives them
    bool refused = false; // refused for its homonyms: nothing written
};

// Reads, checks and registers the whole file in one transaction: nothing is written when a row is bad, when a
// registration fails, or when there are homonyms and allowHomonyms is false (refused, with the list).
[[nodiscard]] Result<ImportReport> importCases(Database& db, const QByteArray& csv, bool allowHomonyms);
