// The trend chart panel.
#include "assessment/ui/frmGrafico.h"

#include "assessment/TracingStore.h"
#include "assessment/ui/FrmFUPRadianti.h"
#include "assessment/ui/TrendChart.h"
#include "context/AppContext.h"
#include "core/DesktopService.h"
#include "core/MessagePanels.h"
#include "ui/ControlNames.h"
#include "ui/PanelArt.h"
#include "ui/frmSaveImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pictures of the panel's picture buttons, drawn here so that nothing binary is needed.
enum class Picture { TrendLine, Clipboard, SaveFile, FollowUpCharts };

// The lambda takes kind by value, so it doesn't depend on this call's variables whenever
// drawnPicture runs it. The shapes keep within 2.5 and 29.5 on both axes, and a new picture should
// keep to the same field to match its neighbours.
QIcon pictureOf(Picture kind) {
    return drawnPicture([kind](QPainter& painter, const QColor& ink) {
        switch (kind) {
        case Picture::TrendLine:
            painter.drawPolyline(QPolygonF({QPointF(4, 4), QPointF(4, 28), QPointF(28, 28)}));
            // The pen changes only after the axes are drawn: they keep the pen the painter came
            // with, and just the slanted line gets the thick blue one.
            painter.setPen(QPen(QColor(128, 128, 255), 4, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(7, 24), QPointF(27, 8));
            break;
        case Picture::Clipboard:
            painter.drawRoundedRect(QRectF(7, 5, 18, 24), 2, 2);
            // The fill is set after the board's outline, so only the clip at the top is solid.
            painter.setBrush(ink);
            painter.drawRect(QRectF(12, 3, 8, 5));
            break;
        case Picture::SaveFile:
            painter.drawRect(QRectF(5, 5, 22, 22));
            painter.setBrush(ink);
            painter.drawRect(QRectF(10, 5, 12, 8));
            // The fill is taken away again, otherwise the lower rectangle would come out solid
            // like the upper one.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(9, 18, 14, 9));
            break;
        case Picture::FollowUpCharts:
            for (int i = 0; i < 3; ++i) {
                // The centres fall at 7, 16 and 25; with a radius of 4.5 the circles span 2.5 to
                // 11.5, 11.5 to 20.5 and 20.5 to 29.5, so they touch without overlapping.
                painter.drawEllipse(QPointF(7 + i * 9, 16), 4.5, 4.5);
            }
            break;
        }
    });
}

QToolButton* pictureButton(const QString& name, const QString& tip, Picture kind, QWidget* parent) {
    return namedPictureButton(name, tip, pictureOf(kind), parent);
}

QComboBox* dropDown(const QString& name, const QStringList& entries, QWidget* parent) {
    auto* box = new QComboBox(parent);
    nameControl(box, name);
    box->addItems(entries);
    return box;
}

} // namespace

