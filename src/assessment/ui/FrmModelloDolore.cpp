// The model panel.
#include "assessment/ui/FrmModelloDolore.h"

#include "assessment/ui/TracingChart.h"
#include "context/AppContext.h"
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "core/Utilities.h"
#include "ui/ControlNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// A row's place in kDocuments is also its place in Combo1, so the combo index alone leads from the
// entry shown to the file opened.
struct Document {
    const char* entry;
    const char* file;
};

constexpr std::array<Document, FrmModelloDolore::kDocumentCount> kDocuments{{
    {"Modello matematico RMM", "RMM.pdf"},
    {"RMM per Endometriosi", "RMMOQ.pdf"},
    {"RMM per Microbiolgia sperimentale", "RMMExpMicro.pdf"},
}};

// The parent owns the label, so callers can hand it straight to a layout without keeping the
// pointer.
QLabel* wrappedText(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    nameControl(label, name);
    label->setWordWrap(true);
    return label;
}

// The diagram of the four sections: one coloured shape each, as on the tracing panel's group chart.
class SectionDiagram final : public QWidget {
public:
    explicit SectionDiagram(QWidget* parent) : QWidget(parent) {
        nameControl(this, QStringLiteral("picDiagramma"),
                    QStringLiteral("valutazione del dolore, limitazioni e tipogia dolore, sintomi e alterazioni, "
                                   "visita e indagini strumentali"));
        setMinimumHeight(twips(1500));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Static, so the table is built at the first paint and reused by the later ones.
        static const std::array<std::pair<const char*, QColor>, 4> shapes{{
            {"valutazione del dolore", QColor(0xc6, 0x28, 0x28)},
            {"limitazioni e tipogia dolore", QColor(0xef, 0x6c, 0x00)},
            {"sintomi e alterazioni", QColor(0x2e, 0x7d, 0x32)},
            {"visita e indagini strumentali", QColor(0x15, 0x65, 0xc0)},
        }};
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 10 pixels are the outer margins of 2 on both sides and the gap of 6 in the middle.
        // At a width of 410 each box is 200 wide: the left one runs from 2 to 202, the right one
        // from 208 to 408.
        const qreal width = (this->width() - 10.0) / 2;
        const qreal height = (this->height() - 10.0) / 2;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            // The remainder picks the column and the quotient the row, so the shapes run left to
            // right, then down: i = 2 is the left box of the second row.
            const QRectF box(2 + (i % 2) * (width + 6), 2 + (i / 2) * (height + 6), width, height);
            QColor fill = shapes[i].second;
            // Only the copy is made translucent; the outline is darkened from the original colour
            // and stays opaque.
            fill.setAlpha(170);
            painter.setBrush(fill);
            painter.setPen(shapes[i].second.darker(130));
            painter.drawRoundedRect(box, 14, 14);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(shapes[i].first));
        }
    }
};

} // namespace

FrmModelloDolore::FrmModelloDolore(AppContext& context, QWidget* parent)
    : QoPanel(QStringLiteral("FrmModelloDolore"), parent), m_context(context) {
    setWindowTitle(QStringLiteral("Modello dell'Varenta (QO)"));
    setSizeTwips(14400, 9900);

    auto* heading = wrappedText(
        QStringLiteral("lbIntestazione"),
        QStringLiteral(
            "Il calcolo dell' Varenta, di seguito QO, è basato su un modello statistico di autocorrelazione. "
            "Una serie di punteggi indicatore, sono normalizzati con traslazione affine e a loro volta sono "
            "trattati in omotetia per ottenere l'indice complessivo."),
        this);
    // The font is copied, changed and set again, so the heading keeps its family and size and only
    // gains weight.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    Combo1 = new QComboBox(this);
    nameControl(Combo1, QStringLiteral("Combo1"),
                QStringLiteral("Riferimenti bibliografici e letteratura (PDF format)"));
    Combo1->setPlaceholderText(QStringLiteral("Riferimenti bibliografici e letteratura (PDF format)"));
    for (int i = 0; i < kDocumentCount; ++i) {
        Combo1->addItem(documentEntry(i));
    }
    // No entry is current, so the combo shows its placeholder until a document is chosen.
    Combo1->setCurrentIndex(-1);

    Command3 = namedButton(QStringLiteral("Command3"), QStringLiteral("SIMULAZIONE"), this);

    auto* columns = new QHBoxLayout;
    columns->addWidget(buildTexts(), 1);
    columns->addWidget(buildDemonstration(), 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Combo1, 1);
    bottom->addWidget(Command3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);

    TimerSimulazione.setObjectName(QStringLiteral("TimerSimulazione"));
    TimerSimulazione.setInterval(ModelSimulation::kRoundMs);
    connect(&TimerSimulazione, &QTimer::timeout, this, &FrmModelloDolore::simulationTick);
    connect(Command3, &QPushButton::clicked, this, &FrmModelloDolore::startSimulation);
    // The activated signal comes only from a choice by the user. Setting the index in code, as
    // openDocument does with -1, therefore does not lead back into openDocument.
    connect(Combo1, &QComboBox::activated, this, &FrmModelloDolore::openDocument);
    // This must come after buildDemonstration, which creates the sliders, bars, labels and chart
    // that it writes to. It shows the state m_simulation starts with.
    showSimulation();
}

