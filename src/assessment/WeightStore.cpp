// The indicator weights in the registry.
#include "assessment/WeightStore.h"

#include "assessment/ScoreText.h"
#include "core/MessagePanels.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "registry/tables/AuditTrail.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <cmath>

namespace {

// The field of the row, or nothing when the row set has no such field.
std::optional<QVariant> field(const Statement& rows, const std::optional<int>& column) {
    // A missing column and a NULL stay apart here: the first gives an empty optional, the second a
    // filled one holding a null variant.
    if (!column) {
        return std::nullopt;
    }
    return rows.value(*column);
}

// Steps through every row of a query; false with the error text when a step fails.
template <typename OnRow>
Status eachRow(Database& db, const QString& sql, OnRow onRow) {
    Statement rows = db.prepare(sql);
    // A statement that could not be prepared has no error of its own to ask for, so the text comes
    // from the connection; a failed step below takes it from the statement.
    if (!rows.isValid()) {
        return Status::failure(db.lastError());
    }
    for (;;) {
        switch (rows.step()) {
        case Statement::Step::Row:
            // The callback gets the statement itself, standing on the current row, so it must take
            // out what it needs before the next step moves on.
            onRow(rows);
            break;
        case Statement::Step::Done:
            return Status::success();
        case Statement::Step::Error:
            return Status::failure(rows.errorText());
        }
    }
}

QString numberText(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    // A value that is no number is shown as its stored text, so the grid still shows what the
    // table holds instead of an empty cell.
    const std::optional<double> number = numberFromVariant(value);
    return number ? weightText(*number) : value.toString();
}

} // namespace

// An empty table is a success with an empty vector; only a failed prepare or step is an error. The
// rows read before a failed step are dropped.
Result<std::vector<WeightRow>> CollegaADOControlloPesi(Database& db) {
    std::vector<WeightRow> weights;
    const Status read = eachRow(db, QStringLiteral("SELECT * FROM PesiIndicatori"), [&weights](const Statement& rows) {
        WeightRow row;
        if (const std::optional<QVariant> key = field(rows, rows.columnIndex(QStringLiteral("Indicatore")))) {
            // A NULL key becomes the empty text, not a missing field, so it does not by itself
            // make CaricaPesiIndicatori stop.
            row.indicatore = key->isNull() ? QString() : key->toString();
        }
        row.peso = field(rows, rows.columnIndex(QStringLiteral("Peso")));
        weights.push_back(row);
    });
    if (!read) {
        return read;
    }
    return weights;
}

IndicatorWeights LoadIndicatorWeights(Database& db) {
    std::vector<WeightRow> rows;
    if (Result<std::vector<WeightRow>> read = CollegaADOControlloPesi(db); read) {
        rows = std::move(*read);
    } else {
        // The rows stay empty after a failed query, so the loader below still sets the defaults
        // and returns false, and its notice follows these two.
        ShowOkPanel(kColourRed, kWeightsAccessFailedText.toString() + QStringLiteral("\r\n") + read.error());
        ShowTimedNotice(kWeightsTableUnreachableNotice.toString(), kWeightsNoticeMs);
    }
    IndicatorWeights weights;
    // A false result can leave a mixture: with three rows of which the second has a NULL Peso, the
    // first weight is taken and the other two rows are not, and the weights are returned as they
    // then stand.
    if (!CaricaPesiIndicatori(weights, rows)) {
        ShowTimedNotice(kWeightsNotFoundNotice.toString(), kWeightsNoticeMs);
    }
    return weights;
}

WeightsTableModel::WeightsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

Status WeightsTableModel::reload(Database& db) {
    QList<Row> rows;
    // The rows are gathered in a local list, so a query that fails halfway leaves the grid and its
    // unsaved changes untouched.
    const Status read = eachRow(db, QStringLiteral("SELECT * FROM PesiIndicatori "), [&rows](const Statement& row) {
        // The values follow the order of Row's fields; the closing false marks the row as
        // unchanged.
        rows.append(Row{row.columnInt64("ID").value_or(0), row.value("Sezione"), row.value("Indicatore"),
                        row.value("Peso"), row.value("PesoFactory"), false});
    });
    if (!read) {
        return read;
    }
    // The swap stands between the two reset calls, so that attached views drop their old indexes
    // and read the row count again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return Status::success();
}

