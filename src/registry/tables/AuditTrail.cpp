// The audit trail of the registry.
#include "registry/tables/AuditTrail.h"

#include "core/Clock.h"
#include "core/platform/PlatformLayer.h"
#include "crypto/clsSHA256.h"
#include "db/Database.h"
#include "db/Transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// One switch for the whole process, read by every AuditRecorder and set only by
// ScopedAuditTrailOffForBenchmark. While it is true, reads of row images give nothing and no trail
// row is written, but the inserts themselves still run. It is atomic because threads may read it
// while another changes it.
std::atomic<bool> g_auditOff{false};

const QString kPatientNumber = QStringLiteral("NumeroPaziente");
// The moment of a row's last change: written on every save, it is no change of its own.
const QString kLastUpdate = QStringLiteral("DataUltimoAggiornamento");

// Tells recordedColumns that it may add NumeroPaziente to a partial list of columns. A table named
// here must really have that column, or the statement that reads its rows would fail.
bool hasPatientNumber(const QString& table) {
    return table.compare(QStringLiteral("Pazienti"), Qt::CaseInsensitive) == 0 ||
           table.compare(QStringLiteral("Tracciati"), Qt::CaseInsensitive) == 0 ||
           table.compare(QStringLiteral("ImmaginiAllegate"), Qt::CaseInsensitive) == 0;
}

// Used by readRows to put the row's ID into RowImage::id and not among the columns, so the ID
// never appears as a changed field in Campi.
bool isIdColumn(const QString& column) {
    return column.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0;
}

// Who writes: read once per run.
struct Writer {
    QString postazione = hostName();
    QString utente = operatingSystemUser();
};
const Writer& writer() {
    // A local static is initialised once, at the first call, even when several threads arrive
    // together. A host or user name that changes later is not seen until the program starts again.
    static const Writer who;
    return who;
}

// ---- the compact JSON of the fields

void appendJsonString(QString& json, const QString& text) {
    json += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            json += QStringLiteral("\\\"");
            break;
        case u'\\':
            json += QStringLiteral("\\\\");
            break;
        case u'\n':
            json += QStringLiteral("\\n");
            break;
        case u'\r':
            json += QStringLiteral("\\r");
            break;
        case u'\t':
            json += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20) {
                json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                json += c;
            }
        }
    }
    json += u'"';
}

// Writes a value so that the trail stays readable and small: null for NULL, integers digit by
// digit, doubles in the shortest form that reads back as the same number, bytes as a summary, and
// everything else as a quoted string.
void appendJsonValue(QString& json, const QVariant& value) {
    if (value.isNull()) {
        json += QStringLiteral("null");
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        json += QString::number(value.toLongLong());
        return;
    case QMetaType::Double: {
        const double number = value.toDouble();
        // JSON has no notation for infinity or NaN, so these are written as null; otherwise the
        // whole Campi text would not parse again in auditFieldLines.
        json += std::isfinite(number) ? QString::number(number, 'g', QLocale::FloatingPointShortest)
                                      : QStringLiteral("null");
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // An attached image would swell the trail, so only its length and digest are kept. They
        // show that the content changed and which content it was, but the bytes cannot be restored
        // from them.
        json += QStringLiteral("{\"bytes\":%1,\"sha256\":\"%2\"}")
                    .arg(bytes.size())
                    .arg(QString::fromLatin1(clsSHA256::digest(bytes).toHex()));
        return;
    }
    default:
        appendJsonString(json, value.toString());
    }
}

struct FieldChange {
    QString column;
    QVariant before;
    QVariant after;
};

// Gives one object with a pair of old and new value for each column. VAS going from 3 to 5 becomes
// {"VAS":[3,5]}, and a VAS of 5 in a new row {"VAS":[null,5]}. auditFieldLines reads this form
// back, so the two must change together.
QString fieldsJson(const QList<FieldChange>& changes) {
    QString json = QStringLiteral("{");
    for (const FieldChange& change : changes) {
        // The text starts as the opening brace alone, so a size above 1 means a field has been
        // written already and a comma is due.
        if (json.size() > 1) {
            json += u',';
        }
        appendJsonString(json, change.column);
        json += QStringLiteral(":[");
        appendJsonValue(json, change.before);
        json += u',';
        appendJsonValue(json, change.after);
        json += u']';
    }
    json += u'}';
    return json;
}

