// The indicator weights of the assessment model: one real weight per key of the PesiIndicatori table, with the
// built-in defaults used before (and instead of) the table.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

// The weight keys in the loader's order. pVMDolorabilitaPelvica stands for the key "pVMDolorabilitàPelvica".
enum class Weight {
    pIDM,
    pIDP,
    pDRS,
    pIDMIDPDRS,
    pCDD,
    pCostante,
    pPulsante,
    pTrafittivo,
    pCrampiforme,
    pBruciore,
    pPesantezza,
    pgonfiore,
    pLDD,
    pLimitazioneFisica,
    pLimitazioneSonno,
    pLimitazioneIntellettiva,
    pSPA,
    pAlterazioniAlvoSincronoCiclo,
    pAlterazioniAlvoStitichezzaDiarrea,
    pAlterazioniAlvoTenesmo,
    pAlterazioniAlvoStitichezza,
    pAlterazioniAlvoDiarrea,
    pAlterazioniAlvoEmatochezia,
    pAlterazioniUrinarie,
    pAlterazioniUrinarieSincronoCiclo,
    pAlterazioniUrinarieStranguria,
    pAlterazioniUrinarieTenesmoVescicale,
    pAlterazioniUrinariePollacchiuria,
    pAlterazioniUrinarieDisuria,
    pMalDiTesta,
    pMalDiTestaSincronoCiclo,
    pVMIS,
    pVM,
    pVMUteroFisso,
    pVMCistiOvarica,
    pVMDouglas,
    pVMNoduloVaginale,
    pVMDolorabilitaPelvica,
    pIS,
    pISCA125,
    pISCA199,
    pISEco,
    pISRMN,
    pISTC,
    pISColonscopia,
};

inline constexpr std::size_t kWeightCount = static_cast<std::size_t>(Weight::pISColonscopia) + 1;

class IndicatorWeights {
public:
    // Every weight at its default.
    IndicatorWeights();

    [[nodiscard]] double operator[](Weight weight) const { return m_values[static_cast<std::size_t>(weight)]; }
    void set(Weight weight, double value) { m_values[static_cast<std::size_t>(weight)] = value; }

    // Sets every weight to its default.
    void PesiDiDefault();

    // The key as the PesiIndicatori table spells it ("pIDM", "pVMDolorabilitàPelvica").
    [[nodiscard]] static QString key(Weight weight);
    [[nodiscard]] static double defaultValue(Weight weight);
    // The weight whose whole key equals the text, compared trimmed and without regard to case.
    [[nodiscard]] static std::optional<Weight> findKey(QStringView text);

    friend bool operator==(const IndicatorWeights&, const IndicatorWeights&) = default;

private:
    std::array<double, kWeightCount> m_values{};
};