// The body draws its work from the changed flags in m_rows, and these are cleared only by a reload
// that succeeds. A run that fails earlier therefore leaves the same rows to be written by the next
// one.
Status WeightsTableModel::saveChanges(Database& db) {
    return retryingWrite(db, [&]() -> Status {
        // With nothing to write no transaction is opened, and saving amounts to a refresh of the
        // grid.
        if (!hasChanges()) {
            return reload(db);
        }
        Transaction transaction(db);
        if (!transaction.isActive()) {
            return Status::failure(db.lastError());
        }
        Statement update = db.prepare(QStringLiteral("UPDATE PesiIndicatori SET Peso = ?1 WHERE ID = ?2"));
        if (!update.isValid()) {
            return Status::failure(db.lastError());
        }
        AuditRecorder audit(db, QStringLiteral("PesiIndicatori"));
        for (const Row& row : m_rows) {
            if (!row.changed) {
                continue;
            }
            // The image of the old Peso must be taken before the update overwrites it, since the
            // audit entry is made from it afterwards.
            const Result<std::optional<RowImage>> before = audit.row(row.id, {QStringLiteral("Peso")});
            if (!before) {
                return before.status();
            }
            // One prepared statement serves every changed row, so it is reset before new values
            // are bound. The chain stops at the first call that fails, which keeps the error text
            // that of the failing call.
            if (!update.reset() || !update.bind(1, row.peso) || !update.bindInt(2, row.id) || !update.run()) {
                return Status::failure(update.errorText());
            }
            if (before->has_value()) {
                if (Status audited = audit.updated(**before); !audited) {
                    return audited;
                }
            }
        }
        if (!transaction.commit()) {
            return Status::failure(db.lastError());
        }
        return reload(db);
    });
}

bool WeightsTableModel::hasChanges() const {
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return row.changed; });
}

int WeightsTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int WeightsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WeightsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case Sezione:
            return row.sezione.toString();
        case Indicatore:
            return row.indicatore.toString();
        case Peso:
            return numberText(row.peso);
        case PesoFactory:
            return numberText(row.pesoFactory);
        default:
            return {};
        }
    case Qt::EditRole:
        // The editor opens with the same text as the cell shows, such as "1,5", and setData turns
        // it back into a number.
        return index.column() == Peso ? numberText(row.peso) : data(index, Qt::DisplayRole);
    case Qt::BackgroundRole:
        return index.column() == Peso ? QVariant(QColor(0xe0, 0xff, 0xff)) : QVariant();
    case Qt::FontRole:
        if (index.column() == Peso) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        // This relies on the order of the enum: Peso and PesoFactory are the last two columns, so
        // both number columns are aligned right.
        return index.column() >= Peso ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant WeightsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case Sezione:
        return QStringLiteral("Sezione Componente");
    case Indicatore:
        return QStringLiteral("Indicatore");
    case Peso:
        return QStringLiteral("Valore Peso");
    case PesoFactory:
        return QStringLiteral("Modello base");
    default:
        return {};
    }
}

Qt::ItemFlags WeightsTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Peso) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool WeightsTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != Peso || index.row() >= m_rows.size()) {
        return false;
    }
    // A boolean or an empty text is no weight.
    if (value.typeId() == QMetaType::Bool || value.toString().trimmed().isEmpty()) {
        return false;
    }
    const std::optional<double> number = numberFromVariant(value);
    if (!number || !std::isfinite(*number)) {
        return false;
    }
    Row& row = m_rows[index.row()];
    // The comparison is between numbers, so typing "1,5" over a stored 1.5 marks nothing. A stored
    // text that is no number differs from every number and is replaced. Going from 1.5 to 2 and
    // back to 1.5 leaves the row marked, because the value first read is not kept.
    if (row.peso.isNull() || numberFromVariant(row.peso) != number) {
        row.peso = *number;
        row.changed = true;
        emit dataChanged(index, index);
    }
    // An unchanged value also counts as accepted; false is left for refused input.
    return true;
}