bool isNumber(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double ||
           value.typeId() == QMetaType::Int;
}

// Equal as stored: both null, the same number, or the same value of the same kind.
bool sameValue(const QVariant& a, const QVariant& b) {
    // NULL equals only NULL: a field going from NULL to 0 or to an empty text counts as a change.
    if (a.isNull() || b.isNull()) {
        return a.isNull() && b.isNull();
    }
    if (isNumber(a) && isNumber(b)) {
        // An integer 3 and a double 3.0 are the same value, as the database may hand back either
        // kind. Two integers are compared as integers, because doubles cannot tell apart all those
        // above 2^53.
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
            return a.toDouble() == b.toDouble();
        }
        return a.toLongLong() == b.toLongLong();
    }
    // The kinds are compared first because QVariant's own comparison may convert: the text "3" and
    // the number 3 count as different here.
    return a.typeId() == b.typeId() && a == b;
}

// Gives an invalid QVariant, which counts as null, when the image has no such column; the trail
// row is then written without a patient number.
QVariant patientNumberOf(const RowImage& row) {
    return row.value(kPatientNumber);
}

} // namespace

QString auditOperationText(AuditOperation operation) {
    switch (operation) {
    case AuditOperation::Insert:
        return QStringLiteral("insert");
    case AuditOperation::Update:
        return QStringLiteral("update");
    case AuditOperation::Delete:
        return QStringLiteral("delete");
    }
    // Reached only by a value outside the enumeration; the switch has no default so that the
    // compiler can warn when a new operation is not handled.
    return {};
}

// Matches the column without regard to case, as SQL does for plain names. A column that is not in
// the image gives an invalid QVariant, which isNull cannot tell from a stored NULL.
QVariant RowImage::value(const QString& column) const {
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0) {
            return values.value(i);
        }
    }
    return {};
}

// ---- recording

AuditRecorder::AuditRecorder(Database& db, QString table)
    : m_db(db), m_table(std::move(table)), m_hasPatientNumber(hasPatientNumber(m_table)) {}

// Steps the statement to its end and copies each row out, so the images outlive the query.
// runInsert uses it for an insert as well: stepping is what executes that statement, whether or
// not it returns rows.
Result<QList<RowImage>> AuditRecorder::readRows(Statement& query) {
    QList<RowImage> rows;
    // Counted once a row is there: before it, a server would be asked for the statement's description.
    int count = -1;
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row: {
            if (count < 0) {
                count = query.columnCount();
            }
            RowImage row;
            for (int i = 0; i < count; ++i) {
                const QString column = query.columnName(i);
                if (isIdColumn(column)) {
                    row.id = query.columnInt64(i).value_or(0);
                } else {
                    row.columns << column;
                    row.values << query.value(i);
                }
            }
            rows << std::move(row);
            continue;
        }
        case Statement::Step::Done:
            return rows;
        case Statement::Step::Error:
            return Result<QList<RowImage>>::failure(query.errorText());
        }
    }
}

// Reads one row as it stands now. A row that is not there is an empty optional and no failure,
// because the callers judge it differently: inserted reports an error, updated records a deletion.
// An empty list of columns means the whole row.
Result<std::optional<RowImage>> AuditRecorder::row(qint64 id, const QStringList& columns) {
    using Read = Result<std::optional<RowImage>>;
    // The same empty result as for a missing row, which is why inserted and updated test the
    // switch themselves before they call this.
    if (g_auditOff) {
        return std::optional<RowImage>();
    }
    const auto sameColumns = [](const QStringList& a, const QStringList& b) {
        return a.size() == b.size() &&
               std::equal(a.cbegin(), a.cend(), b.cbegin(),
                          [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) == 0; });
    };
    const QStringList wanted = recordedColumns(columns);
    // The prepared SELECT is kept and used again as long as the same columns are wanted in the
    // same order, so a recorder that handles many rows of one table prepares it once.
    if (!m_select.isValid() || !sameColumns(m_selectColumns, wanted)) {
        QStringList selected{QStringLiteral("ID")};
        for (const QString& column : wanted) {
            selected << Database::quoteIdentifier(column);
        }
        const QString list = wanted.isEmpty() ? QStringLiteral("*") : selected.join(QStringLiteral(", "));
        m_select = m_db.prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?1").arg(list, Database::quoteIdentifier(m_table)));
        if (!m_select.isValid()) {
            return Read::failure(m_db.lastError());
        }
        m_selectColumns = wanted;
    }
    // A statement must be reset before it can be bound again with a new ID. The second reset,
    // after the rows are copied, keeps the stored statement from staying open between calls.
    static_cast<void>(m_select.reset());
    if (!m_select.bindInt(1, id)) {
        return Read::failure(m_select.errorText());
    }
    const Result<QList<RowImage>> rows = readRows(m_select);
    static_cast<void>(m_select.reset());
    if (!rows) {
        return rows.status();
    }
    return rows->isEmpty() ? std::optional<RowImage>() : std::optional<RowImage>(rows->first());
}

