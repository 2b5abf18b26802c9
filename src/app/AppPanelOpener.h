// The program's panel opener: each operation builds the panel with the run's context and opens it modally over the
// window given (context/PanelOpener.h).
#pragma once

#include "context/PanelOpener.h"

// Gives callers that hold a PanelOpener the program's real panels, without their having to include
// the panels' headers. The forward declaration is enough because the class stores just a reference
// to the context. Callers reach it through the context's opener().
class AppContext;

class AppPanelOpener final : public PanelOpener {
public:
    explicit AppPanelOpener(AppContext& context);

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
    // True when the profile was saved, so that the caller can refresh what it shows of it.
    bool openUserProfile(QWidget& owner) override;
    void openSystemSettings(QWidget* owner) override;

private:
    // Not owned: the context must outlive the opener, since each panel is built with it.
    AppContext& m_context;
};
