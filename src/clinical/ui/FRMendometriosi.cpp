// The rASRM staging panel.
#include "clinical/ui/FRMendometriosi.h"

#include "clinical/ui/StagePictures.h"
#include "context/AppContext.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "registry/tables/TracingReads.h"
#include "registry/tables/TracingTable.h"
#include "ui/ControlNames.h"
#include "ui/MaskedDateEdit.h"
#include "ui/PanelArt.h"
#include "ui/ScreenShot.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// The looks of a cell: normal, and chosen.
const QString kNormalLook = QStringLiteral(
    "QPushButton { color: rgb(0,0,192); background: palette(window); font-size: 9pt; font-weight: normal; "
    "border: 1px solid rgb(200,200,210); padding: 0; } QPushButton:focus { border: 1px dotted rgb(0,0,192); }");
// Each look is a complete style sheet because showCell replaces a cell's sheet instead of adding
// to it. A property set in one look must therefore be set in the other too. The larger type here
// still has to fit the same box, since cells have a fixed geometry and do not grow.
const QString kChosenLook = QStringLiteral(
    "QPushButton { color: rgb(192,0,0); background: rgb(248,252,211); font-size: 11pt; font-weight: bold; "
    "border: 1px solid rgb(192,0,0); padding: 0; } QPushButton:focus { border: 1px dotted rgb(192,0,0); }");

// The matrix in pixels, inside PictABELLA.
constexpr int kOrganX = 6;
// A caption runs from here to 4 pixels short of the first cell: 212 - 98 - 4 = 110 pixels wide.
constexpr int kCaptionX = 98;
constexpr int kFirstCellX = 212;
// The step exceeds the cell width by 8 pixels, the gap between columns. Column 2 starts at 212 + 2
// * 108 = 428 and ends at 528. The frame is 8160 twips wide, 544 pixels at 15 twips to a pixel, so
// a fourth column would not fit without widening it.
constexpr int kCellStep = 108;
constexpr int kCellWidth = 100;
// A cell takes this height less 2, one pixel off at the top and one at the bottom, so neighbouring
// rows do not touch.
constexpr int kRowHeight = 21;
constexpr int kSectionHeight = 19;
constexpr int kHeadingHeight = 17;
constexpr QSize kPictureSize(200, 150);

QIcon photoSliderPicture() {
    return drawnPicture([](QPainter& painter, const QColor&) {
        painter.drawRect(QRectF(3, 8, 18, 14));
        painter.drawRect(QRectF(11, 12, 18, 14));
        painter.drawLine(QPointF(14, 23), QPointF(20, 17));
        painter.drawLine(QPointF(20, 17), QPointF(26, 23));
    });
}

QIcon stillImagesPicture() {
    return drawnPicture([](QPainter& painter, const QColor& ink) {
        painter.drawRoundedRect(QRectF(4, 10, 24, 16), 3, 3);
        painter.drawRect(QRectF(11, 6, 10, 4));
        painter.drawEllipse(QPointF(16, 18), 5, 5);
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(24, 13), 1, 1);
    });
}

// Places the label by absolute pixels, outside any layout. Callers on the panel convert with
// twipsRect first, while buildMatrix passes pixels directly. The parent owns the label, so callers
// that need no later access may drop the pointer.
QLabel* fixedLabel(const QString& name, const QString& text, QWidget* parent, const QRect& pixels) {
    auto* label = new QLabel(text, parent);
    nameControl(label, name);
    label->setGeometry(pixels);
    return label;
}

} // namespace

