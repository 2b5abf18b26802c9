// The controls and labels of the tracing sheet: their names, ranges and kinds. A control holds an integer value
// (a check or a list item 0 or 1, the sub-panel selector the index of its value); a label holds a text.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>

enum class Control {
    // pain intensity
    SliderIDM,
    SliderIDP,
    chkRapportiSessuali,
    SliderDRS,
    // pain character
    hs1,
    hs2,
    hs3,
    hs4,
    hs5,
    hs6,
    // limitations
    SliderFisico,
    SliderIntellettivo,
    SliderSonno,
    // associated symptoms
    chkAA,
    barraAlvo1,
    barraAlvo2,
    barraAlvo3,
    barraAlvo4,
    barraAlvo5,
    chkAU,
    HSUREA1,
    HSUREA2,
    HSUREA3,
    HSUREA4,
    chkMDT,
    HSMalditesta,
    // items "cefalea", "emicrania", "cefalea a grappolo" of LstMalDiTesta
    LstMalDiTesta0,
    LstMalDiTesta1,
    LstMalDiTesta2,
    // medical visit
    hsvm1,
    hsvm2,
    hsvm3,
    hsvm4,
    hsvm5,
    // instrumental exams: items of ListaIS (exam done) and the result checks chkStrumenti (exam positive)
    ListaIS0,
    ListaIS1,
    ListaIS2,
    ListaIS3,
    ListaIS4,
    ListaIS5,
    chkStrumenti0,
    chkStrumenti1,
    chkStrumenti2,
    chkStrumenti3,
    chkStrumenti4,
    chkStrumenti5,
    // the sub-panel selector; its value indexes SubPanel
    listaPannelliDoloreIta,
};

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::listaPannelliDoloreIta) + 1;
inline constexpr int kExamCount = 6;
inline constexpr int kHeadacheKindCount = 3;

enum class ControlKind {
    Scale,    // slider or bar, an integer in its range
    Check,    // check box, 0 or 1
    ListItem, // item of a multi-selection list, 0 or 1
    Selector, // the sub-panel selector
};

enum class Label {
    // raw group values
    lbSVAitaValore,
    lbCDD,
    LbLDD,
    LBspa,
    lbVM,
    lbIS,
    lbVMIS,
    // group totals
    lbIQDStot,
    lbCDDtot,
    lbLDDtot,
    lbSPATOT,
    lbVMtot,
    lbIStot,
    // weighted mean and index
    lbIPETOTOmbra,
    lbIPETOT,
};

inline constexpr std::size_t kLabelCount = static_cast<std::size_t>(Label::lbIPETOT) + 1;

// Controls and labels travel in the tracing sheet's signals, and so in QVariant (queued connections, QSignalSpy).
Q_DECLARE_METATYPE(Control)
Q_DECLARE_METATYPE(Label)

// The four values of the sub-panel selector, in the order of the Selector value.
enum class SubPanel { SVA, IQD, VID, VM };

[[nodiscard]] constexpr std::size_t indexOf(Control control) {
    return static_cast<std::size_t>(control);
}
[[nodiscard]] constexpr std::size_t indexOf(Label label) {
    return static_cast<std::size_t>(label);
}
// Item exam of ListaIS and result check exam of chkStrumenti (0 CA-125, 1 ECO, 2 CA-19.9, 3 RM, 4 RX/TC,
// 5 Colonscopia), item kind of LstMalDiTesta.
[[nodiscard]] constexpr Control examSelection(int exam) {
    return static_cast<Control>(indexOf(Control::ListaIS0) + static_cast<std::size_t>(exam));
}
[[nodiscard]] constexpr Control resultCheck(int exam) {
    return static_cast<Control>(indexOf(Control::chkStrumenti0) + static_cast<std::size_t>(exam));
}
[[nodiscard]] constexpr Control headacheKind(int kind) {
    return static_cast<Control>(indexOf(Control::LstMalDiTesta0) + static_cast<std::size_t>(kind));
}

// "SliderIDM", "hs3", "ListaIS(2)", "chkStrumenti(0)", "LstMalDiTesta(1)", "listaPannelliDoloreIta".
[[nodiscard]] QString controlName(Control control);
[[nodiscard]] std::optional<Control> controlFromName(QStringView name);
[[nodiscard]] ControlKind controlKind(Control control);
[[nodiscard]] int controlMinimum(Control control);
[[nodiscard]] int controlMaximum(Control control);

// "lbSVAitaValore", "lbIPETOT" ...
[[nodiscard]] QString labelName(Label label);

// "SVA", "IQD", "VID", "VM"; the text shown for it ("Valutazione del dolore" ...); the frame it shows.
[[nodiscard]] QString subPanelCode(SubPanel panel);
[[nodiscard]] QString subPanelText(SubPanel panel);
[[nodiscard]] QString subPanelFrame(SubPanel panel);
[[nodiscard]] std::optional<SubPanel> subPanelFromCode(QStringView code);
