// The model panel FrmModelloDolore ("Modello dell'Varenta (QO)"): what the model is, its reference documents
// (opened from the templates folder with their associated application) and an animated demonstration on its own
// radial chart. The animation runs on TimerSimulazione, one round per tick, so tests step it by hand.
#pragma once

#include "assessment/ModelSimulation.h"
#include "ui/PanelSupport.h"

#include <QTimer>
#include <array>

class AppContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSlider;
class TracingChart;

class FrmModelloDolore final : public QoPanel {
    Q_OBJECT
public:
    explicit FrmModelloDolore(AppContext& context, QWidget* parent = nullptr);

    // The documents of Combo1 in its order: their entries and files.
    static constexpr int kDocumentCount = 3;
    [[nodiscard]] static QString documentEntry(int index);
    [[nodiscard]] static QString documentFile(int index);
    // The full path a document entry opens (the templates folder with its trailing separator, then the file).
    [[nodiscard]] QString documentPath(int index) const;

    // "SIMULAZIONE": the first round at once, the others on the timer's ticks (ModelSimulation::kRounds in all).
    void startSimulation();
    // One tick of TimerSimulazione.
    void simulationTick();
    [[nodiscard]] int roundsRun() const { return m_rounds; }

    QComboBox* Combo1;
    QPushButton* Command3;
    QSlider* Slider;
    QScrollBar* hscroll;
    QProgressBar* pbSlider;
    QProgressBar* pbHscroll;
    QLabel* lbPunteggioSlider;
    QLabel* lbPunteggioScroll;
    QLabel* lbTotIndicatore;
    QListWidget* ListaSezioni;
    QListWidget* ListaEsami;
    std::array<QCheckBox*, 3> chkEsame;
    TracingChart* GraficoModello;
    QTimer TimerSimulazione;

private:
    void openDocument(int index);
    void runRound();
    void showSimulation();
    QWidget* buildTexts();
    QWidget* buildDemonstration();

    AppContext& m_context;
    ModelSimulation m_simulation;
    int m_rounds = 0;
};
