// The history of a case.
#include "registry/ui/frmStoriaModifiche.h"

#include "context/AppContext.h"
#include "core/Clock.h"
#include "core/MessagePanels.h"
#include "db/Database.h"
#include "db/DbDates.h"
#include "ui/ControlNames.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shows the audit trail of one case in a read-only table, one row per entry. The constructor only
// builds the controls; onLoad then calls CaricaStoria, which reads the entries from the registry
// connection, turns each into a row of texts and finally fits the row heights. A failed read shows
// an error panel and is passed on through PanelOpenOk(), whereas a case with no entries is a
// normal, empty table.
constexpr int kShownFieldLines = 8;

} // namespace

frmStoriaModifiche::frmStoriaModifiche(AppContext& context, qint64 patientNumber, QWidget* parent)
    : QoPanel(QStringLiteral("frmStoriaModifiche"), parent), m_context(context), m_patientNumber(patientNumber) {
    setWindowTitle(QStringLiteral("QO-TARN - STORIA MODIFICHE DEL CASO"));
    setSizeTwips(11700, 6600);
    setEscapeMode(EscapeMode::Close);

    lbCaso = new QLabel(this);
    nameControl(lbCaso, QStringLiteral("lbCaso"));
    lbCaso->setTextFormat(Qt::PlainText);
    lbNumRec = new QLabel(this);
    nameControl(lbNumRec, QStringLiteral("lbNumRec"));
    lbNumRec->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    GrigliaStoria = new QTableWidget(0, ColumnCount, this);
    nameControl(GrigliaStoria, QStringLiteral("GrigliaStoria"), QStringLiteral("storia modifiche del caso"));
    // The captions, ColumnCount and the texts list in CaricaStoria share one column order, so a
    // new column has to be added to all three.
    GrigliaStoria->setHorizontalHeaderLabels({QStringLiteral("Momento"), QStringLiteral("Postazione"),
                                              QStringLiteral("Utente"), QStringLiteral("Tabella"),
                                              QStringLiteral("Operazione"), QStringLiteral("Campi modificati")});
    GrigliaStoria->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrigliaStoria->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrigliaStoria->setSelectionMode(QAbstractItemView::SingleSelection);
    GrigliaStoria->setWordWrap(true);
    // A row of an insert or a deletion lists every field of the row: it scrolls by pixel, not row by row.
    GrigliaStoria->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    GrigliaStoria->verticalHeader()->hide();
    // The last column, the modified fields, has the longest texts and takes the width the others
    // leave.
    GrigliaStoria->horizontalHeader()->setStretchLastSection(true);

    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("CHIUDI"), this);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    heading->addWidget(lbCaso, 1);
    heading->addWidget(lbNumRec);
    layout->addLayout(heading);
    layout->addWidget(GrigliaStoria, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    layout->addLayout(buttons);
}

// CaricaStoria has already shown the error when it returns false, so here the failure is only
// recorded; on success the flag is left as it was.
void frmStoriaModifiche::onLoad() {
    if (!CaricaStoria()) {
        PanelOpenOk() = false;
    }
}

bool frmStoriaModifiche::CaricaStoria() {
    lbCaso->setText(QStringLiteral("Caso N. %1").arg(m_patientNumber));
    Database& registry = m_context.registry();
    // The filter carries the patient number and leaves its second part unset. The rows keep the
    // order in which the entries are returned, as nothing here sorts them.
    const Result<QList<AuditEntry>> entries = readAuditTrail(registry, {m_patientNumber, std::nullopt});
    if (!entries) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + entries.error());
        return false;
    }
    // The fields read in their table's order.
    QHash<QString, QStringList> columnOrders;
    // The rows must exist before the loop, because setItem does not add them.
    GrigliaStoria->setRowCount(static_cast<int>(entries->size()));
    int row = 0;
    for (const AuditEntry& entry : *entries) {
        // Column names are looked up once per table and kept: 40 entries over 2 tables cost 2
        // lookups. A failed lookup is stored as an empty list, so it neither stops the loading nor
        // is tried again for that table.
        if (!columnOrders.contains(entry.tabella)) {
            columnOrders.insert(entry.tabella, registry.columnNames(entry.tabella).value_or(QStringList()));
        }
        const std::optional<QDateTime> moment = parseDbDateTime(entry.momento);
        // A moment that cannot be parsed is shown as stored rather than left blank. The database
        // role follows the system user in brackets, and the brackets are omitted when the role is
        // empty. The modified fields become one line each within a single cell.
        const QStringList texts{moment ? generalDateText(*moment) : entry.momento,
                                entry.postazione,
                                entry.ruoloDatabase.isEmpty()
                                    ? entry.utenteSistema
                                    : entry.utenteSistema + QStringLiteral(" (") + entry.ruoloDatabase + u')',
                                entry.tabella + QStringLiteral(" #") + QString::number(entry.idRiga),
                                entry.operazione,
                                auditFieldLines(entry.campi, columnOrders.value(entry.tabella)).join(u'\n')};
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setToolTip(texts[column]);
            // The table takes ownership of the item and deletes the one it replaces, so loading
            // again does not leak cells.
            GrigliaStoria->setItem(row, column, item);
        }
        ++row;
    }
    // Columns come first: with word wrap on, the height a row needs depends on the width of its
    // columns.
    GrigliaStoria->resizeColumnsToContents();
    GrigliaStoria->resizeRowsToContents();
    // A long list of fields shows its first lines; the whole of it is the cell's tooltip (and its text).
    const int tallest = GrigliaStoria->fontMetrics().lineSpacing() * kShownFieldLines + 8;
    for (int shown = 0; shown < GrigliaStoria->rowCount(); ++shown) {
        if (GrigliaStoria->rowHeight(shown) > tallest) {
            GrigliaStoria->setRowHeight(shown, tallest);
        }
    }
    lbNumRec->setText(QStringLiteral("N. voci : %1").arg(entries->size()));
    return true;
}
