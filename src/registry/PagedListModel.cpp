// The paged list model.
#include "registry/PagedListModel.h"

#include "db/Database.h"

#include <algorithm>

// Keeps the rows of one ordered query in memory as far as they have been read, and serves them to
// views. reload() builds the count and page queries, counts the rows and reads the first page
// inside a model reset; after that fetchMore() and findRow() append pages through readPage(),
// whose offset is the number of rows already held. The values given to reload() are kept, since
// the later pages and groupCounts() bind them again. Until reload() has run there are no rows and
// nothing to fetch. More can be fetched while fewer rows are held than m_total, so lowering
// m_total is how reading is stopped.
PagedListModel::PagedListModel(Database& db, QString table, const QList<ListColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_table(std::move(table)), m_columns(columns) {}

int PagedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PagedListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant PagedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size()) {
        return {};
    }
    // A stored row begins with the ID, so column c of the model is found at position c + 1.
    const QVariant& stored = m_rows[index.row()][index.column() + 1];
    switch (role) {
    case Qt::DisplayRole:
        return displayValue(m_columns[index.column()].column, stored);
    case Qt::EditRole:
        // The edit role gives the value as stored, so a caller can get past the formatting of
        // displayValue().
        return stored;
    default:
        return {};
    }
}

QVariant PagedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size()) {
        return m_columns[section].caption;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool PagedListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_rows.size() < m_total;
}

void PagedListModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) {
        readPage();
    }
}

qint64 PagedListModel::rowId(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row][0].toLongLong() : 0;
}

QVariant PagedListModel::value(int row, const QString& column) const {
    if (row < 0 || row >= m_rows.size()) {
        return {};
    }
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        // Names are compared without regard to case, as SQLite does with column names.
        if (m_columns[i].column.compare(column, Qt::CaseInsensitive) == 0) {
            return m_rows[row][i + 1];
        }
    }
    return {};
}

// Walks the rows held and reads a page only on reaching their end, so a search for a late ID
// leaves all pages before it in the model. A failed read also ends in nullopt; lastError() then
// holds the reason.
std::optional<int> PagedListModel::findRow(qint64 id) {
    for (int row = 0;; ++row) {
        if (row == m_rows.size() && (!canFetchMore() || !readPage())) {
            return std::nullopt;
        }
        if (rowId(row) == id) {
            return row;
        }
    }
}

Result<QList<std::pair<QString, int>>> PagedListModel::groupCounts(const QString& column) {
    using Groups = QList<std::pair<QString, int>>;
    // The name asked for only selects an entry of the list; what goes into the SQL text is the
    // list's own name, quoted.
    const auto known = std::find_if(m_columns.cbegin(), m_columns.cend(), [&](const ListColumn& shown) {
        return shown.column.compare(column, Qt::CaseInsensitive) == 0;
    });
    if (known == m_columns.cend()) {
        return Result<Groups>::failure(QStringLiteral("the grid has no column %1").arg(column));
    }
    const QString name = Database::quoteIdentifier(known->column);
    // Counts over the whole condition of the last reload(), not over the pages read. Grouping is
    // by stored value, so two values that are shown alike remain two groups.
    Statement query = m_db.prepare(
        QStringLiteral("SELECT %1, count(ID) FROM %2%3 GROUP BY %1 ORDER BY %1").arg(name, m_table, m_condition));
    if (!query.isValid() || !query.bindAll(m_values)) {
        return failedStatement<Groups>(query, m_db);
    }
    Groups groups;
    for (Statement::Step step = query.step(); step != Statement::Step::Done; step = query.step()) {
        if (step == Statement::Step::Error) {
            return failedStatement<Groups>(query, m_db);
        }
        groups.append({displayValue(known->column, query.value(0)).toString(), query.columnInt(1).value_or(0)});
    }
    return groups;
}

QVariant PagedListModel::displayValue(const QString&, const QVariant& stored) const {
    return stored;
}

bool PagedListModel::reload(const QString& where, const QVariantList& values, const QString& order,
                            const QString& index) {
    // Everything up to endResetModel() happens inside the reset, and both success and failure
    // reach that call, so views never see the old rows beside the new count.
    beginResetModel();
    m_rows.clear();
    m_total = 0;
    m_values = values;
    m_error.clear();
    m_condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    const QString& condition = m_condition;
    QStringList columns{QStringLiteral("ID")};
    for (const ListColumn& column : m_columns) {
        columns << Database::quoteIdentifier(column.column);
    }
    // The page's keys are found and ordered first, from the index alone where it holds the condition and the order;
    // only the rows of the page are then read whole.
    const QString source = index.isEmpty() ? m_table : QStringLiteral("%1 INDEXED BY %2").arg(m_table, index);
    // The order is given twice because IN does not keep the order of the inner query. The offset
    // takes the parameter number after the bound values: ?3 after two values, ?1 after none. The
    // two later arg() calls fill the lowest place marks left, so the condition and the order must
    // not contain a percent sign followed by a digit.
    m_selectSql = QStringLiteral("SELECT %1 FROM %2 WHERE ID IN (SELECT ID FROM %3%4 ORDER BY %5 LIMIT %6 OFFSET ?%7) "
                                 "ORDER BY %5")
                      .arg(columns.join(QStringLiteral(", ")), m_table, source, condition, order)
                      .arg(kPageRows)
                      .arg(values.size() + 1);
    m_countSql = QStringLiteral("SELECT count(*) FROM %1%2").arg(source, condition);
    Statement count = m_db.prepare(m_countSql);
    bool done = count.isValid() && count.bindAll(values) && count.step() == Statement::Step::Row;
    if (done) {
        m_total = count.columnInt(0).value_or(0);
    } else {
        m_error = statementError(count, m_db);
    }
    // A count of zero is a success with no rows, so no page is read for it.
    if (done && m_total > 0) {
        done = readPage();
    }
    endResetModel();
    return done;
}

bool PagedListModel::readPage() {
    Statement query = m_db.prepare(m_selectSql);
    if (!query.isValid() || !query.bindAll(m_values) ||
        !query.bindInt(static_cast<int>(m_values.size()) + 1, m_rows.size())) {
        m_error = statementError(query, m_db);
        // Lowering the total to the rows held makes canFetchMore() false, so a view does not ask
        // for the failing page again and again.
        m_total = static_cast<int>(m_rows.size());
        return false;
    }
    // The page is gathered apart and joined only when complete, so an error halfway leaves the
    // rows held as they were.
    QList<QVariantList> page;
    const int width = static_cast<int>(m_columns.size()) + 1;
    for (Statement::Step step = query.step(); step != Statement::Step::Done; step = query.step()) {
        if (step == Statement::Step::Error) {
            m_error = query.errorText();
            m_total = static_cast<int>(m_rows.size());
            return false;
        }
        QVariantList row;
        row.reserve(width);
        for (int column = 0; column < width; ++column) {
            row << query.value(column);
        }
        page << row;
    }
    if (page.isEmpty()) { // the table shrank since it was counted
        m_total = static_cast<int>(m_rows.size());
        return false;
    }
    // No rows are held only during the first read of reload(), which is already inside a model
    // reset; announcing an insertion there would nest two model changes.
    const bool inReset = m_rows.isEmpty();
    if (!inReset) {
        beginInsertRows({}, static_cast<int>(m_rows.size()), static_cast<int>(m_rows.size() + page.size() - 1));
    }
    m_rows += page;
    if (!inReset) {
        endInsertRows();
    }
    return true;
}