// Builds the left column from top to bottom: the two boxes of text, the list of sections and the
// diagram. All of it hangs on the returned widget, which the panel owns.
QWidget* FrmModelloDolore::buildTexts() {
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    // The outer layout already has margins; without this the column would be inset a second time.
    layout->setContentsMargins(0, 0, 0, 0);

    auto* components = new QGroupBox(QStringLiteral("Pannelli con indicatori delle componenti"), column);
    nameControl(components, QStringLiteral("frameComponenti"), components->title());
    auto* componentsLayout = new QVBoxLayout(components);
    componentsLayout->addWidget(wrappedText(
        QStringLiteral("lbComponenti(0)"),
        QStringLiteral("L'QO rappresenta la sommatoria di effetti di componenti, ognuno dei quali ha un peso/valore  "
                       "(Modello Ponderato)."),
        components));
    componentsLayout->addWidget(wrappedText(
        QStringLiteral("lbComponenti(1)"),
        QStringLiteral("A loro volta, componenti correlati danno gli indicatori. Un indicatore, infatti, raccoglie in "
                       "una sezione (pannello), l'effetto cumulato delle somme dei valori discreti che il medico "
                       "attribuisce ad ogni variabile di studio."),
        components));

    auto* reading = new QGroupBox(QStringLiteral("Visualizzazione e interpretazione"), column);
    nameControl(reading, QStringLiteral("frameLettura"), reading->title());
    auto* readingLayout = new QVBoxLayout(reading);
    readingLayout->addWidget(wrappedText(
        QStringLiteral("lbLettura(0)"),
        QStringLiteral(
            "QO fornisce una indicazione per il medico che decide. Lo status patologico è valutabile in modo "
            "elementare sulla base della estensione dell'area rossa nel normogramma (grafico a bolle)"),
        reading));
    readingLayout->addWidget(wrappedText(
        QStringLiteral("lbLettura(1)"),
        QStringLiteral("La validazione del modello teorico è stato pubblicato con uno studio sperimentale prospettico. "
                       "La facoltà prognostico e di livello di patogenesi della endometriosi è stato sempre "
                       "statisticamente significativo. Inoltre, nel medio e lungo termine, QO ha dimostrato una ottima "
                       "predittibilità di casi di recidiva."),
        reading));

    auto* sectionsCaption = new QLabel(QStringLiteral("Sezioni di inserimento dati"), column);
    ListaSezioni = new QListWidget(column);
    nameControl(ListaSezioni, QStringLiteral("ListaSezioni"));
    labelControl(sectionsCaption, ListaSezioni);
    ListaSezioni->addItems({QStringLiteral("Valutazione del dolore (IDM + IDP + DRS + CDD)"),
                            QStringLiteral("Limitazioni alle funzioni e alle attività (LDD)"),
                            QStringLiteral("Sintomi patologici e alterazioni (Alvo/urinarie) (SPA)"),
                            QStringLiteral("Visita medica e diagnostica strumentale (VM-IS)")});
    // The height of the list is capped, so the spare height of the column goes to the diagram,
    // which is added with a stretch of 1.
    ListaSezioni->setMaximumHeight(twips(1300));

    layout->addWidget(components);
    layout->addWidget(reading);
    layout->addWidget(sectionsCaption);
    layout->addWidget(ListaSezioni);
    layout->addWidget(new SectionDiagram(column), 1);
    return column;
}

