// The tracing panel: its widgets, their binding to the tracing sheet, the four modes and the record editor.
#include "assessment/ui/frmDolore.h"

#include "assessment/ScoreMath.h"
#include "assessment/ScoreText.h"
#include "assessment/TracingChartData.h"
#include "assessment/TracingStore.h"
#include "assessment/WeightStore.h"
#include "assessment/ui/FrmFUPRadianti.h"
#include "assessment/ui/FrmModelloDolore.h"
#include "assessment/ui/TracingChart.h"
#include "assessment/ui/frmSettingPesiQO.h"
#include "context/AppContext.h"
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "ui/ControlNames.h"
#include "ui/PanelArt.h"
#include "ui/ScreenShot.h"
#include "ui/frmSaveImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

namespace {

using C = Control;
using L = Label;

// List rows and the widgets that stand beside them in a separate column share this height in
// pixels. ListaIS lines up with its result checks, and List5 with its totals, because both columns
// use it with zero spacing; changing one side alone would shift values away from their captions.
constexpr int kListRowHeight = 22;

// The level colours of the index: no indication, indication to intervene, endometriosis.
const std::array<QColor, 3> kLevelColours{QColor(0x2e, 0x7d, 0x32), QColor(0xe6, 0x7e, 0x00), QColor(0xc6, 0x28, 0x28)};

QLabel* heading(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    nameControl(label, name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Notes are whole sentences, so the label wraps; without it their full length would set the
// minimum width of the panel.
QLabel* note(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    nameControl(label, name);
    label->setWordWrap(true);
    return label;
}

// The pictures of the picture buttons, drawn here so that nothing binary is needed.
enum class Glyph { Charts, Trends, Information };

// The shapes are laid out in a square of 32 units centred on (16, 16), and the circles of radius
// 14 leave a margin of 2 around them. The caller's ink colour is used as it comes for the axes and
// the circles, while the red and white parts set their own colour.
QIcon glyph(Glyph kind) {
    return drawnPicture([kind](QPainter& painter, const QColor& ink) {
        switch (kind) {
        case Glyph::Charts: {
            QPolygonF outline;
            // Nine corners, 40 degrees apart, start at the top because of the quarter turn
            // subtracted. The term (i * 5) % 9 visits 0, 5, 1, 6, 2, 7, 3, 8, 4, so the radii run
            // 6, 11, 7, 12, 8, 13, 9, 14, 10. The outline is jagged but the same each time, and
            // its longest corner just touches the circle of radius 14.
            for (int i = 0; i < 9; ++i) {
                const double angle = i * 2 * M_PI / 9 - M_PI / 2;
                const double radius = 6 + 8 * ((i * 5) % 9) / 8.0;
                outline << QPointF(16 + radius * std::cos(angle), 16 + radius * std::sin(angle));
            }
            painter.setBrush(QColor(0xc6, 0x28, 0x28, 140));
            painter.drawPolygon(outline);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(16, 16), 14, 14);
            break;
        }
        case Glyph::Trends:
            // The axes meet at the lower left, (4, 28). Since y grows downwards, the polyline
            // going from y 22 to y 7 reads as a rising trend.
            painter.drawLine(4, 28, 28, 28);
            painter.drawLine(4, 28, 4, 4);
            painter.setPen(QPen(QColor(0xc6, 0x28, 0x28), 2.5));
            painter.drawPolyline(QPolygonF({QPointF(6, 22), QPointF(13, 15), QPointF(19, 19), QPointF(27, 7)}));
            break;
        case Glyph::Information:
            painter.setBrush(ink);
            painter.drawEllipse(QPointF(16, 16), 14, 14);
            // The thick white pen comes after the filled disc, so the dot at y 9 and the stem from
            // y 14 to y 24 show as a white "i" on the ink colour.
            painter.setPen(QPen(Qt::white, 3));
            painter.drawPoint(QPointF(16, 9));
            painter.drawLine(QPointF(16, 14), QPointF(16, 24));
            break;
        }
    });
}

QToolButton* pictureButton(const QString& name, const QString& tip, Glyph kind, QWidget* parent) {
    return namedPictureButton(name, tip, glyph(kind), parent);
}

// A push button in a dialog is auto-default unless told otherwise, and Enter pressed in a field
// such as the tracing date would then trigger one of the commands. Clearing it here covers the
// text buttons of the panel, AZZERA and REGISTRA included.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    QPushButton* command = namedButton(name, caption, parent);
    command->setAutoDefault(false);
    return command;
}

QString physicianValidationText() {
    return QStringLiteral("ATTENZIONE") + QStringLiteral("Dati e informazioni relative al pannello ") + kLineBreak +
           QStringLiteral("[VISITA MEDICA / DIAGNOSTICA]") + kLineBreak +
           QStringLiteral("Saranno registrate permanentemente e non potranno più essere aggiornate per questo caso!") +
           kBlankLine + QStringLiteral("CONFERMATE");
}

} // namespace

// Construction builds the widgets and connects them but reads nothing from the registry; onLoad
// does that, according to the mode and the tracing key kept here. build() has to come before
// bindSheet(), because the connections and the handlers behind them use the widget pointers that
// build() fills.
frmDolore::frmDolore(AppContext& context, TracingMode mode, TracingKey tracing, QWidget* parent)
    : QoPanel(QStringLiteral("frmDolore"), parent), m_context(context), m_mode(mode), m_tracing(tracing) {
    setWindowTitle(QStringLiteral("TRACCIATO VARENTA (QO) "));
    setSizeTwips(16800, 10950);
    build();
    bindSheet();
}

// Opens the panel as a simulation. The empty key is never looked up, since onLoad returns before
// its first use of the tracing number in this mode.
frmDolore::frmDolore(AppContext& context, QWidget* parent)
    : frmDolore(context, TracingMode::Simulation, TracingKey{}, parent) {}

// --- building ---

void frmDolore::build() {
    // The header first, so that Tab goes from the sub-panel selector on into the sub-panel shown.
    QWidget* header = buildHeader();
    auto* body = new QHBoxLayout;
    pannelli = new QStackedWidget(this);
    nameControl(pannelli, QStringLiteral("pannelli"));
    // The order of these four pages must match the order of the selector's items, SVA, IQD, VID,
    // VM. showControl sets the same number as current index on both, so swapping two pages here
    // would show a frame under the wrong name.
    pannelli->addWidget(buildPainIntensity());
    pannelli->addWidget(buildCharacterAndLimitations());
    pannelli->addWidget(buildSymptoms());
    pannelli->addWidget(buildVisit());
    // The stretches 11 and 9 give the answers about 55 percent of the width and the charts with
    // the totals the other 45.
    body->addWidget(pannelli, 11);
    auto* right = new QVBoxLayout;
    right->addWidget(buildCharts(), 1);
    right->addWidget(buildTotals());
    body->addLayout(right, 9);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(header);
    layout->addLayout(body, 1);
    layout->addWidget(buildButtons());
}

