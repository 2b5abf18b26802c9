// The column chooser of the registry's listing.
#include "registry/ui/frmSelettoreColonneGriglia.h"

#include "ui/ControlNames.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Lets the user show or hide the columns of a grid through a list of checkable entries. The
// constructor builds the controls, connects the signals and then fills the list from the grid;
// after that a changed check mark travels through itemChanged to applyMark, which sets the
// column's visibility at once. An entry's row in the list is the column's index in the model, and
// nothing else links the two. The grid is held by reference, so it has to outlive the panel.
frmSelettoreColonneGriglia::frmSelettoreColonneGriglia(AppContext& /*context*/, QTableView& grid, QWidget* parent)
    : QoPanel(QStringLiteral("frmSelettoreColonneGriglia"), parent), m_grid(grid) {
    // CustomizeWindowHint drops the default title bar decorations, so lbTitolo serves as the title
    // and Image2 as the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setEscapeMode(EscapeMode::Close);

    auto label = [this](const QString& name, const QString& text) {
        auto* made = new QLabel(text, this);
        nameControl(made, name);
        made->setWordWrap(true);
        return made;
    };
    lbTitolo = label(QStringLiteral("lbTitolo"), QStringLiteral("SELEZIONE VISIBILITA' COLONNE DELLA TABELLA DATI"));
    QFont bold = lbTitolo->font();
    bold.setBold(true);
    lbTitolo->setFont(bold);
    lbTesto1 = label(QStringLiteral("lbTesto1"), QStringLiteral("Questo pannello vi permette di selezionare la "
                                                                "visibilità delle colonne della vostra tabella dati"));
    lbTesto2 =
        label(QStringLiteral("lbTesto2"),
              QStringLiteral("Marcare e/o smarcare le colonne della lista affianco secondo le proprie esigenze"));
    lbTesto3 = label(QStringLiteral("lbTesto3"), QStringLiteral("Per ripristinare la completa visibilità della tabella "
                                                                "dati usate il bottone [COMPLETA]"));

    ListaColonne = new QListWidget(this);
    nameControl(ListaColonne, QStringLiteral("ListaColonne"), QStringLiteral("Colonne della tabella dati"));
    ListaColonne->setSelectionMode(QAbstractItemView::MultiSelection);

    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("COMPLETA"), this);
    cmdRegistra = namedButton(QStringLiteral("cmdRegistra"), QStringLiteral("PROCEDI"), this);
    cmdRegistra->setDefault(true);
    Image2 = new QToolButton(this);
    nameControl(Image2, QStringLiteral("Image2"), QStringLiteral("Chiudi"));
    Image2->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    Image2->setAutoRaise(true);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(lbTitolo, 1);
    top->addWidget(Image2, 0, Qt::AlignTop);
    layout->addLayout(top);
    auto* body = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(lbTesto1);
    texts->addWidget(lbTesto2);
    texts->addWidget(lbTesto3);
    texts->addStretch();
    body->addLayout(texts, 1);
    body->addWidget(ListaColonne, 1);
    layout->addLayout(body);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addStretch();
    buttons->addWidget(cmdRegistra);
    layout->addLayout(buttons);
    resize(twips(7200), twips(5400));

    // Connected before the first fill, so the fill itself emits itemChanged into applyMark;
    // m_filling keeps those signals from reaching the grid.
    connect(ListaColonne, &QListWidget::itemChanged, this, &frmSelettoreColonneGriglia::applyMark);
    // Works through the marks, not the grid: an entry going from unchecked to checked emits
    // itemChanged and applyMark shows its column, while an entry already checked emits nothing.
    connect(Command1, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < ListaColonne->count(); ++i) {
            ListaColonne->item(i)->setCheckState(Qt::Checked);
        }
    });
    connect(cmdRegistra, &QPushButton::clicked, this, &QDialog::accept);
    // Closes with the same result as PROCEDI: the marks have already been applied, so there is no
    // pending choice to discard.
    connect(Image2, &QToolButton::clicked, this, &QDialog::accept);

    CompilaListaColonne();
}

void frmSelettoreColonneGriglia::onActivate() {
    centreOnOwner(*this);
}

void frmSelettoreColonneGriglia::CompilaListaColonne() {
    // The item joins the list in its constructor, so setFlags already emits itemChanged while no
    // check state is set. Without this flag applyMark would read that as unchecked and hide the
    // column, and isColumnHidden below would then report it hidden.
    m_filling = true;
    ListaColonne->clear();
    if (const QAbstractItemModel* model = m_grid.model()) {
        for (int column = 0; column < model->columnCount(); ++column) {
            auto* item = new QListWidgetItem(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                                             ListaColonne);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(m_grid.isColumnHidden(column) ? Qt::Unchecked : Qt::Checked);
        }
    }
    m_filling = false;
}

void frmSelettoreColonneGriglia::applyMark(QListWidgetItem* item) {
    if (m_filling || item == nullptr) {
        return;
    }
    // The bound matters if the model has lost columns since the fill: with 12 entries and 10
    // columns left, row 11 is ignored.
    const int column = ListaColonne->row(item);
    if (m_grid.model() != nullptr && column < m_grid.model()->columnCount()) {
        m_grid.setColumnHidden(column, item->checkState() != Qt::Checked);
    }
}
