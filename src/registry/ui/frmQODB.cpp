// The registry browser frmQODB.
#include "registry/ui/frmQODB.h"

#include "assessment/ScoreMath.h"
#include "assessment/ScoreText.h"
#include "assessment/TracingStore.h"
#include "context/AppContext.h"
#include "core/Clock.h"
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "core/Utilities.h"
#include "registry/ui/frmPrintTabulato.h"
#include "registry/ui/frmSelettoreColonneGriglia.h"
#include "ui/ControlNames.h"
#include "ui/ScreenShot.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QSvgRenderer>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {

// The sentence of a deletion question that says the attached pictures go too (nothing without pictures; a count that
// could not be read says so in general).
QString picturesGoingText(const Result<qint64>& pictures) {
    if (pictures && *pictures == 0) {
        return {};
    }
    return kBlankLine +
           (pictures ? QStringLiteral("Sono rimosse anche le %1 immagini allegate e le loro copie.").arg(*pictures)
                     : QStringLiteral("Sono rimosse anche le immagini allegate e le loro copie."));
}

const QString kNoChart = QStringLiteral("Per grafico aprite il tracciato");
// The patient grid's place; the group area, when shown, takes its top.
const QRect kPatientGridPlace = twipsRect(120, 1320, 11340, 3300);

// The trimmed tooltip doubles as the caption and as the text given to nameControl, while the
// tooltip keeps its spaces: " colonne" gives a button reading "colonne". No position is set, since
// layOutButtonRows places these buttons later.
QToolButton* pictureButton(const QString& name, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(tooltip.trimmed());
    button->setToolTip(tooltip);
    nameControl(button, name, tooltip.trimmed());
    return button;
}

// The picture of a stored chart file: SVG text or a bitmap (PNG); a null pixmap when it is neither.
QPixmap chartPicture(const QByteArray& bytes, const QSize& size) {
    // The kind is judged by content: bytes holding "<svg" anywhere are treated as SVG and never
    // tried as a bitmap. An SVG the renderer rejects therefore ends as a null pixmap, which makes
    // showChart put up the placeholder.
    if (bytes.contains("<svg")) {
        QSvgRenderer renderer(bytes);
        if (!renderer.isValid()) {
            return {};
        }
        QPixmap picture(size);
        // A new QPixmap has undefined content, and an SVG need not paint its whole background, so
        // the white fill has to come before the rendering.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        renderer.render(&painter);
        return picture;
    }
    QPixmap picture;
    if (!picture.loadFromData(bytes)) {
        return {};
    }
    // Scaling keeps the proportions, so the result can be narrower or lower than the label; the
    // label's centred alignment places it. The SVG branch instead draws over the full size.
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The looks of the grids' columns: the case number in red bold, the surname on yellow, the follow-up ordinal
// centred in bold on yellow, the index in bold, the level centred with its colour and its text.
class GridColumnStyle final : public QStyledItemDelegate {
public:
    GridColumnStyle(const QList<ListColumn>& columns, QObject* parent)
        : QStyledItemDelegate(parent), m_columns(columns) {}

protected:
    // The base call fills the option from the model first; the looks then override parts of it, so
    // the order matters. The tests are separate and not exclusive: Ordinal passes three of them
    // and ends yellow, bold and centred.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // A model column beyond the list has no look to apply and keeps the standard drawing. The
        // test also protects the indexing on the next line.
        if (index.column() < 0 || index.column() >= m_columns.size()) {
            return;
        }
        const ColumnLook look = m_columns[index.column()].look;
        if (look == ColumnLook::Key) {
            option->font.setBold(true);
            option->palette.setColor(QPalette::Text, Qt::red);
        }
        if (look == ColumnLook::Highlight || look == ColumnLook::Ordinal) {
            option->backgroundBrush = QColor(Qt::yellow);
        }
        if (look == ColumnLook::Ordinal || look == ColumnLook::Bold) {
            option->font.setBold(true);
        }
        if (look == ColumnLook::Ordinal || look == ColumnLook::Level) {
            option->displayAlignment = Qt::AlignCenter;
        }
        if (look == ColumnLook::Level) {
            static const QColor levels[] = {QColor(0, 160, 0), QColor(230, 160, 0), QColor(200, 0, 0)};
            // toInt() turns a missing value into 0, which is a real level here, so the null test
            // below keeps a tracing without an index from showing the green sign. A stored 2 picks
            // the third colour, red; 3 or -1 keeps the plain text.
            const int level = index.data(Qt::EditRole).toInt();
            if (!index.data(Qt::EditRole).isNull() && level >= 0 && level < 3) {
                option->features |= QStyleOptionViewItem::HasDecoration;
                QPixmap sign(12, 12);
                sign.fill(levels[level]);
                option->icon = QIcon(sign);
                option->decorationSize = sign.size();
                option->text = indexLevelText(level);
            }
        }
    }

private:
    QList<ListColumn> m_columns;
};

} // namespace

// ---- GroupDropArea

GroupDropArea::GroupDropArea(QWidget* parent) : QFrame(parent) {
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("GroupDropArea { background: #c0c0c0; }"));
}

// A drag that does not carry the column format is left unaccepted, so Qt shows it as refused and
// sends no drop for it.
void GroupDropArea::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kColumnFormat))) {
        event->acceptProposedAction();
    }
}

// The payload is the column number as decimal text, written by frmQODB::eventFilter: "3" comes out
// as 3. Text that is not a number is ignored here, while the range is checked by frmQODB::groupBy.
void GroupDropArea::dropEvent(QDropEvent* event) {
    bool isNumber = false;
    const int column = event->mimeData()->data(QString::fromLatin1(kColumnFormat)).toInt(&isNumber);
    if (isNumber) {
        event->acceptProposedAction();
        emit columnDropped(column);
    }
}

// ---- frmQODB

frmQODB::frmQODB(AppContext& context, QWidget* parent)
    : QoPanel(QStringLiteral("frmQODB"), parent), m_context(context),
      m_patients(new PatientListModel(context.registry(), this)),
      m_tracings(new TracingListModel(context.registry(), this)) {
    setWindowTitle(QStringLiteral("QO-TARN - MODULO DI GESTIONE REGISTRO"));
    setSizeTwips(11700, 8700);
    // The index and the totals read as on the tracing panel, in the grid and in whatever is taken from it.
    m_tracings->setScoreText([](double score) { return formatScore(score); });
    // The constructor makes controls and reads no cases. Filter entries and button widths come in
    // onLoad, and the rows come with the first CollegaADOControlloPazienti.
    buildControls();
    buildToolbar();
}

