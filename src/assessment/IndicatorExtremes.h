// The extremes of every group total, derived from the indicator weights; the normalisation of the raw group
// values and of the index works between them.
#pragma once

#include "assessment/IndicatorWeights.h"

struct IndicatorExtremes {
    double painIntensityMaximum = 0;
    double painCharacterMaximum = 0;
    double limitationsMaximum = 0;
    double symptomsMaximum = 0;
    double visitMaximum = 0;
    double examsMaximum = 0;
    double examsMinimum = -15;
    double indexMaximum = 0;
    // Every other group's minimum is 0.
};

// The maxima take the bars at full scale and the emphasisers at their weight (not at 1.5 times it), so a total can
// pass 100 while emphasisers are on. The visit maximum divides by 4 over five answers and the exams maximum is not
// divided: these are the model's own scale and stored totals depend on them.
[[nodiscard]] IndicatorExtremes CalcolaMassimiIndicatori(const IndicatorWeights& weights);
