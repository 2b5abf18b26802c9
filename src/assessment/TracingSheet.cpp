// The tracing sheet model: reactions of the controls and labels, the group evaluations, totals, index, reset,
// loading and storing.
#include "assessment/TracingSheet.h"

#include "assessment/ScoreMath.h"
#include "assessment/ScoreText.h"
#include "registry/tables/TracingRow.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using C = Control;
using L = Label;
using W = Weight;

// Nothing selects another kind of mean (the mean selector has no effect), so every mean is arithmetic.
constexpr MeanKind kTipoMedia = MeanKind::Arithmetic;

// Has no trailing blank, unlike the text of a normalised total. setLabel compares texts exactly,
// so going from "0,00 " to "0,00" counts as a change and sets off the label's reaction.
QString zeroText() {
    return QStringLiteral("0,00");
}

// Both ends are included, and the test rests on the order of the Control enumeration: moving an
// enumerator can change which evaluation react() runs for it.
constexpr bool inRange(Control control, Control first, Control last) {
    return indexOf(control) >= indexOf(first) && indexOf(control) <= indexOf(last);
}

// How a stored column fills the sheet.
enum class Field {
    Scale,    // an integer control
    Flag,     // a check or list item
    Raw,      // a raw group label (two decimals)
    Total,    // a total or index label (two decimals and a blank)
    ShownOnly // a label loaded for display and never stored
};

// One stored column and the place it fills. The target is a plain index whose meaning depends on
// the field: Scale and Flag index the controls, the others the labels. The helpers below take the
// matching enumeration, so a control cannot be paired with a label's field by mistake.
struct Binding {
    QStringView column;
    Field field;
    std::size_t target; // index of the control or label
};

constexpr Binding scale(QStringView column, Control control) {
    return {column, Field::Scale, indexOf(control)};
}
constexpr Binding flag(QStringView column, Control control) {
    return {column, Field::Flag, indexOf(control)};
}
constexpr Binding raw(QStringView column, Label label) {
    return {column, Field::Raw, indexOf(label)};
}
constexpr Binding total(QStringView column, Label label) {
    return {column, Field::Total, indexOf(label)};
}

// The columns in the order the loading copies them.
constexpr Binding kBindings[] = {
    total(u"QO", L::lbIPETOT),
    total(u"ISTOTALE", L::lbIStot),
    total(u"GINTOTALE", L::lbVMtot),
    total(u"DOLTOTALE", L::lbIQDStot),
    total(u"LDDTOTALE", L::lbLDDtot),
    total(u"SPATOTALE", L::lbSPATOT),
    scale(u"IDM", C::SliderIDM),
    scale(u"IDP", C::SliderIDP),
    scale(u"DRS", C::SliderDRS),
    raw(u"IDMIDPDRS", L::lbSVAitaValore),
    flag(u"RapportiSessuali", C::chkRapportiSessuali),
    scale(u"CDDPulsante", C::hs1),
    scale(u"CDDTrafittivo", C::hs2),
    scale(u"CDDCrampiforme", C::hs3),
    scale(u"CDDBruciore", C::hs4),
    scale(u"CDDPesantezza", C::hs5),
    scale(u"CDDGonfiore", C::hs6),
    raw(u"CDD", L::lbCDD),
    scale(u"LDDAttivitàFisica", C::SliderFisico),
    scale(u"LDDAttivitàIntellettiva", C::SliderIntellettivo),
    scale(u"LDDLimitazioneDelSonno", C::SliderSonno),
    raw(u"LDD", L::LbLDD),
    flag(u"SPAAlterazioniAlvoSincronoCiclo", C::chkAA),
    scale(u"SPAAlterazioniAlvoStitichezzaDiarrea", C::barraAlvo1),
    scale(u"SPAAlterazioniAlvoTenesmo", C::barraAlvo2),
    scale(u"SPAAlterazioniAlvoStitichezza", C::barraAlvo3),
    scale(u"SPAAlterazioniAlvoDiarrea", C::barraAlvo4),
    scale(u"SPAAlterazioniAlvoEmatochezia", C::barraAlvo5),
    flag(u"SPAAlterazioniUrinarieSincronoCiclo", C::chkAU),
    scale(u"SPAAlterazioniUrinarieStranguria", C::HSUREA1),
    scale(u"SPAAlterazioniUrinarieTenesmoVescicale", C::HSUREA2),
    scale(u"SPAAlterazioniUrinariePollacchiuria", C::HSUREA3),
    scale(u"SPAAlterazioniUrinarieDisuria", C::HSUREA4),
    flag(u"SPAMalDiTestaSincronoCiclo", C::chkMDT),
    scale(u"SPAMalDiTesta", C::HSMalditesta),
    flag(u"SPAMalDiTestaCefalea", C::LstMalDiTesta0),
    flag(u"SPAMalDiTestaEmicrania", C::LstMalDiTesta1),
    flag(u"SPAMalDiTestaGrappolo", C::LstMalDiTesta2),
    raw(u"SPA", L::LBspa),
    scale(u"VMUteroFisso", C::hsvm1),
    scale(u"VMCistiOvarica", C::hsvm2),
    scale(u"VMDouglasCompromesso", C::hsvm3),
    scale(u"VMNoduloVaginale", C::hsvm4),
    scale(u"VMDorabilitàPelvica", C::hsvm5),
    raw(u"VM", L::lbVM),
    flag(u"ISCA125fatto", C::ListaIS0),
    flag(u"ISCA125Risultato", C::chkStrumenti0),
    flag(u"ISECOFatto", C::ListaIS1),
    flag(u"ISECORisultato", C::chkStrumenti1),
    flag(u"ISCA199Fatto", C::ListaIS2),
    flag(u"ISCA199Risultato", C::chkStrumenti2),
    flag(u"ISRMNFatto", C::ListaIS3),
    flag(u"ISRMNRisultato", C::chkStrumenti3),
    flag(u"ISTCFatto", C::ListaIS4),
    flag(u"ISTCRisultato", C::chkStrumenti4),
    flag(u"ISCOLONSCOPIAFatto", C::ListaIS5),
    flag(u"ISCOLONSCOPIARisultato", C::chkStrumenti5),
    raw(u"IS", L::lbIS),
    {u"VMIS", Field::ShownOnly, indexOf(L::lbVMIS)},
};