QWidget* frmDolore::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    auto* patientCaption = new QLabel(QStringLiteral("Paziente"), header);
    txtPaziente = new QLineEdit(QStringLiteral("not indicated"), header);
    nameControl(txtPaziente, QStringLiteral("txtPaziente"));
    labelControl(patientCaption, txtPaziente);
    txtPaziente->setMinimumWidth(twips(2700));

    auto* numberCaption = new QLabel(QStringLiteral("N.Paz."), header);
    txtNumeroPaziente = new QLineEdit(header);
    nameControl(txtNumeroPaziente, QStringLiteral("txtNumeroPaziente"));
    labelControl(numberCaption, txtNumeroPaziente);
    txtNumeroPaziente->setReadOnly(true);
    txtNumeroPaziente->setMaximumWidth(twips(1500));

    auto* ordinalCaption = new QLabel(QStringLiteral("Follow-up"), header);
    txtOrdinaleFollowUp = new QLineEdit(header);
    nameControl(txtOrdinaleFollowUp, QStringLiteral("txtOrdinaleFollowUp"));
    labelControl(ordinalCaption, txtOrdinaleFollowUp);
    txtOrdinaleFollowUp->setReadOnly(true);
    txtOrdinaleFollowUp->setMaximumWidth(twips(600));

    // This label stays hidden; onLoad gives it the same patient number as txtNumeroPaziente.
    lbNumeroPazienteSpia = new QLabel(header);
    valueLabel(lbNumeroPazienteSpia, QStringLiteral("lbNumeroPazienteSpia"));
    lbNumeroPazienteSpia->hide();

    auto* dateCaption = new QLabel(QStringLiteral("Data tracciato"), header);
    dtTracciato = new QLineEdit(header);
    nameControl(dtTracciato, QStringLiteral("dtTracciato"));
    labelControl(dateCaption, dtTracciato);
    // Day/month/year with the empty mask "__/__/____".
    dtTracciato->setInputMask(QStringLiteral("99/99/9999;_"));
    dtTracciato->setMaximumWidth(twips(1500));
    dtTracciato->setToolTip(QStringLiteral("gg/mm/aaaa"));

    PicFollowUp = new QGroupBox(QStringLiteral("FOLLOWUPs"), header);
    nameControl(PicFollowUp, QStringLiteral("PicFollowUp"), PicFollowUp->title());
    PicFollowUp->setToolTip(QStringLiteral("Per visualizzare il tracciato  corrispondente alla data di followuo "
                                           "evidenziate la riga nella lista"));
    auto* followUps = new QHBoxLayout(PicFollowUp);
    ListaFUP = new QListWidget(PicFollowUp);
    nameControl(ListaFUP, QStringLiteral("ListaFUP"), QStringLiteral("FOLLOWUPs"));
    ListaFUP->setMaximumHeight(twips(900));
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("carica tracciato"), PicFollowUp);
    // Selecting a follow-up has no action in the system: the button stays disabled.
    Command3->setEnabled(false);
    followUps->addWidget(ListaFUP);
    followUps->addWidget(Command3);
    PicFollowUp->hide();

    cmdPannelloPrecedente = new QToolButton(header);
    nameControl(cmdPannelloPrecedente, QStringLiteral("cmdPannelloPrecedente"), QStringLiteral("Pannello precedente"));
    cmdPannelloPrecedente->setArrowType(Qt::LeftArrow);
    cmdPannelloPrecedente->setFocusPolicy(Qt::StrongFocus);
    listaPannelliDoloreIta = new QComboBox(header);
    nameControl(listaPannelliDoloreIta, QStringLiteral("listaPannelliDoloreIta"), QStringLiteral("Pannello"));
    // Each sub-panel has its key, Alt+1 to Alt+4 in the selector's order, told in the tooltips.
    QStringList keys;
    // The item data carries the sub-panel's code, which the selector's handler hands to the sheet,
    // so the visible text can change without touching the binding. Filling the list makes the
    // first item current, but this does not reach the sheet, because bindSheet connects the
    // selector only after build() is done.
    for (SubPanel panel : {SubPanel::SVA, SubPanel::IQD, SubPanel::VID, SubPanel::VM}) {
        const QString key = subPanelShortcut(panel).toString(QKeySequence::NativeText);
        listaPannelliDoloreIta->addItem(subPanelText(panel), subPanelCode(panel));
        listaPannelliDoloreIta->setItemData(listaPannelliDoloreIta->count() - 1,
                                            subPanelText(panel) + QStringLiteral(" (") + key + u')', Qt::ToolTipRole);
        keys << key + QStringLiteral(" : ") + subPanelText(panel);
    }
    listaPannelliDoloreIta->setToolTip(keys.join(u'\n'));
    listaPannelliDoloreIta->setMinimumWidth(twips(4200));
    cmdPannelloSuccessivo = new QToolButton(header);
    nameControl(cmdPannelloSuccessivo, QStringLiteral("cmdPannelloSuccessivo"), QStringLiteral("Pannello successivo"));
    cmdPannelloSuccessivo->setArrowType(Qt::RightArrow);
    cmdPannelloSuccessivo->setFocusPolicy(Qt::StrongFocus);

    row->addWidget(patientCaption);
    row->addWidget(txtPaziente, 2);
    row->addWidget(numberCaption);
    row->addWidget(txtNumeroPaziente, 1);
    row->addWidget(ordinalCaption);
    row->addWidget(txtOrdinaleFollowUp);
    row->addWidget(dateCaption);
    row->addWidget(dtTracciato, 1);
    row->addWidget(PicFollowUp);
    row->addWidget(lbNumeroPazienteSpia);
    row->addSpacing(12);
    row->addWidget(cmdPannelloPrecedente);
    row->addWidget(listaPannelliDoloreIta, 2);
    row->addWidget(cmdPannelloSuccessivo);
    return header;
}

// Builds one answer: caption, slider or bar, and a progress bar that shows the number. The row's
// parent comes from the grid, so the grid must already be set on a widget. Both widgets are stored
// under the control's index, where showControl and showToolTips find them.
void frmDolore::addScaleRow(QGridLayout* grid, int row, Control control, const QString& caption, bool slider) {
    QWidget* parent = grid->parentWidget();
    auto* label = new QLabel(caption, parent);
    label->setWordWrap(true);
    // Answers with a range above 10, such as days of a month, have long captions and get the wider
    // column; SliderIntellettivo has a long caption too and is named apart for that reason. The
    // fixed width keeps the sliders of a group starting at the same place.
    label->setFixedWidth(controlMaximum(control) > 10 || control == C::SliderIntellettivo ? twips(3750) : twips(2400));
    QAbstractSlider* answer = nullptr;
    if (slider) {
        auto* s = new QSlider(Qt::Horizontal, parent);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(controlMaximum(control) > 10 ? 5 : 1);
        answer = s;
    } else {
        answer = new QScrollBar(Qt::Horizontal, parent);
        // Bars are answers: reachable from the keyboard, the right and up arrows raising the value.
        answer->setFocusPolicy(Qt::StrongFocus);
        answer->setInvertedControls(false);
    }
    nameControl(answer, controlName(control));
    labelControl(label, answer);
    // Range and steps are set before the signals are connected below, so a value moved by the
    // range itself is not taken for an answer. Page steps follow the range: 5 for a maximum above
    // 10, otherwise 2, while the arrow keys move by 1.
    answer->setRange(controlMinimum(control), controlMaximum(control));
    answer->setSingleStep(1);
    answer->setPageStep(controlMaximum(control) > 10 ? 5 : 2);
    answer->setMinimumWidth(twips(2700));

    auto* progress = new QProgressBar(parent);
    nameControl(progress, QStringLiteral("pb") + controlName(control), caption.trimmed());
    // The progress bar takes the range of its answer, and "%v" prints the value itself instead of
    // a percentage. It is not tied to the slider: showControl updates it when the sheet reports
    // the control, so the number shown is the one the sheet holds.
    progress->setRange(controlMinimum(control), controlMaximum(control));
    progress->setValue(0);
    progress->setFormat(QStringLiteral("%v"));
    progress->setAlignment(Qt::AlignCenter);
    progress->setMaximumWidth(twips(1500));
    progress->setFocusPolicy(Qt::NoFocus);

    grid->addWidget(label, row, 0);
    grid->addWidget(answer, row, 1);
    grid->addWidget(progress, row, 2);
    m_controls[indexOf(control)] = answer;
    m_progress[indexOf(control)] = progress;

    // A change and a scroll movement act alike; while the user drags, the sheet holds back the reactions that
    // wait for the end of the drag.
    connect(answer, &QAbstractSlider::valueChanged, this, [this, control, answer](int value) {
        // isSliderDown is true only while the handle is held, so keys, page clicks and the wheel
        // go straight to setValue, while a drag sends scrollTo for the values on the way. The
        // release handler below then calls endScroll; leaving it out would leave the held back
        // reactions undone.
        if (answer->isSliderDown()) {
            m_sheet.scrollTo(control, value);
        } else {
            m_sheet.setValue(control, value);
        }
    });
    connect(answer, &QAbstractSlider::sliderReleased, this, [this, control] { m_sheet.endScroll(control); });
}

// Places the answers from firstRow on, one per row, and the group's raw score in the row after the
// last. With firstRow 1 and the six characters of CDD, the answers take rows 1 to 6 and the score
// row 7. Captions are converted as UTF-8 because some hold accented letters.
void frmDolore::addScaleGroup(QGridLayout* grid, int firstRow, std::initializer_list<AnswerRow> rows, bool sliders,
                              Label raw, const char* rawCaption) {
    int row = firstRow;
    for (const AnswerRow& answer : rows) {
        addScaleRow(grid, row++, answer.control, QString::fromUtf8(answer.caption), sliders);
    }
    grid->setColumnStretch(1, 1);
    addRawLabel(grid, row, raw, QString::fromUtf8(rawCaption));
}

// Puts a score of the sheet in column 2, under the progress bars when the grid has them, with its
// caption to the left. The first text is read from the sheet; later ones arrive through showLabel,
// which finds the widget by the index it is stored under here.
QLabel* frmDolore::addRawLabel(QGridLayout* grid, int row, Label label, const QString& caption) {
    QWidget* parent = grid->parentWidget();
    auto* captionLabel = new QLabel(caption, parent);
    captionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* value = new QLabel(m_sheet.text(label), parent);
    valueLabel(value, labelName(label), captionLabel);
    value->setFrameShape(QFrame::StyledPanel);
    value->setMinimumWidth(twips(1200));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(captionLabel, row, 1, Qt::AlignRight);
    grid->addWidget(value, row, 2);
    m_labels[indexOf(label)] = value;
    return value;
}