frmQODB::~frmQODB() = default;

// Creates, names and connects the controls, with the panel or a child of it as Qt parent, which
// deletes them. Buttons made here get their places in layOutButtonRows, because their widths
// depend on the final font.
void frmQODB::buildControls() {
    txtFrammento = new QLineEdit(this);
    nameControl(txtFrammento, QStringLiteral("txtFrammento"), QStringLiteral("Cognome"));
    txtFrammento->setGeometry(twipsRect(120, 540, 2400, 330));
    txtFrammento->installEventFilter(this);
    // textEdited reports typing but not changes made by code. Code that clears the box must
    // therefore ask for the list itself, and in return the list is not read twice.
    connect(txtFrammento, &QLineEdit::textEdited, this, &frmQODB::onFragmentEdited);

    Command4 = pictureButton(QStringLiteral("Command4"), QStringLiteral("Lista cognomi completa"), this);
    // The complete list is every case: a filter left active would keep narrowing it unseen.
    connect(Command4, &QToolButton::clicked, this, [this] {
        // clear() emits no textEdited, so nothing is read yet. Fragment and filter are both reset
        // before onFragmentEdited at the end reads the list, which then happens once and without
        // either restriction.
        txtFrammento->clear();
        m_filter = PatientFilter::None;
        ListaFiltri->setCurrentIndex(-1);
        ListaFiltri->show(); // "Nessuna lista filtro attiva, grazie!"
        showActiveFilter();
        onFragmentEdited(QString());
    });

    imgFiltri = pictureButton(QStringLiteral("imgFiltri"), QStringLiteral("lista filtri"), this);
    ListaFiltri = new QComboBox(this);
    nameControl(ListaFiltri, QStringLiteral("ListaFiltri"), QStringLiteral("lista filtri"));
    ListaFiltri->setPlaceholderText(QStringLiteral("Nessuna lista filtro attiva, grazie!"));
    connect(imgFiltri, &QToolButton::clicked, this, &frmQODB::toggleFilterList);
    // activated is emitted for a choice by the user and not for setCurrentIndex in code, so the
    // resets to -1 elsewhere do not come back into onFilterChosen.
    connect(ListaFiltri, &QComboBox::activated, this, &frmQODB::onFilterChosen);
    lbFiltroAttivo = new QLabel(this);
    nameControl(lbFiltroAttivo, QStringLiteral("lbFiltroAttivo"));
    lbFiltroAttivo->setTextFormat(Qt::PlainText);
    lbFiltroAttivo->setStyleSheet(
        QStringLiteral("QLabel { color: #7a0000; background: #ffe9b3; border: 1px solid #d9a400; padding: 0 4px; }"));
    lbFiltroAttivo->hide();

    lbNumRec = new QLabel(this);
    nameControl(lbNumRec, QStringLiteral("lbNumRec"));
    // Room enough for "N. recs : " and six digits; the filter list and the active filter's name take the rest.
    lbNumRec->setGeometry(twipsRect(10200, 540, 1380, 330));

    imgGruppi = pictureButton(QStringLiteral("imgGruppi"), QStringLiteral("gruppi"), this);
    imgColonne = pictureButton(QStringLiteral("imgColonne"), QStringLiteral(" colonne"), this);
    imgAnteprimaTabulato =
        pictureButton(QStringLiteral("imgAnteprimaTabulato"), QStringLiteral("tabulato della griglia casi"), this);
    ImgCharting = pictureButton(QStringLiteral("ImgCharting"), QStringLiteral("cinetica follow-up"), this);
    imgEsportaStatistiche =
        pictureButton(QStringLiteral("imgEsportaStatistiche"), QStringLiteral("esporta per statistica"), this);
    // This switches visibility and nothing more. The grid's shrinking and the group counts follow
    // from the show or hide event, which eventFilter passes to placeGroupArea.
    connect(imgGruppi, &QToolButton::clicked, this, [this] {
        if (GrigliaDati->isVisible()) {
            PannelloGruppi->setVisible(PannelloGruppi->isHidden());
        }
    });
    connect(imgColonne, &QToolButton::clicked, this, &frmQODB::showColumnChooser);
    connect(imgAnteprimaTabulato, &QToolButton::clicked, this, &frmQODB::showListingPreview);
    connect(ImgCharting, &QToolButton::clicked, this, &frmQODB::showTrend);
    connect(imgEsportaStatistiche, &QToolButton::clicked, this, &frmQODB::exportStatistics);

    PannelloGruppi = new GroupDropArea(this);
    nameControl(PannelloGruppi, QStringLiteral("PannelloGruppi"), QStringLiteral("gruppi"));
    PannelloGruppi->setGeometry(twipsRect(120, 1320, 11340, 900));
    lbGruppi = new QLabel(PannelloGruppi);
    nameControl(lbGruppi, QStringLiteral("lbGruppi"));
    lbGruppi->setGeometry(twipsRect(60, 30, 11220, 270));
    ListaGruppi = new QListWidget(PannelloGruppi);
    nameControl(ListaGruppi, QStringLiteral("ListaGruppi"), QStringLiteral("gruppi"));
    ListaGruppi->setGeometry(twipsRect(60, 300, 11220, 570));
    PannelloGruppi->hide();
    PannelloGruppi->installEventFilter(this); // the grid makes room for it whenever it shows
    connect(PannelloGruppi, &GroupDropArea::columnDropped, this, &frmQODB::groupBy);

    GrigliaDati = new QTableView(this);
    nameControl(GrigliaDati, QStringLiteral("GrigliaDati"), QStringLiteral("casi del registro"));
    GrigliaDati->setGeometry(kPatientGridPlace);
    // The model must be set before the two steps that follow: configureGrid hides columns that
    // exist only once the header knows the model, and setModel replaces the selection model whose
    // signal is connected below.
    GrigliaDati->setModel(m_patients);
    configureGrid(GrigliaDati, patientGridColumns());
    // Mouse events of a header arrive at its viewport, so the filter is installed there and not on
    // the header. eventFilter compares with the same object to start the column drag.
    GrigliaDati->horizontalHeader()->viewport()->installEventFilter(this);
    connect(GrigliaDati->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &frmQODB::onPatientChanged);
    connect(GrigliaDati, &QTableView::doubleClicked, this, &frmQODB::onApriScheda);

    GrigliaTracciati = new QTableView(this);
    nameControl(GrigliaTracciati, QStringLiteral("GrigliaTracciati"), QStringLiteral("tracciati del caso"));
    GrigliaTracciati->setGeometry(twipsRect(120, 4700, 6600, 3000));
    // Same order as for the patient grid: model first, then column setup, then the connection to
    // the selection model that came with it.
    GrigliaTracciati->setModel(m_tracings);
    configureGrid(GrigliaTracciati, tracingGridColumns());
    connect(GrigliaTracciati->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &frmQODB::onTracingChanged);
    connect(GrigliaTracciati, &QTableView::doubleClicked, this, &frmQODB::onApriTracciato);

    // Builds a chart label and its placeholder in the same rectangle and stores them through the
    // references to the member pointers. Both start hidden; showChart later shows one of the two,
    // or onTracingChanged hides both.
    const auto chartPair = [this](QLabel*& chart, QLabel*& placeholder, const QString& chartName,
                                  const QString& placeholderName, int chartLeft) {
        chart = new QLabel(this);
        nameControl(chart, chartName, chartName);
        chart->setGeometry(twipsRect(chartLeft, 4700, 2340, 3000));
        chart->setAlignment(Qt::AlignCenter);
        placeholder = new QLabel(kNoChart, this);
        nameControl(placeholder, placeholderName);
        placeholder->setGeometry(chart->geometry());
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setWordWrap(true);
        chart->hide();
        placeholder->hide();
    };
    chartPair(GraficoRadiante, NoGraficoRadiante, QStringLiteral("GraficoRadiante"),
              QStringLiteral("NoGraficoRadiante"), 6780);
    chartPair(GraficoVenn, noGraficoVenn, QStringLiteral("GraficoVenn"), QStringLiteral("noGraficoVenn"), 9180);

    Image2 = pictureButton(QStringLiteral("Image2"), QStringLiteral("elimina solo tracciato"), this);
    connect(Image2, &QToolButton::clicked, this, &frmQODB::onEliminaTracciato);
    imgEliminaRiga =
        pictureButton(QStringLiteral("imgEliminaRiga"), QStringLiteral("elimina caso e relativi tracciati"), this);
    // The button passes false and the toolbar passes true to the same method. With false the
    // question names the patient, and the browser closes itself once the registry has no cases
    // left.
    connect(imgEliminaRiga, &QToolButton::clicked, this, [this] { onEliminaCaso(false); });

    cmdApriSchedaPolizza = namedButton(QStringLiteral("cmdApriSchedaPolizza"), QStringLiteral("APRI SCHEDA"), this);
    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("NUOVO CASO"), this);
    Command3 = namedButton(QStringLiteral("Command3"), QStringLiteral("NUOVO FOLLOWUP"), this);
    CmdApriTracciato = namedButton(QStringLiteral("CmdApriTracciato"), QStringLiteral("APRI TRACCIATO"), this);
    Command6 = namedButton(QStringLiteral("Command6"), QStringLiteral("STAMPA VIDEO"), this);
    cmdStoria = namedButton(QStringLiteral("cmdStoria"), QStringLiteral("STORIA MODIFICHE"), this);
    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("CHIUDI"), this);
    connect(cmdApriSchedaPolizza, &QPushButton::clicked, this, &frmQODB::onApriScheda);
    connect(Command2, &QPushButton::clicked, this, &frmQODB::onNuovoCaso);
    connect(Command3, &QPushButton::clicked, this, &frmQODB::onNuovoFollowUp);
    connect(CmdApriTracciato, &QPushButton::clicked, this, &frmQODB::onApriTracciato);
    connect(Command6, &QPushButton::clicked, this, &frmQODB::onStampaVideo);
    connect(cmdStoria, &QPushButton::clicked, this, &frmQODB::onStoria);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
}

