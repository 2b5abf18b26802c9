// The tracing panel frmDolore ("TRACCIATO VARENTA (QO) "): the physician scores one visit in four sub-panels and
// sees the raw group values, the six totals, the index with its level and the radial and group charts follow every
// answer as it changes. Every computation is the tracing sheet's (TracingSheet); the panel binds its widgets to it
// and registers the tracing through the tracing store.
//
// Entry points (each opener then shows the panel with openModalPanel, which runs the loading first; a loading
// that cannot select the tracing shows the system's message and vetoes the showing):
//   - a new case's first tracing, from the patient chart once it has created the row (ordinal 1):
//         frmDolore tracing(context, TracingMode::NewFirstTracing, {patientNumber, 1}, &chart);
//   - a new follow-up, from the registry browser once it has created the row with the new ordinal:
//         frmDolore tracing(context, TracingMode::NewFollowUp, {patientNumber, newOrdinal}, &browser);
//     Both show "REGISTRA", an empty, editable date and the row's patient code (locked).
//   - a stored tracing, from the registry browser ("APRI TRACCIATO"):
//         frmDolore tracing(context, TracingMode::OpenStored, {patientNumber, ordinal}, &browser);
//     It shows "AGGIORNA", the stored answers with the totals and index they give, the stored date (locked) and
//     fills ListaFUP with the patient's tracings; a tracing that is not there gives "impossibile aprire tracciato!".
//   - a simulation, from the main menu ("SIMULAZIONE"): nothing is selected or stored.
//         frmDolore simulation(context, &menu);
#pragma once

#include "assessment/TracingSheet.h"
#include "context/PanelOpener.h"
#include "registry/tables/TracingRow.h"
#include "ui/PanelSupport.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <array>
#include <initializer_list>

class AppContext;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;
class TracingChart;

class frmDolore final : public QoPanel {
    Q_OBJECT
public:
    frmDolore(AppContext& context, TracingMode mode, TracingKey tracing, QWidget* parent = nullptr);
    // The simulation.
    explicit frmDolore(AppContext& context, QWidget* parent = nullptr);

    [[nodiscard]] TracingMode mode() const { return m_mode; }
    [[nodiscard]] TracingSheet& sheet() { return m_sheet; }
    // The widget of an answer: its slider, bar or check; for an item of ListaIS or LstMalDiTesta, the list.
    [[nodiscard]] QWidget* control(Control control) const { return m_controls[indexOf(control)]; }
    // The progress bar beside a slider or bar (null for the other controls).
    [[nodiscard]] QProgressBar* progressBar(Control control) const { return m_progress[indexOf(control)]; }
    [[nodiscard]] QLabel* label(Label label) const { return m_labels[indexOf(label)]; }
    // The selected tracing row (empty in simulation).
    [[nodiscard]] const TracingRow& currentRow() const { return m_current; }

    // Selects the patient's tracing (every tracing of the patient when the ordinal is 0); false, after the
    // system's message, when the query failed.
    bool PuntaADOControlloTracciato(qint64 patientNumber, int ordinal);
    // Shows the selected stored tracing: its scores, totals, index and level, its date and its follow-ups.
    void showStoredTracing();
    // Selects the panel's tracing again and shows it as it is stored now (after another workstation changed it).
    void reloadTracing();
    // "REGISTRA" / "AGGIORNA": the checks, the store, the notice; the panel closes once the tracing is stored.
    void registerTracing();
    // The chart buttons: switch, line style, scale, clipboard, save file, print.
    void switchCharts();
    // The chart that is in front: the radial chart while it is visible, else the group chart.
    [[nodiscard]] TracingChart* visibleChart() const;
    // The key that brings a sub-panel to the front (Alt+1 to Alt+4 in the selector's order).
    [[nodiscard]] static QKeySequence subPanelShortcut(SubPanel panel);