// Hands back two things: the frame to put into the stack and, through the reference, its empty
// vertical layout for the caller to fill. The caller's pointer is overwritten, so it may start as
// null.
QWidget* frmDolore::makeFrame(SubPanel panel, QVBoxLayout*& layout) {
    auto* frame = new QWidget(this);
    nameControl(frame, subPanelFrame(panel), subPanelText(panel));
    layout = new QVBoxLayout(frame);
    return frame;
}

// Maps row n of the list to the control n places after first. The rows must therefore stand in the
// order of the Control enumerators, and these must follow one another without a gap. A selection
// change sends the state of all rows, not just of the one that changed, since the signal does not
// say which it was.
void frmDolore::bindListItems(QListWidget* list, Control first) {
    connect(list, &QListWidget::itemSelectionChanged, this, [this, list, first] {
        for (int item = 0; item < list->count(); ++item) {
            m_sheet.setChecked(static_cast<Control>(indexOf(first) + static_cast<std::size_t>(item)),
                               list->item(item)->isSelected());
        }
    });
}

// Creates a check bound both ways: a user's click goes to the sheet through toggled, and the
// sheet's value comes back through showControl, which finds the check under the control's index.
// The caption serves as accessible name as well, so callers passing an empty one set that name
// themselves.
QCheckBox* frmDolore::makeCheck(Control control, const QString& caption, QWidget* parent) {
    auto* check = new QCheckBox(caption, parent);
    nameControl(check, controlName(control), caption);
    m_controls[indexOf(control)] = check;
    connect(check, &QCheckBox::toggled, this, [this, control](bool on) { m_sheet.setChecked(control, on); });
    return check;
}

QWidget* frmDolore::buildPainIntensity() {
    QVBoxLayout* layout = nullptr;
    QWidget* frame = makeFrame(SubPanel::SVA, layout);
    layout->addWidget(heading(QStringLiteral("lbTitoloIntensita"), QStringLiteral("INTENSITA' DEL DOLORE"), frame));

    auto* grid = new QGridLayout;
    auto* scaleEnds = new QHBoxLayout;
    auto* scaleLeast = new QLabel(QStringLiteral("NESSUN DOLORE"), frame);
    nameControl(scaleLeast, QStringLiteral("lbScalaMinimo"));
    auto* scaleMost = new QLabel(QStringLiteral("MASSIMO DOLORE"), frame);
    nameControl(scaleMost, QStringLiteral("lbScalaMassimo"));
    scaleEnds->addWidget(scaleLeast);
    scaleEnds->addStretch();
    scaleEnds->addWidget(scaleMost);
    auto* gridHost = new QWidget(frame);
    // The grid is set on its host before the first scale row is added, because addScaleRow and
    // makeCheck need a parent widget and the former asks the grid for it. On a grid without a host
    // that parent would be null and the widgets would be born as top-level windows.
    gridHost->setLayout(grid);
    grid->addLayout(scaleEnds, 0, 1);
    addScaleRow(grid, 1, C::SliderIDM, QStringLiteral("Dolore Mestruale (IDM) "), true);
    addScaleRow(grid, 2, C::SliderIDP, QStringLiteral("Dolore Pelvico (IDP)"), true);
    grid->addWidget(makeCheck(C::chkRapportiSessuali, QStringLiteral("Rapporti Sessuali"), gridHost), 3, 0);

    // The intercourse slider sits in a container of its own, spanning all three columns, so that
    // caption, slider and number appear and disappear together. It starts hidden; showControl
    // shows it when the sheet says so after chkRapportiSessuali has changed.
    picRapportiSessuali = new QWidget(gridHost);
    nameControl(picRapportiSessuali, QStringLiteral("picRapportiSessuali"));
    auto* intercourse = new QGridLayout(picRapportiSessuali);
    intercourse->setContentsMargins(0, 0, 0, 0);
    addScaleRow(intercourse, 0, C::SliderDRS, QStringLiteral("Dolore Rapporti Sessuali ( DRS)"), true);
    intercourse->setColumnStretch(1, 1);
    grid->addWidget(picRapportiSessuali, 4, 0, 1, 3);
    picRapportiSessuali->hide();
    grid->setColumnStretch(1, 1);
    layout->addWidget(gridHost);

    auto* values = new QGridLayout;
    auto* valuesHost = new QWidget(frame);
    // As with the grid above, the host must own this layout before addRawLabel asks it for its
    // parent.
    valuesHost->setLayout(values);
    values->setColumnStretch(0, 1);
    addRawLabel(values, 0, L::lbSVAitaValore, QStringLiteral("IDM-IDP-DRS :"));
    layout->addWidget(valuesHost);

    layout->addSpacing(10);
    layout->addWidget(
        heading(QStringLiteral("lbTitoloIstruzioni"), QStringLiteral("ISTRUZIONI ALLA COMPILAZIONE"), frame));
    layout->addWidget(note(
        QStringLiteral("lbIstruzioni(0)"),
        QStringLiteral("Traslate l'indicatore visuale per  indicare nella scala l’entità del dolore pelvico."), frame));
    layout->addWidget(
        note(QStringLiteral("lbIstruzioni(1)"),
             QStringLiteral("La valutazione ripetuta nel tempo deve rigorosamente essere auto-stimata "
                            "dalla paziente alla quale sono mostrate le valutazioni precedenti se esistenti."),
             frame));
    layout->addStretch();
    return frame;
}

QWidget* frmDolore::buildCharacterAndLimitations() {
    QVBoxLayout* layout = nullptr;
    QWidget* frame = makeFrame(SubPanel::IQD, layout);
    layout->addWidget(
        heading(QStringLiteral("lbTitoloCDD"), QStringLiteral("Caratterizzazione del Dolore (CDD)"), frame));

    auto* character = new QWidget(frame);
    auto* grid = new QGridLayout(character);
    auto* scale = new QHBoxLayout;
    int degree = 0;
    for (const char* word : {"nessuno", "lieve", "moderato", "severo"}) {
        // A stretch goes before each word except the first, giving four words with three equal
        // gaps. "nessuno" and "severo" thus stand at the two ends of the bars in column 1, and the
        // words between spread evenly over them.
        if (scale->count() > 0) {
            scale->addStretch();
        }
        auto* degreeLabel = new QLabel(QString::fromLatin1(word), character);
        nameControl(degreeLabel, arrayMemberName(QStringLiteral("lbScalaCDD"), degree++));
        scale->addWidget(degreeLabel);
    }
    grid->addLayout(scale, 0, 1);
    // Row 0 holds the scale words, so the bars start at row 1.
    addScaleGroup(grid, 1,
                  {{C::hs1, "Pulsante"},
                   {C::hs2, "Trafittivo"},
                   {C::hs3, "Crampiforme"},
                   {C::hs4, "Bruciore"},
                   {C::hs5, "Pesantezza"},
                   {C::hs6, "Gonfiore"}},
                  false, L::lbCDD, "CDD :");
    layout->addWidget(character);

    layout->addWidget(heading(QStringLiteral("lbTitoloLDD"), QStringLiteral("Limitazioni da dolore "), frame));
    auto* limitations = new QWidget(frame);
    addScaleGroup(new QGridLayout(limitations), 0,
                  {{C::SliderFisico, "giornate di lavoro e/o lezione perduti (ultimo mese rif. 30gg)"},
                   {C::SliderIntellettivo, "Limitazione delle attività quotidiane"},
                   {C::SliderSonno, "Nottate di sonno perdute (utimo mese rif. 30gg)"}},
                  true, L::LbLDD, "LDD :");
    layout->addWidget(limitations);
    layout->addStretch();
    return frame;
}