// The actions call the methods the picture buttons use, with two differences: the deletion passes
// true, and "Stampa tabulato" goes to printListing, which prints without a header and without the
// row check of the picture button.
void frmQODB::buildToolbar() {
    tlbMain = new QToolBar(this);
    nameControl(tlbMain, QStringLiteral("tlbMain"), QStringLiteral("barra strumenti"));
    tlbMain->setGeometry(twipsRect(0, 0, 11700, 450));
    const auto add = [this](const QString& tooltip, auto slot) {
        QAction* action = tlbMain->addAction(tooltip, this, slot);
        action->setToolTip(tooltip);
        return action;
    };
    add(QStringLiteral("Filtri colonne"), [this] { showColumnChooser(); });
    add(QStringLiteral("Elimina riga caso"), [this] { onEliminaCaso(true); });
    add(QStringLiteral("Stampa tabulato"), [this] { printListing(); });
    tlbMain->addSeparator();
    // The filter list works, so "filtro" shows it as imgFiltri does instead of telling that it is disabled.
    add(QStringLiteral("filtro"), [this] { toggleFilterList(); });
    add(QStringLiteral("cinetica follow-up"), [this] { showTrend(); });
}

// The position in the column list is used as the model's column number, here for hiding and in
// GridColumnStyle for the looks. The list must therefore keep the order of the model's columns.
void frmQODB::configureGrid(QTableView* grid, const QList<ListColumn>& columns) {
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(20);
    // setItemDelegate does not take ownership, so the grid is given as the delegate's parent to
    // have it deleted along with the grid.
    grid->setItemDelegate(new GridColumnStyle(columns, grid));
    for (qsizetype column = 0; column < columns.size(); ++column) {
        grid->setColumnHidden(static_cast<int>(column), !columns[column].shown);
    }
}