QStringList AuditRecorder::recordedColumns(const QStringList& columns) const {
    // A subset of columns is read with the case's number, so that the trail row can name the case.
    QStringList wanted = columns;
    // An empty list already means all columns and must stay empty; adding the number to it would
    // turn a read of the whole row into a read of that one column.
    if (!wanted.isEmpty() && m_hasPatientNumber && !wanted.contains(kPatientNumber, Qt::CaseInsensitive)) {
        wanted << kPatientNumber;
    }
    return wanted;
}

// With the trail on, the insert also hands back the stored row, so runInsert can record it without
// a second query. The statement must then be run by runInsert of the same recorder, which knows
// how to read what comes back.
Statement AuditRecorder::prepareInsert(const QString& insertSql, const QStringList& columns) {
    return g_auditOff ? m_db.prepare(insertSql)
                      : m_db.prepareInsertReturning(insertSql, m_table, recordedColumns(columns));
}

// Runs an insert made by prepareInsert, records the new row and gives its ID. When recording fails
// the caller gets a failure although the row has been inserted, so it must not commit its
// transaction.
Result<qint64> AuditRecorder::runInsert(Statement& insert) {
    const Result<QList<RowImage>> returned = readRows(insert);
    if (!returned) {
        return returned.status();
    }
    // The statement has run by now; with the trail off its ID comes from the connection, since a
    // plain insert returns no row to read it from.
    if (g_auditOff) {
        return m_db.lastInsertRowId();
    }
    if (returned->isEmpty()) {
        // Prepared while the trail was off: the row is read again.
        const qint64 id = m_db.lastInsertRowId();
        if (Status recorded = inserted(id); !recorded) {
            return recorded;
        }
        return id;
    }
    const RowImage& row = returned->first();
    if (Status recorded = insertedRow(row); !recorded) {
        return recorded;
    }
    return row.id;
}