// Builds the right column and wires its two inputs. A moved slider or scroll bar only writes its
// value into m_simulation; showSimulation then reads everything back from there, so user input and
// simulated rounds are shown by the same path.
QWidget* FrmModelloDolore::buildDemonstration() {
    auto* frame = new QGroupBox(QStringLiteral("Linearizzazione di misure e punteggi"), this);
    nameControl(frame, QStringLiteral("picLinearizzazione"), frame->title());
    auto* grid = new QGridLayout(frame);

    Slider = new QSlider(Qt::Horizontal, frame);
    nameControl(Slider, QStringLiteral("Slider"), QStringLiteral("Slider"));
    hscroll = new QScrollBar(Qt::Horizontal, frame);
    nameControl(hscroll, QStringLiteral("hscroll"), QStringLiteral("hscroll"));
    // A scroll bar takes no keyboard focus by default; here it is an answer like the slider and
    // must be reachable with Tab.
    hscroll->setFocusPolicy(Qt::StrongFocus);
    // Scroll bars invert their keys and wheel by default. Switched off, Page Up and wheel up raise
    // the value, as they do on the slider.
    hscroll->setInvertedControls(false);
    pbSlider = new QProgressBar(frame);
    nameControl(pbSlider, QStringLiteral("pbSlider"), QStringLiteral("Slider"));
    pbHscroll = new QProgressBar(frame);
    nameControl(pbHscroll, QStringLiteral("pbHscroll"), QStringLiteral("hscroll"));
    // The casts give the list one common type, without which the loop could not deduce it. The
    // default page step of 10 would cross the whole range from 0 to 10 at once, so it is set to 1.
    for (QAbstractSlider* answer : {static_cast<QAbstractSlider*>(Slider), static_cast<QAbstractSlider*>(hscroll)}) {
        answer->setRange(0, 10);
        answer->setPageStep(1);
    }
    for (QProgressBar* bar : {pbSlider, pbHscroll}) {
        bar->setRange(0, 10);
        // Shows the value itself, such as 7, where the default format would show 70%.
        bar->setFormat(QStringLiteral("%v"));
        bar->setAlignment(Qt::AlignCenter);
    }
    // Each score is read as its value, the answer it scores as its label.
    lbPunteggioSlider = new QLabel(frame);
    valueLabel(lbPunteggioSlider, QStringLiteral("lbPunteggioSlider"), Slider);
    lbPunteggioScroll = new QLabel(frame);
    valueLabel(lbPunteggioScroll, QStringLiteral("lbPunteggioScroll"), hscroll);
    auto* totalCaption = new QLabel(QStringLiteral("Punteggio indicatore (score) :"), frame);
    lbTotIndicatore = new QLabel(frame);
    valueLabel(lbTotIndicatore, QStringLiteral("lbTotIndicatore"), totalCaption);

    ListaEsami = new QListWidget(frame);
    nameControl(ListaEsami, QStringLiteral("ListaEsami"), QStringLiteral("Indagini strumentali"));
    ListaEsami->setSelectionMode(QAbstractItemView::MultiSelection);
    ListaEsami->addItems({QStringLiteral("ECO - Ecografia"), QStringLiteral("RMN - Risonanza Magnetica"),
                          QStringLiteral("TC - Tomografia computerizzata")});
    ListaEsami->setMaximumHeight(twips(1100));
    auto* checks = new QVBoxLayout;
    // The check boxes take their names from the list, so the list must be filled first and have at
    // least as many items as chkEsame has boxes: item() gives null beyond the end. The first box
    // is named "ECO - Ecografia POS".
    for (std::size_t i = 0; i < chkEsame.size(); ++i) {
        chkEsame[i] = new QCheckBox(frame);
        nameControl(chkEsame[i], arrayMemberName(QStringLiteral("chkEsame"), static_cast<int>(i)),
                    ListaEsami->item(static_cast<int>(i))->text() + QStringLiteral(" POS"));
        checks->addWidget(chkEsame[i]);
    }

    GraficoModello = new TracingChart(TracingChart::Kind::Radial, frame);
    nameControl(GraficoModello, QStringLiteral("GraficoModello"), QStringLiteral("Grafico del modello"));
    GraficoModello->setMinimumHeight(twips(3600));
    GraficoModello->setFullScale(1); // the simulation draws reals of [0, 1)

    grid->addWidget(Slider, 0, 0);
    grid->addWidget(pbSlider, 0, 1);
    grid->addWidget(lbPunteggioSlider, 0, 2);
    grid->addWidget(hscroll, 1, 0);
    grid->addWidget(pbHscroll, 1, 1);
    grid->addWidget(lbPunteggioScroll, 1, 2);
    grid->addWidget(totalCaption, 2, 0, 1, 2, Qt::AlignRight);
    grid->addWidget(lbTotIndicatore, 2, 2);
    grid->addWidget(ListaEsami, 3, 0, 1, 2);
    grid->addLayout(checks, 3, 2);
    grid->addWidget(GraficoModello, 4, 0, 1, 3);
    // Only the chart's row stretches, so the inputs above keep their height when the panel grows.
    grid->setRowStretch(4, 1);

    // Moving the slider to 4 stores 4 in the simulation, and showSimulation then sets the bar and
    // renews the scores and the chart. The panel is the context object, so the connection ends
    // with it.
    connect(Slider, &QSlider::valueChanged, this, [this](int value) {
        m_simulation.setSlider(value);
        showSimulation();
    });
    connect(hscroll, &QScrollBar::valueChanged, this, [this](int value) {
        m_simulation.setScroll(value);
        showSimulation();
    });
    return frame;
}