// The weight each slider, and each bar's progress bar, shows in its tooltip.
constexpr std::pair<Control, Weight> kToolTipWeights[] = {
    {C::SliderIDM, W::pIDM},
    {C::SliderIDP, W::pIDP},
    {C::SliderDRS, W::pDRS},
    {C::hs1, W::pPulsante},
    {C::hs2, W::pTrafittivo},
    {C::hs3, W::pCrampiforme},
    {C::hs4, W::pBruciore},
    {C::hs5, W::pPesantezza},
    {C::hs6, W::pgonfiore},
    {C::SliderFisico, W::pLimitazioneFisica},
    {C::SliderIntellettivo, W::pLimitazioneIntellettiva},
    {C::SliderSonno, W::pLimitazioneSonno},
    {C::barraAlvo1, W::pAlterazioniAlvoStitichezzaDiarrea},
    {C::barraAlvo2, W::pAlterazioniAlvoTenesmo},
    {C::barraAlvo3, W::pAlterazioniAlvoStitichezza},
    {C::barraAlvo4, W::pAlterazioniAlvoDiarrea},
    {C::barraAlvo5, W::pAlterazioniAlvoEmatochezia},
    {C::HSUREA1, W::pAlterazioniUrinarieStranguria},
    {C::HSUREA2, W::pAlterazioniUrinarieTenesmoVescicale},
    {C::HSUREA3, W::pAlterazioniUrinariePollacchiuria},
    {C::HSUREA4, W::pAlterazioniUrinarieDisuria},
    {C::HSMalditesta, W::pMalDiTesta},
    {C::hsvm1, W::pVMUteroFisso},
    {C::hsvm2, W::pVMCistiOvarica},
    {C::hsvm3, W::pVMDouglas},
    {C::hsvm4, W::pVMNoduloVaginale},
    {C::hsvm5, W::pVMDolorabilitaPelvica},
};

// A stored yes/no field: true, a non-zero number or the text "true".
bool flagFromVariant(const QVariant& value) {
    // The text is trimmed and compared without regard to case, so " TRUE " is set. Whatever else
    // arrives goes through numberFromVariant, and a value that yields no number counts as 0, that
    // is not set.
    if (value.typeId() == QMetaType::QString &&
        value.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    return numberFromVariant(value).value_or(0.0) != 0.0;
}

QString withBlank(const QString& text) {
    return text + QLatin1Char(' ');
}

} // namespace

// m_extremes is calculated from m_weights, so m_weights has to be declared before it in the class:
// members are initialised in declaration order, not in the order written here.
TracingSheet::TracingSheet(QObject* parent) : QObject(parent), m_extremes(CalcolaMassimiIndicatori(m_weights)) {
    m_labels.fill(zeroText());
}

// The maxima have to follow the weights because totals are normalised against them. Labels already
// shown are left as they are; rescore() is the call that brings them into line.
void TracingSheet::setWeights(const IndicatorWeights& weights) {
    m_weights = weights;
    m_extremes = CalcolaMassimiIndicatori(m_weights);
    emit weightsChanged();
}

// --- controls ---

