// Weight keys, their defaults and the key lookup.
#include "assessment/IndicatorWeights.h"

namespace {

// Ties each weight to its key text and default value through one constant table, where a row's
// position is the number of its enumerator. Construction and resetting copy the defaults from it,
// while the static lookups cast between position and enumerator. Table and enumeration must
// therefore change together: a swapped row gives a weight another one's key and default, and a
// missing row still compiles but leaves an empty key and a 0 at the end.
struct WeightEntry {
    QStringView key;
    double defaultValue;
};

// In the order of the Weight enumeration.
constexpr std::array<WeightEntry, kWeightCount> kWeightTable{{
    {u"pIDM", 1},
    {u"pIDP", 1},
    {u"pDRS", 1},
    {u"pIDMIDPDRS", 2},
    {u"pCDD", 2},
    {u"pCostante", 1},
    {u"pPulsante", 1},
    {u"pTrafittivo", 1.5},
    {u"pCrampiforme", 1.5},
    {u"pBruciore", 1},
    {u"pPesantezza", 1},
    {u"pgonfiore", 1},
    {u"pLDD", 1},
    {u"pLimitazioneFisica", 1.5},
    {u"pLimitazioneSonno", 1},
    {u"pLimitazioneIntellettiva", 1},
    {u"pSPA", 1},
    {u"pAlterazioniAlvoSincronoCiclo", 1},
    {u"pAlterazioniAlvoStitichezzaDiarrea", 1},
    {u"pAlterazioniAlvoTenesmo", 1},
    {u"pAlterazioniAlvoStitichezza", 1},
    {u"pAlterazioniAlvoDiarrea", 1},
    {u"pAlterazioniAlvoEmatochezia", 1},
    {u"pAlterazioniUrinarie", 1},
    {u"pAlterazioniUrinarieSincronoCiclo", 1},
    {u"pAlterazioniUrinarieStranguria", 1},
    {u"pAlterazioniUrinarieTenesmoVescicale", 1},
    {u"pAlterazioniUrinariePollacchiuria", 1},
    {u"pAlterazioniUrinarieDisuria", 1},
    {u"pMalDiTesta", 1},
    {u"pMalDiTestaSincronoCiclo", 1},
    {u"pVMIS", 1},
    {u"pVM", 1},
    {u"pVMUteroFisso", 1},
    {u"pVMCistiOvarica", 1},
    {u"pVMDouglas", 1},
    {u"pVMNoduloVaginale", 1},
    {u"pVMDolorabilitàPelvica", 1},
    {u"pIS", 1},
    {u"pISCA125", 1},
    {u"pISCA199", 1},
    {u"pISEco", 1},
    {u"pISRMN", 1},
    {u"pISTC", 1},
    {u"pISColonscopia", 1},
}};

} // namespace

IndicatorWeights::IndicatorWeights() {
    // The array starts zeroed, so without this call every weight would be 0 until set.
    PesiDiDefault();
}

void IndicatorWeights::PesiDiDefault() {
    for (std::size_t i = 0; i < kWeightCount; ++i) {
        // Overwrites values given through set() as well; nothing of them is kept.
        m_values[i] = kWeightTable[i].defaultValue;
    }
}

QString IndicatorWeights::key(Weight weight) {
    return kWeightTable[static_cast<std::size_t>(weight)].key.toString();
}

double IndicatorWeights::defaultValue(Weight weight) {
    return kWeightTable[static_cast<std::size_t>(weight)].defaultValue;
}

std::optional<Weight> IndicatorWeights::findKey(QStringView text) {
    const QStringView trimmed = text.trimmed();
    for (std::size_t i = 0; i < kWeightCount; ++i) {
        // The whole key must match, so " PVM " finds pVM and cannot stop at pVMIS, which merely
        // begins the same way.
        if (trimmed.compare(kWeightTable[i].key, Qt::CaseInsensitive) == 0) {
            return static_cast<Weight>(i);
        }
    }
    return std::nullopt;
}
