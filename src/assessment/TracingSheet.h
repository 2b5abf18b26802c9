// The tracing sheet: the scoring part of the tracing panel as a model without widgets. It holds every answer
// control as a value and every raw, total and index label as a text, and runs the group evaluations, the totals
// and the index the way the panel does, so that the panel's controls and labels are views of it. Any number of
// views follow it through its signals: controlChanged after a control's value changed, labelChanged after a
// label's text changed and before that label's own reaction runs, chartsRedrawRequested when the charts must be
// drawn again. A control set to the value it already has, or a label set to the text it already shows, emits
// nothing.
//
// How values move: each group evaluation writes its raw label with two decimals; each label reacts only when its
// text changes (a raw label renormalises its total, a total recomputes the index), so every computation works on
// the rounded text of the step before. While a stored tracing is being loaded the group evaluations and the index
// do nothing; the totals still follow the loaded raw values. Consequences the registry's stored tracings rely on:
//   - the pain total is the normalised pain intensity after a pain-intensity change, and becomes the mean of itself
//     and the pain-character total at each pain-character change (two changes fold it in twice);
//   - a loaded tracing shows its stored totals, index and level as they are (registering it unchanged stores the
//     same values again); the first change recomputes from them, so a pain-character change folds the stored pain
//     total; new weights (rescore) evaluate every group again from the answers;
//   - a group whose maximum equals its minimum (all its weights 0) shows "0,0 " and counts 0.
#pragma once

#include "assessment/IndicatorExtremes.h"
#include "assessment/IndicatorWeights.h"
#include "assessment/TracingControls.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

class TracingRow;

class TracingSheet : public QObject {
    Q_OBJECT

public:
    // Default weights, every control at 0, the sub-panel "SVA", every label "0,00". A panel runs
    // AzzeraInterfaccia once its weights are set.
    explicit TracingSheet(QObject* parent = nullptr);

    // --- weights ---
    // Takes the weights and derives the group extremes from them (CalcolaMassimiIndicatori). Labels already
    // computed keep their texts until their inputs change.
    void setWeights(const IndicatorWeights& weights);
    // Takes new weights and scores the current answers with them at once: every raw value is evaluated again and
    // every total and the index follow from the raw values as after loading a stored tracing.
    void rescore(const IndicatorWeights& weights);
    [[nodiscard]] const IndicatorWeights& weights() const { return m_weights; }
    [[nodiscard]] const IndicatorExtremes& extremes() const { return m_extremes; }

    // --- controls ---
    // The progress bar beside every slider and bar always shows the control's value.
    [[nodiscard]] int value(Control control) const { return m_values[indexOf(control)]; }
    [[nodiscard]] bool isChecked(Control control) const { return value(control) != 0; }
    // A change of the control (a click, a key, the end of a drag, or the program setting it): the value is
    // brought into the control's range; when it differs from the current one the control changes and its
    // reaction runs.
    void setValue(Control control, int value);
    void setChecked(Control control, bool checked) { setValue(control, checked ? 1 : 0); }
    // A step while the user drags a slider or bar: like setValue, except that HSMalditesta and SliderSonno only
    // take the value and react when the drag ends (endScroll, or setValue with the final value), and dragging
    // SliderIntellettivo also redraws the charts.
    void scrollTo(Control control, int value);
    void endScroll(Control control);
    // The result check of an exam can be clicked only while the exam is selected.
    [[nodiscard]] bool isResultCheckEnabled(int exam) const { return isChecked(examSelection(exam)); }
    // The frame picRapportiSessuali with SliderDRS shows while the intercourse check is on.
    [[nodiscard]] bool isIntercourseFrameVisible() const { return isChecked(Control::chkRapportiSessuali); }

    // The sub-panel selector (listaPannelliDoloreIta); the frame of the selected value is the one shown.
    [[nodiscard]] SubPanel subPanel() const { return static_cast<SubPanel>(value(Control::listaPannelliDoloreIta)); }
    // False, changing nothing, for a value that is none of "SVA", "IQD", "VID", "VM" (the panel beeps).
    [[nodiscard]] bool selectSubPanel(QStringView code);
    // The selector's arrow buttons: the first steps SVA -> VM -> VID -> IQD -> SVA, the second the other way.
    void stepSubPanelBack();
    void stepSubPanelForward();

