// The group extremes derived from the weights.
#include "assessment/IndicatorExtremes.h"

// Turns one set of indicator weights into the upper end of every group total and of the index.
// Each group sums its weights, scales the sum to full-scale answers and divides by a group
// constant; the symptoms multiply weights before summing. Everything is computed in double from
// the weights passed in, so the result must be computed again after a weight changes.
IndicatorExtremes CalcolaMassimiIndicatori(const IndicatorWeights& p) {
    using W = Weight;
    IndicatorExtremes e;
    // With the default weights this is 30 / 3 = 10.
    e.painIntensityMaximum = (p[W::pIDP] * 10 + p[W::pIDM] * 10 + p[W::pDRS] * 10) / 3;
    e.painCharacterMaximum = (p[W::pPulsante] + p[W::pCostante] + p[W::pTrafittivo] + p[W::pCrampiforme] +
                              p[W::pBruciore] + p[W::pPesantezza] + p[W::pgonfiore]) *
                             10 / 7;
    e.limitationsMaximum =
        (p[W::pLimitazioneIntellettiva] + p[W::pLimitazioneFisica] + p[W::pLimitazioneSonno]) * 10 / 3;
    // Each bracket is multiplied by its own cycle weight, so a cycle weight of 0 removes that
    // whole part from the maximum. Defaults give (50 + 40 + 10) / 10 = 10.
    e.symptomsMaximum =
        (10 * p[W::pAlterazioniAlvoSincronoCiclo] *
             (p[W::pAlterazioniAlvoTenesmo] + p[W::pAlterazioniAlvoStitichezzaDiarrea] +
              p[W::pAlterazioniAlvoStitichezza] + p[W::pAlterazioniAlvoDiarrea] + p[W::pAlterazioniAlvoEmatochezia]) +
         10 * p[W::pAlterazioniUrinarieSincronoCiclo] *
             (p[W::pAlterazioniUrinarie] + p[W::pAlterazioniUrinarieTenesmoVescicale] +
              p[W::pAlterazioniUrinariePollacchiuria] + p[W::pAlterazioniUrinarieDisuria]) +
         10 * p[W::pMalDiTesta] * p[W::pMalDiTestaSincronoCiclo]) /
        10;
    e.visitMaximum = (p[W::pVMDouglas] + p[W::pVMCistiOvarica] + p[W::pVMNoduloVaginale] +
                      p[W::pVMDolorabilitaPelvica] + p[W::pVMUteroFisso]) *
                     10 / 4;
    e.examsMaximum =
        2.5 * (p[W::pISCA199] + p[W::pISCA125] + p[W::pISEco] + p[W::pISRMN] + p[W::pISTC] + p[W::pISColonscopia]);
    e.examsMinimum = -15;
    // The defaults add up to 8, so the index maximum is 800 / 6, about 133.33.
    e.indexMaximum = 100 * (p[W::pCDD] + p[W::pIDMIDPDRS] + p[W::pLDD] + p[W::pSPA] + p[W::pVM] + p[W::pIS]) / 6;
    return e;
}