// The controls are created first, then the starting total is set, and the signals are connected
// last, so building the panel triggers no slot. Values that depend on the tracing wait for onLoad.
FRMendometriosi::FRMendometriosi(AppContext& context, std::optional<TracingKey> tracing, const QDate& surgeryDate,
                                 QWidget* parent)
    : QoPanel(QStringLiteral("FRMendometriosi"), parent), m_context(context), m_tracing(tracing),
      m_surgeryDate(surgeryDate) {
    setWindowTitle(QStringLiteral("ASRM ENDOMETRIOSIS CLASSIFICATION"));
    setSizeTwips(11700, 8700);
    // Filled in position order, so the picture for a position is at index position - 1, which
    // showPicture relies on. Drawing them once here lets totalChanged run through them without
    // redrawing.
    for (int position = 1; position <= 6; ++position) {
        m_pictures << ::stagePicture(position, kPictureSize);
    }

    auto* patientCaption =
        fixedLabel(QStringLiteral("lbPaziente"), QStringLiteral("Paziente"), this, twipsRect(120, 165, 900, 270));
    txtPaziente = new QLineEdit(this);
    nameControl(txtPaziente, QStringLiteral("txtPaziente"), QStringLiteral("Paziente"));
    txtPaziente->setGeometry(twipsRect(1020, 120, 2400, 330));
    labelControl(patientCaption, txtPaziente);
    auto* dateCaption = fixedLabel(QStringLiteral("lbDataASRM"), QStringLiteral("Data chirurgia :"), this,
                                   twipsRect(3600, 165, 1400, 270));
    DataASRM = new MaskedDateEdit(this);
    nameControl(DataASRM, QStringLiteral("DataASRM"), QStringLiteral("Data chirurgia :"));
    DataASRM->setGeometry(twipsRect(5000, 120, 1600, 330));
    labelControl(dateCaption, DataASRM);
    auto* kindCaption =
        fixedLabel(QStringLiteral("lbIntervento"), QStringLiteral("intervento"), this, twipsRect(6650, 165, 1040, 270));
    CombolAP = new QComboBox(this);
    nameControl(CombolAP, QStringLiteral("CombolAP"), QStringLiteral("intervento"));
    CombolAP->addItems({QStringLiteral("laparotony"), QStringLiteral("laparoscopy"), QStringLiteral("Photography")});
    CombolAP->setGeometry(twipsRect(7700, 120, 1800, 330));
    labelControl(kindCaption, CombolAP);
    btSlider =
        namedPictureButton(QStringLiteral("btSlider"), QStringLiteral("slider for photos"), photoSliderPicture(), this);
    btSlider->setGeometry(twipsRect(9600, 75, 480, 420));
    // Hidden at the start because the list opens on its first entry; the CombolAP connection below
    // shows it while "Photography" is the current text.
    btSlider->setVisible(false);

    PictABELLA = new QFrame(this);
    nameControl(PictABELLA, QStringLiteral("PictABELLA"), QStringLiteral("rASRM"));
    PictABELLA->setFrameShape(QFrame::StyledPanel);
    PictABELLA->setGeometry(twipsRect(120, 600, 8160, 7140));
    buildMatrix();

    auto* totalCaption = fixedLabel(QStringLiteral("lbTotalDidascalia"), QStringLiteral("Classification score :"), this,
                                    twipsRect(8460, 600, 3000, 270));
    lbTotal = new QLabel(this);
    valueLabel(lbTotal, QStringLiteral("lbTotal"), totalCaption);
    lbTotal->setGeometry(twipsRect(8460, 870, 3000, 450));
    QFont big = lbTotal->font();
    big.setPointSize(16);
    big.setBold(true);
    lbTotal->setFont(big);
    lbTotal->setStyleSheet(QStringLiteral("color: rgb(192,0,0);"));
    auto* stageCaption = fixedLabel(QStringLiteral("lbStadiazione"), QStringLiteral("ASRM stadiazione"), this,
                                    twipsRect(8460, 1400, 3000, 270));
    TXTvALUTAZINE = new QLineEdit(this);
    nameControl(TXTvALUTAZINE, QStringLiteral("TXTvALUTAZINE"), QStringLiteral("ASRM stadiazione"));
    TXTvALUTAZINE->setGeometry(twipsRect(8460, 1670, 3000, 360));
    labelControl(stageCaption, TXTvALUTAZINE);
    PicStage = new QLabel(this);
    nameControl(PicStage, QStringLiteral("PicStage"));
    // The pixel size is turned into twips at 15 to the pixel: 200 * 15 = 3000 wide, the width of
    // the right-hand column, and 150 * 15 = 2250 high. The label ends at 2130 + 2250 = 4380, just
    // above the scroll bar at 4440, so a larger kPictureSize would run into it.
    PicStage->setGeometry(twipsRect(8460, 2130, kPictureSize.width() * 15, kPictureSize.height() * 15));
    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    nameControl(HScroll1, QStringLiteral("HScroll1"), QStringLiteral("stage pictures"));
    // The bar's values are the picture positions themselves, so valueChanged can feed showPicture
    // without an offset. Setting the range already lifts the value from 0 to 1 before the slot is
    // connected, which is why onLoad shows the first picture itself.
    HScroll1->setRange(1, 6);
    HScroll1->setPageStep(1);
    HScroll1->setFocusPolicy(Qt::StrongFocus);
    // The right arrow goes on to the next picture (a scroll bar's keys run the other way by default).
    HScroll1->setInvertedControls(false);
    HScroll1->setGeometry(twipsRect(8460, 4440, 3000, 255));
    fixedLabel(QStringLiteral("lbLiterature"), QStringLiteral("Literature & references :"), this,
               twipsRect(8460, 4860, 3000, 270));

    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("RESET"), this);
    Command1->setGeometry(twipsRect(8460, 5400, 1440, 420));
    cmdRegistraQO = namedButton(QStringLiteral("cmdRegistraQO"), QStringLiteral("AGGIORNA"), this);
    cmdRegistraQO->setGeometry(twipsRect(10020, 5400, 1440, 420));
    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("stampa video"), this);
    Command2->setGeometry(twipsRect(8460, 5940, 3000, 420));
    Command3 = namedButton(QStringLiteral("Command3"), QStringLiteral("CHIUDI"), this);
    Command3->setGeometry(twipsRect(10020, 6570, 1440, 420));
    btShotImage =
        namedPictureButton(QStringLiteral("btShotImage"), QStringLiteral("STILL IMAGEs"), stillImagesPicture(), this);
    btShotImage->setGeometry(twipsRect(8460, 6540, 600, 480));
    btShotImage->setIconSize(QSize(28, 28));

    // Written by hand because totalChanged is not connected yet. Setting the matrix's text before
    // the connections also keeps the run through the pictures from starting during construction.
    lbTotal->setText(QStringLiteral("0"));
    m_matrix.setTotalText(QStringLiteral("0"));
    // The matrix holds the choice and the panel displays it: a click goes to m_matrix.click, and
    // the look and the total come back through these two signals.
    connect(&m_matrix, &AsrmMatrix::cellChanged, this, &FRMendometriosi::showCell);
    connect(&m_matrix, &AsrmMatrix::totalChanged, this, &FRMendometriosi::totalChanged);
    connect(HScroll1, &QScrollBar::valueChanged, this, &FRMendometriosi::showPicture);
    connect(CombolAP, &QComboBox::currentIndexChanged, this,
            [this] { btSlider->setVisible(CombolAP->currentText() == QStringLiteral("Photography")); });
    connect(btSlider, &QToolButton::clicked, this,
            [] { ShowTimedNotice(QStringLiteral("Usare il pannello [Chirurgia] per associare immagini..."), 2222); });
    // Works on the matrix alone. Patient, date and kind of operation are not touched here, and the
    // tracing's row keeps its stored values until storeAndClose runs.
    connect(Command1, &QPushButton::clicked, this, [this] {
        azzeraMatrice();
        m_matrix.setTotalText(QStringLiteral("0"));
    });
    // AGGIORNA and CHIUDI share one slot, so closing with CHIUDI also stores.
    connect(cmdRegistraQO, &QPushButton::clicked, this, &FRMendometriosi::storeAndClose);
    connect(Command3, &QPushButton::clicked, this, &FRMendometriosi::storeAndClose);
    connect(Command2, &QPushButton::clicked, this, &FRMendometriosi::print);
    connect(btShotImage, &QToolButton::clicked, this, [this] {
        m_context.opener().openAttachedImages(
            *this, std::nullopt, txtPaziente->text() + QStringLiteral(" ( ") + DataASRM->text() + QStringLiteral(")"));
    });
}

