// The panel opener's interface and the opener that opens nothing.
#include "context/PanelOpener.h"

// Provides an opener whose operations do nothing, so that code holding a PanelOpener needs no null
// check before it opens a panel. Its results tell the caller that nothing happened: false, or 0,
// which is QDialog::Rejected.
PanelOpener::~PanelOpener() = default;

namespace {

class NoPanelOpener final : public PanelOpener {
public:
    int openTracing(QWidget&, TracingMode, const TracingKey&) override { return 0; }
    void openPatientChart(QWidget&, ChartMode, qint64) override {}
    bool openFollowUpTrend(QWidget&, qint64, const QString&) override { return false; }
    void openRegistryBrowser(QWidget&) override {}
    void openCaseHistory(QWidget&, qint64) override {}
    void openStatisticsExport(QWidget&) override {}
    void openMaintenance(QWidget&) override {}
    void openSurgery(QWidget&, const TracingKey&) override {}
    void openStaging(QWidget&, const TracingKey&, const QDate&) override {}
    void openAttachedImages(QWidget&, const std::optional<TracingKey>&, const QString&) override {}
    void openTreatments(QWidget&, const TracingKey&) override {}
    void openPainClassification(QWidget&, const std::optional<TracingKey>&) override {}
    bool openUserProfile(QWidget&) override { return false; }
    void openSystemSettings(QWidget*) override {}
};

} // namespace

PanelOpener& noPanelOpener() {
    // Built on the first call and shared by every later one; it holds no state, so nothing passes
    // from one caller to another.
    static NoPanelOpener opener;
    return opener;
}