void TracingSheet::setValue(Control control, int value) {
    // A drag of HSMalditesta or SliderSonno may end with the program setting the value the drag left: the
    // reaction held back during the drag still runs then.
    const bool dragPending = std::exchange(m_dragPending[indexOf(control)], false);
    // changeValue reacts by itself when the value changes, so the held-back reaction is run below
    // just when it did not. Example: SliderSonno dragged from 5 to 12 and then set to 12 is no
    // change, yet the limitations still have to be evaluated.
    const int before = this->value(control);
    changeValue(control, value, true);
    if (dragPending && this->value(control) == before) {
        react(control);
    }
}

// One step of a drag. HSMalditesta and SliderSonno store and announce the value at once, but their
// evaluation waits for endScroll or setValue; other controls are evaluated at each change. Whoever
// calls this for those two has to finish with one of these calls, or the scores stay behind the
// slider.
void TracingSheet::scrollTo(Control control, int value) {
    const bool reactsAtDragEnd = control == C::HSMalditesta || control == C::SliderSonno;
    if (reactsAtDragEnd) {
        const int before = this->value(control);
        changeValue(control, value, false);
        // Compared after changeValue has clamped, so pushing past the end of the range leaves
        // nothing pending. A drag from 5 to 8 and back to 5 does stay pending, and its evaluation
        // arrives at the same result.
        if (this->value(control) != before) {
            m_dragPending[indexOf(control)] = true;
        }
        return;
    }
    changeValue(control, value, true);
    // A changed limitations label asks for a redraw by itself; this request is made even when the
    // step leaves the label's text as it was.
    if (control == C::SliderIntellettivo) {
        emit chartsRedrawRequested();
    }
}

// Does nothing when no reaction is pending, for example after a setValue that has already run it.
// The flag is cleared before reacting, so one drag is evaluated once.
void TracingSheet::endScroll(Control control) {
    if (m_dragPending[indexOf(control)]) {
        m_dragPending[indexOf(control)] = false;
        react(control);
    }
}

void TracingSheet::changeValue(Control control, int value, bool reactToIt) {
    // Clamping comes before the comparison: 12 sent to a 0..10 slider that stands at 10 is no
    // change, so it gives neither signal nor reaction.
    value = std::clamp(value, controlMinimum(control), controlMaximum(control));
    int& current = m_values[indexOf(control)];
    if (current == value) {
        return;
    }
    // The value is stored before the signal goes out, and the reaction follows the signal. A
    // listener of controlChanged therefore reads the new answer while the labels still show the
    // old scores.
    current = value;
    emit controlChanged(control, value);
    if (reactToIt) {
        react(control);
    }
}

// Picks the group evaluation a control belongs to, mostly by ranges of the enumeration.
// chkRapportiSessuali stands between SliderIDP and SliderDRS, so the first test names SliderDRS
// apart to leave the check to its own branch.
void TracingSheet::react(Control control) {
    if (inRange(control, C::SliderIDM, C::SliderIDP) || control == C::SliderDRS) {
        ValutazioneDelDolore();
    } else if (control == C::chkRapportiSessuali) {
        // Unticking removes the DRS answer. If it was above 0, setValue already evaluates the
        // pain; the call below is needed when it was 0, because the number of scores averaged
        // changes from three to two.
        if (!isChecked(control)) {
            setValue(C::SliderDRS, 0);
        }
        ValutazioneDelDolore();
    } else if (inRange(control, C::hs1, C::hs6)) {
        ValutazioneCaratterizzazione();
    } else if (inRange(control, C::SliderFisico, C::SliderSonno)) {
        ValutazioneLimitazioni();
    } else if (inRange(control, C::chkAA, C::HSMalditesta)) {
        ValutazioneAlterazioni();
    } else if (inRange(control, C::hsvm1, C::hsvm5)) {
        ValutazioneVisitaMedica();
    } else if (inRange(control, C::ListaIS0, C::chkStrumenti5)) {
        ValutazioneIndaginiStrumentali();
    }
    // The headache kinds and the sub-panel selector are not scored.
}

// An unknown code leaves the selection alone and returns false. Choosing the panel already shown
// returns true without a signal.
bool TracingSheet::selectSubPanel(QStringView code) {
    const std::optional<SubPanel> panel = subPanelFromCode(code);
    if (!panel) {
        return false;
    }
    setValue(C::listaPannelliDoloreIta, static_cast<int>(*panel));
    return true;
}

void TracingSheet::stepSubPanelBack() {
    // Adding 3 steps back by one modulo 4 and keeps the operand positive: 0 gives 3, whereas (0 -
    // 1) % 4 would be -1 and be clamped to 0.
    setValue(C::listaPannelliDoloreIta, (value(C::listaPannelliDoloreIta) + 3) % 4);
}