void frmQODB::onLoad() {
    layOutButtonRows();
    NoGraficoRadiante->hide();
    noGraficoVenn->hide();
    // The order of these texts matters: onFilterChosen casts the entry's position to
    // PatientFilter, and activeFilterText goes back from the filter to the entry the same way. The
    // texts are made for today's date.
    ListaFiltri->addItems(patientFilterTexts(now().date()));
    // Index -1 means no entry is chosen, so the box shows its placeholder and not the first
    // filter, which would look active without being so.
    ListaFiltri->setCurrentIndex(-1);
    lbGruppi->setText(
        QStringLiteral("Per raggruppare i criteri di polizza trascinate le testate di colonna in questa area grigia"));
}

void frmQODB::layOutButtonRows() {
    // The captions decide the widths once the skin has set the font and padding.
    constexpr int kGap = 4;
    const QRect search = twipsRect(2580, 540, 7560, 330);
    // The list takes nine twentieths of the search strip. With a strip of 500 pixels it gets 225,
    // and the two buttons share 500 - 225 - 4 = 271 to its left. Multiplying before dividing keeps
    // the integer result exact enough.
    const int listWidth = search.width() * 9 / 20;
    spreadInRow({Command4, imgFiltri}, search.adjusted(0, 0, -listWidth - kGap, 0), kGap);
    ListaFiltri->setGeometry(search.adjusted(search.width() - listWidth, 0, 0, 0));
    // The label lies exactly over the filter list. showActiveFilter shows it only while the list
    // is hidden, so the two do not cover each other.
    lbFiltroAttivo->setGeometry(ListaFiltri->geometry());
    spreadInRow({imgGruppi, imgColonne, imgAnteprimaTabulato, ImgCharting, imgEsportaStatistiche},
                twipsRect(120, 930, 11340, 330), kGap);
    spreadInRow({Image2, imgEliminaRiga}, twipsRect(120, 7760, 6600, 330), kGap);
    // The case's history sits under the charts, beside the deletions: the row of the panel's commands is full.
    spreadInRow({cmdStoria}, twipsRect(9180, 7760, 2280, 330), kGap);
    spreadInRow({cmdApriSchedaPolizza, Command2, Command3, CmdApriTracciato, Command6, Command1},
                twipsRect(120, 8160, 11340, 420), kGap);
}

// Reads the case list for a fragment and the current filter, then brings the count, the groups,
// the focused row and the tracing list into step with it. True means at least one case was found;
// false covers both a failed read and an empty result.
bool frmQODB::CollegaADOControlloPazienti(const QString& fragment) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = m_patients->select(fragment, m_filter, now().date());
    // Restored directly after the read, before a branch can show a panel or return, so the wait
    // cursor does not stay on over an error message.
    QApplication::restoreOverrideCursor();
    lbNumRec->setText(m_patients->countText());
    if (!read) {
        // A read that fails without an error text is not announced, but it still takes the steps
        // below and returns false.
        if (!m_patients->lastError().isEmpty()) {
            ShowOkPanel(kColourRed, QStringLiteral("ACCESSO CRITICO AI DATI TABELLA PAZIENTI ") + kLineBreak +
                                        m_patients->lastError() + kBlankLine + QStringLiteral("Sorgente : ") +
                                        QStringLiteral("AdodcPazienti") + kLineBreak + m_context.registry().path());
        }
        // Moves the tracing list off the previous case, so its tracings do not stay beside a
        // patient list that could not be read. The direct call then brings the charts into line.
        m_tracings->select(0);
        onTracingChanged();
        return false;
    }
    // Placed before the test for an empty list, so that the groups are counted again even when the
    // new search finds nothing. Otherwise the counts of the previous search would remain.
    if (m_groupColumn >= 0) {
        refreshGroups();
    }
    if (m_patients->totalRows() == 0) {
        m_tracings->select(0);
        onTracingChanged();
        return false;
    }
    GrigliaDati->selectRow(0); // the focus moving to the first row points the tracing list at its case
    // Selecting row 0 emits no signal when that row is already current, although it may now hold
    // another case. Comparing the numbers catches this, and onPatientChanged is then called by
    // hand.
    if (m_tracings->patientNumber() != selectedPatientNumber()) {
        onPatientChanged();
    }
    return true;
}

// Loads the tracings of one case and shows the charts of the first. It returns false after a
// failed read, which it reports, and for a case without tracings, where onTracingChanged is called
// directly because there is no row to select.
bool frmQODB::PuntaADOControlloTracciati(qint64 patientNumber) {
    if (!m_tracings->select(patientNumber)) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + kLineBreak + m_tracings->lastError());
        return false;
    }
    if (m_tracings->totalRows() == 0) {
        onTracingChanged();
        return false;
    }
    // The counter tells whether selecting row 0 has already run onTracingChanged. If it was 7 and
    // is now 8, the charts are loaded; if it is still 7, the row was already current, no signal
    // came, and the call below does the work.
    const int shown = m_tracingsShown;
    GrigliaTracciati->selectRow(0); // the focus moving to the first row shows its charts
    if (m_tracingsShown == shown) {
        onTracingChanged();
    }
    return true;
}

// Without a current row the model is asked for row -1. onPatientChanged, onApriScheda and onStoria
// act only on a number above zero, so they rely on the model giving no positive number in that
// case.
qint64 frmQODB::selectedPatientNumber() const {
    return m_patients->patientNumber(currentPatientRow());
}

// Follows the current index, which is the focused row, and not the selection. An invalid index
// reports row -1, which callers test as "no row".
int frmQODB::currentPatientRow() const {
    return GrigliaDati->selectionModel()->currentIndex().row();
}

int frmQODB::currentTracingRow() const {
    return GrigliaTracciati->selectionModel()->currentIndex().row();
}

// Runs for each edit of the box. The active filter keeps applying, and trimming makes a fragment
// of blanks equal to an empty one.
void frmQODB::onFragmentEdited(const QString& text) {
    CollegaADOControlloPazienti(text.trimmed());
}

void frmQODB::onFilterChosen(int entry) {
    // The list must be hidden before showActiveFilter runs, because the label appears only when
    // the list is hidden.
    ListaFiltri->hide();
    // The entry's position becomes the filter through a cast, so the range is tested first; -1 or
    // a position past the last filter falls back to None.
    m_filter = entry >= 0 && entry < kPatientFilterCount ? static_cast<PatientFilter>(entry) : PatientFilter::None;
    if (m_filter == PatientFilter::None) {
        ListaFiltri->setCurrentIndex(-1);
    }
    showActiveFilter();
    CollegaADOControlloPazienti(txtFrammento->text().trimmed());
}

