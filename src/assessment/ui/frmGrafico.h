// The trend chart panel frmGrafico ("Charting system"): the index of a case over its follow-ups, one point per
// follow-up over the three level bands, with the legend of the levels; the trend line's emphasis by hand and
// blinking, the chart's picture to the clipboard or into a file through frmSaveImage, and the demonstration panel
// of radial charts per follow-up.
//
// The registry browser opens it for the focused case through openFollowUpTrend, which tells the physician when the
// case has fewer than two follow-ups:
//     openFollowUpTrend(context, patientNumber, CognomeInChiaro, this);
#pragma once

#include "assessment/FollowUpTrend.h"
#include "ui/PanelSupport.h"

#include <QTimer>
#include <array>

class AppContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TrendChart;

class frmGrafico final : public QoPanel {
    Q_OBJECT
public:
    // Reads the follow-ups of the patient over the context's registry connection; title is the chart's title. When
    // the reading failed, loading tells the access error and vetoes the showing.
    frmGrafico(AppContext& context, qint64 numeroPaziente, const QString& title, QWidget* parent = nullptr);

    // What the reading gave: the points, or the database's reason when it failed.
    [[nodiscard]] const Result<QList<TrendPoint>>& trend() const { return m_trend; }

    // Picture1 and each blink: toggles the emphasis of the trend line.
    void toggleEmphasis();
    // Picture2: the chart's picture to the clipboard, then the notice.
    void copyToClipboard();
    // Picture23: the save panel with the chart's picture.
    void saveToFile();
    // Command1: the demonstration panel.
    void openDemonstration();

    TrendChart* Chart;
    QToolButton* Picture1;
    QCheckBox* chkTrendLampeggiante;
    QTimer* TimerTrendLampeggiante;
    QToolButton* Picture2;
    QToolButton* Picture23;
    QToolButton* Command1;
    QPushButton* Command2;
    QComboBox* Combotipo;
    QComboBox* Combo2d3d;
    QComboBox* ComboSpline;
    QLabel* picClipboard;
    // The legend, one entry per level: colour swatch, caption, description; then the range text.
    std::array<QLabel*, 3> shpLivello{};
    std::array<QLabel*, 3> lbLivello{};
    std::array<QLabel*, 3> lbDescrizioneLivello{};
    QLabel* lbIntervalloBase;

protected:
    void onLoad() override;

private:
    AppContext& m_context;
    qint64 m_numeroPaziente;
    Result<QList<TrendPoint>> m_trend;
};

inline constexpr int kTrendBlinkMs = 444;
inline constexpr int kClipboardNoticeMs = 1500;
inline constexpr int kDemonstrationNoticeMs = 2222;

// The trend of the focused case: with fewer than two follow-ups the notice "Almeno due punti ..." (2222 ms), with
// a failed reading the access error; otherwise frmGrafico, titled "Visite sig.ra : " + surname, shown modally.
// True when the panel was shown.
bool openFollowUpTrend(AppContext& context, qint64 numeroPaziente, const QString& surname, QWidget* owner);