void TracingSheet::stepSubPanelForward() {
    setValue(C::listaPannelliDoloreIta, (value(C::listaPannelliDoloreIta) + 1) % 4);
}

// --- labels ---

void TracingSheet::setLabel(Label label, const QString& text) {
    QString& current = m_labels[indexOf(label)];
    // An unchanged text ends the chain here. Otherwise a raw label sets its total, the total sets
    // off ValutazioneIPE, and that sets the weighted mean and the index, each through this method.
    if (current == text) {
        return;
    }
    if (label == L::lbIPETOT && !m_loading) {
        m_loadedLevel.reset(); // a new index has the level of its own value
    }
    current = text;
    emit labelChanged(label, current);
    reactToLabel(label);
}

// The label's text is the stored score, so further calculations start from the two decimals shown
// and not from the unrounded mean.
double TracingSheet::labelValue(Label label) const {
    return scoreTextValue(m_labels[indexOf(label)]);
}

void TracingSheet::setTotal(Label total, double raw, double maximum) {
    setLabel(total, withBlank(NormalizzaPunteggio(raw, 0.0, maximum)));
}

// The rules that follow a label change. Those turning raw values into totals also run during a
// load; ValutazioneIPE holds itself back then. A new rule must not lead back to its own label with
// an ever-changing text, since setLabel stops at an equal one.
void TracingSheet::reactToLabel(Label label) {
    switch (label) {
    case L::lbSVAitaValore:
        setTotal(L::lbIQDStot, labelValue(label), m_extremes.painIntensityMaximum);
        emit chartsRedrawRequested();
        break;
    case L::lbCDD:
        setTotal(L::lbCDDtot, labelValue(label), m_extremes.painCharacterMaximum);
        // lbCDDtot has to be set first because this mean reads it back. With lbCDDtot at 4,00 and
        // lbIQDStot at 6,00 the pain total becomes 5,00.
        setLabel(L::lbIQDStot, withBlank(formatScore((labelValue(L::lbCDDtot) + labelValue(L::lbIQDStot)) / 2)));
        emit chartsRedrawRequested();
        break;
    case L::LbLDD:
        setTotal(L::lbLDDtot, labelValue(label), m_extremes.limitationsMaximum);
        emit chartsRedrawRequested();
        break;
    case L::LBspa:
        setTotal(L::lbSPATOT, labelValue(label), m_extremes.symptomsMaximum);
        emit chartsRedrawRequested();
        break;
    case L::lbVM:
        setTotal(L::lbVMtot, labelValue(label), m_extremes.visitMaximum);
        emit chartsRedrawRequested();
        break;
    case L::lbIS:
        // Does not use setTotal, whose minimum is 0: the raw exam score runs from -15 to 15, as
        // six exams count 2.5 either way.
        setLabel(L::lbIStot, examsTotalText(labelValue(label), m_extremes.examsMaximum));
        emit chartsRedrawRequested();
        break;
    case L::lbIQDStot:
    case L::lbCDDtot:
    case L::lbLDDtot:
    case L::lbSPATOT:
    case L::lbVMtot:
    case L::lbIStot:
        ValutazioneIPE();
        break;
    // The ends of the chain: nothing is derived from these labels, so their change starts no
    // further rule.
    case L::lbVMIS:
    case L::lbIPETOTOmbra:
    case L::lbIPETOT:
        break;
    }
}

QString TracingSheet::toolTip(Control control) const {
    switch (control) {
    case C::chkAA:
        return QStringLiteral("Enfatizzatore Alvo : ") + weightText(weight(W::pAlterazioniAlvoSincronoCiclo)) +
               QStringLiteral(" x");
    case C::chkAU:
        return QStringLiteral("Enfatizzatore Urinario : ") + weightText(weight(W::pAlterazioniUrinarieSincronoCiclo)) +
               QStringLiteral(" x");
    case C::chkMDT:
        return QStringLiteral("Enfatizzatore mal di testa : ") + weightText(weight(W::pMalDiTestaSincronoCiclo)) +
               QStringLiteral(" x");
    default:
        break;
    }
    // Controls without an entry, such as the list items and the result checks, fall through to an
    // empty tooltip.
    for (const auto& [answer, shown] : kToolTipWeights) {
        if (answer == control) {
            return QStringLiteral("Peso indicatore = ") + weightText(weight(shown));
        }
    }
    return {};
}

QString TracingSheet::toolTip(Label label) const {
    std::optional<Weight> collection;
    switch (label) {
    case L::lbSVAitaValore:
        collection = W::pIDMIDPDRS;
        break;
    case L::lbCDD:
        collection = W::pCDD;
        break;
    case L::LbLDD:
        collection = W::pLDD;
        break;
    case L::LBspa:
        collection = W::pSPA;
        break;
    case L::lbVM:
        collection = W::pVM;
        break;
    default:
        // Returning here is what makes the dereference below valid: past the switch, collection
        // holds a weight.
        return {};
    }
    return QStringLiteral("Peso collezione = ") + weightText(weight(*collection));
}

