// The demonstration panel of radial charts per follow-up.
#include "assessment/ui/FrmFUPRadianti.h"

#include "assessment/FollowUpTrend.h"
#include "assessment/TracingChartData.h"
#include "assessment/TracingStore.h"
#include "assessment/ui/TracingChart.h"
#include "registry/tables/TracingRow.h"
#include "ui/ControlNames.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Twips: each chart a square, its caption box 30 twips beneath it, the buttons under the row.
constexpr int kMargin = 120;
constexpr int kChartSide = 3600;
constexpr int kCaptionGap = 30;
constexpr int kCaptionHeight = 450;
// 120 + 3600 + 30 + 450 + 240 = 4440 twips, which leaves 240 between the caption boxes and the
// buttons.
constexpr int kButtonsTop = kMargin + kChartSide + kCaptionGap + kCaptionHeight + 240;
constexpr int kButtonHeight = 450;

// The first caption has no space before its colon, the others do: "Follow up: 1", but "Follow up :
// 2".
QString captionOf(int n) {
    return n == 1 ? QStringLiteral("Follow up: 1") : QStringLiteral("Follow up : ") + QString::number(n);
}

QString chartTipOf(int n) {
    return n == 1 ? QStringLiteral("Grafico OQ : 10/10/2005")
                  : QStringLiteral("Grafico OQ : 10/10/2005 (") + QString::number(n) + u')';
}

} // namespace

FrmFUPRadianti::FrmFUPRadianti(QWidget* parent) : QoPanel(QStringLiteral("FrmFUPRadianti"), parent) {
    setWindowTitle(QStringLiteral("ENDOMETRIOSI - trend analysis delle recidive nel periodo"));
    // Each chart brings its own right margin: 120 + 4 * (3600 + 120) = 15000 twips wide, and 4440
    // + 450 + 120 = 5010 high.
    setSizeTwips(kMargin + kChartCount * (kChartSide + kMargin), kButtonsTop + kButtonHeight + kMargin);

    for (int i = 0; i < kChartCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // The left edges are 120, 3840, 7560 and 11280 twips. The arrays count from 0 while the
        // control names count from 1, hence i + 1 in the names.
        const int left = kMargin + i * (kChartSide + kMargin);
        OQGraph[slot] = new TracingChart(TracingChart::Kind::Radial, this);
        nameControl(OQGraph[slot], arrayMemberName(QStringLiteral("OQGraph"), i + 1));
        OQGraph[slot]->setGeometry(twipsRect(left, kMargin, kChartSide, kChartSide));
        // This scale fits the sample values; showFollowUps replaces it for stored answers.
        OQGraph[slot]->setFullScale(kSampleFollowUpMaximum);

        Etichetta[slot] = new QFrame(this);
        nameControl(Etichetta[slot], arrayMemberName(QStringLiteral("Etichetta"), i + 1));
        Etichetta[slot]->setFrameShape(QFrame::Box);
        Etichetta[slot]->setGeometry(twipsRect(left, kMargin + kChartSide + kCaptionGap, kChartSide, kCaptionHeight));
        lbEtichetta[slot] = new QLabel(Etichetta[slot]);
        // The caption box shows the follow-up its opener puts there: read as what it shows.
        valueLabel(lbEtichetta[slot], arrayMemberName(QStringLiteral("lbEtichetta"), i + 1));
        lbEtichetta[slot]->setAlignment(Qt::AlignCenter);
        auto* captionLayout = new QHBoxLayout(Etichetta[slot]);
        captionLayout->setContentsMargins(2, 2, 2, 2);
        captionLayout->addWidget(lbEtichetta[slot]);
    }

    Command1 = namedButton(QStringLiteral("Command1"), QStringLiteral("INDICATORI"), this);
    Command1->setGeometry(twipsRect(kMargin, kButtonsTop, 1800, kButtonHeight));
    Command2 = namedButton(QStringLiteral("Command2"), QStringLiteral("CHIUDI"), this);
    // The same width as given to setSizeTwips, so the button ends one margin before the right
    // edge: 15000 - 120 - 1800 = 13080.
    const int panelWidth = kMargin + kChartCount * (kChartSide + kMargin);
    Command2->setGeometry(twipsRect(panelWidth - kMargin - 1800, kButtonsTop, 1800, kButtonHeight));
    for (QPushButton* command : {Command1, Command2}) {
        // In a dialog push buttons are auto-default, and Enter would press one of them.
        command->setAutoDefault(false);
    }

    connect(Command1, &QPushButton::clicked, this, &FrmFUPRadianti::toggleIndicators);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills all four charts with demonstration content; showFollowUps then overwrites or hides every
// one of them.
void FrmFUPRadianti::onLoad() {
    for (int i = 0; i < kChartCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const int n = i + 1;
        lbEtichetta[slot]->setText(captionOf(n));
        lbEtichetta[slot]->setToolTip(captionOf(n));
        OQGraph[slot]->setToolTip(chartTipOf(n));
        OQGraph[slot]->showRows(n == 1 ? designedFollowUpValues() : sampleFollowUpValues());
    }
}

void FrmFUPRadianti::showFollowUps(const QList<TracingRow>& tracings) {
    // Loading must come first: onLoad writes the sample captions and values, and run later it
    // would put them over the patient's own.
    load();
    const QStringList captions = followUpLines(tracings);
    for (int i = 0; i < kChartCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // With two tracings charts 1 and 2 are shown and 3 and 4 hidden. Visibility is set both
        // ways, so a later call with more tracings brings hidden charts back. The index serves
        // both lists, so followUpLines must not give more lines than there are tracings.
        const bool shown = i < captions.size();
        OQGraph[slot]->setVisible(shown);
        Etichetta[slot]->setVisible(shown);
        if (!shown) {
            continue;
        }
        lbEtichetta[slot]->setText(captions[i]);
        lbEtichetta[slot]->setToolTip(captions[i]);
        OQGraph[slot]->setToolTip(QStringLiteral("Grafico OQ : ") + captions[i]);
        // Stored answers are drawn on a scale of 10 in place of the sample maximum set by the
        // constructor.
        OQGraph[slot]->setFullScale(10);
        OQGraph[slot]->showRows(chartRowValues(tracings[i]));
    }
}

void FrmFUPRadianti::toggleIndicators() {
    // Each chart is switched by its own current style, hidden ones included, so a chart shown
    // later agrees with the rest as long as all started alike.
    for (TracingChart* chart : OQGraph) {
        chart->setLineStyle(chart->lineStyle() == kLineStyleArea ? kLineStyleLines : kLineStyleArea);
    }
}
