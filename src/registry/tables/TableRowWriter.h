// Rows written from columns a caller names: the building block of the table modules (PatientTable.h,
// TracingTable.h), which are the only writers of their tables; code elsewhere writes through them.
//
// A column name given by a caller never reaches SQL as it was given: it is looked up among the table's own columns
// (as Database::columnName compares, without regard to case) and the schema's spelling is written, quoted. A name
// that is no column of the table (misspelt, or no identifier at all) refuses the whole write. Values are bound.
#pragma once

#include "base/Result.h"
#include "db/Statement.h"
#include "registry/tables/AuditTrail.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Database;

struct ColumnValue {
    QString column;
    QVariant value;
};
using ColumnValues = QList<ColumnValue>;

// Writes rows of one table. The table's columns are read once, at the first write, and a command is prepared again
// only when the columns named change, so that filling a registry in bulk costs one check per shape of row. Each
// write runs in a JoiningTransaction (its own, or the caller's) and records itself in the audit trail within it
// (AuditTrail.h): an insert gives its row back as stored, and an update reads the columns it writes before and after,
// so that the trail holds what changed.
// Must not outlive the connection.
class TableRowWriter {
public:
    TableRowWriter(Database& db, QString table);
    TableRowWriter(const TableRowWriter&) = delete;
    TableRowWriter& operator=(const TableRowWriter&) = delete;

    // Inserts a row of these columns; its ID.
    [[nodiscard]] Result<qint64> insert(const ColumnValues& row);
    // Stores the values into the columns of the row with this ID; false when no row has it (nothing is written).
    [[nodiscard]] Result<bool> update(qint64 id, const ColumnValues& columns);

private:
    struct Prepared {
        QStringList names;       // as the caller gave them
        QStringList schemaNames; // as the schema spells them
        Statement command;
    };

    // The schema's names of the columns given; a failure naming the first one that is no column of the table, or
    // that is given twice.
    [[nodiscard]] Result<QStringList> schemaColumns(const QStringList& names);
    // The command for these columns, prepared again only when they differ from the last ones.
    [[nodiscard]] Result<Prepared*> command(Prepared& prepared, const ColumnValues& values, bool forUpdate);
    // Binds the values (and the ID of the row an update writes), the command ready to run again.
    [[nodiscard]] Status bind(Statement& command, const ColumnValues& values, std::optional<qint64> id);

    Database& m_db;
    QString m_table;
    std::optional<QStringList> m_columns;
    Prepared m_insert;
    Prepared m_update;
    AuditRecorder m_audit;
};