// --- group evaluations ---

void TracingSheet::ValutazioneDelDolore() {
    // While a row is loading, each control set would otherwise evaluate its group from half-loaded
    // answers and overwrite the stored raw value. The other evaluations keep the same guard.
    if (m_loading) {
        return;
    }
    std::array<double, 3> scores{value(C::SliderIDM) * weight(W::pIDM), value(C::SliderIDP) * weight(W::pIDP),
                                 value(C::SliderDRS) * weight(W::pDRS)};
    // SliderDRS has to stay last in the array, because an unticked check drops it by shortening
    // the span. With all weights 1 and answers 6, 8 and 4, the result is (6 + 8) / 2 = 7,00
    // unticked and 18 / 3 = 6,00 ticked.
    const std::size_t counted = isChecked(C::chkRapportiSessuali) ? 3 : 2;
    setLabel(L::lbSVAitaValore, formatScore(CalcolaMedia(std::span(scores.data(), counted), kTipoMedia)));
}

void TracingSheet::ValutazioneCaratterizzazione() {
    if (m_loading) {
        return;
    }
    // The pulsating row is scored with pCostante; pPulsante only enters the maximum.
    const std::array<double, 6> scores{value(C::hs1) * weight(W::pCostante),    value(C::hs2) * weight(W::pTrafittivo),
                                       value(C::hs3) * weight(W::pCrampiforme), value(C::hs4) * weight(W::pBruciore),
                                       value(C::hs5) * weight(W::pPesantezza),  value(C::hs6) * weight(W::pgonfiore)};
    // All six rows are averaged, so an unanswered one counts as 0. The changed label then sets off
    // the pain-character total and the pain total in reactToLabel.
    setLabel(L::lbCDD, formatScore(CalcolaMedia(scores, kTipoMedia)));
}

// With all weights 1, 15 days, an intellectual limitation of 4 and 30 nights become 5, 4 and 10,
// and the mean is 19 / 3 = 6,33.
void TracingSheet::ValutazioneLimitazioni() {
    if (m_loading) {
        return;
    }
    // Days and nights out of 30 are brought to the 0..10 scale: value x 10 first, then / 30 as a real.
    const std::array<double, 3> scores{
        static_cast<double>(value(C::SliderFisico) * 10) / 30.0 * weight(W::pLimitazioneFisica),
        value(C::SliderIntellettivo) * weight(W::pLimitazioneIntellettiva),
        static_cast<double>(value(C::SliderSonno) * 10) / 30.0 * weight(W::pLimitazioneSonno)};
    setLabel(L::LbLDD, formatScore(CalcolaMedia(scores, kTipoMedia)));
}

void TracingSheet::ValutazioneAlterazioni() {
    if (m_loading) {
        return;
    }
    // An emphasiser multiplies the answers of its own symptom group, and 1.0 leaves them alone
    // when the check is off. With weights of 1, a single bowel bar at 6 counts 6 unticked and 9
    // ticked; divided by the ten scores that makes 0,60 or 0,90.
    const double bowel = isChecked(C::chkAA) ? 1.5 * weight(W::pAlterazioniAlvoSincronoCiclo) : 1.0;
    const double urinary = isChecked(C::chkAU) ? 1.5 * weight(W::pAlterazioniUrinarieSincronoCiclo) : 1.0;
    const double headache = isChecked(C::chkMDT) ? 1.5 * weight(W::pMalDiTestaSincronoCiclo) : 1.0;
    const std::array<double, 10> scores{value(C::barraAlvo1) * weight(W::pAlterazioniAlvoStitichezzaDiarrea) * bowel,
                                        value(C::barraAlvo2) * weight(W::pAlterazioniAlvoTenesmo) * bowel,
                                        value(C::barraAlvo3) * weight(W::pAlterazioniAlvoStitichezza) * bowel,
                                        value(C::barraAlvo4) * weight(W::pAlterazioniAlvoDiarrea) * bowel,
                                        value(C::barraAlvo5) * weight(W::pAlterazioniAlvoEmatochezia) * bowel,
                                        value(C::HSUREA1) * weight(W::pAlterazioniUrinarieStranguria) * urinary,
                                        value(C::HSUREA2) * weight(W::pAlterazioniUrinarieTenesmoVescicale) * urinary,
                                        value(C::HSUREA3) * weight(W::pAlterazioniUrinariePollacchiuria) * urinary,
                                        value(C::HSUREA4) * weight(W::pAlterazioniUrinarieDisuria) * urinary,
                                        value(C::HSMalditesta) * weight(W::pMalDiTesta) * headache};
    setLabel(L::LBspa, formatScore(CalcolaMedia(scores, kTipoMedia)));
}