QWidget* frmDolore::buildSymptoms() {
    QVBoxLayout* layout = nullptr;
    QWidget* frame = makeFrame(SubPanel::VID, layout);

    // One block of the symptom page: its title, the check that marks the symptoms as synchronous
    // with the cycle, and the bars under it. The number of bars differs per block, hence the
    // vector.
    struct SubGroup {
        const char* heading;
        Control emphasiser;
        std::vector<std::pair<Control, const char*>> bars;
    };
    const std::array<SubGroup, 3> groups{{
        {"Alterazioni alvo",
         C::chkAA,
         {{C::barraAlvo1, "stitichezza/diarrea"},
          {C::barraAlvo2, "tenesmo"},
          {C::barraAlvo3, "stitichezza"},
          {C::barraAlvo4, "diarrea"},
          {C::barraAlvo5, "dolore defecazione"}}},
        {"Alterazioni urinarie",
         C::chkAU,
         {{C::HSUREA1, "stranguria"},
          {C::HSUREA2, "tenesmo vescicale"},
          {C::HSUREA3, "pollachiuria"},
          {C::HSUREA4, "disuria"}}},
        {"Mal di testa", C::chkMDT, {{C::HSMalditesta, "mal di testa"}}},
    }};
    auto* host = new QWidget(frame);
    auto* grid = new QGridLayout(host);
    grid->setVerticalSpacing(2);
    // One running row number serves all three blocks and also numbers their titles. The first
    // block takes row 0 for its title and rows 1 to 5 for its bars, the second 6 and 7 to 10, the
    // third 11 and 12. The title names therefore carry 0, 6 and 11, and the headache list lands in
    // row 13 with the SPA score in row 14.
    int row = 0;
    for (const SubGroup& group : groups) {
        grid->addWidget(
            heading(arrayMemberName(QStringLiteral("lbTitoloGruppo"), row), QString::fromUtf8(group.heading), host),
            row, 0);
        QCheckBox* emphasiser = makeCheck(group.emphasiser, QStringLiteral("sincrono ciclo"), host);
        // The three checks have the same visible caption, so the accessible name adds the block's
        // title to tell them apart for a screen reader.
        emphasiser->setAccessibleName(QString::fromUtf8(group.heading) + QStringLiteral(": sincrono ciclo"));
        grid->addWidget(emphasiser, row++, 1);
        for (const auto& [control, caption] : group.bars) {
            addScaleRow(grid, row++, control, QString::fromUtf8(caption), false);
        }
    }
    LstMalDiTesta = new QListWidget(host);
    nameControl(LstMalDiTesta, QStringLiteral("LstMalDiTesta"), QStringLiteral("Mal di testa"));
    LstMalDiTesta->setSelectionMode(QAbstractItemView::MultiSelection);
    LstMalDiTesta->addItems(
        {QStringLiteral("cefalea"), QStringLiteral("emicrania"), QStringLiteral("cefalea a grappolo")});
    // Room for the three kinds at the common row height plus 6 pixels for the frame, 72 in all.
    LstMalDiTesta->setMaximumHeight(kListRowHeight * 3 + 6);
    // The headache kinds are separate controls of the sheet but rows of one list widget, so their
    // entries all point to it. showControl works the row out again from the distance to
    // headacheKind(0).
    for (int kind = 0; kind < kHeadacheKindCount; ++kind) {
        m_controls[indexOf(headacheKind(kind))] = LstMalDiTesta;
    }
    grid->addWidget(LstMalDiTesta, row++, 1);
    grid->setColumnStretch(1, 1);
    addRawLabel(grid, row, L::LBspa, QStringLiteral("SPA :"));
    layout->addWidget(host);
    layout->addStretch();

    bindListItems(LstMalDiTesta, headacheKind(0));
    return frame;
}

// Builds the examination bars and, below them, the exams with their results. An exam is a row
// selected in ListaIS, its result a check in a second column; the two columns are separate widgets
// and are kept level by equal heights alone.
QWidget* frmDolore::buildVisit() {
    QVBoxLayout* layout = nullptr;
    QWidget* frame = makeFrame(SubPanel::VM, layout);
    layout->addWidget(heading(QStringLiteral("lbTitoloVM"), QStringLiteral("Visita ginecologica"), frame));
    auto* visit = new QWidget(frame);
    addScaleGroup(new QGridLayout(visit), 0,
                  {{C::hsvm1, "Utero fisso"},
                   {C::hsvm2, "Cisti ovarica"},
                   {C::hsvm3, "Compromissione Douglas"},
                   {C::hsvm4, "Nodulo vaginale"},
                   {C::hsvm5, "Dolorabilità pelvica"}},
                  false, L::lbVM, "VM :");
    layout->addWidget(visit);

    layout->addWidget(heading(QStringLiteral("lbTitoloIS"), QStringLiteral("Indagini strumentali"), frame));
    auto* exams = new QWidget(frame);
    auto* examGrid = new QGridLayout(exams);
    ListaIS = new QListWidget(exams);
    nameControl(ListaIS, QStringLiteral("ListaIS"), QStringLiteral("Indagini strumentali"));
    ListaIS->setSelectionMode(QAbstractItemView::MultiSelection);
    // Frame, spacing and scroll bar are all taken away so that row n starts exactly n * 22 pixels
    // from the top, as check n does in the column beside it. A frame or a scrolled list would
    // break the pairing on screen.
    ListaIS->setUniformItemSizes(true);
    ListaIS->setSpacing(0);
    ListaIS->setFrameShape(QFrame::NoFrame);
    ListaIS->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QStringList examNames{QStringLiteral("CA-125"),
                                QStringLiteral("ECO - Ecografia"),
                                QStringLiteral("CA-19.9"),
                                QStringLiteral("RM - Risonanza Magnetica"),
                                QStringLiteral("RX/TC - Tomografia computerizzata"),
                                QStringLiteral("Colonscopia")};
    auto* checks = new QVBoxLayout;
    checks->setSpacing(0);
    checks->setContentsMargins(0, 0, 0, 0);
    for (int exam = 0; exam < kExamCount; ++exam) {
        // The names are taken by exam number, so their order must be that of examSelection and
        // resultCheck, and there must be at least kExamCount of them. Passing ListaIS as parent
        // appends the row at once, which keeps row number and exam number equal.
        auto* item = new QListWidgetItem(examNames[exam], ListaIS);
        item->setSizeHint(QSize(0, kListRowHeight));
        m_controls[indexOf(examSelection(exam))] = ListaIS;
        // The result checks have no caption: each sits beside its exam and is named after it.
        QCheckBox* check = makeCheck(resultCheck(exam), QString(), exams);
        check->setAccessibleName(examNames[exam] + QStringLiteral(": risultato positivo"));
        check->setFixedHeight(kListRowHeight);
        // A result counts only for an exam marked in the list, so the checks start disabled.
        // showControl asks the sheet again after each control change and enables those whose exam
        // is marked.
        check->setEnabled(false);
        chkStrumenti[static_cast<std::size_t>(exam)] = check;
        checks->addWidget(check);
    }
    ListaIS->setFixedHeight(kListRowHeight * kExamCount);
    examGrid->addWidget(ListaIS, 0, 0);
    examGrid->addLayout(checks, 0, 1, Qt::AlignTop);
    auto* hint =
        note(QStringLiteral("lbNotaEsami"),
             QStringLiteral("Risultati POS e NEG si compensano e sono calcolati solo se marcati nella lista"), exams);
    examGrid->addWidget(hint, 1, 0, 1, 2);
    auto* valuesHost = new QWidget(exams);
    auto* values = new QGridLayout(valuesHost);
    values->setContentsMargins(0, 0, 0, 0);
    values->setColumnStretch(0, 1);
    addRawLabel(values, 0, L::lbIS, QStringLiteral("IS :"));
    addRawLabel(values, 1, L::lbVMIS, QStringLiteral("VM-IS :"));
    examGrid->addWidget(valuesHost, 2, 0, 1, 2);
    examGrid->setColumnStretch(0, 1);
    layout->addWidget(exams);
    layout->addStretch();

    // Connected last, when all rows exist, so that filling the list cannot send selections to the
    // sheet.
    bindListItems(ListaIS, examSelection(0));
    return frame;
}

