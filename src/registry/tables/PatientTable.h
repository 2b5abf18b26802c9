// The one home of the Pazienti table: every write of a patient row goes through here. The row of a registration
// (the chart panel, the import of cases, the demonstrations), the update of a stored chart, the deletion of a case's
// row, the folded surname key the registry browser searches, and rows given as columns (synthetic registries, the
// gallery's sample case).
//
// Column names given by callers are checked against the table's own columns before they enter SQL
// (TableRowWriter.h); values are always bound. Each write runs in one transaction: its own, or the one the caller
// holds on the connection, which it joins (JoiningTransaction).
#pragma once

#include "base/Result.h"
#include "registry/tables/CaseChart.h"
#include "registry/tables/TableRowWriter.h"

#include <QDateTime>
#include <QString>

class Database;

// The folded surname column and its index (with the registration moment, for the newest-first order).
inline constexpr char kSurnameKeyColumn[] = "CognomeRicerca";
inline constexpr char kSurnameKeyIndex[] = "IX_Pazienti_CognomeRicerca";

// The folded form of a surname (or of a typed fragment) as the search compares it: trimmed, apostrophes as blanks
// (as registration stores them), composed and case-folded like homonymKey.
[[nodiscard]] QString surnameSearchKey(const QString& text);
// Fills the folded surname of every case that lacks it (rows written by older versions or by other programs).
[[nodiscard]] Status fillSurnameSearchKeys(Database& db);

// The row of a new registration: the chart as registration stores it, with its number, row identifier, moment and
// enciphered surname.
struct PatientRegistration {
    qint64 numeroPaziente = 0;
    QString campoGUID;
    QDateTime registeredAt; // DataRegistrazione and DataUltimoAggiornamento
    QString encipheredSurname;
    CaseChart chart;
};
// Inserts the row; its ID.
[[nodiscard]] Result<qint64> insertRegisteredPatient(Database& db, const PatientRegistration& patient);

// Updates the chart of the row with this ID: surname (plain, folded and enciphered), name, operator, dates, age,
// flags, obstetric counts, annotations, CodiceCliente = siteCode and now as the moment of the update. The stored
// code is kept; the chart's code is written only where none is stored. False when no row has the ID.
[[nodiscard]] Result<bool> updatePatientChart(Database& db, qint64 id, const CaseChart& chart,
                                              const QString& encipheredSurname, const QString& siteCode);

// Deletes the rows of the case with this number (a step of deleting the case, inside the caller's transaction).
[[nodiscard]] Status deletePatient(Database& db, qint64 patientNumber);

// Stores the date of first diagnosis of endometriosis of the case with this number (DataPrimaDiagnosiEndometriosi).
// False when no row has the number.
[[nodiscard]] Result<bool> setFirstDiagnosisDate(Database& db, qint64 patientNumber, const QDate& date);

// Inserts a patient row of these columns; its ID. Fails, writing nothing, for a name that is no column of Pazienti.
[[nodiscard]] Result<qint64> insertPatient(Database& db, const ColumnValues& row);

// The same for many rows (a registry filled in bulk): the table's columns are read once, and a command is prepared
// again only when the columns named change. Must not outlive the connection.
class PatientRowWriter {
public:
    explicit PatientRowWriter(Database& db);

    [[nodiscard]] Result<qint64> insert(const ColumnValues& row);

private:
    TableRowWriter m_rows;
};
