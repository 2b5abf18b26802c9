// The one home of the Tracciati table: every write of a tracing row goes through here. The first tracing of a new
// case, a new follow-up, the renumbering of a case's follow-ups by date, the deletion of a tracing or of every
// tracing of a case, and the columns a panel stores into a tracing (the tracing panel's scores and charts, the
// companion panels' fields) or a demonstration writes.
//
// Column names given by callers are checked against the table's own columns before they enter SQL
// (TableRowWriter.h); values are always bound. Each write runs in one transaction: its own, or the one the caller
// holds on the connection, which it joins (JoiningTransaction). The writes that move chart files (renumbering,
// deleting a tracing) commit together with the files, so they run in a transaction of their own.
#pragma once

#include "base/Result.h"
#include "registry/tables/PictureTable.h"
#include "registry/tables/TableRowWriter.h"

#include <QString>
#include <optional>

class Database;
struct CaseChart;

// The first tracing of a newly registered case, not dated yet: ordinal 1, the patient number, and the chart's
// control-case flag, code and age (the chart as registration stores it), with its row identifier. Its ID.
[[nodiscard]] Result<qint64> insertFirstTracing(Database& db, qint64 patientNumber, const CaseChart& chart,
                                                const QString& campoGUID);

// What a new follow-up of a case would be: the ordinal after the highest one and the code of the tracing holding it.
struct FollowUpPlan {
    int ordinal = 0;
    QString codicePaziente;
};
// nullopt when the case has no tracing.
[[nodiscard]] Result<std::optional<FollowUpPlan>> planFollowUp(Database& db, qint64 patientNumber);
// The age held by the speaking code: its last two characters as a number (ROMAR-35 gives 35, a code ending in -7
// gives -7); 0 when they are no number.
[[nodiscard]] int ageOfSpeakingCode(const QString& code);

struct NewFollowUp {
    qint64 tracingId = 0;
    int ordinal = 0;
};
// Stores the new follow-up tracing of the plan (patient number, ordinal, code, the code's age, now, a new row
// identifier; nothing else).
[[nodiscard]] Result<NewFollowUp> createFollowUp(Database& db, qint64 patientNumber, const FollowUpPlan& plan);

// Renumbers the follow-ups of the case 1, 2, 3, ... by ascending date (tracings without a date first, then by ID);
// each attached image keeps to its tracing (its OrdinaleTracciato follows), and so do its chart files in the chart
// folder charts (their names and the paths stored in the rows). One transaction of its own: after a failure neither
// rows nor files have changed.
[[nodiscard]] Status renumberFollowUps(Database& db, const QString& charts, qint64 patientNumber);

enum class TracingDeletion { Deleted, LastTracing, NotFound };
// Deletes the tracing with this ID, the images attached to it and its chart files, then renumbers the case's
// follow-ups, all in one transaction of its own; the pictures' files go once it has committed. A case keeps at least
// one tracing: LastTracing deletes nothing.
[[nodiscard]] Result<TracingDeletion> deleteTracing(Database& db, const RegistryFiles& files, qint64 tracingId);
// The follow-up created for a tracing panel that closed without registering it: deleted as deleteTracing does while
// it is still undated (never registered) and not the case's only tracing; true when it was deleted.
[[nodiscard]] Result<bool> discardUnregisteredFollowUp(Database& db, const RegistryFiles& files, qint64 tracingId);

// Deletes every tracing of the case and the pictures attached to them (a step of deleting the case, inside the
// caller's transaction); the files of the pictures, which the caller removes with the deletion (PictureRemoval). The
// chart files are the caller's.
[[nodiscard]] Result<QStringList> deleteCaseTracings(Database& db, const QString& pictureFolder, qint64 patientNumber);

// Stores the values into the columns of the tracing with this ID. Fails, writing nothing, for a name that is no
// column of Tracciati and when no tracing has the ID ("the tracing row <ID> is no longer in the registry").
[[nodiscard]] Status updateTracingColumns(Database& db, qint64 tracingId, const ColumnValues& columns);
// Inserts a tracing row of these columns; its ID. Fails, writing nothing, for a name that is no column of Tracciati.
[[nodiscard]] Result<qint64> insertTracing(Database& db, const ColumnValues& row);

// The same for many rows (a registry filled in bulk): the table's columns are read once, and a command is prepared
// again only when the columns named change. Must not outlive the connection.
class TracingRowWriter {
public:
    explicit TracingRowWriter(Database& db);

    [[nodiscard]] Result<qint64> insert(const ColumnValues& row);
    [[nodiscard]] Status update(qint64 tracingId, const ColumnValues& columns);

private:
    TableRowWriter m_rows;
};