void frmQODB::toggleFilterList() {
    ListaFiltri->setVisible(ListaFiltri->isHidden());
    showActiveFilter();
}

void frmQODB::showActiveFilter() {
    // The list hides once an entry is chosen; the label in its place keeps the filter in sight while it narrows the
    // list, and the list shows its entry when it is opened again.
    // A long entry is shortened on sight; its tooltip and its accessible name give it whole.
    const bool active = m_filter != PatientFilter::None;
    const QString whole = active ? QStringLiteral("Filtro: ") + activeFilterText() : QString();
    const QMargins margins = lbFiltroAttivo->contentsMargins();
    // The 8 stands for the label's padding, 4 pixels on the left and 4 on the right in its style
    // sheet. A label 200 pixels wide without margins leaves 192 for the text. A label too narrow
    // for this would give a negative width, which std::max turns into 0.
    const int room = lbFiltroAttivo->width() - margins.left() - margins.right() - 8;
    lbFiltroAttivo->setText(lbFiltroAttivo->fontMetrics().elidedText(whole, Qt::ElideRight, std::max(room, 0)));
    lbFiltroAttivo->setToolTip(whole);
    lbFiltroAttivo->setAccessibleName(whole);
    // isHidden() asks whether the list itself was hidden. isVisible() would also be false while
    // the whole panel is not yet on screen, and the label would then be shown together with the
    // list.
    lbFiltroAttivo->setVisible(active && ListaFiltri->isHidden());
}

QString frmQODB::activeFilterText() const {
    // With no filter active the cast is not attempted, so the list's texts are looked up just for
    // a chosen filter.
    return m_filter == PatientFilter::None ? QString() : ListaFiltri->itemText(static_cast<int>(m_filter));
}

void frmQODB::placeGroupArea() {
    // The area takes the top of the grid's place, as a grid's own grouping area does: neither covers the other.
    const bool shown = !PannelloGruppi->isHidden();
    // Moves the grid's top edge down by the area's height and leaves the bottom where it is: an
    // area 60 pixels high makes the grid 60 pixels shorter. Starting from the fixed rectangle
    // avoids shrinking it again on each call.
    GrigliaDati->setGeometry(shown ? kPatientGridPlace.adjusted(0, PannelloGruppi->height(), 0, 0) : kPatientGridPlace);
    if (shown) {
        PannelloGruppi->raise();
        // Needed on showing even when no column is grouped, because the area then displays the
        // total, which may have changed while it was hidden.
        refreshGroups();
    }
}

void frmQODB::onPatientChanged() {
    const qint64 number = selectedPatientNumber();
    // Without a valid case the tracing list is left as it is; CollegaADOControlloPazienti empties
    // it itself when the patient list has no rows.
    if (number > 0) {
        PuntaADOControlloTracciati(number);
    }
}

void frmQODB::onTracingChanged() {
    // Counted before the early return, so that PuntaADOControlloTracciati can see that this ran
    // even if no row was current.
    ++m_tracingsShown;
    const int row = currentTracingRow();
    if (row < 0) {
        for (QLabel* chart : {GraficoRadiante, GraficoVenn, NoGraficoRadiante, noGraficoVenn}) {
            chart->hide();
        }
        return;
    }
    const Result<TracingCharts> charts = loadTracingCharts(m_context.registry(), m_tracings->rowId(row));
    // A failed load is treated like a tracing without charts: the empty value makes showChart put
    // up both placeholders, and moving through the rows is not interrupted by an error panel.
    const TracingCharts shown = charts ? *charts : TracingCharts{};
    showChart(shown.grafoBase, shown.tooltip, GraficoRadiante, NoGraficoRadiante);
    showChart(shown.grafoVenn, shown.tooltip, GraficoVenn, noGraficoVenn);
}

// Leaves exactly one of the pair showing. Missing bytes and bytes that cannot be turned into a
// picture both lead to the placeholder.
void frmQODB::showChart(const QByteArray& bytes, const QString& tooltip, QLabel* chart, QLabel* placeholder) {
    const QPixmap picture = bytes.isEmpty() ? QPixmap() : chartPicture(bytes, chart->size());
    if (picture.isNull()) {
        // Drops the old pixmap as well as hiding the label, so the picture of the previous tracing
        // is not kept behind the placeholder.
        chart->clear();
        chart->hide();
        placeholder->show();
        placeholder->raise();
        return;
    }
    chart->setPixmap(picture);
    chart->setToolTip(tooltip);
    chart->show();
    chart->raise();
    placeholder->hide();
}

void frmQODB::groupBy(int column) {
    // The drop area checks only that the payload is a number, so the range is tested here. A
    // column outside the list becomes -1, which refreshGroups reads as no grouping.
    m_groupColumn = column >= 0 && column < patientGridColumns().size() ? column : -1;
    refreshGroups();
}

// Rebuilds the group list from nothing: a single line with the total when no column is grouped,
// otherwise one line for each value the model returns with its count. After a failed count the
// list stays empty, because it was cleared first.
void frmQODB::refreshGroups() {
    ListaGruppi->clear();
    if (m_groupColumn < 0) {
        ListaGruppi->addItem(QStringLiteral("Conteggio ID = %1").arg(m_patients->totalRows()));
        return;
    }
    const ListColumn& column = patientGridColumns()[m_groupColumn];
    const auto groups = m_patients->groupCounts(column.column);
    if (!groups) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + kLineBreak + groups.error());
        return;
    }
    for (const auto& [value, count] : *groups) {
        // A caption A with the value B and a count of 3 gives "A : B (Conteggio ID = 3)".
        ListaGruppi->addItem(QStringLiteral("%1 : %2 (Conteggio ID = %3)").arg(column.caption, value).arg(count));
    }
}