void TracingSheet::ValutazioneVisitaMedica() {
    if (m_loading) {
        return;
    }
    // The divisor is 5 however many signs were found: with weights of 1, a single answer of 10
    // gives 2,00.
    const std::array<double, 5> scores{
        value(C::hsvm1) * weight(W::pVMUteroFisso), value(C::hsvm2) * weight(W::pVMCistiOvarica),
        value(C::hsvm3) * weight(W::pVMDouglas), value(C::hsvm4) * weight(W::pVMNoduloVaginale),
        value(C::hsvm5) * weight(W::pVMDolorabilitaPelvica)};
    setLabel(L::lbVM, formatScore(CalcolaMedia(scores, kTipoMedia)));
}

void TracingSheet::ValutazioneIndaginiStrumentali() {
    if (m_loading) {
        return;
    }
    // Positive and negative results of the exams done offset each other; an exam not done counts nothing.
    double score = 0.0;
    for (int exam = 0; exam < kExamCount; ++exam) {
        // Two positive exams and one negative give 2.5 + 2.5 - 2.5 = 2,50. A result can stand only
        // beside its selected exam: ticked alone, it is turned off again below, so the exam has to
        // be selected first.
        if (isChecked(examSelection(exam))) {
            score += isChecked(resultCheck(exam)) ? 2.5 : -2.5;
        } else {
            // This evaluation is already running, so turning the check off needs no reaction of its own.
            changeValue(resultCheck(exam), 0, false);
        }
    }
    setLabel(L::lbIS, formatScore(score));
}

void TracingSheet::ValutazioneIPE() {
    if (m_loading) {
        return;
    }
    // Has to precede the index, which reads this label back.
    setLabel(L::lbIPETOTOmbra, weightedMeanText());
    // The index normalises the weighted mean as shown, that is rounded to two decimals.
    setLabel(L::lbIPETOT, withBlank(NormalizzaPunteggio(labelValue(L::lbIPETOTOmbra), 0.0, m_extremes.indexMaximum)));
}

// Each total is multiplied by its group weight, and the sum is divided by 6 whatever the weights
// are. With weights of 1, totals of 5, 4, 6, 2, 3 and 4 give 24 / 6 = 4,00. It changes no label,
// so the load can use it while ValutazioneIPE is held back.
QString TracingSheet::weightedMeanText() const {
    const std::array<double, 6> weighted{
        labelValue(L::lbIQDStot) * weight(W::pIDMIDPDRS), labelValue(L::lbCDDtot) * weight(W::pCDD),
        labelValue(L::lbLDDtot) * weight(W::pLDD),        labelValue(L::lbSPATOT) * weight(W::pSPA),
        labelValue(L::lbVMtot) * weight(W::pVM),          labelValue(L::lbIStot) * weight(W::pIS)};
    return withBlank(formatScore(CalcolaMedia(weighted, kTipoMedia)));
}

// --- reset ---