// The follow-ups are read in the initializer list, before any control exists, and the outcome is
// kept even when it is a failure. The constructor reports nothing itself: openFollowUpTrend looks
// at trend() before showing the panel, and onLoad checks it once more.
frmGrafico::frmGrafico(AppContext& context, qint64 numeroPaziente, const QString& title, QWidget* parent)
    : QoPanel(QStringLiteral("frmGrafico"), parent), m_context(context), m_numeroPaziente(numeroPaziente),
      m_trend(loadFollowUpTrend(context.registry(), numeroPaziente)) {
    setWindowTitle(QStringLiteral("Charting system"));
    setSizeTwips(13500, 8700);

    Chart = new TrendChart(this);
    nameControl(Chart, QStringLiteral("Chart"), title);
    Chart->TitoloDelGrafico(title);
    // A failed result holds no value, so it must not be dereferenced; the chart then simply gets
    // no points.
    if (m_trend) {
        Chart->setPoints(*m_trend);
    }

    Picture1 =
        pictureButton(QStringLiteral("Picture1"), QStringLiteral("trend regression line"), Picture::TrendLine, this);
    chkTrendLampeggiante = new QCheckBox(QStringLiteral("Active"), this);
    nameControl(chkTrendLampeggiante, QStringLiteral("chkTrendLampeggiante"));
    // The timer is only prepared here and runs while chkTrendLampeggiante is ticked. As a child of
    // the panel it ends with it.
    TimerTrendLampeggiante = new QTimer(this);
    TimerTrendLampeggiante->setObjectName(QStringLiteral("TimerTrendLampeggiante"));
    TimerTrendLampeggiante->setInterval(kTrendBlinkMs);
    Picture2 = pictureButton(QStringLiteral("Picture2"), QStringLiteral("clipboard"), Picture::Clipboard, this);
    Picture23 = pictureButton(QStringLiteral("Picture23"), QStringLiteral("save file"), Picture::SaveFile, this);
    Command1 =
        pictureButton(QStringLiteral("Command1"), QStringLiteral("OQ Followup grafi"), Picture::FollowUpCharts, this);
    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("CHIUDI"), this);
    // Push buttons in a dialog are auto-default, so without this the Enter key could press CHIUDI
    // and close the panel.
    Command2->setAutoDefault(false);
    // The three lists are offered as the system always offered them; the chart stays a line over the bands.
    Combotipo =
        dropDown(QStringLiteral("Combotipo"),
                 {QStringLiteral("line"), QStringLiteral("bar"), QStringLiteral("pie"), QStringLiteral("scat")}, this);
    Combo2d3d = dropDown(QStringLiteral("Combo2d3d"), {QStringLiteral("2-dim"), QStringLiteral("3-dim")}, this);
    ComboSpline = dropDown(QStringLiteral("ComboSpline"), {QStringLiteral("line"), QStringLiteral("spline")}, this);
    // This label is in no layout and stays hidden; copyToClipboard leaves the last copied picture
    // in it.
    picClipboard = new QLabel(this);
    nameControl(picClipboard, QStringLiteral("picClipboard"));
    picClipboard->hide();

    auto* legend = new QGridLayout;
    const auto& levels = trendLegend();
    // These names only complete the control names, while the visible texts come from
    // trendLegend(). The order must follow that of trendLegend(), which may give at most three
    // levels because the label arrays hold three.
    const std::array<QString, 3> levelNames{QStringLiteral("Base"), QStringLiteral("Allerta"),
                                            QStringLiteral("Allarme")};
    for (std::size_t level = 0; level < levels.size(); ++level) {
        // Each level takes two grid rows, the caption above its description: level 2 uses rows 4
        // and 5. That is why the range text below goes to row 6 and the stretch to row 7; a
        // further level would move both.
        const int row = static_cast<int>(level) * 2;
        shpLivello[level] = new QLabel(this);
        nameControl(shpLivello[level], QStringLiteral("shpLivello") + levelNames[level], levels[level].caption);
        shpLivello[level]->setFixedSize(twips(360), twips(360));
        shpLivello[level]->setAutoFillBackground(true);
        shpLivello[level]->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid #404040;").arg(levels[level].colour.name()));
        lbLivello[level] = new QLabel(levels[level].caption, this);
        nameControl(lbLivello[level], QStringLiteral("lbLivello") + levelNames[level]);
        QFont bold = lbLivello[level]->font();
        bold.setBold(true);
        lbLivello[level]->setFont(bold);
        lbDescrizioneLivello[level] = new QLabel(levels[level].description, this);
        nameControl(lbDescrizioneLivello[level], QStringLiteral("lbDescrizioneLivello") + levelNames[level]);
        lbDescrizioneLivello[level]->setWordWrap(true);
        // The swatch spans both rows and is held at the top, so that it stays beside the caption
        // when the description wraps over several lines.
        legend->addWidget(shpLivello[level], row, 0, 2, 1, Qt::AlignTop);
        legend->addWidget(lbLivello[level], row, 1);
        legend->addWidget(lbDescrizioneLivello[level], row + 1, 1);
    }
    lbIntervalloBase = new QLabel(trendLegendRangeText(), this);
    nameControl(lbIntervalloBase, QStringLiteral("lbIntervalloBase"));
    legend->addWidget(lbIntervalloBase, 6, 1);
    legend->setRowStretch(7, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(Chart, 3);
    // A layout has no maximum width of its own, so the legend gets a host widget that can be
    // limited. Setting the layout also makes the legend's labels children of this host.
    auto* legendHost = new QWidget(this);
    legendHost->setLayout(legend);
    legendHost->setMaximumWidth(twips(3600));
    middle->addWidget(legendHost, 1);

    auto* commands = new QHBoxLayout;
    // The element type is spelled out because the controls have different classes and no common
    // type could be deduced. The order here is the order on screen.
    for (QWidget* widget : std::initializer_list<QWidget*>{Picture1, chkTrendLampeggiante, Picture2, Picture23,
                                                           Command1, Combotipo, Combo2d3d, ComboSpline}) {
        commands->addWidget(widget);
    }
    commands->addStretch();
    commands->addWidget(Command2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(commands);

    connect(Picture1, &QToolButton::clicked, this, &frmGrafico::toggleEmphasis);
    // Unticking only stops the timer: the line keeps the look that the last tick gave it.
    connect(chkTrendLampeggiante, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            TimerTrendLampeggiante->start();
        } else {
            TimerTrendLampeggiante->stop();
        }
    });
    connect(TimerTrendLampeggiante, &QTimer::timeout, this, &frmGrafico::toggleEmphasis);
    connect(Picture2, &QToolButton::clicked, this, &frmGrafico::copyToClipboard);
    connect(Picture23, &QToolButton::clicked, this, &frmGrafico::saveToFile);
    connect(Command1, &QToolButton::clicked, this, &frmGrafico::openDemonstration);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void frmGrafico::onLoad() {
    // An empty chart would pass for a case without follow-ups: a failed reading is told and the panel not shown.
    if (!m_trend) {
        ShowOkPanel(kColourRed, trendAccessFailedText(m_numeroPaziente, m_trend.error()));
        PanelOpenOk() = false;
        return;
    }
    for (QComboBox* box : {Combotipo, Combo2d3d, ComboSpline}) {
        box->setCurrentIndex(0);
    }
    // The panel opens with the emphasis toggled once, as if Picture1 had been pressed.
    toggleEmphasis();
}

