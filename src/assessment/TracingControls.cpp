// Names, kinds and ranges of the tracing sheet's controls and labels.
#include "assessment/TracingControls.h"

#include <array>

namespace {

// What the sheet needs to know of one control. Its position in kControls stands for the Control
// value, so the entry does not repeat it, and the name is a view of a literal that outlives the
// table.
struct ControlEntry {
    QStringView name;
    ControlKind kind;
    int maximum;
};

// The default of 10 suits most sliders; SliderFisico and SliderSonno pass 30, which
// ValutazioneLimitazioni later divides out again.
constexpr ControlEntry scale(QStringView name, int maximum = 10) {
    return {name, ControlKind::Scale, maximum};
}
constexpr ControlEntry check(QStringView name) {
    return {name, ControlKind::Check, 1};
}
constexpr ControlEntry item(QStringView name) {
    return {name, ControlKind::ListItem, 1};
}

// In the order of the Control enumeration; every minimum is 0.
constexpr std::array<ControlEntry, kControlCount> kControls{{
    scale(u"SliderIDM"),
    scale(u"SliderIDP"),
    check(u"chkRapportiSessuali"),
    scale(u"SliderDRS"),
    scale(u"hs1"),
    scale(u"hs2"),
    scale(u"hs3"),
    scale(u"hs4"),
    scale(u"hs5"),
    scale(u"hs6"),
    scale(u"SliderFisico", 30),
    scale(u"SliderIntellettivo"),
    scale(u"SliderSonno", 30),
    check(u"chkAA"),
    scale(u"barraAlvo1"),
    scale(u"barraAlvo2"),
    scale(u"barraAlvo3"),
    scale(u"barraAlvo4"),
    scale(u"barraAlvo5"),
    check(u"chkAU"),
    scale(u"HSUREA1"),
    scale(u"HSUREA2"),
    scale(u"HSUREA3"),
    scale(u"HSUREA4"),
    check(u"chkMDT"),
    scale(u"HSMalditesta"),
    item(u"LstMalDiTesta(0)"),
    item(u"LstMalDiTesta(1)"),
    item(u"LstMalDiTesta(2)"),
    scale(u"hsvm1"),
    scale(u"hsvm2"),
    scale(u"hsvm3"),
    scale(u"hsvm4"),
    scale(u"hsvm5"),
    item(u"ListaIS(0)"),
    item(u"ListaIS(1)"),
    item(u"ListaIS(2)"),
    item(u"ListaIS(3)"),
    item(u"ListaIS(4)"),
    item(u"ListaIS(5)"),
    check(u"chkStrumenti(0)"),
    check(u"chkStrumenti(1)"),
    check(u"chkStrumenti(2)"),
    check(u"chkStrumenti(3)"),
    check(u"chkStrumenti(4)"),
    check(u"chkStrumenti(5)"),
    {u"listaPannelliDoloreIta", ControlKind::Selector, 3},
}};

// In the order of the Label enumeration, since labelName indexes it directly. A name left out at
// the end would still compile and leave an empty view.
constexpr std::array<QStringView, kLabelCount> kLabels{{
    u"lbSVAitaValore",
    u"lbCDD",
    u"LbLDD",
    u"LBspa",
    u"lbVM",
    u"lbIS",
    u"lbVMIS",
    u"lbIQDStot",
    u"lbCDDtot",
    u"lbLDDtot",
    u"lbSPATOT",
    u"lbVMtot",
    u"lbIStot",
    u"lbIPETOTOmbra",
    u"lbIPETOT",
}};

struct SubPanelEntry {
    QStringView code;
    QStringView text;
    QStringView frame;
};

// In the order of SubPanel, whose number is also the value of the selector control.
constexpr std::array<SubPanelEntry, 4> kSubPanels{{
    {u"SVA", u"Valutazione del dolore", u"PICsvaita"},
    {u"IQD", u"Caratterizzazione del dolore e limitazioni", u"picIQDITA"},
    {u"VID", u"Disfunzioni indotte", u"picVIDita"},
    {u"VM", u"Valutazione medica", u"picvisita"},
}};

} // namespace

QString controlName(Control control) {
    return kControls[indexOf(control)].name.toString();
}

// The inverse of controlName. The match is exact, including case and the "(0)" of list items, and
// the position found is the enumeration value: "hs1" is found at 4, which is Control::hs1. An
// unknown name gives nullopt.
std::optional<Control> controlFromName(QStringView name) {
    for (std::size_t i = 0; i < kControlCount; ++i) {
        if (kControls[i].name == name) {
            return static_cast<Control>(i);
        }
    }
    return std::nullopt;
}

ControlKind controlKind(Control control) {
    return kControls[indexOf(control)].kind;
}

// Lower bound of the clamp in TracingSheet::changeValue. The reset writes 0 to the controls and
// counts on it lying in range.
int controlMinimum(Control /*control*/) {
    return 0;
}

// Upper bound of the same clamp. For the selector it is 3, the last SubPanel; a further sub-panel
// would need this maximum, kSubPanels and the modulo 4 of the sheet's step methods changed
// together.
int controlMaximum(Control control) {
    return kControls[indexOf(control)].maximum;
}

QString labelName(Label label) {
    return kLabels[indexOf(label)].toString();
}

QString subPanelCode(SubPanel panel) {
    return kSubPanels[static_cast<std::size_t>(panel)].code.toString();
}

QString subPanelText(SubPanel panel) {
    return kSubPanels[static_cast<std::size_t>(panel)].text.toString();
}

QString subPanelFrame(SubPanel panel) {
    return kSubPanels[static_cast<std::size_t>(panel)].frame.toString();
}

// Exact, case-sensitive search: "VID" is found at 2, SubPanel::VID. TracingSheet::selectSubPanel
// turns the nullopt of an unknown code into false.
std::optional<SubPanel> subPanelFromCode(QStringView code) {
    for (std::size_t i = 0; i < kSubPanels.size(); ++i) {
        if (kSubPanels[i].code == code) {
            return static_cast<SubPanel>(i);
        }
    }
    return std::nullopt;
}