FRMendometriosi::~FRMendometriosi() = default;

// Walks the table once from top to bottom, with y as the running pixel position and section and
// organ remembering what was last written. The index of a row here is the row number used by
// m_matrix.click, showCell and cell(), so the order of asrmRows must be kept.
void FRMendometriosi::buildMatrix() {
    const auto rows = asrmRows();
    int y = 6;
    QString section;
    QString organ;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const AsrmRow& row = rows[r];
        const int rowIndex = static_cast<int>(r);
        // A heading is drawn when the section differs from that of the row before, so the rows of
        // a section must stand together or its heading would appear twice. Clearing the organ
        // makes its name appear again under the new section even if it is the same as the last one
        // above.
        if (row.section != section) {
            section = row.section;
            organ.clear();
            auto* heading = fixedLabel(QStringLiteral("lbSezione%1").arg(rowIndex), section, PictABELLA,
                                       QRect(kOrganX, y, 520, kSectionHeight));
            heading->setStyleSheet(QStringLiteral("font-weight: bold; color: rgb(0,0,128);"));
            y += kSectionHeight;
            // The tooltip below indexes this list by the cell's column, so a section needs at
            // least as many headings as its longest row has cells.
            const QStringList headings = asrmColumnHeadings(section);
            for (int c = 0; c < headings.size(); ++c) {
                auto* columnHeading =
                    fixedLabel(QStringLiteral("lbColonna%1_%2").arg(rowIndex).arg(c), headings[c], PictABELLA,
                               QRect(kFirstCellX + c * kCellStep, y, kCellWidth, kHeadingHeight));
                columnHeading->setAlignment(Qt::AlignCenter);
            }
            // Added once after the loop, as the column headings share a line. For the first
            // section the title is at y = 6, the column headings at 25 and the first row at 42.
            y += kHeadingHeight;
        }
        // The organ is written beside the first of its rows. A row with an empty organ leaves the
        // remembered name alone, so the same organ after it is not written again.
        if (!row.organ.isEmpty() && row.organ != organ) {
            organ = row.organ;
            fixedLabel(QStringLiteral("lbOrgano%1").arg(rowIndex), organ, PictABELLA,
                       QRect(kOrganX, y + 2, kCaptionX - kOrganX, kRowHeight - 4));
        }
        auto* caption = fixedLabel(row.control + QStringLiteral("Didascalia"), row.caption, PictABELLA,
                                   QRect(kCaptionX, y + 2, kFirstCellX - kCaptionX - 4, kRowHeight - 4));
        QList<QPushButton*> cells;
        for (int c = 0; c < row.cells.size(); ++c) {
            auto* cell = new QPushButton(row.cells[c], PictABELLA);
            // Read as the cell's value, its row and column telling where it stands.
            nameControl(cell, arrayMemberName(row.control, c), row.cells[c]);
            cell->setProperty("Tag", QStringLiteral("calcolototale"));
            // Checkable, so that the chosen state is carried by the button itself and not by its
            // colours alone.
            cell->setCheckable(true);
            cell->setFocusPolicy(Qt::StrongFocus);
            // Blank parts are dropped before joining, so a row without organ and side reads
            // "caption - heading" with no stray dashes.
            cell->setToolTip(QStringList{row.organ, row.side, row.caption, asrmColumnHeadings(section)[c]}
                                 .filter(QRegularExpression(QStringLiteral("\\S")))
                                 .join(QStringLiteral(" - ")));
            cell->setStyleSheet(kNormalLook);
            cell->setGeometry(kFirstCellX + c * kCellStep, y + 1, kCellWidth, kRowHeight - 2);
            // Row and column are captured by value, since the loop variables have moved on or are
            // gone by the time of a click.
            connect(cell, &QPushButton::clicked, this, [this, rowIndex, c] { m_matrix.click(rowIndex, c); });
            cells << cell;
        }
        // A row without cells gets no buddy, because first() may not be called on an empty list.
        if (!cells.isEmpty()) {
            caption->setBuddy(cells.first());
        }
        // Appended even when empty, so that the index in m_cells stays equal to the row number.
        m_cells << cells;
        y += kRowHeight;
    }
}

