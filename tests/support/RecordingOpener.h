// A panel opener that records what panels would open instead of opening them, for the tests of a panel's own logic.
// Installed into a context for the life of the object.
#pragma once

#include "context/PanelOpener.h"

#include <QList>
#include <QString>
#include <functional>

class AppContext;

class RecordingOpener final : public PanelOpener {
public:
    struct Opening {
        QString panel; // "tracing", "chart", "trend", "browser", "history", "export", "maintenance", "surgery",
                       // "staging", "images", "treatments", "pain", "profile", "system settings"
        QWidget* owner = nullptr;
        TracingMode tracingMode = TracingMode::Simulation;
        ChartMode chartMode = ChartMode::NewCase;
        TracingKey tracing;
        qint64 patientNumber = 0;
        QString surname;
        QDate date = {};    // the staging's surgery date
        QString title = {}; // the attached images' title
        // Whether a tracing was given (the pain classification over a simulation, the attached images on none).
        bool withTracing = true;
    };

    explicit RecordingOpener(AppContext& context);
    ~RecordingOpener() override;
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    int openTracing(QWidget& owner, TracingMode mode, const TracingKey& tracing) override;
    void openPatientChart(QWidget& owner, ChartMode mode, qint64 patientNumber) override;
    bool openFollowUpTrend(QWidget& owner, qint64 patientNumber, const QString& surname) override;
    void openRegistryBrowser(QWidget& owner) override;
    void openCaseHistory(QWidget& owner, qint64 patientNumber) override;
    void openStatisticsExport(QWidget& owner) override;
    void openMaintenance(QWidget& owner) override;
    void openSurgery(QWidget& owner, const TracingKey& tracing) override;
    void openStaging(QWidget& owner, const TracingKey& tracing, const QDate& surgeryDate) override;
    void openAttachedImages(QWidget& owner, const std::optional<TracingKey>& tracing, const QString& title) override;
    void openTreatments(QWidget& owner, const TracingKey& tracing) override;
    void openPainClassification(QWidget& owner, const std::optional<TracingKey>& tracing) override;
    bool openUserProfile(QWidget& owner) override;
    void openSystemSettings(QWidget* owner) override;

    [[nodiscard]] const QList<Opening>& openings() const { return m_openings; }
    // The panels opened, in order ("tracing", "chart", ...).
    [[nodiscard]] QStringList panels() const;
    void clear() { m_openings.clear(); }

    // What openTracing returns (QDialog::Accepted: the tracing was registered); and what openFollowUpTrend returns.
    int tracingResult = 0;
    bool trendShown = true;
    // What openUserProfile returns (true: the profile was stored).
    bool profileSaved = false;
    // Run on each opening after it is recorded (a test may act as the opened panel would, e.g. write rows).
    std::function<void(const Opening&)> onOpening;

private:
    void record(Opening opening);

    AppContext& m_context;
    PanelOpener* m_previous;
    QList<Opening> m_openings;
};