    // Header: patient, tracing, date.
    QLineEdit* txtPaziente;
    QLineEdit* txtNumeroPaziente;
    QLineEdit* txtOrdinaleFollowUp;
    QLabel* lbNumeroPazienteSpia;
    QLineEdit* dtTracciato;
    QGroupBox* PicFollowUp;
    QListWidget* ListaFUP;
    QPushButton* Command3;
    // Sub-panels.
    QComboBox* listaPannelliDoloreIta;
    QToolButton* cmdPannelloPrecedente;
    QToolButton* cmdPannelloSuccessivo;
    QStackedWidget* pannelli;
    QWidget* picRapportiSessuali;
    QListWidget* ListaIS;
    QListWidget* LstMalDiTesta;
    std::array<QCheckBox*, kExamCount> chkStrumenti;
    // Totals.
    QGroupBox* PITtOTALEita;
    QListWidget* List5;
    QLabel* lbLivelloQO;
    // Charts and their buttons.
    TracingChart* GraficoRadiante;
    TracingChart* GraficoVenn;
    QToolButton* Command20;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command7;
    QPushButton* Command8;
    QPushButton* Command2;
    QToolButton* Command14;
    QComboBox* ComboMedie;
    // Record editor, weights and companion panels.
    QPushButton* cmdRegistraQO;
    QPushButton* Command1;
    QPushButton* Command16;
    QPushButton* Command10;
    QPushButton* Command9;
    QPushButton* Command6;
    QPushButton* Command21;
    QPushButton* Command18;
    QPushButton* Command15;
    QToolButton* Command19;

protected:
    void onLoad() override;
    // Tab right after the sub-panel changed goes to the new sub-panel's first control.
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildPainIntensity();
    QWidget* buildCharacterAndLimitations();
    QWidget* buildSymptoms();
    QWidget* buildVisit();
    QWidget* buildTotals();
    QWidget* buildCharts();
    QWidget* buildButtons();
    // A caption, the slider or bar of the answer and the progress bar beside it, as one row of the grid.
    void addScaleRow(class QGridLayout* grid, int row, Control control, const QString& caption, bool slider);
    QLabel* addRawLabel(class QGridLayout* grid, int row, Label label, const QString& caption);
    // One answer of a group: its control and caption.
    struct AnswerRow {
        Control control;
        const char* caption;
    };
    // A group's answers from firstRow on, each a slider or a bar, then its raw label with its caption below them.
    void addScaleGroup(class QGridLayout* grid, int firstRow, std::initializer_list<AnswerRow> rows, bool sliders,
                       Label raw, const char* rawCaption);
    QCheckBox* makeCheck(Control control, const QString& caption, QWidget* parent);
    // A sub-panel's frame, named after it, with its layout.
    QWidget* makeFrame(SubPanel panel, class QVBoxLayout*& layout);
    // A multi-selection list whose item i is the answer first + i.
    void bindListItems(QListWidget* list, Control first);
    void bindSheet();

    void showControl(Control control, int value);
    void showLabel(Label label, const QString& text);
    void showToolTips();
    void redrawCharts();
    void syncCharts();
    void openWeights(bool warnFirst);
    void validate();
    void copyChart();
    void saveChart();
    void print();
    void openModel();
    // Command21's checks before a companion panel: a registered tracing, not a simulation (else the user is told).
    [[nodiscard]] bool mayOpenCompanion();
    // Command19: the follow-up radial window with the follow-up lines as its captions.
    void openFollowUpRadials();
    [[nodiscard]] QWidget* firstControlOf(QWidget* frame) const;

    AppContext& m_context;
    TracingMode m_mode;
    TracingKey m_tracing;
    TracingSheet m_sheet;
    TracingRow m_current;
    std::array<QWidget*, kControlCount> m_controls{};
    std::array<QProgressBar*, kControlCount> m_progress{};
    std::array<QLabel*, kLabelCount> m_labels{};
    // Where the focus was when the sub-panel changed (empty once it moved, or when it went into the sub-panel).
    QPointer<QWidget> m_focusBeforeSubPanel;
};