// Gives null for a row or column outside the matrix: value() returns an empty list for an unknown
// row and the null default for an unknown column.
QPushButton* FRMendometriosi::cell(int row, int column) const {
    return m_cells.value(row).value(column, nullptr);
}

// Row and column must name a cell made by buildMatrix, as the pointer is used directly.
void FRMendometriosi::showCell(int row, int column, bool chosen) {
    QPushButton* shown = cell(row, column);
    // setChecked does not emit clicked, so showing a choice does not send another click to the
    // matrix.
    shown->setChecked(chosen);
    shown->setStyleSheet(chosen ? kChosenLook : kNormalLook);
}

// Clamps first, so 0 shows picture 1 and 9 shows picture 6, then uses the same index for picture
// and key. It leaves the scroll bar alone, since the bar's own signal is one of its callers.
void FRMendometriosi::showPicture(int position) {
    m_shownPicture = qBound(1, position, 6);
    PicStage->setPixmap(m_pictures[m_shownPicture - 1]);
    PicStage->setAccessibleName(stageKeys()[m_shownPicture - 1]);
}

void FRMendometriosi::totalChanged(const QString& total) {
    lbTotal->setText(total);
    // Runs through positions 1 to 5 before settling on the right one. The slot does not return to
    // the event loop between pictures, so repaint() is needed to draw each at once; update() could
    // merge them into the last.
    if (m_animation) {
        for (int position = 1; position <= 5; ++position) {
            showPicture(position);
            PicStage->repaint();
            uiPause(10);
        }
    }
    const int chosen = stagePicture(leadingNumber(total));
    showPicture(chosen);
    {
        // Without the blocker, moving the bar would call showPicture a second time through
        // valueChanged. The inner braces end the blocking as soon as the bar is set.
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setValue(chosen);
    }
    // Replaces whatever is in the box, so a stage typed by hand lasts only until the next change
    // of total.
    TXTvALUTAZINE->setText(stageKeys()[chosen - 1]);
    lbTotal->repaint();
    TXTvALUTAZINE->repaint();
    PicStage->repaint();
}