// Serves three watched objects: the group area, the search box and the header of the patient grid.
// Events go on to QoPanel, except for the mouse move that has run a column drag, which ends here.
bool frmQODB::eventFilter(QObject* watched, QEvent* event) {
    // These two events are sent when the area itself is shown or hidden, even if the panel is not
    // on screen, so the grid's place stays right however the visibility was changed.
    if (watched == PannelloGruppi && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        placeGroupArea();
    }
    // A new search begins only when the user moves into the box. Focus also comes back to it when a notice, a
    // question or another panel closes over the browser: the search and the focused case must then stay, or the next
    // action would fall on the first case of the whole list instead of the one the user found.
    if (watched == txtFrammento && event->type() == QEvent::FocusIn && !txtFrammento->text().isEmpty()) {
        // The cast is valid because the event type was tested to be FocusIn just above. Reasons
        // other than the mouse and the two Tab directions leave the search untouched.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            txtFrammento->clear();
            onFragmentEdited(QString());
        }
    }
    // Worked out first because the cast to QMouseEvent below is valid for these types only; the
    // viewport receives many other kinds of event too.
    const bool mouseEvent = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                            event->type() == QEvent::MouseMove;
    if (watched == GrigliaDati->horizontalHeader()->viewport() && mouseEvent) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // Remembers where the press happened. The move handler measures the distance from this
            // point and later uses it to find the dragged column.
            m_headerPress = mouse->position().toPoint();
            m_headerPressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_headerPressed = false;
        } else if (event->type() == QEvent::MouseMove && m_headerPressed &&
                   (mouse->position().toPoint() - m_headerPress).manhattanLength() >=
                       QApplication::startDragDistance()) {
            // Cleared before the drag runs, because exec() has its own event loop and the release
            // that ends the drag may not arrive here. A leftover flag would start another drag on
            // the next move.
            m_headerPressed = false;
            // Taken from the press point, since the pointer may already be over the neighbouring
            // column. The logical index stays the model's column even if header sections are
            // moved; beyond the last column it is -1 and no drag starts.
            const int column = GrigliaDati->horizontalHeader()->logicalIndexAt(m_headerPress);
            if (column >= 0) {
                // The drag takes over the mime data, and Qt deletes the drag object once it has
                // ended, so neither is deleted here.
                auto* mime = new QMimeData;
                mime->setData(QString::fromLatin1(GroupDropArea::kColumnFormat), QByteArray::number(column));
                auto* drag = new QDrag(GrigliaDati->horizontalHeader());
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction);
                return true;
            }
        }
    }
    return QoPanel::eventFilter(watched, event);
}

// Searches the list for a case by number, fetching further rows each time it reaches the end of
// those loaded. When the case is not in the list, for example because the search excludes it, the
// focus stays where it was.
void frmQODB::selectPatientRow(qint64 patientNumber) {
    for (int row = 0;; ++row) {
        if (row == m_patients->rowCount() && m_patients->canFetchMore()) {
            m_patients->fetchMore();
        }
        // Tested again after the fetch, so the loop also ends when a fetch brought no rows.
        if (row >= m_patients->rowCount()) {
            return;
        }
        if (m_patients->patientNumber(row) == patientNumber) {
            GrigliaDati->selectRow(row);
            // Called directly because selecting a row that is already current emits no signal, and
            // the tracings must be read afresh all the same.
            onPatientChanged();
            return;
        }
    }
}

void frmQODB::selectTracingRow(int ordinal, bool last) {
    // Both the last row and the search by ordinal need the complete list, so the remaining rows
    // are loaded first.
    while (m_tracings->canFetchMore()) {
        m_tracings->fetchMore();
    }
    // This is the fallback when the ordinal is not found. With three rows, an ordinal of 2 in row
    // 1 selects row 1; an ordinal of 5 that is absent selects row 2 if last is set and row 0 if
    // not. An ordinal of zero or less skips the search.
    int chosen = last ? m_tracings->rowCount() - 1 : 0;
    for (int row = 0; ordinal > 0 && row < m_tracings->rowCount(); ++row) {
        if (m_tracings->value(row, QStringLiteral("OrdinaleFollowup")).toInt() == ordinal) {
            chosen = row;
        }
    }
    if (chosen >= 0) {
        GrigliaTracciati->selectRow(chosen);
    }
    // Runs even when the selected row was already current, so charts changed in the tracing panel
    // are loaded again.
    onTracingChanged();
}

// ---- actions

void frmQODB::onApriScheda() {
    const qint64 number = selectedPatientNumber();
    if (number <= 0) {
        desktopService().beep();
        return;
    }
    // The number was taken before this call because the new read that follows puts the focus on
    // the first case. selectPatientRow then returns to the case that was open, if it still matches
    // the search.
    m_context.opener().openPatientChart(*this, ChartMode::ExistingChart, number);
    CollegaADOControlloPazienti(txtFrammento->text().trimmed());
    selectPatientRow(number);
}

void frmQODB::onNuovoCaso() {
    ShowTimedNotice(QStringLiteral("APERTURA PANNELLO PER LA COMPILAZIONE [NUOVO CASO]"), 1500);
    m_context.opener().openPatientChart(*this, ChartMode::NewCase, 0);
    // The list is read again whatever became of the new chart, with the present fragment and
    // filter, so a new case that does not match them is not in view.
    CollegaADOControlloPazienti(txtFrammento->text().trimmed());
}

void frmQODB::onApriTracciato() {
    if (m_tracings->rowCount() == 0) {
        return;
    }
    int row = currentTracingRow();
    // With tracings listed but none focused, the first one is opened, and it is selected so that
    // the grid shows which one it is.
    if (row < 0) {
        row = 0;
        GrigliaTracciati->selectRow(0);
    }
    // The case number and the ordinal together identify the tracing to open. They are read now,
    // because the list is read again once the tracing panel closes.
    const qint64 number = m_tracings->value(row, QStringLiteral("NumeroPaziente")).toLongLong();
    const int ordinal = m_tracings->value(row, QStringLiteral("OrdinaleFollowup")).toInt();
    static_cast<void>(m_context.opener().openTracing(*this, TracingMode::OpenStored, {number, ordinal}));
    PuntaADOControlloTracciati(selectedPatientNumber());
    selectTracingRow(ordinal, false);
}

