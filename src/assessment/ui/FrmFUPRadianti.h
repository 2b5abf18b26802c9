// The panel FrmFUPRadianti ("ENDOMETRIOSI - trend analysis delle recidive nel periodo"): four radial charts side by
// side, one per follow-up, each with its caption box beneath; "INDICATORI" switches the filled area of every chart on
// or off. Loaded on its own it is a demonstration: the first chart keeps its designed values, the others get sample
// values. Shown for a case, each chart is a follow-up's own, drawn from its stored answers and captioned with its
// line, so that no sample is ever seen under a patient's dates:
//     FrmFUPRadianti radial(this);
//     radial.showFollowUps(*PuntaADOControlloTracciato(context.registry(), patientNumber, 0));
//     openModalPanel(radial);
#pragma once

#include "ui/PanelSupport.h"

#include <QStringList>
#include <array>

class QFrame;
class TracingRow;
class QLabel;
class QPushButton;
class TracingChart;

class FrmFUPRadianti final : public QoPanel {
    Q_OBJECT
public:
    static constexpr int kChartCount = 4;

    explicit FrmFUPRadianti(QWidget* parent = nullptr);

    // Loads the panel if it has not loaded yet, then shows the tracings in the charts 1 to 4 in their order, each
    // drawn from its stored answers under its follow-up line (followUpLines); a tracing beyond the fourth is left
    // out, a chart without a tracing is hidden.
    void showFollowUps(const QList<TracingRow>& tracings);

    // INDICATORI: on every chart, the filled area of the first series on when it was off, off when it was on.
    void toggleIndicators();

    // Counted from 1, as the system numbers them: OQGraph(1) .. OQGraph(4).
    std::array<TracingChart*, kChartCount> OQGraph{};
    std::array<QFrame*, kChartCount> Etichetta{};
    std::array<QLabel*, kChartCount> lbEtichetta{};
    QPushButton* Command1;
    QPushButton* Command2;

protected:
    void onLoad() override;
};