// Builds the section totals, the shadow mean and the index with its level. The captions are rows
// of List5, which takes neither focus nor selection and serves as a table column; the values are
// labels beside it. All values are registered in m_labels, so that showLabel can write them later.
QWidget* frmDolore::buildTotals() {
    PITtOTALEita = new QGroupBox(QStringLiteral("Indici normalizzati dei punteggi-collezione"), this);
    nameControl(PITtOTALEita, QStringLiteral("PITtOTALEita"), PITtOTALEita->title());
    auto* grid = new QGridLayout(PITtOTALEita);
    grid->setVerticalSpacing(0);
    grid->addWidget(heading(QStringLiteral("lbTitoloSezioni"), QStringLiteral("SEZIONI"), PITtOTALEita), 0, 0);

    List5 = new QListWidget(PITtOTALEita);
    nameControl(List5, QStringLiteral("List5"), QStringLiteral("SEZIONI"));
    List5->setFrameShape(QFrame::NoFrame);
    List5->setFocusPolicy(Qt::NoFocus);
    List5->setSelectionMode(QAbstractItemView::NoSelection);
    List5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List5->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List5->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    const std::array<std::pair<const char*, Label>, 5> rows{{
        {"Valutazione del dolore (IDM + IDP + DRS + CDD)", L::lbIQDStot},
        {"Limitazioni alle funzioni e alle attività (LDD)", L::lbLDDtot},
        {"Sintomi patologici e alterazioni (Alvo/urinarie) (SPA)", L::lbSPATOT},
        {"Visita ginecologica (VM)", L::lbVMtot},
        {"Diagnostica e indagini strumentali (IS)", L::lbIStot},
    }};
    auto* totals = new QVBoxLayout;
    totals->setSpacing(0);
    int section = 0;
    // The position in this array is both the row of List5 and the row that valueLabel ties the
    // total to. A new section added at one place moves caption, value and accessible label
    // together, but the fixed height below must then grow from 5 rows as well.
    for (const auto& [caption, total] : rows) {
        auto* item = new QListWidgetItem(QString::fromUtf8(caption), List5);
        item->setSizeHint(QSize(0, kListRowHeight));
        auto* value = new QLabel(m_sheet.text(total), PITtOTALEita);
        // Each total is read with its section's row of List5 as its label.
        valueLabel(value, labelName(total), List5, section++);
        value->setFixedHeight(kListRowHeight);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labels[indexOf(total)] = value;
        totals->addWidget(value);
    }
    List5->setFixedHeight(kListRowHeight * 5);
    // The CDD total belongs to the first section, whose caption already names CDD, so it is tied
    // to row 0 and aligned to the top of a third column, level with that row. It has no caption of
    // its own, only the tooltip.
    auto* character = new QLabel(m_sheet.text(L::lbCDDtot), PITtOTALEita);
    valueLabel(character, labelName(L::lbCDDtot), List5, 0);
    character->setFixedHeight(kListRowHeight);
    character->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    character->setToolTip(QStringLiteral("CDD"));
    m_labels[indexOf(L::lbCDDtot)] = character;

    grid->addWidget(List5, 1, 0);
    grid->addLayout(totals, 1, 1, Qt::AlignTop);
    grid->addWidget(character, 1, 2, Qt::AlignTop);

    // Grey italics set this secondary value apart from the index below it. Unlike the index it
    // keeps its style, since showLabel recolours only lbIPETOT and lbLivelloQO.
    auto* mean = new QLabel(m_sheet.text(L::lbIPETOTOmbra), PITtOTALEita);
    valueLabel(mean, labelName(L::lbIPETOTOmbra));
    mean->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mean->setStyleSheet(QStringLiteral("color: #7a8794; font-style: italic;"));
    m_labels[indexOf(L::lbIPETOTOmbra)] = mean;
    auto* indexCaption = heading(QStringLiteral("lbVarenta"), QStringLiteral("Varenta :"), PITtOTALEita);
    auto* index = new QLabel(m_sheet.text(L::lbIPETOT), PITtOTALEita);
    valueLabel(index, labelName(L::lbIPETOT), indexCaption);
    index->setAlignment(Qt::AlignCenter);
    QFont large = index->font();
    large.setBold(true);
    large.setPointSize(large.pointSize() + 5);
    index->setFont(large);
    index->setMinimumWidth(twips(1500));
    m_labels[indexOf(L::lbIPETOT)] = index;
    // This label is not one of the sheet's labels and so is missing from m_labels. It is created
    // empty; showLabel fills and colours it whenever it is called for lbIPETOT, which is why
    // onLoad makes that call explicitly.
    lbLivelloQO = new QLabel(PITtOTALEita);
    valueLabel(lbLivelloQO, QStringLiteral("lbLivelloQO"), indexCaption);
    lbLivelloQO->setAlignment(Qt::AlignCenter);

    grid->addWidget(mean, 2, 1);
    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(indexCaption);
    indexRow->addWidget(index);
    indexRow->addWidget(lbLivelloQO, 1);
    grid->addLayout(indexRow, 3, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    return PITtOTALEita;
}

QWidget* frmDolore::buildCharts() {
    auto* host = new QWidget(this);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* place = new QWidget(host);
    auto* stack = new QGridLayout(place);
    stack->setContentsMargins(0, 0, 0, 0);
    // Both charts share cell (0, 0) of one grid, so they have the same size and place and
    // switching does not move the layout. They take no focus, which keeps Tab on the answers and
    // buttons.
    GraficoVenn = new TracingChart(TracingChart::Kind::Group, place);
    nameControl(GraficoVenn, QStringLiteral("GraficoVenn"), QStringLiteral("Grafico per gruppi"));
    GraficoRadiante = new TracingChart(TracingChart::Kind::Radial, place);
    nameControl(GraficoRadiante, QStringLiteral("GraficoRadiante"), QStringLiteral("Grafico radiante"));
    for (TracingChart* chart : {GraficoVenn, GraficoRadiante}) {
        chart->setFocusPolicy(Qt::NoFocus);
        chart->setMinimumSize(twips(5700), twips(4200));
        stack->addWidget(chart, 0, 0);
    }
    // The group chart takes the radial chart's place and is shown in front; the radial chart waits hidden.
    GraficoRadiante->hide();
    layout->addWidget(place, 1);

    auto* buttons = new QHBoxLayout;
    Command20 = pictureButton(QStringLiteral("Command20"), QStringLiteral("OQ Venn chart"), Glyph::Charts, host);
    Command4 = button(QStringLiteral("Command4"), QStringLiteral("spline/linea"), host);
    Command5 = button(QStringLiteral("Command5"), QStringLiteral("scala lin/log"), host);
    Command7 = button(QStringLiteral("Command7"), QStringLiteral("clipboard"), host);
    Command8 = button(QStringLiteral("Command8"), QStringLiteral("save file"), host);
    Command14 = pictureButton(QStringLiteral("Command14"), QStringLiteral("Informazioni sul modello"),
                              Glyph::Information, host);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{Command20, Command4, Command5, Command7, Command8, Command14}) {
        buttons->addWidget(widget);
    }
    layout->addLayout(buttons);
    return host;
}

QWidget* frmDolore::buildButtons() {
    auto* host = new QWidget(this);
    nameControl(host, QStringLiteral("pulsantiera"));
    // A dozen commands share the bottom row: narrower padding than the skin's, the skin's look otherwise.
    host->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 7px; }"));
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(5);
    // The caption of this button doubles as the state of the tracing: "REGISTRA" means not
    // registered yet, "AGGIORNA" means registered. Other methods test the text for "regist", so a
    // new wording must keep that word in the first caption and out of the second.
    cmdRegistraQO = button(QStringLiteral("cmdRegistraQO"), QStringLiteral("REGISTRA"), host);
    Command16 = button(QStringLiteral("Command16"), QStringLiteral("AZZERA"), host);
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("STAMPA"), host);
    Command10 = button(QStringLiteral("Command10"), QStringLiteral("Pesi Indicatori"), host);
    Command9 = button(QStringLiteral("Command9"), QStringLiteral("pesi del modello"), host);
    Command6 = button(QStringLiteral("Command6"), QStringLiteral("Chirurgia"), host);
    Command21 = button(QStringLiteral("Command21"), QStringLiteral("Trattamenti"), host);
    Command18 = button(QStringLiteral("Command18"), QStringLiteral("McGill et Al"), host);
    Command15 = button(QStringLiteral("Command15"), QStringLiteral("validazione medico"), host);
    Command19 = pictureButton(QStringLiteral("Command19"), QStringLiteral("OQ Trends followup"), Glyph::Trends, host);
    ComboMedie = new QComboBox(host);
    nameControl(ComboMedie, QStringLiteral("ComboMedie"), QStringLiteral("Media"));
    ComboMedie->addItems(
        {QStringLiteral("Fn(lineare)"), QStringLiteral("Fn(armonica)"), QStringLiteral("Fn(quadratica)")});
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("CHIUDI"), host);

    for (QWidget* widget :
         std::initializer_list<QWidget*>{cmdRegistraQO, Command16, Command2, Command10, Command9, Command6, Command21,
                                         Command18, Command15, Command19, ComboMedie}) {
        row->addWidget(widget);
    }
    row->addStretch();
    row->addWidget(Command1);
    return host;
}

// --- binding ---