    // --- labels ---
    [[nodiscard]] const QString& text(Label label) const { return m_labels[indexOf(label)]; }
    // "Peso indicatore = <weight>" on every slider and on the progress bar of every bar (the pulsating row shows
    // pPulsante although it is scored with pCostante), "Enfatizzatore ... : <weight> x" on the emphasiser checks;
    // empty for the other controls.
    [[nodiscard]] QString toolTip(Control control) const;
    // "Peso collezione = <weight>" on the first five raw labels; empty for the others.
    [[nodiscard]] QString toolTip(Label label) const;

    // --- procedures ---
    // Resets every answer and total, in the panel's order, so that each reset control's reaction runs only when
    // its value changes.
    void AzzeraInterfaccia();
    // The six group evaluations: each computes its raw group value from its answers and writes its raw label.
    void ValutazioneDelDolore();
    void ValutazioneCaratterizzazione();
    void ValutazioneLimitazioni();
    void ValutazioneAlterazioni();
    void ValutazioneVisitaMedica();
    void ValutazioneIndaginiStrumentali();
    // Recomputes the weighted mean and the index from the six totals.
    void ValutazioneIPE();

    // --- the stored tracing ---
    // Copies a stored tracing into the controls and labels. The totals, the index and the level show exactly what
    // was stored; the pain-character total and the weighted mean, which are not stored, are derived from the stored
    // pain character and index. Nothing is recomputed until the next change, which recomputes from there. Null or
    // missing fields load as 0 and false; a value outside a control's range is brought into it.
    void LeggeRecordSetDelTracciatoPuntatoAssegnaControlli(const TracingRow& row);
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // The date and patient code the last loaded row gave (a null date leaves the previous one).
    [[nodiscard]] std::optional<QDate> tracingDate() const { return m_tracingDate; }
    [[nodiscard]] const QString& patientCode() const { return m_patientCode; }

    // Writes what registering the tracing stores from the sheet: QO (the index rounded to two decimals),
    // LivelloQO, the five stored totals, every answer and the raw group values rounded to two decimals.
    // The chart files, the date and the installation code are the record editor's.
    void storeScoresInto(TracingRow& row) const;
    // The QO and level a registration would store now (a loaded tracing not changed since: the stored ones).
    [[nodiscard]] double storedIndex() const;
    [[nodiscard]] int storedLevel() const;

signals:
    // After a control's value changed (by the user, a reaction, the reset or the loading); value is the new one.
    void controlChanged(Control control, int value);
    // After a label's text changed, before the label's own reaction runs: a view still sees the labels computed
    // from it with their previous texts.
    void labelChanged(Label label, const QString& text);
    // The charts must be redrawn from the labels and sliders (after each total rule, and while
    // SliderIntellettivo is dragged).
    void chartsRedrawRequested();
    // After new weights were taken (the tooltips that show them change).
    void weightsChanged();

private:
    void changeValue(Control control, int value, bool react);
    void react(Control control);
    void setLabel(Label label, const QString& text);
    void reactToLabel(Label label);
    void setTotal(Label total, double raw, double maximum);
    void followRawValues();
    // The weighted mean of the six totals, as lbIPETOTOmbra shows it.
    [[nodiscard]] QString weightedMeanText() const;
    // "0,0 " for a total whose group has all its weights 0 (lbLDDtot, lbSPATOT, lbVMtot); empty otherwise.
    [[nodiscard]] std::optional<QString> zeroWeightsTotal(Label total) const;
    [[nodiscard]] double labelValue(Label label) const;
    [[nodiscard]] double weight(Weight w) const { return m_weights[w]; }

    IndicatorWeights m_weights;
    IndicatorExtremes m_extremes;
    std::array<int, kControlCount> m_values{};
    std::array<bool, kControlCount> m_dragPending{};
    std::array<QString, kLabelCount> m_labels;
    bool m_loading = false;
    // The level a loaded tracing was stored with, until its index changes (rows stored under an older level rule
    // keep their level).
    std::optional<int> m_loadedLevel;
    std::optional<QDate> m_tracingDate;
    QString m_patientCode;
};
