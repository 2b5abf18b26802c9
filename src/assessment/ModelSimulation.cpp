// The model panel's demonstration.
#include "assessment/ModelSimulation.h"

#include "assessment/ScoreText.h"
#include "core/Utilities.h"

#include <algorithm>

// Keeps two clamped answers and derives their score texts on each request, so a text cannot lag
// behind its answer. A round passes its draws through the same setters, then overwrites one chart
// row.
void ModelSimulation::setSlider(int value) {
    m_slider = std::clamp(value, 0, 10);
}

void ModelSimulation::setScroll(int value) {
    m_scroll = std::clamp(value, 0, 10);
}

QString ModelSimulation::sliderScore() const {
    return formatScore(m_slider);
}

QString ModelSimulation::scrollScore() const {
    return formatScore(m_scroll);
}

QString ModelSimulation::indicatorScore() const {
    // Dividing by 2.0 keeps the half: 3 and 4 give "3,50".
    return formatScore((m_slider + m_scroll) / 2.0);
}

int ModelSimulation::runRound() {
    setSlider(RandomInRange(1, 10));
    setScroll(RandomInRange(1, 10));
    const int row = RandomInRange(1, kChartRowCount) - 1;
    m_rows[static_cast<std::size_t>(row)] = RandomReal();
    return row;
}