// Takes the images that changed later compares with. The condition goes into the SQL as it is, so
// it should hold placeholders from ?1 on, with their values in the list in the same order. With
// the trail off the list is empty, and changed then has nothing to do.
Result<QList<RowImage>> AuditRecorder::rows(const QString& condition, const QVariantList& values) {
    if (g_auditOff) {
        return QList<RowImage>();
    }
    Statement query = m_db.prepare(
        QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY ID").arg(Database::quoteIdentifier(m_table), condition));
    if (!query.isValid()) {
        return Result<QList<RowImage>>::failure(m_db.lastError());
    }
    if (!query.bindAll(values)) {
        return Result<QList<RowImage>>::failure(query.errorText());
    }
    return readRows(query);
}

// The single point through which every operation reaches the trail. The values handed to
// insertAtCommit must stand in the same order as the columns listed here.
Status AuditRecorder::write(AuditOperation operation, qint64 id, const QVariant& patientNumber, const QString& fields) {
    static const QStringList columns{
        QStringLiteral("Momento"),       QStringLiteral("Postazione"),     QStringLiteral("UtenteSistema"),
        QStringLiteral("RuoloDatabase"), QStringLiteral("Tabella"),        QStringLiteral("IDRiga"),
        QStringLiteral("Operazione"),    QStringLiteral("NumeroPaziente"), QStringLiteral("Campi")};
    const Writer& who = writer();
    bool isInteger = false;
    // Both tests below are needed: a text that is no integer clears the flag, while a typed null
    // may convert to 0 without clearing it. In either case NumeroPaziente is stored as NULL and
    // not as patient 0.
    const qint64 number = patientNumber.toLongLong(&isInteger);
    const QString role = m_db.role();
    // Added with the commit of the write (all the rows of a transaction in one command), never without it.
    if (!m_db.insertAtCommit(QString::fromLatin1(kAuditTable), columns,
                             {now(), who.postazione, who.utente, role.isNull() ? QStringLiteral("") : role, m_table, id,
                              auditOperationText(operation),
                              isInteger && !patientNumber.isNull() ? QVariant(number) : QVariant(), fields})) {
        return Status::failure(QStringLiteral("the change cannot be recorded in the audit trail: ") + m_db.lastError());
    }
    return Status::success();
}

// Reads the row back from the database and does not trust the values that were bound, so that
// defaults and conversions made by the database are recorded as they are stored. It must run after
// the insert and on the same connection.
Status AuditRecorder::inserted(qint64 id, const QStringList& columns) {
    if (g_auditOff) {
        return Status::success();
    }
    const Result<std::optional<RowImage>> after = row(id, columns);
    if (!after) {
        return after.status();
    }
    if (!after->has_value()) {
        return Status::failure(QStringLiteral("the new row %1 of %2 is not in the registry").arg(id).arg(m_table));
    }
    return insertedRow(**after);
}

Status AuditRecorder::insertedRow(const RowImage& image) {
    QList<FieldChange> fields;
    for (qsizetype i = 0; i < image.columns.size(); ++i) {
        // Empty columns are left out to keep the entry short: a column missing from an insert's
        // Campi was NULL. The old side of each pair is null throughout.
        if (!image.values[i].isNull()) {
            fields.append({image.columns[i], QVariant(), image.values[i]});
        }
    }
    return write(AuditOperation::Insert, image.id, patientNumberOf(image), fieldsJson(fields));
}

// The image must have been read before the DELETE, since nothing is left to read afterwards. Each
// value that was not NULL is written on the old side, so {"VAS":[5,null]} tells that the removed
// row held 5.
Status AuditRecorder::deleted(const RowImage& before) {
    if (g_auditOff) {
        return Status::success();
    }
    QList<FieldChange> fields;
    for (qsizetype i = 0; i < before.columns.size(); ++i) {
        if (!before.values[i].isNull()) {
            fields.append({before.columns[i], before.values[i], QVariant()});
        }
    }
    return write(AuditOperation::Delete, before.id, patientNumberOf(before), fieldsJson(fields));
}

// Called after the write with the image taken before it. It reads the same columns of the same row
// again and records only those that differ; a save that changed nothing leaves no entry.
Status AuditRecorder::updated(const RowImage& before) {
    if (g_auditOff) {
        return Status::success();
    }
    const Result<std::optional<RowImage>> after = row(before.id, before.columns);
    if (!after) {
        return after.status();
    }
    // The row has gone between the two readings, so the write was a deletion; this lets the same
    // call follow an UPDATE and a DELETE.
    if (!after->has_value()) {
        return deleted(before);
    }
    QList<FieldChange> fields;
    bool contentChanged = false;
    for (qsizetype i = 0; i < before.columns.size(); ++i) {
        const QVariant now = (*after)->value(before.columns[i]);
        if (!sameValue(before.values[i], now)) {
            fields.append({before.columns[i], before.values[i], now});
            // A new DataUltimoAggiornamento is listed beside other changes but does not count by
            // itself: a save that moves only this date writes nothing, while one that also takes
            // VAS from 3 to 5 records both fields.
            contentChanged = contentChanged || before.columns[i].compare(kLastUpdate, Qt::CaseInsensitive) != 0;
        }
    }
    if (!contentChanged) {
        return Status::success();
    }
    // The entry is filed under the number the case has now. If the change emptied it, the old
    // number is used, so that the entry is still found under the patient it belonged to.
    QVariant patientNumber = patientNumberOf(**after);
    if (patientNumber.isNull()) {
        patientNumber = patientNumberOf(before);
    }
    return write(AuditOperation::Update, before.id, patientNumber, fieldsJson(fields));
}

// Stops at the first row that cannot be recorded. Entries of the rows before it have been handed
// over by then, so the caller must treat the whole write as failed.
Status AuditRecorder::changed(const QList<RowImage>& before) {
    for (const RowImage& row : before) {
        if (Status done = updated(row); !done) {
            return done;
        }
    }
    return Status::success();
}

// First half of a pair for writes that touch several rows: call this, then run the UPDATE or
// DELETE, then pass the result to auditRowsAfter, all in one transaction so that no other write
// slips between the two images.
Result<QList<RowImage>> auditRowsBefore(Database& db, const QString& table, const QString& condition,
                                        const QVariantList& values) {
    return AuditRecorder(db, table).rows(condition, values);
}

// Follows the rows by the IDs in the images and does not apply the condition again. A row that no
// longer meets the condition after the write is therefore still compared, while a row that was not
// in the images is not looked at.
Status auditRowsAfter(Database& db, const QString& table, const QList<RowImage>& before) {
    return AuditRecorder(db, table).changed(before);
}

Status auditInsertedRow(Database& db, const QString& table, qint64 id, const QStringList& columns) {
    return AuditRecorder(db, table).inserted(id, columns);
}

// Prepares, binds, runs and records one insert with a recorder of its own. For many rows of one
// table it is cheaper to keep one AuditRecorder and its prepared statement.
Result<qint64> insertAudited(Database& db, const QString& table, const QString& insertSql, const QVariantList& values,
                             const QStringList& columns) {
    AuditRecorder recorder(db, table);
    Statement insert = recorder.prepareInsert(insertSql, columns);
    if (!insert.isValid()) {
        return Result<qint64>::failure(db.lastError());
    }
    if (!insert.bindAll(values)) {
        return Result<qint64>::failure(insert.errorText());
    }
    return recorder.runInsert(insert);
}

// ---- reading

Result<QList<AuditEntry>> readAuditTrail(Database& db, const AuditFilter& filter) {
    QStringList conditions;
    QVariantList values;
    if (filter.patientNumber) {
        // The value is added first so that its count gives the placeholder's number. With both
        // filters the case is ?1 and the date ?2; with the date alone the date becomes ?1.
        values << *filter.patientNumber;
        conditions << QStringLiteral("NumeroPaziente = ?%1").arg(values.size());
    }
    if (filter.since) {
        // Counts from midnight at the start of the day, so entries made on that very day are
        // included.
        values << QDateTime(*filter.since, QTime(0, 0));
        conditions << QStringLiteral("Momento >= ?%1").arg(values.size());
    }
    const QString where =
        conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // The newest entry comes first. The order goes by ID and not by Momento, so entries of the
    // same moment, or of workstations whose clocks differ, still have a definite order.
    Statement query = db.prepare(QStringLiteral("SELECT ID, Momento, Postazione, UtenteSistema, RuoloDatabase, "
                                                "Tabella, IDRiga, Operazione, NumeroPaziente, Campi FROM "
                                                "RegistroModifiche%1 ORDER BY ID DESC")
                                     .arg(where));
    if (!query.isValid()) {
        return Result<QList<AuditEntry>>::failure(db.lastError());
    }
    if (!query.bindAll(values)) {
        return Result<QList<AuditEntry>>::failure(query.errorText());
    }
    QList<AuditEntry> entries;
    for (;;) {
        switch (query.step()) {
        case Statement::Step::Row:
            // The entry is filled by position, so the SELECT list and the members of AuditEntry
            // must keep the same order. NULL texts become empty strings, but column 8 stays an
            // optional, so that an entry without a patient is not shown as patient 0.
            entries.append({query.columnInt64(0).value_or(0), query.columnText(1).value_or(QString()),
                            query.columnText(2).value_or(QString()), query.columnText(3).value_or(QString()),
                            query.columnText(4).value_or(QString()), query.columnText(5).value_or(QString()),
                            query.columnInt64(6).value_or(0), query.columnText(7).value_or(QString()),
                            query.columnInt64(8), query.columnText(9).value_or(QString())});
            continue;
        case Statement::Step::Done:
            return entries;
        case Statement::Step::Error:
            return Result<QList<AuditEntry>>::failure(query.errorText());
        }
    }
}

namespace {

// Turns one side of a pair into text for a reader. Undefined is what QJsonArray gives for a
// missing element, so a pair that is too short reads as "(vuoto)" and causes no failure. An empty
// string stays empty and is thus told apart from NULL.
QString valueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("(vuoto)");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // A parsed JSON number is read here as a double. Whole numbers below 1e15, which a double
        // holds exactly, are printed as integers so that a large one is not shown with an
        // exponent; the bound also keeps the cast within the range of qint64.
        return number == std::floor(number) && std::fabs(number) < 1e15
                   ? QString::number(static_cast<qint64>(number))
                   : QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object:
        // The summary that appendJsonValue writes for bytes is shown by its length alone, as in
        // "[2048 byte]"; the digest remains in Campi.
        if (value.toObject().contains(QStringLiteral("bytes"))) {
            return QStringLiteral("[%1 byte]").arg(value.toObject().value(QStringLiteral("bytes")).toInteger());
        }
        break;
    default:
        break;
    }
    // QJsonDocument can write only an array or an object, so the value is wrapped in an array and
    // the two brackets are cut off again: true becomes [true] and then true.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

QStringList auditFieldLines(const QString& campi, const QStringList& columnOrder) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(campi.toUtf8(), &error);
    // A text that is not a JSON object is returned whole as a single line, so the reader still
    // sees what the trail holds.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {campi};
    }
    const QJsonObject fields = document.object();
    QStringList columns = fields.keys();
    // Columns missing from columnOrder share the place after the last known one. Since keys() is
    // sorted and the sort is stable, they follow in alphabetical order. With the order VAS, IPE,
    // the keys Altro, IPE, VAS come out as VAS, IPE, Altro.
    const auto place = [&columnOrder](const QString& column) {
        const qsizetype index = columnOrder.indexOf(column);
        return index < 0 ? columnOrder.size() : index;
    };
    std::stable_sort(columns.begin(), columns.end(),
                     [&place](const QString& a, const QString& b) { return place(a) < place(b); });
    QStringList lines;
    for (const QString& column : columns) {
        const QJsonArray pair = fields.value(column).toArray();
        // {"VAS":[3,5]} gives "VAS: 3 -> 5". The three texts go into one arg call, which replaces
        // all the markers at once; in a chain of calls a value containing "%2" would be taken for
        // a marker.
        lines << QStringLiteral("%1: %2 -> %3").arg(column, valueText(pair.at(0)), valueText(pair.at(1)));
    }
    return lines;
}

