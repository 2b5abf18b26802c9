// The demonstration of the model panel (FrmModelloDolore): an answer on a slider and one on a bar (0..10), their
// scores and the indicator score, and the nine rows of the panel's own radial chart, which the animated simulation
// fills with random draws round after round.
#pragma once

#include "assessment/TracingChartData.h"

#include <QString>

class ModelSimulation {
public:
    static constexpr int kRounds = 20;
    static constexpr int kRoundMs = 222;

    void setSlider(int value);
    void setScroll(int value);
    [[nodiscard]] int slider() const { return m_slider; }
    [[nodiscard]] int scroll() const { return m_scroll; }
    // Each answer's score with two decimals, and their mean: lbPunteggioSlider, lbPunteggioScroll, lbTotIndicatore.
    [[nodiscard]] QString sliderScore() const;
    [[nodiscard]] QString scrollScore() const;
    [[nodiscard]] QString indicatorScore() const;

    [[nodiscard]] const ChartRowValues& rows() const { return m_rows; }

    // One round: the slider and the bar each drawn from 1..10 (RandomInRange), then one row (1..9) of the chart
    // set to a random real (RandomReal). Returns the row that changed, counted from 0.
    int runRound();

private:
    int m_slider = 0;
    int m_scroll = 0;
    ChartRowValues m_rows{};
};
