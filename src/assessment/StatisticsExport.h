// The statistics export: every tracing of the registry as one row of an RFC 4180 CSV file (UTF-8, CR LF line
// ends, fields quoted only when they hold a comma, a quote or a line break), for statistics programs.
//
// Each row holds the case's chart fields, the tracing's follow-up ordinal and date, the days since the case's first
// dated tracing, and every score column the register command stores (index QO, level LivelloQO, the group totals,
// every answer and raw group value). Column names are the system's column names with accented letters written
// without their accent and anything else than letters, digits and underscore left out ("EtàPaziente" ->
// "EtaPaziente"), as statistics programs want them.
//
// Values are written as stored: whole numbers as they are, real numbers in their shortest exact decimal form with
// the decimal POINT (the registry keeps scores rounded to two decimals, so 13.13 is written "13.13"), dates as the
// stored ISO text ("2024-03-07"), nothing for a null.
//
// The de-identified form leaves out the surname, the name, the speaking code (made from them), the annotations and
// every exact date; it keeps the age, the days since the first tracing and the ordinal, and writes instead of the
// patient number a pseudonym: HMAC-SHA-256 of the number under a random secret of the installation, kept enciphered
// in its configuration. The same installation always gives a case the same pseudonym; without the secret the
// pseudonym cannot be turned back into the number. Its rows come in pseudonym order, so that their order tells
// nothing about the numbers either.
//
// The rows are read and written case by case, the cases in the order the registry stores their charts (then the
// tracings that have no chart), each case's tracings by date: the registry is never held in memory as a whole.
#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

class Database;
class QIODevice;

struct StatisticsExportOptions {
    bool deidentify = false;
    // The installation's pseudonym secret; needed (not empty) for the de-identified form.
    QByteArray pseudonymSecret;
};

// A system column name as a statistics column name (see above).
[[nodiscard]] QString statisticsColumnName(QStringView systemName);
// The header of the export, in column order.
[[nodiscard]] QStringList statisticsColumns(bool deidentify);
// The pseudonym of a patient number under the secret: 20 hexadecimal digits of the HMAC-SHA-256 of its decimal text.
[[nodiscard]] QString patientPseudonym(QByteArrayView secret, qint64 patientNumber);

// Writes the export to the device; the number of tracing rows written. Fails with the database's error or the
// device's.
[[nodiscard]] Result<qint64> writeStatisticsCsv(Database& db, QIODevice& out, const StatisticsExportOptions& options);
// Writes the export into the file, whole or not at all (a failure leaves any file that was there).
[[nodiscard]] Result<qint64> writeStatisticsFile(Database& db, const QString& path,
                                                 const StatisticsExportOptions& options);

// The pseudonym secret of installation(), from its configuration in use; on first use a new random one is made and
// stored, enciphered with the text cipher, into the configuration in use and its template. Fails when the
// configuration cannot be read or written, or holds a secret that does not decipher (a new one would change every
// pseudonym).
[[nodiscard]] Result<QByteArray> installationPseudonymSecret();