void TracingSheet::AzzeraInterfaccia() {
    // The reset goes through the ordinary setters, so evaluations and total rules run all along
    // and leave computed texts behind. That is why the answers are cleared first and the totals
    // and index are written over at the end.
    setValue(C::SliderIDM, 0);
    setValue(C::SliderIDP, 0);
    setChecked(C::chkRapportiSessuali, false);
    // Through 1 so that the change of SliderDRS runs even when it is already 0.
    setValue(C::SliderDRS, 1);
    // Going from 1 back to 0 is a real change, so ValutazioneDelDolore runs with the other pain
    // answers already cleared.
    setValue(C::SliderDRS, 0);

    for (Control bar : {C::hs1, C::hs2, C::hs3, C::hs4, C::hs5, C::hs6}) {
        setValue(bar, 0);
    }
    // Through "1" so that the pain-character total is renormalised even when the label already reads 0.
    setLabel(L::lbCDD, QStringLiteral("1"));
    // The label keeps the text "0", not "0,00", until the next evaluation of the pain character
    // writes a formatted score.
    setLabel(L::lbCDD, QStringLiteral("0"));

    setValue(C::SliderFisico, 0);
    setValue(C::SliderIntellettivo, 0);
    // setValue also clears a pending drag, so a later endScroll has nothing left to evaluate.
    setValue(C::SliderSonno, 0);

    for (Control bar : {C::barraAlvo1, C::barraAlvo2, C::barraAlvo3, C::barraAlvo4, C::barraAlvo5, C::HSUREA1,
                        C::HSUREA2, C::HSUREA3, C::HSUREA4, C::HSMalditesta}) {
        setValue(bar, 0);
    }
    for (Control emphasiser : {C::chkAA, C::chkAU, C::chkMDT}) {
        setChecked(emphasiser, false);
    }
    // The headache kinds are answers too: a reset sheet must not keep them for the next registration.
    for (int kind = 0; kind < kHeadacheKindCount; ++kind) {
        setChecked(headacheKind(kind), false);
    }

    for (Control bar : {C::hsvm1, C::hsvm2, C::hsvm3, C::hsvm4, C::hsvm5}) {
        setValue(bar, 0);
    }

    for (int exam = 0; exam < kExamCount; ++exam) {
        setChecked(examSelection(exam), false);
    }
    // Deselecting an exam already clears its result through the evaluation. This loop also covers
    // a result ticked without its exam, as a loaded row can leave it, where no selection changes
    // and no evaluation would run.
    for (int exam = 0; exam < kExamCount; ++exam) {
        setChecked(resultCheck(exam), false);
    }
    // Runs even if no check changed above, so that the exam label is rebuilt from the cleared
    // answers.
    ValutazioneIndaginiStrumentali();

    // Written after the pain-character step above, whose rule averages into this label and would
    // replace the zero.
    setLabel(L::lbIQDStot, zeroText());
    for (Label total : {L::lbLDDtot, L::lbSPATOT, L::lbVMtot}) {
        setLabel(total, zeroWeightsTotal(total).value_or(zeroText()));
    }
    // The order counts: a changed lbIStot sets off ValutazioneIPE, which rewrites the mean and the
    // index, so these two are zeroed after it. A changed index text also drops the level kept from
    // a loaded row.
    for (Label label : {L::lbIStot, L::lbIPETOTOmbra, L::lbIPETOT}) {
        setLabel(label, zeroText());
    }
    setValue(C::listaPannelliDoloreIta, static_cast<int>(SubPanel::SVA));
}

// --- the stored tracing ---

void TracingSheet::LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(const TracingRow& row) {
    // Holds back the evaluations and keeps setLabel from discarding the loaded level. It has to be
    // false again on leaving, or later answers would no longer be scored; a return added before
    // the end must clear it too.
    m_loading = true;
    m_loadedLevel.reset();
    // Answers and raw values first: the total rules they set off run as usual, and the stored totals then replace
    // what those rules made, so that the sheet shows what was registered and not a rebuild of it.
    for (const Binding& binding : kBindings) {
        const QVariant stored = row.value(binding.column);
        switch (binding.field) {
        case Field::Scale: {
            const double number = numberFromVariant(stored).value_or(0.0);
            // std::lround has no defined result for a number beyond the range of long, and the
            // cast to int needs a small one too. The control's own range is applied later in
            // changeValue: 1e12 becomes 1000000 and then 10 on a 0..10 slider. 7.5 rounds to 8,
            // and a column without a number gives 0.
            const double bounded = std::clamp(number, -1.0e6, 1.0e6);
            setValue(static_cast<Control>(binding.target), static_cast<int>(std::lround(bounded)));
            break;
        }
        case Field::Flag:
            setChecked(static_cast<Control>(binding.target), flagFromVariant(stored));
            break;
        case Field::Raw:
        case Field::ShownOnly:
            // The changed label also sets its total through reactToLabel, which is why stored
            // totals cannot be written in this pass.
            setLabel(static_cast<Label>(binding.target), formatScore(numberFromVariant(stored).value_or(0.0)));
            break;
        case Field::Total:
            break;
        }
    }
    // The pain-character total is not stored: it is the normalised pain character, as its rule makes it.
    setTotal(L::lbCDDtot, labelValue(L::lbCDD), m_extremes.painCharacterMaximum);
    for (const Binding& binding : kBindings) {
        if (binding.field == Field::Total) {
            const auto label = static_cast<Label>(binding.target);
            // For a group whose weights are all 0 the normalised zero text takes precedence over
            // the stored total.
            setLabel(label, zeroWeightsTotal(label).value_or(
                                withBlank(formatScore(numberFromVariant(row.value(binding.column)).value_or(0.0)))));
        }
    }
    // The weighted mean is not stored either: the one of the totals as they now stand.
    setLabel(L::lbIPETOTOmbra, weightedMeanText());
    const QVariant storedLevel = row.value(u"LivelloQO");
    const std::optional<double> level = storedLevel.isNull() ? std::nullopt : numberFromVariant(storedLevel);
    // A level from 0 to 2 is taken, its fraction cut off: 1.7 gives 1. Anything else, a missing
    // value included, falls back to the level of the index label, so the totals have to be in
    // place by now.
    m_loadedLevel = level && *level >= 0 && *level <= 2 ? static_cast<int>(*level) : indexLevel(storedIndex());

    const QVariant date = row.value(u"DataTracciato");
    // A missing or invalid date leaves the sheet's previous date standing, whereas the patient
    // code below is replaced in any case, by an empty text if the column is missing.
    if (!date.isNull() && date.toDate().isValid()) {
        m_tracingDate = date.toDate();
    }
    m_patientCode = row.value(u"CodicePaziente").toString();
    // Cleared before the signal, so a listener that changes an answer in response gets it scored.
    m_loading = false;
    emit chartsRedrawRequested();
}

