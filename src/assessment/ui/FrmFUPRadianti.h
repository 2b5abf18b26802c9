// The demonstration panel FrmFUPRadianti ("ENDOMETRIOSI - trend analysis delle recidive nel periodo"): four radial
// charts side by side, one per follow-up, each with its caption box beneath. The first keeps its designed values,
// the others are filled with sample values; "INDICATORI" switches the filled area of every chart on or off.
//
// An opener may put its own follow-up lines into the captions after loading and before showing:
//     FrmFUPRadianti radial(this);
//     radial.setFollowUpCaptions(followUpLines(rows));
//     openModalPanel(radial);
#pragma once

#include "ui/PanelSupport.h"

#include <QStringList>
#include <array>

class QFrame;
class QLabel;
class QPushButton;
class TracingChart;

class FrmFUPRadianti final : public QoPanel {
    Q_OBJECT
public:
    static constexpr int kChartCount = 4;

    explicit FrmFUPRadianti(QWidget* parent = nullptr);

    // Loads the panel if it has not loaded yet, then puts the lines into the caption labels 1 to 4 in their order;
    // a line beyond the fourth has no label and is left out.
    void setFollowUpCaptions(const QStringList& lines);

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
