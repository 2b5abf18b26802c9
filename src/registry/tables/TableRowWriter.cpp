// Rows written from columns a caller names.
#include "registry/tables/TableRowWriter.h"

#include "db/Database.h"
#include "db/Transaction.h"

#include <QSet>
#include <algorithm>

namespace {

// Keeps the caller's order and spelling. command() compares this list to decide whether a prepared
// statement still fits, and the placeholders are numbered in the same order.
QStringList namesOf(const ColumnValues& values) {
    QStringList names;
    names.reserve(values.size());
    for (const ColumnValue& value : values) {
        names << value.column;
    }
    return names;
}

} // namespace

// The table name is copied into m_table and then moved into m_audit. This relies on m_table being
// declared before m_audit in the class, since members are initialised in declaration order.
TableRowWriter::TableRowWriter(Database& db, QString table) : m_db(db), m_table(table), m_audit(db, std::move(table)) {}

// The command is made before the transaction is opened, so an unknown or repeated column is
// refused without one.
Result<qint64> TableRowWriter::insert(const ColumnValues& row) {
    const Result<Prepared*> insert = command(m_insert, row, false);
    if (!insert) {
        return insert.status();
    }
    JoiningTransaction transaction(m_db);
    if (!transaction.isActive()) {
        return Result<qint64>::failure(m_db.lastError());
    }
    if (Status bound = bind((*insert)->command, row, std::nullopt); !bound) {
        return bound;
    }
    // The statement came from m_audit.prepareInsert, so it is run through the recorder too, which
    // gives the new ID.
    const Result<qint64> id = m_audit.runInsert((*insert)->command);
    if (!id) {
        return id;
    }
    if (!transaction.commit()) {
        return Result<qint64>::failure(m_db.lastError());
    }
    return id;
}

// The update is recorded in two halves around the UPDATE: the row is read before it, and
// m_audit.updated is given that image after it. Both stay in one transaction, so the change and
// its record are committed together.
Result<bool> TableRowWriter::update(qint64 id, const ColumnValues& columns) {
    const Result<Prepared*> update = command(m_update, columns, true);
    if (!update) {
        return update.status();
    }
    JoiningTransaction transaction(m_db);
    if (!transaction.isActive()) {
        return Result<bool>::failure(m_db.lastError());
    }
    // Must come before the command runs, or the old values are already overwritten. The schema's
    // names limit the image to the columns being written.
    const Result<std::optional<RowImage>> before = m_audit.row(id, (*update)->schemaNames);
    if (!before) {
        return before.status();
    }
    if (Status bound = bind((*update)->command, columns, id); !bound) {
        return bound;
    }
    if (!(*update)->command.run()) {
        return Status::failure((*update)->command.errorText());
    }
    // Taken straight after the UPDATE, before the audit call, whose own statements could change
    // the count.
    const bool updated = m_db.changes() > 0;
    // Without a row of this ID there is no image and nothing to record; the transaction still
    // commits and the result is false.
    if (before->has_value()) {
        if (Status audited = m_audit.updated(**before); !audited) {
            return audited;
        }
    }
    if (!transaction.commit()) {
        return Result<bool>::failure(m_db.lastError());
    }
    return updated;
}

// The result has one name per given name, in the same order, so that the i-th placeholder belongs
// to the i-th value. A failed read of the table's columns leaves m_columns empty, and the next
// call reads them again.
Result<QStringList> TableRowWriter::schemaColumns(const QStringList& names) {
    if (!m_columns) {
        m_columns = m_db.columnNames(m_table);
        if (!m_columns) {
            return Result<QStringList>::failure(QStringLiteral("no table %1 in %2").arg(m_table, m_db.path()));
        }
    }
    QStringList schemaNames;
    QSet<QString> given;
    for (const QString& name : names) {
        const auto known = std::find_if(m_columns->cbegin(), m_columns->cend(), [&name](const QString& column) {
            return column.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (known == m_columns->cend()) {
            return Result<QStringList>::failure(QStringLiteral("no column %1 in table %2").arg(name, m_table));
        }
        // Tested on the schema's spelling, so "qo" and "QO" in one row count as the same column
        // given twice.
        if (given.contains(*known)) {
            return Result<QStringList>::failure(
                QStringLiteral("the column %1 of table %2 is given twice").arg(*known, m_table));
        }
        given.insert(*known);
        schemaNames << *known;
    }
    return schemaNames;
}

// The pointer returned leads into m_insert or m_update and holds until the next call for that
// member, which may replace its contents. Names are compared exactly: the same columns in another
// order or case are prepared again.
Result<TableRowWriter::Prepared*> TableRowWriter::command(Prepared& prepared, const ColumnValues& values,
                                                          bool forUpdate) {
    if (values.isEmpty()) {
        return Result<Prepared*>::failure(QStringLiteral("no column given for a row of table %1").arg(m_table));
    }
    QStringList names = namesOf(values);
    if (prepared.command.isValid() && names == prepared.names) {
        return &prepared;
    }
    // Emptied before the steps that can fail, so that after a failure the next call finds no valid
    // command and starts afresh.
    prepared = Prepared();
    const Result<QStringList> schemaNames = schemaColumns(names);
    if (!schemaNames) {
        return schemaNames.status();
    }
    QStringList quoted;
    for (const QString& name : *schemaNames) {
        quoted << Database::quoteIdentifier(name);
    }
    const QString table = Database::quoteIdentifier(m_table);
    QStringList places;
    // Two columns QO and IS give "QO" = ?1 and "IS" = ?2 for an update, whose ID is then ?3; an
    // insert gets ?1 and ?2.
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        places << (forUpdate ? QStringLiteral("%1 = ?%2").arg(quoted.at(i)).arg(i + 1)
                             : QStringLiteral("?%1").arg(i + 1));
    }
    const QString sql = forUpdate
                            ? QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?%3")
                                  .arg(table, places.join(QStringLiteral(", ")))
                                  .arg(quoted.size() + 1)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(table, quoted.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")));
    Statement statement = forUpdate ? m_db.prepare(sql) : m_audit.prepareInsert(sql, *schemaNames);
    if (!statement.isValid()) {
        return Result<Prepared*>::failure(m_db.lastError());
    }
    prepared.names = std::move(names);
    prepared.schemaNames = *schemaNames;
    prepared.command = std::move(statement);
    return &prepared;
}

Status TableRowWriter::bind(Statement& command, const ColumnValues& values, std::optional<qint64> id) {
    // Ready to run again after the last row (a failed step has reset it already).
    static_cast<void>(command.reset());
    // Parameters count from 1 in the order of the values. The ID comes last, so after two values
    // it is bound as 3, the place command() gave it in the WHERE clause.
    int parameter = 0;
    for (const ColumnValue& value : values) {
        if (!command.bind(++parameter, value.value)) {
            return Status::failure(command.errorText());
        }
    }
    if (id && !command.bindInt(++parameter, *id)) {
        return Status::failure(command.errorText());
    }
    return Status::success();
}