void frmDolore::bindSheet() {
    // The sheet is the one holder of the values. A widget reports the user's change to it, and its
    // signals bring the values to show back through showControl and showLabel, so several widgets
    // depending on one answer stay in step.
    connect(&m_sheet, &TracingSheet::controlChanged, this, &frmDolore::showControl);
    connect(&m_sheet, &TracingSheet::labelChanged, this, &frmDolore::showLabel);
    connect(&m_sheet, &TracingSheet::chartsRedrawRequested, this, [this] {
        // While a stored tracing is copied in, the charts wait for its last value.
        if (!m_sheet.isLoading()) {
            redrawCharts();
        }
    });
    connect(&m_sheet, &TracingSheet::weightsChanged, this, &frmDolore::showToolTips);

    // The selector has already moved when this runs, and the sheet decides whether the sub-panel
    // may be shown. A refusal is told by a beep. When the sheet itself moves the selector,
    // showControl blocks this signal, so the request does not go round in a circle.
    connect(listaPannelliDoloreIta, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_sheet.selectSubPanel(listaPannelliDoloreIta->itemData(index).toString())) {
            desktopService().beep();
        }
    });
    // The keys, the arrow buttons and the selector all go through the sheet, never straight to the
    // stack, so a change of sub-panel follows the same rules whichever way it is asked for. The
    // shortcuts drop the sheet's answer and stay silent on a refusal.
    for (SubPanel panel : {SubPanel::SVA, SubPanel::IQD, SubPanel::VID, SubPanel::VM}) {
        auto* key = new QShortcut(subPanelShortcut(panel), this);
        connect(key, &QShortcut::activated, this,
                [this, panel] { static_cast<void>(m_sheet.selectSubPanel(subPanelCode(panel))); });
    }
    connect(cmdPannelloPrecedente, &QToolButton::clicked, &m_sheet, &TracingSheet::stepSubPanelBack);
    connect(cmdPannelloSuccessivo, &QToolButton::clicked, &m_sheet, &TracingSheet::stepSubPanelForward);

    connect(cmdRegistraQO, &QPushButton::clicked, this, &frmDolore::registerTracing);
    // Closing is a plain reject: scores not registered are dropped without a question.
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command16, &QPushButton::clicked, &m_sheet, &TracingSheet::AzzeraInterfaccia);
    connect(Command20, &QToolButton::clicked, this, &frmDolore::switchCharts);
    // Style and scale belong to the chart in front when the button is pressed; the other keeps its
    // own until it comes to the front and is changed itself.
    connect(Command4, &QPushButton::clicked, this,
            [this] { visibleChart()->setLineStyle(nextLineStyle(visibleChart()->lineStyle())); });
    connect(Command5, &QPushButton::clicked, this,
            [this] { visibleChart()->setScale(nextChartScale(visibleChart()->scale())); });
    connect(Command7, &QPushButton::clicked, this, &frmDolore::copyChart);
    connect(Command8, &QPushButton::clicked, this, &frmDolore::saveChart);
    connect(Command2, &QPushButton::clicked, this, &frmDolore::print);
    connect(Command14, &QToolButton::clicked, this, &frmDolore::openModel);
    // Both buttons open the same weight grid. The flag only decides whether the warning about the
    // physician is shown first.
    connect(Command10, &QPushButton::clicked, this, [this] { openWeights(false); });
    connect(Command9, &QPushButton::clicked, this, [this] { openWeights(true); });
    connect(Command15, &QPushButton::clicked, this, &frmDolore::validate);
    connect(Command19, &QToolButton::clicked, this, &frmDolore::openFollowUpRadials);
    connect(Command21, &QPushButton::clicked, this, [this] {
        if (mayOpenCompanion()) {
            m_context.opener().openTreatments(*this, m_tracing);
        }
    });
    // The questionnaire opens over any tracing; only a registered one is given, to keep the questionnaire with.
    connect(Command18, &QPushButton::clicked, this, [this] {
        // A tracing counts as registered when the button no longer says "REGISTRA". For a stored
        // tracing that says "AGGIORNA" the key is passed on; for a new one, or in simulation,
        // nullopt goes instead and the questionnaire has no row to be kept with.
        const bool registered = m_mode != TracingMode::Simulation &&
                                !cmdRegistraQO->text().contains(QStringLiteral("regist"), Qt::CaseInsensitive);
        m_context.opener().openPainClassification(*this, registered ? std::optional(m_tracing) : std::nullopt);
    });
    connect(Command6, &QPushButton::clicked, this, [this] {
        if (mayOpenCompanion()) {
            m_context.opener().openSurgery(*this, m_tracing);
        }
    });
}

// Shows a value of the sheet in the widget bound to the control, whatever its type, and then
// refreshes what depends on it. Signals are blocked around each write, because the widget would
// otherwise report the value back to the sheet as if the user had entered it.
void frmDolore::showControl(Control control, int value) {
    // The selector is a control of the sheet but has no entry in m_controls; it is handled apart
    // further down, together with the stack.
    QWidget* widget = control == C::listaPannelliDoloreIta ? nullptr : m_controls[indexOf(control)];
    if (auto* answer = qobject_cast<QAbstractSlider*>(widget)) {
        const QSignalBlocker quiet(answer);
        answer->setValue(value);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        const QSignalBlocker quiet(check);
        check->setChecked(value != 0);
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        // Two lists hold several controls each, so the row is the distance from the list's first
        // control. For the third headache kind this gives indexOf(headacheKind(2)) -
        // indexOf(headacheKind(0)) = 2, the reverse of the mapping in bindListItems.
        const int item = list == ListaIS ? static_cast<int>(indexOf(control) - indexOf(examSelection(0)))
                                         : static_cast<int>(indexOf(control) - indexOf(headacheKind(0)));
        const QSignalBlocker quiet(list);
        list->item(item)->setSelected(value != 0);
    }
    // Only scale rows have a progress bar; for checks and list rows the entry is null. Since the
    // slider's own signal is blocked here, the number has to be set explicitly.
    if (QProgressBar* progress = m_progress[indexOf(control)]) {
        progress->setValue(value);
    }
    if (control == C::chkRapportiSessuali) {
        picRapportiSessuali->setVisible(m_sheet.isIntercourseFrameVisible());
    }
    if (control == C::listaPannelliDoloreIta) {
        // Selector and stack take the same index, which works because both were filled in the same
        // sub-panel order.
        const QSignalBlocker quiet(listaPannelliDoloreIta);
        listaPannelliDoloreIta->setCurrentIndex(value);
        pannelli->setCurrentIndex(value);
        // Unless the focus went into the sub-panel with it, the next Tab goes there.
        QWidget* focus = focusWidget();
        m_focusBeforeSubPanel = focus != nullptr && !pannelli->currentWidget()->isAncestorOf(focus) ? focus : nullptr;
    }
    // All result checks are asked again after a change to whichever control, which is cheap and
    // spares a test for the exam rows. It also keeps them right when the sheet resets or loads
    // many values in a row.
    for (int exam = 0; exam < kExamCount; ++exam) {
        chkStrumenti[static_cast<std::size_t>(exam)]->setEnabled(m_sheet.isResultCheckEnabled(exam));
    }
}

// Writes a score into its label. The index also carries a level, which is read from the sheet and
// not derived from the text, so the sheet must have updated its stored level before it reports
// lbIPETOT.
void frmDolore::showLabel(Label label, const QString& text) {
    m_labels[indexOf(label)]->setText(text);
    if (label == L::lbIPETOT) {
        const int level = m_sheet.storedLevel();
        // The clamp keeps the level inside the three colours: a level of 3 would take the last one
        // and -1 the first, instead of reading outside the array. The text gets the level as it
        // is, so wording and colour are chosen separately.
        const QColor colour = kLevelColours[static_cast<std::size_t>(std::clamp(level, 0, 2))];
        lbLivelloQO->setText(indexLevelText(level));
        const QString style =
            QStringLiteral("color: #ffffff; background-color: %1; border-radius: 4px; padding: 2px 6px;")
                .arg(colour.name());
        lbLivelloQO->setStyleSheet(style);
        m_labels[indexOf(L::lbIPETOT)]->setStyleSheet(style);
    }
}

// Runs when the weights change, because the tips come from the sheet. Controls without a tip are
// skipped before their widget is touched, which matters for the selector, whose entry in
// m_controls is not set. A control given a tip in the sheet needs a widget there.
void frmDolore::showToolTips() {
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const auto control = static_cast<Control>(i);
        const QString tip = m_sheet.toolTip(control);
        if (tip.isEmpty()) {
            continue;
        }
        // Sliders and checks carry their own weight; a bar shows it on its progress bar.
        if (qobject_cast<QScrollBar*>(m_controls[i]) != nullptr) {
            m_progress[i]->setToolTip(tip);
        } else {
            m_controls[i]->setToolTip(tip);
        }
    }
    // No null test is made here, so every Label must have been given a widget during build(); a
    // new enumerator without one would crash at the first change of weights.
    for (std::size_t i = 0; i < kLabelCount; ++i) {
        m_labels[i]->setToolTip(m_sheet.toolTip(static_cast<Label>(i)));
    }
}

void frmDolore::redrawCharts() {
    // Each change redraws the chart in front only (the other is hidden or wholly covered by it), so that a drag
    // repaints one chart; the other takes the rows when it comes to the front or is saved.
    visibleChart()->showRows(chartRowValues(m_sheet));
}