// Recalculates the stored answers under other weights. The new maxima have to be in place before
// the evaluations, since each changed raw label normalises its total at once. followRawValues is
// still needed after them: a raw text that stays the same sets off no rule, although its maximum
// may have changed.
void TracingSheet::rescore(const IndicatorWeights& weights) {
    setWeights(weights);
    ValutazioneDelDolore();
    ValutazioneCaratterizzazione();
    ValutazioneLimitazioni();
    ValutazioneAlterazioni();
    ValutazioneVisitaMedica();
    ValutazioneIndaginiStrumentali();
    followRawValues();
}

void TracingSheet::followRawValues() {
    // Sets the totals directly from the raw labels instead of waiting for a label change, using
    // the same formulas as reactToLabel.
    setTotal(L::lbCDDtot, labelValue(L::lbCDD), m_extremes.painCharacterMaximum);
    setTotal(L::lbLDDtot, labelValue(L::LbLDD), m_extremes.limitationsMaximum);
    setTotal(L::lbSPATOT, labelValue(L::LBspa), m_extremes.symptomsMaximum);
    setTotal(L::lbVMtot, labelValue(L::lbVM), m_extremes.visitMaximum);
    setLabel(L::lbIStot, examsTotalText(labelValue(L::lbIS), m_extremes.examsMaximum));
    // The pain total is the normalised pain intensity, as after a pain-intensity change.
    setTotal(L::lbIQDStot, labelValue(L::lbSVAitaValore), m_extremes.painIntensityMaximum);
    // Called even if no total changed its text, because the group weights and the index maximum
    // enter the result as well.
    ValutazioneIPE();
    emit chartsRedrawRequested();
}

std::optional<QString> TracingSheet::zeroWeightsTotal(Label total) const {
    // A group whose maximum equals its minimum (all its weights 0) shows "0,0 ": its raw value can never change
    // from 0,00, so no total rule would ever replace a "0,00" written in its place.
    double maximum = 1.0;
    // Labels without a case keep the maximum of 1.0, which is not 0, so they get nullopt and the
    // caller uses its own text.
    switch (total) {
    case L::lbLDDtot:
        maximum = m_extremes.limitationsMaximum;
        break;
    case L::lbSPATOT:
        maximum = m_extremes.symptomsMaximum;
        break;
    case L::lbVMtot:
        maximum = m_extremes.visitMaximum;
        break;
    default:
        break;
    }
    if (maximum != 0.0) {
        return std::nullopt;
    }
    return withBlank(NormalizzaPunteggio(0.0, 0.0, maximum));
}

double TracingSheet::storedIndex() const {
    return roundScore(labelValue(L::lbIPETOT));
}

// The level that came with a loaded row holds until the index text changes; setLabel then drops it
// and the level follows from the index. Loading a tracing and storing it untouched therefore keeps
// a valid registered level, even where the index alone would give another.
int TracingSheet::storedLevel() const {
    return m_loadedLevel ? *m_loadedLevel : indexLevel(storedIndex());
}

// Writes answers, raw values, totals and level into the row and leaves its other columns, such as
// patient code and date, as they are. Storing during a pending drag would pair the new answer with
// scores not yet evaluated, so endScroll belongs before it.
void TracingSheet::storeScoresInto(TracingRow& row) const {
    for (const Binding& binding : kBindings) {
        switch (binding.field) {
        case Field::Scale:
            row.setValue(binding.column, m_values[binding.target]);
            break;
        case Field::Flag:
            // Stored as a bool, not as the integer 0 or 1 the sheet holds.
            row.setValue(binding.column, m_values[binding.target] != 0);
            break;
        case Field::Raw:
        case Field::Total:
            // Taken from the label's text, so the row receives the score as displayed. For a
            // tracing loaded and left alone these are the loaded totals, not recalculated ones.
            row.setValue(binding.column, roundScore(scoreTextValue(m_labels[binding.target])));
            break;
        case Field::ShownOnly:
            break;
        }
    }
    // Written apart from the loop because no control or label shows the level, so kBindings has no
    // entry for it.
    row.setValue(u"LivelloQO", storedLevel());
}
