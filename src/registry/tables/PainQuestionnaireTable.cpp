// The pain questionnaires of the tracings.
#include "registry/tables/PainQuestionnaireTable.h"

#include "db/Database.h"
#include "db/Transaction.h"

namespace {

QString table() {
    return QString::fromLatin1(kPainQuestionnaireTable);
}

} // namespace

// Replaces the tracing's questionnaire as a whole: the former row is deleted and a new one
// inserted, so a column missing from columns does not keep its former value.
Status storePainQuestionnaire(Database& db, qint64 tracingId, const ColumnValues& columns) {
    JoiningTransaction transaction(db);
    if (!transaction.isActive()) {
        return Status::failure(db.lastError());
    }
    Statement tracing = db.prepare(QStringLiteral("SELECT NumeroPaziente FROM Tracciati WHERE ID = ?1"));
    if (!tracing.isValid() || !tracing.bindInt(1, tracingId)) {
        return Status::failure(statementError(tracing, db));
    }
    const Statement::Step found = tracing.step();
    if (found == Statement::Step::Error) {
        return Status::failure(tracing.errorText());
    }
    // Done at the first step means that no tracing has this ID. Returning here comes before the
    // DELETE, so no questionnaire is written for a tracing that is gone.
    if (found == Statement::Step::Done) {
        return Status::failure(QStringLiteral("the tracing row %1 is no longer in the registry").arg(tracingId));
    }
    // The case's number is taken from the tracing's own row, not from the caller, so the two
    // agree.
    const QVariant patientNumber = tracing.value(0);

    Statement previous = db.prepare(QStringLiteral("DELETE FROM %1 WHERE IDTracciato = ?1").arg(table()));
    if (!previous.isValid() || !previous.bindInt(1, tracingId) || !previous.run()) {
        return Status::failure(statementError(previous, db));
    }
    // The two keys are set here and the caller's columns follow; columns must not name either key
    // again, or the row would list it twice.
    ColumnValues row{{QStringLiteral("IDTracciato"), tracingId}, {QStringLiteral("NumeroPaziente"), patientNumber}};
    row.append(columns);
    if (const Result<qint64> inserted = TableRowWriter(db, table()).insert(row); !inserted) {
        return inserted.status();
    }
    return transaction.commit() ? Status::success() : Status::failure(db.lastError());
}

// No row is not a failure: the result then succeeds with an empty optional, which callers must
// check apart from an error.
Result<std::optional<QVariantHash>> readPainQuestionnaire(Database& db, qint64 tracingId) {
    Statement read = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE IDTracciato = ?1").arg(table()));
    if (!read.isValid()) {
        return Result<std::optional<QVariantHash>>::failure(db.lastError());
    }
    if (!read.bindInt(1, tracingId)) {
        return Result<std::optional<QVariantHash>>::failure(read.errorText());
    }
    switch (read.step()) {
    case Statement::Step::Done:
        return std::optional<QVariantHash>();
    case Statement::Step::Error:
        return Result<std::optional<QVariantHash>>::failure(read.errorText());
    case Statement::Step::Row:
        break;
    }
    // SELECT * brings the keys IDTracciato and NumeroPaziente into the hash beside the answers.
    // Lookups in a QVariantHash are case-sensitive, so names must be spelled as columnName gives
    // them.
    QVariantHash values;
    for (int column = 0; column < read.columnCount(); ++column) {
        values.insert(read.columnName(column), read.value(column));
    }
    return std::optional<QVariantHash>(values);
}