// Brings both charts up to date from one reading of the sheet. redrawCharts leaves the chart
// behind with old rows, so this is needed wherever both are used, on loading and before their
// pictures are stored with a tracing.
void frmDolore::syncCharts() {
    const ChartRowValues rows = chartRowValues(m_sheet);
    GraficoRadiante->showRows(rows);
    GraficoVenn->showRows(rows);
}

// Counts up from the key 1, so a sub-panel of value 0 gets Alt+1 and one of value 3 gets Alt+4. It
// relies on the SubPanel values being consecutive from 0, and both the tooltips and the shortcuts
// take the key from here.
QKeySequence frmDolore::subPanelShortcut(SubPanel panel) {
    return QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(panel)));
}

// Walks the focus chain, which is a ring, once round from the panel back to itself, so the loop
// ends even if nothing fits. Null then tells the caller to let Tab move normally.
QWidget* frmDolore::firstControlOf(QWidget* frame) const {
    // The first control of the frame in the order Tab goes through the panel.
    for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain()) {
        // Skips what Tab could not use: result checks still disabled, and the hidden intercourse
        // slider. isVisibleTo(this) looks at the hidden state up to this panel only, so the answer
        // does not depend on the dialog already being on screen. Widgets with a focus proxy are
        // left out because the focus would land elsewhere.
        if (frame->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() &&
            widget->isVisibleTo(this) && widget->focusProxy() == nullptr) {
            return widget;
        }
    }
    return nullptr;
}