// Plans the follow-up, asks for confirmation, creates the record and then opens it. The record
// already exists while the user fills it in, so leaving without registering has to remove it
// again.
void frmQODB::onNuovoFollowUp() {
    ShowTimedNotice(kLineBreak + QStringLiteral("preparo il ") + kLineBreak + QStringLiteral("[NUOVO FOLLOW-UP]"),
                    1111);
    // The number comes from the tracing list, not from the focused patient row. Zero or less gives
    // a successful result without a plan, so a missing case gets its own notice below and is not
    // reported as a data error.
    const qint64 number = m_tracings->patientNumber();
    const auto plan = number > 0 ? planFollowUp(m_context.registry(), number)
                                 : Result<std::optional<FollowUpPlan>>(std::optional<FollowUpPlan>());
    if (!plan) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + kLineBreak + plan.error());
        return;
    }
    // Two separate tests: the one above catches a failed read, this one a read that worked but
    // offers no follow-up to create. Only after both may the plan be dereferenced twice.
    if (!plan->has_value()) {
        ShowTimedNotice(QStringLiteral("Impossibile creare un follow-up in assenza di record paziente!"), 2222);
        return;
    }
    const FollowUpPlan& planned = **plan;
    const int patientRow = currentPatientRow();
    const QString patient = m_patients->value(patientRow, QStringLiteral("CognomeInChiaro")).toString() + u' ' +
                            m_patients->value(patientRow, QStringLiteral("Nome")).toString();
    const QString question = QStringLiteral("Un nuovo tracciato QO verrà classificato con numero di follow-up ") +
                             kBlankLine + QStringLiteral("[%1° ] per il codice caso").arg(planned.ordinal) +
                             kBlankLine + QStringLiteral("[ ") + planned.codicePaziente + QStringLiteral("]") +
                             QStringLiteral(" Signora : ") + patient + kBlankLine + QStringLiteral("CONFERMATE?");
    if (AskYesNo(kColourRed, question, QStringLiteral("VERIFICA SCELTA OPERATORE")) != kAnswerOk) {
        return;
    }
    const Result<NewFollowUp> created = createFollowUp(m_context.registry(), number, planned);
    if (!created) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ATTENZIONE, UN ERRORE SI E' VERIFICATO DURANTE LA DUPLICAZIONE DEL UN NUOVO "
                                   "TRACCIATO") +
                        kBlankLine + created.error() + QStringLiteral(" dal controllo sorgente :") +
                        QStringLiteral("Tracciati") + kBlankLine + QStringLiteral(" Il pannello sarà chiuso!"));
        // Closes the whole browser, as the message just shown has announced.
        reject();
        return;
    }
    PuntaADOControlloTracciati(number);
    // The new tracing is found by its ordinal; if that is not in the list, the last row is taken.
    selectTracingRow(created->ordinal, true);
    const bool registered = m_context.opener().openTracing(*this, TracingMode::NewFollowUp,
                                                           {number, created->ordinal}) == QDialog::Accepted;
    // A follow-up closed without registering would stay as an empty tracing taking the first ordinal and pushing the
    // real visits down: it goes (and the renumbering with it).
    if (!registered) {
        // Names the record by its own id and not by its ordinal, so it does not depend on how the
        // tracings are numbered.
        if (const Result<bool> discarded = discardUnregisteredFollowUp(
                m_context.registry(), m_context.registryLocation().files(), created->tracingId);
            !discarded) {
            ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + kLineBreak + discarded.error());
        }
    } else if (const Status renumbered = renumberFollowUps(m_context.registry(), m_context.chartFolder(), number);
               !renumbered) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + kLineBreak + renumbered.error());
    }
    // Read again on both paths, since either the new record has been removed or the ordinals may
    // have changed. It follows the error panels too, so the grid shows what is really stored.
    PuntaADOControlloTracciati(number);
}

// Deletes the focused tracing after three refusals in this order: no tracings, a single one, no
// focused row. A case has to keep at least one tracing, so the last can go only with the case
// itself, through onEliminaCaso.
void frmQODB::onEliminaTracciato() {
    if (m_tracings->totalRows() == 0) {
        ShowTimedNotice(QStringLiteral("Spiacente non risultano tracciati"), 1500);
        return;
    }
    if (m_tracings->totalRows() == 1) {
        ShowOkPanel(
            kColourRed,
            QStringLiteral("Spiacente non è possibile azzerare la lista tracciati") + kBlankLine +
                QStringLiteral(
                    "Per motivi di integrità dati e identificazione di casi di una multicentrica a fronte di "
                    "una scheda anagrafico-anamnestica deve sussistere almeno un tracciato QO") +
                kBlankLine +
                QStringLiteral("Ricordate che potete comunque aggiornare le informazioni della intervista rettificando "
                               "il valore"),
            QStringLiteral("Integrità del profilo anamnestico"));
        return;
    }
    const int row = currentTracingRow();
    if (row < 0) {
        ShowTimedNotice(QStringLiteral("Mettere a fuoco una riga tracciato prima di rinuoverla..."), 1500);
        return;
    }
    // Code, date, number and ordinal are copied out before the deletion, because the question and
    // the error message both use them. The date is the grid's display text, so the user reads it
    // as in the list.
    const QString code = m_tracings->value(row, QStringLiteral("CodicePaziente")).toString();
    const QString date = m_tracings->data(m_tracings->index(row, 2)).toString();
    const qint64 number = m_tracings->value(row, QStringLiteral("NumeroPaziente")).toLongLong();
    const int ordinal = m_tracings->value(row, QStringLiteral("OrdinaleFollowup")).toInt();
    const QString question =
        QStringLiteral("ATTENZIONE") + kBlankLine +
        QStringLiteral("Questa richiesta implica la rimozione permanente del tracciato del paziente ") + code +
        QStringLiteral(" in data : ") + date + u'.' + kBlankLine +
        QStringLiteral("Con il punteggio QO sono eliminate anche dati accessori di [Chirurgia] e [Trattamenti].") +
        picturesGoingText(countAttachedPictures(m_context.registry(), number, ordinal)) + kBlankLine +
        QStringLiteral("CONFERMATE ?");
    if (AskYesNo(kColourRed, question, QStringLiteral("Richiesta validazione del medico")) != kAnswerOk) {
        return;
    }
    ShowTimedNotice(kLineBreak + QStringLiteral("Scansione profilo e dati accessori..."), 555);
    const Result<TracingDeletion> deleted =
        deleteTracing(m_context.registry(), m_context.registryLocation().files(), m_tracings->rowId(row));
    // There are two ways to fail: an error, or a completed call whose outcome is not Deleted. Only
    // the first has an error text, which is why the message adds one conditionally.
    if (!deleted || *deleted != TracingDeletion::Deleted) {
        ShowOkPanel(kColourRed,
                    QStringLiteral("ATTENZIONE UN ERRORE SI E' VERIFICATO DURANTE LA ELIMINAZIONE DEL TRACCIATO "
                                   "RECORD ") +
                        code + QStringLiteral(" in data : ") + date + u'.' + kBlankLine +
                        QStringLiteral("Per favore riportate l'errore al vostro supervisore (N. 233/ARCA") +
                        QString::number(number) + u')' + (deleted ? QString() : kBlankLine + deleted.error()),
                    QStringLiteral("ALLERTA SISTEMA"));
        return;
    }
    ShowTimedNotice(kLineBreak + QStringLiteral("Tracciato gerarchico rimosso..."), 1111);
    ShowTimedNotice(QStringLiteral("Riallineamento ordinali Follow-up con date tracciati..."), 1444);
    PuntaADOControlloTracciati(selectedPatientNumber());
}

