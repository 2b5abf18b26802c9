// The weights grid.
#include "assessment/ui/frmSettingPesiQO.h"

#include "context/AppContext.h"
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "ui/ControlNames.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// This private format marks drags that start from the grid's header. eventFilter writes the column
// number into it as decimal text and GroupArea reads it back.
const QString kColumnMime = QStringLiteral("application/x-qotarn-column");
const QString kGroupAreaText = QStringLiteral("trascinate le testate di colonna in questa area grigia");
// Each data cell carries under this role its row in m_weights. Group headings don't have it, and
// takeEdit tells them apart by that.
constexpr int kSourceRowRole = Qt::UserRole + 1;

QString accessFailedText(const QString& error) {
    return QStringLiteral("ACCESSO DATI NON RIUSCITO\r\n") + error;
}

// The grey grouping area: a column header dropped on it groups the grid by that column.
class GroupArea final : public QPushButton {
public:
    // The area is created as a child of the grid panel it refers to, so the reference holds as
    // long as the area lives. Without setAcceptDrops Qt would deliver no drag events here.
    GroupArea(frmSettingPesiQO& grid, QWidget* parent) : QPushButton(kGroupAreaText, parent), m_grid(grid) {
        setAcceptDrops(true);
    }

protected:
    // A drag without the column format is not accepted, so no drop follows from it; this is why
    // dropEvent reads the data without asking for the format again.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat(kColumnMime)) {
            event->acceptProposedAction();
        }
    }
    void dropEvent(QDropEvent* event) override {
        m_grid.groupBy(event->mimeData()->data(kColumnMime).toInt());
        event->acceptProposedAction();
    }

private:
    frmSettingPesiQO& m_grid;
};

} // namespace

frmSettingPesiQO::frmSettingPesiQO(AppContext& context, QWidget* parent)
    : QoPanel(QStringLiteral("frmSettingPesiQO"), parent), m_context(context) {
    setWindowTitle(QStringLiteral("QO: pesi indicatori"));
    setSizeTwips(11250, 8700);

    lbIstruzioni = new QLabel(QStringLiteral("Per modificare i valori del peso degli indicatori mettere il fuoco sulla "
                                             "cella di proprio interesse nella colonna colorata."),
                              this);
    nameControl(lbIstruzioni, QStringLiteral("lbIstruzioni"));
    lbIstruzioni->setWordWrap(true);

    AreaRaggruppamento = new GroupArea(*this, this);
    nameControl(AreaRaggruppamento, QStringLiteral("AreaRaggruppamento"), kGroupAreaText);
    AreaRaggruppamento->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #b8b8b8; color: #303030; border: 1px solid #8a8a8a; "
                       "border-radius: 0px; padding: 8px; }"));
    AreaRaggruppamento->setMinimumHeight(twips(600));

    GrigliaDati = new QTreeView(this);
    nameControl(GrigliaDati, QStringLiteral("GrigliaDati"), QStringLiteral("QO: pesi indicatori"));
    // The view shows m_shown, a copy of the weights, because grouping needs parent rows over the
    // table's flat ones. Edits travel back through takeEdit.
    GrigliaDati->setModel(&m_shown);
    GrigliaDati->setRootIsDecorated(false);
    GrigliaDati->setAlternatingRowColors(true);
    GrigliaDati->setUniformRowHeights(true);
    GrigliaDati->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    GrigliaDati->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Dragging a header is reserved for grouping, so it must not reorder the columns as well.
    GrigliaDati->header()->setSectionsMovable(false);
    // The header is a scroll area whose mouse events arrive at its viewport, so the filter has to
    // sit there and not on the header itself.
    GrigliaDati->header()->viewport()->installEventFilter(this);

    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("AGGIORNA"), this);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("CHIUDI"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbIstruzioni);
    layout->addWidget(AreaRaggruppamento);
    layout->addWidget(GrigliaDati, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    layout->addLayout(buttons);

    // itemChanged also fires when the code itself changes an item, which is why rebuild and
    // takeEdit raise m_rebuilding around their own changes.
    connect(&m_shown, &QStandardItemModel::itemChanged, this, &frmSettingPesiQO::takeEdit);
    // After a reset the row numbers kept in the shown cells may no longer fit the weights, so the
    // whole copy is built again.
    connect(&m_weights, &QAbstractItemModel::modelReset, this, &frmSettingPesiQO::rebuild);
    connect(AreaRaggruppamento, &QPushButton::clicked, this, &frmSettingPesiQO::chooseGroup);
    connect(Command2, &QPushButton::clicked, this, &frmSettingPesiQO::aggiorna);
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    // This gives the grid its headings and column widths at once; the registry is read only in
    // onLoad.
    rebuild();
}

