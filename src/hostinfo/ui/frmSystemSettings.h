// The host system settings panel frmSystemSettings ("Host System Settings"), opened by the start switch SYSTEM: what
// the computer offers (operating system, processor, memory, drives, network identity, installed software), the
// shared-memory and memory tests, the system capability index measured at each refresh, the technical report, and
// the check boxes of the interface settings, which only this panel changes.
#pragma once

#include "hostinfo/HostFacts.h"
#include "ui/PanelSupport.h"

#include <QList>
#include <QPair>
#include <QTimer>
#include <array>

class AppContext;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

// A pie of named slices (percentages), its slices also told to assistive technology.
class PieChart final : public QWidget {
    Q_OBJECT
public:
    explicit PieChart(QWidget* parent = nullptr);
    void setSlices(const QList<QPair<QString, double>>& slices);
    [[nodiscard]] const QList<QPair<QString, double>>& slices() const { return m_slices; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QPair<QString, double>> m_slices;
};

class frmSystemSettings final : public QoPanel {
    Q_OBJECT
public:
    explicit frmSystemSettings(AppContext& context, QWidget* parent = nullptr);

    // The check boxes of the interface settings, in the panel's order.
    static constexpr int kSettingBoxes = 12;

    // Refreshes everything (first showing, "REFRESH").
    void refresh();
    // Analyses the drive in txtDriveToAnalyze.
    void analyseDrive();
    // The timers' actions (tests call them instead of waiting).
    void onMemoryTick();
    void onPerformanceTick();
    void onStopTest();
    // The report text of the panel as it stands.
    [[nodiscard]] QString technicalReport() const;

    QTabWidget* SSTab1;
    QPushButton* Command3; // "REFRESH"
    QPushButton* Command1; // "x"
    std::array<QProgressBar*, 3> ProgLivelloOttimo{};
    QPushButton* CMDpERFORMANCE;
    QToolButton* Image3; // the technical report
    QLabel* AniGIF;
    QFrame* ScalaGraduataPerformance;
    QFrame* lbperformance;
    QFrame* lbDiskSpace;

    // System and NELTA settings
    QGroupBox* fraSettings;
    std::array<QCheckBox*, kSettingBoxes> settingBoxes{};
    QCheckBox* chkDefaultSettings;
    QCheckBox* chkMusica;
    QPushButton* cambiaRepertorio;
    QPushButton* volumiSistema;
    QLabel* lbMusica;
    QPushButton* Command5; // "UPDATE PROGRAM SETTINGS"
    QPushButton* Command2; // memory "TEST"
    QFrame* ShapeReticolato;
    QFrame* picMemoryTest;
    QLabel* lbMemoryLoad;
    QLabel* LbCountDown;
    std::array<QLabel*, 6> memoryValues{}; // physical used, available, % free; page file used, available, % free
    QProgressBar* ProgressCPUScore;
    QProgressBar* ProgressStorageScore;
    QProgressBar* ProgressOverAll;
    QLabel* lbCPU;
    QLabel* lblOS;
    QLabel* lblMajor;
    QLabel* lblMinor;
    QLabel* lblBuild;
    QLabel* lblSpecial;

    // Space Storage resources
    QComboBox* ComboDrives;
    QLineEdit* txtDriveToAnalyze;
    std::array<QLabel*, 13> driveValues{}; // lblTotalSize ... lblReturnValue, in the report's order
    QListWidget* lstDriveFlags;
    PieChart* ChartDiskspace;
    PieChart* chartCapability;
    QLabel* lbTempoRegistrabile;
    QLabel* lbRegistrabileOmbra;
    QLabel* lbRecordsRegistrabili;

    // User && PC features
    std::array<QLabel*, 15> featureValues{}; // lblMachineName ... lblDate
    QListWidget* lstApplications;
    QLabel* lblTotal;
    QListWidget* ListaShareMemory;
    QPushButton* cmdStart;
    QPushButton* cmdGo;
    QPushButton* cmdSave;

    QTimer TimerMemoria;
    QTimer TimerPerformance;
    QTimer TimerFermaTest;

protected:
    void onLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSettingsTab(QWidget* tab);
    void buildStorageTab(QWidget* tab);
    void buildFeaturesTab(QWidget* tab);
    void setBoxesFromSettings();
    void applyDefaults(bool automated);
    void updateSettings();
    void showProcessor();
    void sharedMemoryTest();
    void listDrives();
    void showSystemInformation();
    void showCapability();
    void startMemoryTest();
    void showPerformance(int bar);
    void toggleJitter();
    void writeReport();
    void saveApplications();
    void openVolumeControl();
    [[nodiscard]] QString systemFolder() const;

    AppContext& m_context;
    bool m_filling = false;
    int m_memoryTicks = 0;
    int m_aniFrame = 0;
    bool m_jitter = false;
};
