// One stored tracing row (a row of Tracciati) as the tracing sheet loads and stores it: column name -> value,
// names compared without regard to case, a missing or null column reading as null.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <span>

class TracingRow {
public:
    // Sets a column; a column already present under another spelling is replaced and keeps its first spelling.
    void setValue(QStringView column, const QVariant& value);
    // The column's value; null when the row has no such column.
    [[nodiscard]] QVariant value(QStringView column) const;
    [[nodiscard]] bool contains(QStringView column) const;
    // The columns present, spelled as first set, in no particular order.
    [[nodiscard]] QStringList columns() const;
    [[nodiscard]] bool isEmpty() const { return m_values.isEmpty(); }

private:
    struct Entry {
        QString column;
        QVariant value;
    };
    [[nodiscard]] const Entry* find(QStringView column) const;

    QHash<QString, Entry> m_values; // keyed by the case-folded column name
};

// Whether the text names a column of Tracciati (without regard to case).
[[nodiscard]] bool isTracciatiColumn(QStringView column);
// The columns the register command writes from the tracing sheet: QO, LivelloQO, the five stored totals, every
// answer and raw group value, up to "IS".
[[nodiscard]] std::span<const QStringView> scoreColumns();