// Sends the first Tab after a change of sub-panel into that sub-panel. For example, Alt+3 pressed
// in the date field remembers that field, and Tab then goes to the first usable symptom control,
// not to the next widget of the header.
bool frmDolore::focusNextPrevChild(bool next) {
    QWidget* before = m_focusBeforeSubPanel;
    // The memory is good for one key press. It is cleared before the tests, so Shift+Tab, or a Tab
    // after the focus has moved elsewhere, uses it up and takes the normal way.
    m_focusBeforeSubPanel = nullptr;
    if (next && before != nullptr && before == focusWidget()) {
        if (QWidget* first = firstControlOf(pannelli->currentWidget())) {
            first->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QoPanel::focusNextPrevChild(next);
}

// --- loading and the modes ---

void frmDolore::onLoad() {
    // The weights come first, so that the reset and all scoring after it work with those of the
    // registry. These steps are common to all modes; in simulation they are the only data read
    // here.
    m_sheet.setWeights(LoadIndicatorWeights(m_context.registry()));
    m_sheet.AzzeraInterfaccia();
    // Called directly because the level label was created empty, and a reset that leaves the index
    // text unchanged need not report it.
    showLabel(L::lbIPETOT, m_sheet.text(L::lbIPETOT));
    syncCharts();

    // A simulation has no patient and no date, and nothing to store: the register button is
    // hidden, the date is disabled, and the key is left unread by returning here.
    if (m_mode == TracingMode::Simulation) {
        cmdRegistraQO->hide();
        txtPaziente->setText(QStringLiteral("CASO SIMULATO"));
        dtTracciato->setEnabled(false);
        return;
    }
    const QString number = QString::number(m_tracing.patientNumber);
    txtNumeroPaziente->setText(number);
    txtOrdinaleFollowUp->setText(QString::number(m_tracing.ordinal));
    lbNumeroPazienteSpia->setText(number);
    txtPaziente->setReadOnly(true);
    // There are two ways to fail, and both refuse the opening through PanelOpenOk. A failed read
    // has already been told to the user inside the call; a read that worked but found no row
    // returns true and leaves m_current empty, which the next test handles.
    if (!PuntaADOControlloTracciato(m_tracing.patientNumber, m_tracing.ordinal)) {
        PanelOpenOk() = false;
        return;
    }
    if (m_current.isEmpty()) {
        ShowTimedNotice(kTracingNotFoundNotice.toString());
        PanelOpenOk() = false;
        return;
    }
    txtPaziente->setText(m_current.value(u"CodicePaziente").toString().trimmed());

    // For a tracing still to be scored only the patient is taken from the row: the answers stay at
    // zero as reset above, and the physician must enter a date. The stored answers are shown in
    // OpenStored mode only.
    if (m_mode != TracingMode::OpenStored) {
        cmdRegistraQO->setText(QStringLiteral("REGISTRA"));
        dtTracciato->setEnabled(true);
        dtTracciato->clear();
        return;
    }
    showStoredTracing();
}

// Copies the row in m_current into the sheet and sets the button and the date field to match it.
// It is used both on opening and after a reload, so it sets the fields in either branch and does
// not count on their earlier state.
void frmDolore::showStoredTracing() {
    m_sheet.LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(m_current);
    showLabel(L::lbIPETOT, m_sheet.text(L::lbIPETOT)); // the stored level, even when the index text did not change
    if (const QVariant stored = m_current.value(u"DataTracciato"); !stored.isNull() && stored.toDate().isValid()) {
        // This caption also opens the way to the companion panels, which test it. The date is
        // fixed from the first registration on, so the field is only shown, and registerTracing
        // sees from its disabled state that there is no new date to check against the first
        // interview.
        cmdRegistraQO->setText(QStringLiteral("AGGIORNA"));
        dtTracciato->setEnabled(false);
        dtTracciato->setText(stored.toDate().toString(QStringLiteral("dd/MM/yyyy")));
    } else {
        // Registration gives a tracing its date: one without a date was never registered (a first tracing closed
        // unregistered), so it is dated and registered as a new one would be.
        cmdRegistraQO->setText(QStringLiteral("REGISTRA"));
        dtTracciato->setEnabled(true);
        dtTracciato->clear();
    }
    txtPaziente->setText(m_sheet.patientCode().trimmed());
    // Ordinal 0 asks for all follow-ups of the patient, not for one. The leading :: picks the free
    // function that reads the registry; without it the name would mean the member below, which
    // would also replace m_current. If the read fails, the tracing stays shown and only the list
    // is not renewed.
    const Result<QList<TracingRow>> all =
        ::PuntaADOControlloTracciato(m_context.registry(), m_tracing.patientNumber, 0);
    if (!all) {
        ShowOkPanel(kColourRed, tracingAccessFailedText(m_tracing.patientNumber, all.error()));
        return;
    }
    ListaFUP->clear();
    ListaFUP->addItems(followUpLines(*all));
}

// Reads the row of one follow-up into m_current, or with ordinal 0 the first of all of them. True
// means that the read worked, not that a row was found, so callers must test m_current.isEmpty()
// as well.
bool frmDolore::PuntaADOControlloTracciato(qint64 patientNumber, int ordinal) {
    const Result<QList<TracingRow>> rows = ::PuntaADOControlloTracciato(m_context.registry(), patientNumber, ordinal);
    if (!rows) {
        ShowOkPanel(kColourRed, tracingAccessFailedText(patientNumber, rows.error()));
        // After a failed read the former row is dropped, so that no later step takes it for the
        // one asked for.
        m_current = TracingRow();
        return false;
    }
    m_current = rows->isEmpty() ? TracingRow() : rows->front();
    // A single follow-up needs no list to choose from, so the group is hidden; it is shown for
    // ordinal 0, with one line of text when there are no rows.
    if (ordinal > 0) {
        PicFollowUp->hide();
        if (!m_current.isEmpty()) {
            txtPaziente->setToolTip(patientNumberTip(m_current));
        }
    } else {
        if (rows->isEmpty()) {
            ListaFUP->clear();
            ListaFUP->addItem(QStringLiteral("No follow-ups"));
        }
        PicFollowUp->show();
    }
    return true;
}

// --- the register command ---

void frmDolore::registerTracing() {
    // displayText keeps the blanks of the input mask in place, so a half filled date reaches the
    // parser with its gaps and not with its digits closed up.
    const std::optional<QDate> date = parseTracingDate(dtTracciato->displayText());
    std::optional<QDate> firstInterview;
    // An enabled field means that the date is being given now, and only then is it compared with
    // the first interview. If the interview date cannot be read, it stays empty and the check goes
    // on without it.
    if (dtTracciato->isEnabled()) {
        if (Result<std::optional<QDate>> read = firstInterviewDate(m_context.registry(), m_tracing.patientNumber)) {
            firstInterview = *read;
        }
    }
    // Nothing has been written yet at this point. A missing index or date ends the command with
    // the panel open, while a date before the first interview is a question that the physician may
    // answer with OK to go on.
    switch (
        checkRegistration(scoreTextValue(m_sheet.text(L::lbIPETOT)), date, dtTracciato->isEnabled(), firstInterview)) {
    case RegistrationCheck::IndexNotComputed:
        ShowOkPanel(kColourRed, kIndexNotComputedText.toString());
        return;
    case RegistrationCheck::DateMissing:
        ShowOkPanel(kColourRed, dateMissingText());
        return;
    case RegistrationCheck::DateBeforeFirstInterview:
        if (AskYesNo(kColourRed, dateBeforeFirstInterviewText()) != kAnswerOk) {
            return;
        }
        break;
    case RegistrationCheck::Ok:
        break;
    }

    // Everything to be stored is gathered in one object, so scores, date, site code and both
    // pictures go to the store in a single call.
    TracingRegistration registration;
    m_sheet.storeScoresInto(registration.scores);
    // The check above must have turned a missing date away, since reading an empty optional is
    // undefined. A change to checkRegistration has to keep that promise, also for the disabled
    // date field.
    registration.tracingDate = *date;
    registration.installationCode = m_context.siteCode();
    // Only the chart in front follows the answers, so without this call the picture of the other
    // would be stored with older rows.
    syncCharts();
    registration.radialChart = GraficoRadiante->svg();
    registration.groupChart = GraficoVenn->svg();
    const Result<StoredTracing> stored =
        AssegnaRecordSetDelTracciatoPuntato(m_context.registry(), m_context.systemFolder(), m_current, registration);
    if (!stored) {
        // The panel stays open: what the physician scored is not lost with the failed store.
        ShowOkPanel(kColourRed, graveStoreErrorText(99, stored.error(), QStringLiteral("Tracciati")));
        return;
    }
    // Another workstation registered this tracing first, and nothing of ours was stored. OK loads
    // its version over the scores on screen; any other answer leaves them there, unregistered.
    // Either way the command ends here without closing the panel as if it had succeeded.
    if (stored->changedElsewhere) {
        if (AskYesNo(kColourRed,
                     QStringLiteral("ATTENZIONE") + kBlankLine +
                         QStringLiteral("Questo tracciato è stato registrato o modificato da un'altra postazione dopo "
                                        "che l'avete aperto: i vostri punteggi non sono stati registrati, per non "
                                        "cancellare i suoi.") +
                         kBlankLine +
                         QStringLiteral("Desiderate ricaricare il tracciato com'è ora nel registro? Scegliendo [NO] "
                                        "il tracciato resta aperto con i vostri punteggi, non registrati."),
                     QStringLiteral("tracciato modificato da un'altra postazione")) == kAnswerOk) {
            reloadTracing();
        }
        return;
    }
    // From here on the tracing is registered. Trouble with the chart files is reported after the
    // notice but does not stop accept(), which closes the panel with a positive result.
    ShowTimedNotice(registeredNotice(), kRegisteredNoticeMs);
    if (!stored->chartFilesError.isEmpty()) {
        // The row holds the charts; only their copies in the chart folder are missing.
        ShowOkPanel(kColourRed, QStringLiteral("ATTENZIONE: il tracciato è registrato con i suoi grafici, ma i file "
                                               "dei grafici non sono stati scritti") +
                                    kBlankLine + stored->chartFilesError);
    }
    accept();
}

// Replaces the scores on screen with the row as it now stands in the registry. The button is set
// anew too: if the other workstation gave the tracing its date, "REGISTRA" becomes "AGGIORNA" and
// the date field closes. A row that no longer exists closes the panel.
void frmDolore::reloadTracing() {
    if (!PuntaADOControlloTracciato(m_tracing.patientNumber, m_tracing.ordinal)) {
        return;
    }
    if (m_current.isEmpty()) {
        // Deleted meanwhile.
        ShowTimedNotice(kTracingNotFoundNotice.toString());
        reject();
        return;
    }
    showStoredTracing();
}

// --- charts and the other buttons ---

TracingChart* frmDolore::visibleChart() const {
    // The radial chart's hidden flag decides, because the group chart is never hidden and only
    // gets covered. isHidden tells whether hide() was called, so the answer is right even before
    // the panel is shown, when isVisible would be false for both.
    return GraficoRadiante->isHidden() ? GraficoVenn : GraficoRadiante;
}

// Going to the radial chart just raises it over the group chart, which stays shown beneath. Going
// back hides the radial chart, and that flag is what visibleChart reads.
void frmDolore::switchCharts() {
    if (!GraficoRadiante->isHidden()) {
        GraficoRadiante->hide();
        GraficoVenn->show();
        GraficoVenn->raise();
    } else {
        GraficoRadiante->show();
        GraficoRadiante->raise();
    }
    // The chart now in front missed the changes made while it was behind, so it takes the current
    // rows after the switch, once visibleChart names it.
    redrawCharts();
    update();
}

void frmDolore::copyChart() {
    TracingChart* chart = visibleChart();
    // The bitmap and the SVG of the same chart go to the clipboard together, so the receiving
    // program can take the form it supports.
    desktopService().setClipboardPicture(chart->picture(), chart->svg());
    ShowTimedNotice(QStringLiteral("Immagine disponibile in clipboard") + kBlankLine +
                        QStringLiteral("Usate incolla in un contenitore grafico"),
                    1500);
}

void frmDolore::saveChart() {
    TracingChart* chart = visibleChart();
    // Both forms of the chart are taken before the save panel opens, so what is saved is the chart
    // as it was when the button was pressed.
    frmSaveImage save(m_context.installation(), ChartPicture{chart->picture(), chart->svg()}, this);
    openModalPanel(save);
}

void frmDolore::print() {
    static_cast<void>(ScreenShotToFile(this, m_context.settings().ModuleEXEVisualizzatore, true, QString(),
                                       QStringLiteral("QO-TARN : GRAFO VARENTA (italiano)")));
}

void frmDolore::openFollowUpRadials() {
    // The list is filled when a stored tracing is shown, so for a new tracing or a simulation it
    // is empty and the command ends with a notice. Its lines are only text; the answers needed for
    // the charts are read from the registry again below.
    if (ListaFUP->count() == 0) {
        ShowTimedNotice(QStringLiteral("\r\nSPIACENTE NON CI SONO FOLLOWUP"), 2222);
        desktopService().beep();
        return;
    }
    // Each follow-up's own chart from its stored answers, in the order of the list and under its line.
    const Result<QList<TracingRow>> rows =
        ::PuntaADOControlloTracciato(m_context.registry(), m_tracing.patientNumber, 0);
    if (!rows) {
        ShowOkPanel(kColourRed, tracingAccessFailedText(m_tracing.patientNumber, rows.error()));
        return;
    }
    FrmFUPRadianti radials(this);
    radials.showFollowUps(*rows);
    openModalPanel(radials);
}

bool frmDolore::mayOpenCompanion() {
    // A companion writes into the tracing's row: the tracing must have been registered, and be a real one.
    if (cmdRegistraQO->text().contains(QStringLiteral("regist"), Qt::CaseInsensitive)) {
        ShowOkPanel(kColourGreen,
                    QStringLiteral("Spiacente, prima registrazione tracciato") + kBlankLine +
                        QStringLiteral("La compilazione dei pannelli accessori [Trattamenti], [Chirurgia] e []Studio "
                                       "ASRM] è possibile solo dopo la registrazione della scheda tracciato.") +
                        kBlankLine +
                        QStringLiteral("Registrate il punteggio dall'intervista quindi, una volta assegnato un "
                                       "follow-up potrete riaprire il tracciato e aggiornarlo"),
                    QStringLiteral("Controllo di integrità follow-up"));
        return false;
    }
    if (txtPaziente->text().contains(QStringLiteral("simula"), Qt::CaseInsensitive)) {
        ShowTimedNotice(QStringLiteral("Modalità simulazione") + kBlankLine +
                            QStringLiteral("Gestione dati non disponibile, grazie"),
                        2222);
        return false;
    }
    return true;
}

void frmDolore::openModel() {
    FrmModelloDolore model(m_context, this);
    openModalPanel(model);
}

// The warning only informs and asks nothing, so the grid opens after it in both cases.
void frmDolore::openWeights(bool warnFirst) {
    if (warnFirst) {
        ShowOkPanel(kColourRed, QStringLiteral("Attenzione") + kBlankLine +
                                    QStringLiteral("La matrice di controllo dei pesi delle variabili del modello è "
                                                   "modificabile solo al medico"));
    }
    // The connection is made before the panel opens, so a save made while it is open is seen. The
    // weights are read back from the registry and the sheet scores its present answers with them,
    // which leaves what was entered untouched.
    frmSettingPesiQO grid(m_context, this);
    // Saved weights take effect on this tracing at once.
    connect(&grid, &frmSettingPesiQO::weightsSaved, this,
            [this] { m_sheet.rescore(LoadIndicatorWeights(m_context.registry())); });
    openModalPanel(grid);
}

void frmDolore::validate() {
    if (AskYesNo(kColourRed, physicianValidationText(), QStringLiteral("VALIDAZIONE MEDICO")) != kAnswerOk) {
        desktopService().beep();
    }
}
