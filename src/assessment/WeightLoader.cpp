// The weight loader over PesiIndicatori rows.
#include "assessment/WeightLoader.h"

#include "assessment/ScoreText.h"

bool CaricaPesiIndicatori(IndicatorWeights& weights, std::span<const WeightRow> rows) {
    weights.PesiDiDefault();
    if (rows.empty()) {
        return false;
    }
    for (const WeightRow& row : rows) {
        if (!row.indicatore || !row.peso) {
            return false;
        }
        // Peso must be a number whatever the key, a boolean included: the column holds reals.
        if (row.peso->isNull() || row.peso->typeId() == QMetaType::Bool) {
            return false;
        }
        const std::optional<double> peso = numberFromVariant(*row.peso);
        if (!peso) {
            return false;
        }
        if (const std::optional<Weight> weight = IndicatorWeights::findKey(*row.indicatore)) {
            weights.set(*weight, *peso);
        }
    }
    return true;
}