// The state lives in the chart's pen, not in the panel: a copy is taken, changed and handed back.
// Picture1 and the timer therefore act on the same state, and a press during blinking is simply
// undone or continued by the next tick.
void frmGrafico::toggleEmphasis() {
    TrendPen pen = Chart->pen();
    toggleTrendEmphasis(pen);
    Chart->setPen(pen);
}

// The same picture goes out in two forms, as pixels and as SVG.
void frmGrafico::copyToClipboard() {
    const QImage picture = Chart->picture();
    picClipboard->setPixmap(QPixmap::fromImage(picture));
    desktopService().setClipboardPicture(picture, Chart->svg());
    ShowTimedNotice(QStringLiteral("Immagine WMF disponibile in clipboard") + kBlankLine +
                        QStringLiteral("Usate <incolla> in un contenitore grafico"),
                    kClipboardNoticeMs);
}

// The picture is taken before the save panel opens, so the file gets the emphasis the line had at
// that moment, even if the blinking goes on.
void frmGrafico::saveToFile() {
    frmSaveImage save(m_context.installation(), ChartPicture{Chart->picture(), Chart->svg()}, this);
    openModalPanel(save);
}

void frmGrafico::openDemonstration() {
    ShowTimedNotice(QStringLiteral("finestra dimostrativa ..."), kDemonstrationNoticeMs);
    // The window is opened for this case: it shows the case's own follow-ups, never samples.
    const Result<QList<TracingRow>> rows = PuntaADOControlloTracciato(m_context.registry(), m_numeroPaziente, 0);
    if (!rows) {
        ShowOkPanel(kColourRed, trendAccessFailedText(m_numeroPaziente, rows.error()));
        return;
    }
    FrmFUPRadianti radials(this);
    radials.showFollowUps(*rows);
    openModalPanel(radials);
}

// The panel object is built first because its constructor does the reading. The failure must be
// checked before the size, which exists only on success. No points or one point end in the notice;
// two are enough to open. True doesn't depend on how the panel was closed.
bool openFollowUpTrend(AppContext& context, qint64 numeroPaziente, const QString& surname, QWidget* owner) {
    frmGrafico chart(context, numeroPaziente, trendTitle(surname), owner);
    if (!chart.trend()) {
        ShowOkPanel(kColourRed, trendAccessFailedText(numeroPaziente, chart.trend().error()));
        return false;
    }
    if (chart.trend()->size() < 2) {
        ShowTimedNotice(tooFewFollowUpsNotice(), kTooFewFollowUpsNoticeMs);
        return false;
    }
    openModalPanel(chart);
    return true;
}
