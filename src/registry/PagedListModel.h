// A table model over one ordered query of a registry table that reads its rows a page at a time as a view shows
// them (canFetchMore / fetchMore), holding only the pages read: the lists of the registry browser, and any list of a
// table too long to read whole. A list names its columns with their captions and looks; the queries it runs name
// only those columns, and the values they compare are bound.
#pragma once

#include "base/Result.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

class Database;

// How a grid shows a column: plain; red bold (the key of the case); on yellow; centred bold on yellow (the
// follow-up ordinal); bold; centred with the level's sign and text (the view's).
enum class ColumnLook { Plain, Key, Highlight, Ordinal, Bold, Level };

// One column of a list: the table column it shows, its caption, whether it is shown at start, its look, and
// whether it holds a score (the index or a group total), which is shown as the panels show scores.
struct ListColumn {
    QString column;
    QString caption;
    bool shown = false;
    ColumnLook look = ColumnLook::Plain;
    bool score = false;
};

class PagedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 200;

    // The list of these columns of the table (its name and theirs are the program's own, never a user's).
    PagedListModel(Database& db, QString table, const QList<ListColumn>& columns, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    // All the rows the query gives (also those not read yet).
    [[nodiscard]] int totalRows() const { return m_total; }
    // The ID (key column) of a row read; 0 for a row not read.
    [[nodiscard]] qint64 rowId(int row) const;
    // The stored value of a column (by its table name) in a row read; null when unknown.
    [[nodiscard]] QVariant value(int row, const QString& column) const;
    // The row read with this ID, reading further pages until it is found; nullopt when the query does not give it.
    [[nodiscard]] std::optional<int> findRow(qint64 id);
    // The groups of the rows by the shown value of a column (by its table name), in the order of the values, each
    // with its count of rows.
    [[nodiscard]] Result<QList<std::pair<QString, int>>> groupCounts(const QString& column);
    // The failure of the last count or read; empty after a success.
    [[nodiscard]] const QString& lastError() const { return m_error; }

    // The queries of the last run as the engine receives them and the values bound to both (the page query takes
    // the offset of its page after them): what measurements and the checks of the indexes run.
    [[nodiscard]] const QString& countQuery() const { return m_countSql; }
    [[nodiscard]] const QString& pageQuery() const { return m_selectSql; }
    [[nodiscard]] const QVariantList& boundValues() const { return m_values; }

protected:
    // Runs the query with this condition (may be empty), its bound values and its order, through the index when
    // one is named; false on a failure.
    bool reload(const QString& where, const QVariantList& values, const QString& order, const QString& index = {});
    // The text shown for a stored value of a column; the value itself by default.
    [[nodiscard]] virtual QVariant displayValue(const QString& column, const QVariant& stored) const;

private:
    bool readPage();

    Database& m_db;
    QString m_table;
    QList<ListColumn> m_columns;
    QString m_condition; // " WHERE ..." or empty
    QString m_countSql;  // SELECT count(*) FROM <table> WHERE ...
    QString m_selectSql; // SELECT ID, <columns> FROM <table> WHERE ID IN (... ORDER BY ... LIMIT n OFFSET ?)
    QVariantList m_values;
    QList<QVariantList> m_rows; // ID first, then the columns
    int m_total = 0;
    QString m_error;
};