void FRMendometriosi::onLoad() {
    txtPaziente->setText(QStringLiteral("not indicated"));
    CombolAP->setCurrentIndex(0);
    showPicture(1);
    // Without a tracing the patient box stays editable and the panel works as a plain calculator.
    if (!m_tracing) {
        return;
    }
    // As the surgery panel fills it: the patient box locked at "n.a.", the surgery date, an empty total, then
    // what the tracing holds.
    txtPaziente->setReadOnly(true);
    txtPaziente->setText(QStringLiteral("n.a."));
    DataASRM->setDate(m_surgeryDate);
    m_matrix.setTotalText(QString());
    const Result<QList<TracingRow>> rows =
        PuntaADOControlloTracciato(m_context.registry(), m_tracing->patientNumber, m_tracing->ordinal);
    // The failed result is tested first because an error has no list to ask. The message makes the
    // same distinction: error() is read only when the read failed, and an empty list gets its own
    // text.
    if (!rows || rows->isEmpty()) {
        ShowOkPanel(kColourRed, tracingAccessFailedText(
                                    m_tracing->patientNumber,
                                    rows ? QStringLiteral("the tracing is no longer in the registry") : rows.error()));
        PanelOpenOk() = false;
        return;
    }
    const TracingRow& row = rows->first();
    // The row is found by patient number and ordinal but written back by this ID in storeAndClose.
    m_tracingId = row.value(u"ID").toLongLong();
    // A null column keeps what was set before: "n.a." here, and the surgery date for the date
    // below.
    if (const QVariant code = row.value(u"CodicePaziente"); !code.isNull()) {
        txtPaziente->setText(code.toString());
    }
    if (const QVariant date = row.value(u"DataASRM"); !date.isNull()) {
        DataASRM->setDate(date.toDate());
    }
    if (const QVariant stage = row.value(u"ASRMstadiazione"); !stage.isNull()) {
        TXTvALUTAZINE->setText(stage.toString());
    }
    // The cells chosen when it was stored (rows stored before the cells were kept start with none).
    m_matrix.chooseCells(row.value(u"ASRMcelle").toString());
    // Set after the cells, so the stored total is applied last and a row with a total but no cells
    // can still show it. Going through a double drops needless decimals: 12.0 becomes "12".
    if (const QVariant total = row.value(u"ASRM"); !total.isNull()) {
        m_matrix.setTotalText(QString::number(total.toDouble()));
    }
}

void FRMendometriosi::storeAndClose() {
    if (m_tracing) {
        // A stored total no chosen cell explains has no subtotal to go with it.
        const bool explained = m_matrix.anyChosen() || m_matrix.total() == 0;
        // With a stored total of 20 and no chosen cells, explained is false and the subtotal
        // column gets a null, not a misleading 0. With no cells and a total of 0 the subtotal is
        // written as a number.
        ColumnValues columns = {
            {QStringLiteral("CodicePaziente"), txtPaziente->text().trimmed()},
            {QStringLiteral("ASRM"), m_matrix.total()},
            {QStringLiteral("DataASRM"), DataASRM->date()},
            {QStringLiteral("ASRMstadiazione"), TXTvALUTAZINE->text().trimmed()},
            {QStringLiteral("ASRMcelle"), m_matrix.chosenCellsText()},
            {QStringLiteral("ASRMendometriosi"), explained ? QVariant(m_matrix.endometriosisSubtotal()) : QVariant()},
        };
        // A failed update is reported before the panel closes. Without a tracing this whole block
        // is skipped and the panel simply closes.
        if (Status stored = updateTracingColumns(m_context.registry(), m_tracingId, columns); !stored) {
            ShowOkPanel(kColourRed,
                        QStringLiteral("ACCESSO DATI NON RIUSCITO") + QStringLiteral("\r\n") + stored.error());
        }
    }
    accept();
}

void FRMendometriosi::print() {
    // The shot is taken while the panel is still open and before the notice appears, so the notice
    // is not in the picture.
    static_cast<void>(ScreenShotToFile(this, m_context.settings().ModuleEXEVisualizzatore, true, QString(),
                                       QStringLiteral("NELTA image from Staff ASRM ENDOMETRIOSIS CLASSIFICATION")));
    ShowTimedNotice(QStringLiteral("ASRM Classification page will be attached to NELTA document"));
    // Leaves without passing through storeAndClose, so this way out does not update the tracing's
    // row.
    reject();
}
