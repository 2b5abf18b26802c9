// The weights grid frmSettingPesiQO ("QO: pesi indicatori"): the rows of PesiIndicatori with the weight in use
// editable, groupable by any column (drag its header into the grey grouping area, or choose the column from the
// area's menu). "AGGIORNA" stores every changed weight in one transaction and tells weightsSaved, so that the
// tracing panel that opened the grid scores its answers with them at once.
#pragma once

#include "assessment/WeightStore.h"
#include "ui/PanelSupport.h"

#include <QStandardItemModel>

class AppContext;
class QLabel;
class QPushButton;
class QTreeView;
class QStandardItem;

class frmSettingPesiQO final : public QoPanel {
    Q_OBJECT
public:
    explicit frmSettingPesiQO(AppContext& context, QWidget* parent = nullptr);

    // The rows grouped by one column of WeightsTableModel, or not grouped (-1).
    void groupBy(int column);
    [[nodiscard]] int groupColumn() const { return m_groupColumn; }
    [[nodiscard]] WeightsTableModel& weights() { return m_weights; }
    // The grid's rows as shown (what GrigliaDati displays).
    [[nodiscard]] QStandardItemModel& shownRows() { return m_shown; }

    // "AGGIORNA": the weight being edited is taken, every changed weight stored, the table read again.
    void aggiorna();

    QLabel* lbIstruzioni;
    QPushButton* AreaRaggruppamento;
    QTreeView* GrigliaDati;
    QPushButton* Command2;
    QPushButton* Command1;

signals:
    void weightsSaved();

protected:
    void onLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void appendRow(QStandardItem* parent, int sourceRow);
    void takeEdit(QStandardItem* item);
    void chooseGroup();

    AppContext& m_context;
    WeightsTableModel m_weights;
    QStandardItemModel m_shown;
    int m_groupColumn = -1;
    bool m_rebuilding = false;
    int m_pressedSection = -1;
    QPoint m_pressPosition;
};