// Removes the focused case with its tracings. fromToolbar changes the wording of the question and
// whether the browser closes when the registry has become empty; the deletion itself is the same.
void frmQODB::onEliminaCaso(bool fromToolbar) {
    const int row = currentPatientRow();
    const qint64 number = m_patients->patientNumber(row);
    if (row < 0 || number == 0) {
        return;
    }
    const QString code = m_patients->value(row, QStringLiteral("CodicePaziente")).toString();
    // The button's text begins with the bracket that closes the code. For a code X the button's
    // question reads "[X] della paziente :" followed by the name, while the toolbar's reads "[X]".
    const QString patient = fromToolbar ? QString()
                                        : QStringLiteral("] della paziente :") +
                                              m_patients->value(row, QStringLiteral("CognomeInChiaro")).toString() +
                                              u' ' + m_patients->value(row, QStringLiteral("Nome")).toString();
    const QString question = QStringLiteral("ATTENZIONE") + kBlankLine +
                             QStringLiteral("QUESTA RICHIESTA IMPLICA LA RIMOZIONE PERMANENTE DEI DATI DEL CASO ") +
                             kBlankLine + u'[' + code + (fromToolbar ? QStringLiteral("]") : patient) + kBlankLine +
                             QStringLiteral("La scheda anagrafico/anamnestica e i relativi tracciati QO saranno "
                                            "cancellati!") +
                             picturesGoingText(countAttachedPictures(m_context.registry(), number)) + kBlankLine +
                             QStringLiteral("CONFERMATE ?");
    if (AskYesNo(kColourRed, question, QStringLiteral("VERIFICA RIMOZIONE INFORMAZIONI")) != kAnswerOk) {
        return;
    }
    if (const Status deleted = deleteCase(m_context.registry(), m_context.registryLocation().files(), number);
        !deleted) {
        ShowOkPanel(kColourRed, QStringLiteral("ACCESSO DATI NON RIUSCITO") + kLineBreak + deleted.error());
        return;
    }
    // The call on the left must come first: it reads the list again, and the total on the right
    // belongs to that new read. Cases still listed count as left even if the call returned false.
    const bool anyLeft = CollegaADOControlloPazienti(txtFrammento->text().trimmed()) || m_patients->totalRows() > 0;
    if (!fromToolbar && !anyLeft) {
        // An empty list may just mean that the fragment or the filter matches nothing now, so the
        // cases of the whole registry are counted. The browser closes only when that count could
        // be read and is zero.
        const Result<qint64> left = countCases(m_context.registry());
        if (left && *left == 0) {
            ShowTimedNotice(QStringLiteral("REGISTRO AZZERATO ..."), 1500);
            ShowTimedNotice(QStringLiteral("Chiudo pannello della griglia dei casi..."), 2222);
            accept();
        }
    }
}

void frmQODB::onStampaVideo() {
    static_cast<void>(ScreenShotToFile(this, m_context.settings().ModuleEXEVisualizzatore, true, QString(),
                                       QStringLiteral("QO-TARN : REGISTRO INDICI VARENTA")));
}

void frmQODB::onStoria() {
    // Same guard as in onApriScheda: without a focused case there is a beep and nothing opens.
    const qint64 number = selectedPatientNumber();
    if (number <= 0) {
        desktopService().beep();
        return;
    }
    m_context.opener().openCaseHistory(*this, number);
}

void frmQODB::showColumnChooser() {
    // The chooser is given the patient grid itself and runs modally over the browser, so it can
    // live on the stack here.
    frmSelettoreColonneGriglia chooser(m_context, *GrigliaDati, this);
    openModalPanel(chooser);
}

void frmQODB::showListingPreview() {
    // The window title becomes the first header line of the printed listing; printListing below
    // prints without a header.
    AnteprimaTabulato(m_context, *GrigliaDati, *this, windowTitle());
}

void frmQODB::printListing() {
    StampaTabulato(m_context, *GrigliaDati, *this);
}

void frmQODB::showTrend() {
    const int row = currentPatientRow();
    if (row < 0) {
        return;
    }
    const QString surname = m_patients->value(row, QStringLiteral("CognomeInChiaro")).toString();
    // The focus moves to the first tracing only when the trend call returned true and there are
    // rows. The row test keeps an index from being asked of an empty model.
    if (m_context.opener().openFollowUpTrend(*this, m_patients->patientNumber(row), surname) &&
        m_tracings->rowCount() > 0) {
        GrigliaTracciati->setCurrentIndex(m_tracings->index(0, 0));
    }
}

void frmQODB::exportStatistics() {
    m_context.opener().openStatisticsExport(*this);
}

// Loads the panel and reads the complete list before anything is shown. The browser opens modally
// only if that read found a case; otherwise the user is told how to enter the first one, and the
// local panel is destroyed unopened.
void openRegistryBrowser(AppContext& context, QWidget& owner) {
    frmQODB browser(context, &owner);
    browser.load();
    if (browser.CollegaADOControlloPazienti(QString())) {
        openModalPanel(browser);
        return;
    }
    ShowOkPanel(kColourNone, QStringLiteral("NON CI SONO SCHEDE NEL REGISTRO!") + kBlankLine +
                                 QStringLiteral("Usate il bottone [NUOVO CASO] per inserire la prima scheda del vostro "
                                                "repertorio, grazie!"));
}
