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
// stored ISO text ("2024-03-07"), nothing for a null. A NUL character inside a stored text is written as U+FFFD,
// the replacement character: programs that read C strings would end the field (or the file) at a raw NUL byte.
//
// A spreadsheet takes a cell beginning with "=", "+", "-" or "@" (or a tab or a carriage return before one) for a
// formula and runs it. The spreadsheet-safe form writes an apostrophe before every text cell that begins with one
// of them, which spreadsheets take as "text follows" and do not show; statistics programs would keep the
// apostrophe as part of the value, so the default form writes the values as stored.
//
// The de-identified form leaves out the surname, the name, the speaking code (made from them), the interviewing
// physician (a person's name, MedicoIntervista), the annotations and every exact date; it keeps the age, the days since
// the first tracing and the ordinal, and writes instead of the patient number a pseudonym: HMAC-SHA-256 of the number
// under a random secret of the installation, kept enciphered in its configuration. The same installation always gives a
// case the same pseudonym; without the secret the pseudonym cannot be turned back into the number. Its rows come in
// pseudonym order, so that their order tells nothing about the numbers either.
//
// The rows are read and written case by case, the cases in the order the registry stores their charts (then the
// tracings that have no chart), each case's tracings by date: the registry is never held in memory as a whole. One
// read transaction spans the whole export, so the file is one moment of the registry however long it takes.
//
// An export can run a piece at a time (StatisticsExportRun, StatisticsFileExport), so that the program's one
// connection to the registry stays on the interface thread: the panel writes a slice of cases, shows the progress,
// lets the window events run, and goes on or stops.
#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <functional>
#include <memory>

class Database;
class QIODevice;

struct StatisticsExportOptions {
    bool deidentify = false;
    // The installation's pseudonym secret; needed (not empty) for the de-identified form.
    QByteArray pseudonymSecret;
    // Text cells that a spreadsheet would run as formulas get an apostrophe before them.
    bool spreadsheetSafe = false;
};

// A system column name as a statistics column name (see above).
[[nodiscard]] QString statisticsColumnName(QStringView systemName);
// The header of the export, in column order.
[[nodiscard]] QStringList statisticsColumns(bool deidentify);
// The pseudonym of a patient number under the secret: 20 hexadecimal digits of the HMAC-SHA-256 of its decimal text.
[[nodiscard]] QString patientPseudonym(QByteArrayView secret, qint64 patientNumber);

// Told after each step of a whole export: the cases written and all the cases; false stops the export.
using StatisticsProgress = std::function<bool(qint64 casesDone, qint64 caseCount)>;
// The failure of an export its progress stopped.
inline constexpr char kStatisticsExportCancelled[] = "the export was cancelled";

// Writes the export to the device; the number of tracing rows written. Fails with the database's error or the
// device's.
[[nodiscard]] Result<qint64> writeStatisticsCsv(Database& db, QIODevice& out, const StatisticsExportOptions& options,
                                                const StatisticsProgress& progress = {});
// Writes the export into the file, whole or not at all (a failure or a stop leaves any file that was there, and
// no other).
[[nodiscard]] Result<qint64> writeStatisticsFile(Database& db, const QString& path,
                                                 const StatisticsExportOptions& options,
                                                 const StatisticsProgress& progress = {});

// An export to a device, one case at a time: begin() (the header and the list of cases), writeNextCase() until
// atEnd(), end(). The read transaction lasts as long as the object.
class StatisticsExportRun {
public:
    StatisticsExportRun(Database& db, QIODevice& out, const StatisticsExportOptions& options);
    ~StatisticsExportRun();
    StatisticsExportRun(const StatisticsExportRun&) = delete;
    StatisticsExportRun& operator=(const StatisticsExportRun&) = delete;

    [[nodiscard]] Status begin();
    // The tracings of the next case; nothing when every case is written.
    [[nodiscard]] Status writeNextCase();
    // Writes out what is still buffered.
    [[nodiscard]] Status end();

    [[nodiscard]] bool atEnd() const;
    [[nodiscard]] qint64 caseCount() const;
    [[nodiscard]] qint64 casesDone() const;
    [[nodiscard]] qint64 rowsWritten() const;

private:
    struct State;
    // Reads the tracings of the numbered cases from the next one on, as many as one query reads.
    [[nodiscard]] Status readCasesAhead();

    std::unique_ptr<State> m_state;
};

// An export into a file, written a slice at a time: begin(), writeFor() until atEnd(), commit(). The file is written
// beside its place and put there only by commit(); cancel() (or destroying the object before commit) leaves no file
// and any file that was there untouched. A failure of a slice cancels.
class StatisticsFileExport {
public:
    StatisticsFileExport(Database& db, const QString& path, const StatisticsExportOptions& options);
    ~StatisticsFileExport();
    StatisticsFileExport(const StatisticsFileExport&) = delete;
    StatisticsFileExport& operator=(const StatisticsFileExport&) = delete;

    [[nodiscard]] Status begin();
    // Writes cases for about the time given (at least one case).
    [[nodiscard]] Status writeFor(std::chrono::milliseconds budget);
    // Puts the file in its place; the number of tracing rows written.
    [[nodiscard]] Result<qint64> commit();
    void cancel();

    // Every case written (also once committed).
    [[nodiscard]] bool atEnd() const;
    [[nodiscard]] qint64 caseCount() const;
    [[nodiscard]] qint64 casesDone() const;

private:
    Database& m_db;
    QSaveFile m_file;
    StatisticsExportOptions m_options;
    std::unique_ptr<StatisticsExportRun> m_run;
    bool m_committed = false;
    qint64 m_cases = 0; // the cases of a committed export
};

// The pseudonym secret of installation(), from its configuration in use; on first use a new random one is made and
// stored, enciphered with the text cipher, into the configuration in use and its template. Fails when the
// configuration cannot be read or written, or holds a secret that does not decipher (a new one would change every
// pseudonym).
[[nodiscard]] Result<QByteArray> installationPseudonymSecret();