// A failed reading is told, but the panel still opens, as nothing here vetoes the showing.
void frmSettingPesiQO::onLoad() {
    if (Status read = m_weights.reload(m_context.registry()); !read) {
        ShowOkPanel(kColourRed, accessFailedText(read.error()));
    }
}

void frmSettingPesiQO::groupBy(int column) {
    // Any number outside the columns, not just -1, means no grouping, so callers needn't check the
    // range.
    m_groupColumn = column >= 0 && column < WeightsTableModel::ColumnCount ? column : -1;
    AreaRaggruppamento->setText(m_groupColumn < 0 ? kGroupAreaText
                                                  : QStringLiteral("[ ") +
                                                        m_weights.headerData(m_groupColumn, Qt::Horizontal).toString() +
                                                        QStringLiteral(" ]"));
    rebuild();
}

void frmSettingPesiQO::chooseGroup() {
    QMenu menu(this);
    for (int column = 0; column < WeightsTableModel::ColumnCount; ++column) {
        // The column is captured by value because the action runs from menu.exec, after the loop
        // has ended.
        menu.addAction(m_weights.headerData(column, Qt::Horizontal).toString(), this,
                       [this, column] { groupBy(column); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("nessun raggruppamento"), this, [this] { groupBy(-1); });
    // The menu opens along the lower edge of the grey area. exec returns only when the menu
    // closes, so the menu can live on the stack.
    menu.exec(AreaRaggruppamento->mapToGlobal(QPoint(0, AreaRaggruppamento->height())));
}

// Copies one row of the weights as a row of items under parent, which is the invisible root or a
// group heading and takes ownership of the cells.
void frmSettingPesiQO::appendRow(QStandardItem* parent, int sourceRow) {
    QList<QStandardItem*> cells;
    for (int column = 0; column < WeightsTableModel::ColumnCount; ++column) {
        const QModelIndex source = m_weights.index(sourceRow, column);
        auto* cell = new QStandardItem(source.data().toString());
        // The look is copied too, since the view never asks m_weights for colours, fonts or
        // alignment.
        for (int role : {int(Qt::BackgroundRole), int(Qt::FontRole), int(Qt::TextAlignmentRole)}) {
            cell->setData(source.data(role), role);
        }
        cell->setData(sourceRow, kSourceRowRole);
        // A QStandardItem is editable unless told otherwise, so the source's flag has to be
        // carried over to keep the other columns closed.
        cell->setEditable((m_weights.flags(source) & Qt::ItemIsEditable) != 0);
        cells << cell;
    }
    parent->appendRow(cells);
}

// Builds the shown copy anew from m_weights, flat or grouped. Whatever was selected or being
// edited in the grid is lost, as all items are replaced.
void frmSettingPesiQO::rebuild() {
    m_rebuilding = true;
    // clear also removes the heading labels, so they are set again each time.
    m_shown.clear();
    QStringList headers;
    for (int column = 0; column < WeightsTableModel::ColumnCount; ++column) {
        headers << m_weights.headerData(column, Qt::Horizontal).toString();
    }
    m_shown.setHorizontalHeaderLabels(headers);
    QStandardItem* root = m_shown.invisibleRootItem();
    if (m_groupColumn < 0) {
        for (int row = 0; row < m_weights.rowCount(); ++row) {
            appendRow(root, row);
        }
    } else {
        // The hash only finds the heading of a value; headings stand in the order in which their
        // values first occur. Values A, B, A give group A with source rows 0 and 2, then group B
        // with row 1.
        QHash<QString, QStandardItem*> groups;
        for (int row = 0; row < m_weights.rowCount(); ++row) {
            const QString value = m_weights.index(row, m_groupColumn).data().toString();
            // For a new value operator[] puts in a null pointer, and through the reference the new
            // heading lands in the hash, ready for later rows.
            QStandardItem*& group = groups[value];
            if (group == nullptr) {
                group = new QStandardItem(headers[m_groupColumn] + QStringLiteral(" : ") + value);
                group->setEditable(false);
                QFont bold = group->font();
                bold.setBold(true);
                group->setFont(bold);
                root->appendRow(group);
                // The heading must already be in the model, because row() gives its place only
                // then.
                GrigliaDati->setFirstColumnSpanned(group->row(), QModelIndex(), true);
            }
            appendRow(group, row);
        }
    }
    GrigliaDati->setRootIsDecorated(m_groupColumn >= 0);
    GrigliaDati->expandAll();
    GrigliaDati->setColumnWidth(WeightsTableModel::Sezione, twips(3000));
    GrigliaDati->setColumnWidth(WeightsTableModel::Indicatore, twips(3600));
    GrigliaDati->setColumnWidth(WeightsTableModel::Peso, twips(1700));
    m_rebuilding = false;
}

// Takes a cell's new text into m_weights. Changes made by the code itself and changes to group
// headings, which have no source row, are passed over.
void frmSettingPesiQO::takeEdit(QStandardItem* item) {
    if (m_rebuilding || item == nullptr || !item->data(kSourceRowRole).isValid()) {
        return;
    }
    // The item's own row won't do when grouped: with values A, B, A the second row in group A is
    // shown row 1 but source row 2. The column is the same in both models.
    const QModelIndex source = m_weights.index(item->data(kSourceRowRole).toInt(), item->column());
    if (!m_weights.setData(source, item->text())) {
        desktopService().beep();
    }
    // The cell shows the weight as the table holds it ("1.50" typed shows "1,5"; a refused text goes back).
    m_rebuilding = true;
    // setText fires itemChanged again; the raised flag keeps that from calling takeEdit a second
    // time.
    item->setText(source.data().toString());
    m_rebuilding = false;
}

void frmSettingPesiQO::aggiorna() {
    // Moving the current cell commits an open editor into the grid.
    const QModelIndex current = GrigliaDati->currentIndex();
    // Row and column alone identify only a top-level cell. One inside a group would need its
    // parent too, so it isn't restored afterwards.
    const bool topLevel = current.isValid() && !current.parent().isValid();
    const int row = current.row();
    const int column = current.column();
    GrigliaDati->setCurrentIndex(QModelIndex());
    // Asked after the open editor has been committed, so that the last typed weight counts, and
    // before the saving.
    const bool changed = m_weights.hasChanges();
    if (Status saved = m_weights.saveChanges(m_context.registry()); !saved) {
        ShowOkPanel(kColourRed, accessFailedText(saved.error()));
        return;
    }
    if (topLevel) {
        // The place is looked up anew by its numbers, because a rebuild in between would have made
        // the old index invalid. If the row is gone, no cell becomes current.
        GrigliaDati->setCurrentIndex(m_shown.index(row, column));
    }
    // The signal goes out only after a successful saving that had something to store.
    if (changed) {
        emit weightsSaved();
    }
}

bool frmSettingPesiQO::eventFilter(QObject* watched, QEvent* event) {
    // A column header dragged out of the header row can be dropped on the grouping area.
    if (watched == GrigliaDati->header()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            // Off the columns this gives -1, and the move branch then starts no drag.
            m_pressedSection = GrigliaDati->header()->logicalIndexAt(press->position().toPoint());
            m_pressPosition = press->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_pressedSection >= 0) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // A drag begins only past the platform's distance, so a slightly shaky click stays a
            // click. From (100, 10) to (106, 14) the distance is 6 + 4 = 10, just enough when the
            // limit is 10.
            if ((move->buttons() & Qt::LeftButton) != 0 &&
                (move->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
                auto* data = new QMimeData;
                data->setData(kColumnMime, QByteArray::number(m_pressedSection));
                data->setText(m_weights.headerData(m_pressedSection, Qt::Horizontal).toString());
                auto* drag = new QDrag(GrigliaDati->header());
                drag->setMimeData(data);
                // Cleared before exec, which runs until the drop and may swallow the button's
                // release; otherwise a later move could start a second drag.
                m_pressedSection = -1;
                drag->exec(Qt::MoveAction);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressedSection = -1;
        }
    }
    // Presses, releases and short moves go on to the header, so its ordinary behaviour, such as
    // resizing columns, remains.
    return QoPanel::eventFilter(watched, event);
}
