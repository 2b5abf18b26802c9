// The indicator weights in the registry: reading the PesiIndicatori rows for a tracing panel (with the loader's
// defaults and the system's notices), and the table model of the weights grid, which saves every changed weight
// in one transaction.
#pragma once

#include "assessment/IndicatorWeights.h"
#include "assessment/WeightLoader.h"
#include "base/Result.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>
#include <vector>

class Database;

// The rows of "SELECT * FROM PesiIndicatori" as the loader reads them (CollegaADOControlloPesi's query).
[[nodiscard]] Result<std::vector<WeightRow>> CollegaADOControlloPesi(Database& db);

// The weights a tracing panel works with: the registry's rows over the defaults, the extremes derived by the
// sheet. When the table cannot be queried: the access-failure panel (colour 255, "ACCESSO DATI NON RIUSCITO", CR LF,
// the error) and the notice that the defaults are taken; when the loader finds no row or cannot read one: its own
// notice. The notices are modal and last kWeightsNoticeMs.
[[nodiscard]] IndicatorWeights LoadIndicatorWeights(Database& db);

// The weights grid's rows: Sezione, Indicatore, Peso (the one editable column), PesoFactory, keyed by ID.
class WeightsTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Sezione, Indicatore, Peso, PesoFactory, ColumnCount };

    explicit WeightsTableModel(QObject* parent = nullptr);

    // Runs the grid's query "SELECT * FROM PesiIndicatori " and replaces the rows; unsaved changes are dropped.
    Status reload(Database& db);
    // Writes the Peso of every changed row in one transaction (all or none), then reloads.
    Status saveChanges(Database& db);
    [[nodiscard]] bool hasChanges() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Numbers are shown with the decimal comma in their shortest form ("1,5"); the Peso column is bold on light
    // cyan. Qt::EditRole gives the number itself.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A Peso takes a number or a text with a decimal comma or point; anything else is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Row {
        qint64 id = 0;
        QVariant sezione;
        QVariant indicatore;
        QVariant peso;
        QVariant pesoFactory;
        bool changed = false;
    };
    QList<Row> m_rows;
};
