// The program's panel opener.
#include "app/AppPanelOpener.h"

#include "assessment/ui/StatisticsExportPanel.h"
#include "assessment/ui/frmDolore.h"
#include "assessment/ui/frmGrafico.h"
#include "maintenance/ui/frmManutenzione.h"
#include "registry/AppContext.h"
#include "registry/ui/frmQODB.h"
#include "registry/ui/frmSchedaPazienteOQ.h"
#include "registry/ui/frmStoriaModifiche.h"
#include "ui/PanelSupport.h"

namespace {

// Opens Panel(context, arguments..., &owner) modally over the owner; the panel's result.
template <typename Panel, typename... Arguments>
int opens(AppContext& context, QWidget& owner, Arguments&&... arguments) {
    Panel panel(context, std::forward<Arguments>(arguments)..., &owner);
    return openModalPanel(panel);
}

} // namespace

AppPanelOpener::AppPanelOpener(AppContext& context) : m_context(context) {}

int AppPanelOpener::openTracing(QWidget& owner, TracingMode mode, const TracingKey& tracing) {
    if (mode == TracingMode::Simulation) {
        return opens<frmDolore>(m_context, owner);
    }
    return opens<frmDolore>(m_context, owner, mode, tracing);
}

void AppPanelOpener::openPatientChart(QWidget& owner, ChartMode mode, qint64 patientNumber) {
    // One chart at a time: whoever asks again finds the open one.
    if (frmSchedaPazienteOQ* loaded = frmSchedaPazienteOQ::loadedInstance()) {
        loaded->raise();
        loaded->activateWindow();
        return;
    }
    if (mode == ChartMode::ExistingChart) {
        opens<frmSchedaPazienteOQ>(m_context, owner, mode, patientNumber);
    } else {
        opens<frmSchedaPazienteOQ>(m_context, owner, mode);
    }
}

bool AppPanelOpener::openFollowUpTrend(QWidget& owner, qint64 patientNumber, const QString& surname) {
    return ::openFollowUpTrend(m_context, patientNumber, surname, &owner);
}

void AppPanelOpener::openRegistryBrowser(QWidget& owner) {
    ::openRegistryBrowser(m_context, owner);
}

void AppPanelOpener::openCaseHistory(QWidget& owner, qint64 patientNumber) {
    opens<frmStoriaModifiche>(m_context, owner, patientNumber);
}

void AppPanelOpener::openStatisticsExport(QWidget& owner) {
    static_cast<void>(exportStatistics(m_context, owner));
}

void AppPanelOpener::openMaintenance(QWidget& owner) {
    openMaintenancePanel(m_context, owner);
}

// The companions and the profile come with their panels.
void AppPanelOpener::openSurgery(QWidget&, const TracingKey&) {}
void AppPanelOpener::openStaging(QWidget&, const TracingKey&) {}
void AppPanelOpener::openAttachedImages(QWidget&, const TracingKey&) {}
void AppPanelOpener::openTreatments(QWidget&, const TracingKey&) {}
void AppPanelOpener::openPainClassification(QWidget&, const TracingKey&) {}
void AppPanelOpener::openUserProfile(QWidget&) {}