namespace {

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a "b" becomes "a ""b""". Without this, the commas and quotes in Campi would break a row
// into wrong columns.
QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) {
        return text;
    }
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

} // namespace

QByteArray auditTrailCsv(const QList<AuditEntry>& entries) {
    QString csv = QStringLiteral("ID,Momento,Postazione,UtenteSistema,RuoloDatabase,Tabella,IDRiga,Operazione,"
                                 "NumeroPaziente,Campi\r\n");
    for (const AuditEntry& entry : entries) {
        // The fields must stand in the order of the header above. A missing patient number becomes
        // an empty field and not 0.
        const QStringList fields{QString::number(entry.id),
                                 entry.momento,
                                 entry.postazione,
                                 entry.utenteSistema,
                                 entry.ruoloDatabase,
                                 entry.tabella,
                                 QString::number(entry.idRiga),
                                 entry.operazione,
                                 entry.numeroPaziente ? QString::number(*entry.numeroPaziente) : QString(),
                                 entry.campi};
        QStringList quoted;
        for (const QString& field : fields) {
            quoted << csvField(field);
        }
        csv += quoted.join(u',') + QStringLiteral("\r\n");
    }
    return csv.toUtf8();
}

// exchange sets the switch and gives its former value in one step. Keeping that value lets these
// objects be nested: the inner one restores true, and only the outer one turns the trail on again.
// They must end in the reverse order of their making.
ScopedAuditTrailOffForBenchmark::ScopedAuditTrailOffForBenchmark() : m_previous(g_auditOff.exchange(true)) {}

ScopedAuditTrailOffForBenchmark::~ScopedAuditTrailOffForBenchmark() {
    // Runs when the scope is left by an early return or an exception too, so the trail does not
    // stay off for the writes that follow.
    g_auditOff = m_previous;
}