QString FrmModelloDolore::documentEntry(int index) {
    // An index outside the table throws std::out_of_range; a negative one becomes a huge unsigned
    // number in the cast and throws as well. Callers keep to 0 .. kDocumentCount - 1.
    return QString::fromUtf8(kDocuments.at(static_cast<std::size_t>(index)).entry);
}

QString FrmModelloDolore::documentFile(int index) {
    return QString::fromUtf8(kDocuments.at(static_cast<std::size_t>(index)).file);
}

// The templates folder of the settings comes first; the installation's own is used only when that
// setting is empty. The path is built afresh at each call, so a changed setting takes effect with
// the next document.
QString FrmModelloDolore::documentPath(int index) const {
    const QString& resolved = m_context.settings().folders.dirTemplates;
    const QString folder = resolved.isEmpty() ? m_context.installation().templatesFolder() : resolved;
    return AddBackslash(folder) + documentFile(index);
}

void FrmModelloDolore::openDocument(int index) {
    // Keeps indexes without a document, -1 included, away from documentFile, which would throw.
    if (index < 0 || index >= kDocumentCount) {
        return;
    }
    // The path comes from the argument, not from the combo, so clearing the selection on the next
    // line does not affect it.
    const QString path = documentPath(index);
    Combo1->setCurrentIndex(-1); // the same entry can be chosen again
    // The file is looked for first, so a missing one ends in a panel naming the full path and is
    // never handed to the desktop.
    if (!FileExists(path)) {
        desktopService().beep();
        ShowOkPanel(kColourRed, QStringLiteral("Spiacente, ma il file ") + QDir::toNativeSeparators(path) +
                                    QStringLiteral(" non sembra trovarsi nella sua posizione") +
                                    QStringLiteral("\r\n\r\n") +
                                    QStringLiteral("Contattate gli autori o collegatevi sul loro sito web, grazie"));
        return;
    }
    static_cast<void>(desktopService().openDocument(path));
}

// Runs the first round at once and leaves the others to the timer, so that the button answers
// without waiting one interval. A click during a run is ignored and does not restart the count.
void FrmModelloDolore::startSimulation() {
    if (TimerSimulazione.isActive()) {
        return;
    }
    // The previous run left the counter at kRounds; without the reset the first tick would end the
    // new run after a single round.
    m_rounds = 0;
    runRound();
    TimerSimulazione.start();
}

void FrmModelloDolore::simulationTick() {
    // Covers a count that is already full when the tick arrives, as it would be if kRounds were 1
    // and startSimulation had run the only round.
    if (m_rounds >= ModelSimulation::kRounds) {
        TimerSimulazione.stop();
        return;
    }
    runRound();
    // Stopping right after the last round, not one tick later, makes the button usable again at
    // once: startSimulation refuses as long as the timer is active.
    if (m_rounds >= ModelSimulation::kRounds) {
        TimerSimulazione.stop();
    }
}

// The one place where a round is counted, shared by the button and the timer, so m_rounds always
// matches the rounds run since the last start.
void FrmModelloDolore::runRound() {
    m_simulation.runRound();
    ++m_rounds;
    showSimulation();
    // Paints the new state before returning instead of leaving it to the event loop.
    repaint();
}

// Copies the state of m_simulation into every control that shows it and changes nothing in the
// simulation, so it can be called at any time once the controls exist.
void FrmModelloDolore::showSimulation() {
    // Without the blockers a changed value would run the valueChanged handlers, which call this
    // method again while it is still halfway through. They hold until the method returns. The bars
    // get nothing from the blocked signals and are therefore set directly.
    const QSignalBlocker sliderQuiet(Slider);
    const QSignalBlocker scrollQuiet(hscroll);
    Slider->setValue(m_simulation.slider());
    hscroll->setValue(m_simulation.scroll());
    pbSlider->setValue(m_simulation.slider());
    pbHscroll->setValue(m_simulation.scroll());
    lbPunteggioSlider->setText(m_simulation.sliderScore());
    lbPunteggioScroll->setText(m_simulation.scrollScore());
    lbTotIndicatore->setText(m_simulation.indicatorScore());
    // The rows are drawn on the full scale of 1 set in buildDemonstration; a simulation with
    // larger values would need that scale changed too.
    GraficoModello->showRows(m_simulation.rows());
}
