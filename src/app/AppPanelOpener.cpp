// The program's panel opener.
#include "app/AppPanelOpener.h"

#include "assessment/ui/StatisticsExportPanel.h"
#include "assessment/ui/frmDolore.h"
#include "assessment/ui/frmGrafico.h"
#include "clinical/ui/FRMendometriosi.h"
#include "clinical/ui/frmDoloreENG.h"
#include "clinical/ui/frmMacroMicro.h"
#include "clinical/ui/frmPatientImages.h"
#include "clinical/ui/frmTrattamenti.h"
#include "context/AppContext.h"
#include "hostinfo/ui/frmSystemSettings.h"
#include "maintenance/ui/frmManutenzione.h"
#include "profiles/ui/frmUserProfile.h"
#include "registry/ui/frmQODB.h"
#include "registry/ui/frmSchedaPazienteOQ.h"
#include "registry/ui/frmStoriaModifiche.h"
#include "ui/PanelSupport.h"

#include <QApplication>
#include <QPointer>

namespace {

// Opens Panel(context, arguments..., &owner) modally over the owner; the panel's result.
template <typename Panel, typename... Arguments>
int opens(AppContext& context, QWidget& owner, Arguments&&... arguments) {
    // The panel is a local, so it is gone once this function returns. A caller that needs more
    // than the result code has to build the panel itself, as openUserProfile() does.
    Panel panel(context, std::forward<Arguments>(arguments)..., &owner);
    return openModalPanel(panel);
}

} // namespace

AppPanelOpener::AppPanelOpener(AppContext& context) : m_context(context) {}

int AppPanelOpener::openTracing(QWidget& owner, TracingMode mode, const TracingKey& tracing) {
    // A simulation belongs to no stored tracing, so the key is ignored here; the main menu passes
    // an empty one.
    if (mode == TracingMode::Simulation) {
        return opens<frmDolore>(m_context, owner);
    }
    return opens<frmDolore>(m_context, owner, mode, tracing);
}

void AppPanelOpener::openPatientChart(QWidget& owner, ChartMode mode, qint64 patientNumber) {
    // One chart at a time: whoever asks again finds the open one.
    if (frmSchedaPazienteOQ* loaded = frmSchedaPazienteOQ::loadedInstance()) {
        // The open chart is only brought to the front: the mode and patient number of the new
        // request are dropped, even if they differ from what it shows.
        loaded->raise();
        loaded->activateWindow();
        return;
    }
    // The number is handed on for an existing chart only. For a new case it has no meaning, and
    // the main menu passes 0.
    if (mode == ChartMode::ExistingChart) {
        opens<frmSchedaPazienteOQ>(m_context, owner, mode, patientNumber);
    } else {
        opens<frmSchedaPazienteOQ>(m_context, owner, mode);
    }
}

bool AppPanelOpener::openFollowUpTrend(QWidget& owner, qint64 patientNumber, const QString& surname) {
    // The leading :: is needed because the member of the same name hides the free function within
    // this class.
    return ::openFollowUpTrend(m_context, patientNumber, surname, &owner);
}

void AppPanelOpener::openRegistryBrowser(QWidget& owner) {
    ::openRegistryBrowser(m_context, owner);
}

void AppPanelOpener::openCaseHistory(QWidget& owner, qint64 patientNumber) {
    opens<frmStoriaModifiche>(m_context, owner, patientNumber);
}

void AppPanelOpener::openStatisticsExport(QWidget& owner) {
    // The export's result is dropped on purpose, as the interface returns nothing here.
    static_cast<void>(exportStatistics(m_context, owner));
}

void AppPanelOpener::openMaintenance(QWidget& owner) {
    openMaintenancePanel(m_context, owner);
}

void AppPanelOpener::openTreatments(QWidget& owner, const TracingKey& tracing) {
    opens<frmTrattamenti>(m_context, owner, tracing);
}

void AppPanelOpener::openPainClassification(QWidget& owner, const std::optional<TracingKey>& tracing) {
    opens<frmDoloreENG>(m_context, owner, tracing);
}

void AppPanelOpener::openSurgery(QWidget& owner, const TracingKey& tracing) {
    // The surgery panel asks about the first diagnosis of the case the registry browser shows, while it is open.
    QPointer<frmQODB> browser;
    // Goes through the application's windows instead of keeping a pointer from
    // openRegistryBrowser(). If several browsers were visible, the last one found would count.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<frmQODB*>(window); found != nullptr && found->isVisible()) {
            browser = found;
        }
    }
    // Asked when the surgery panel calls it, not now, so it gives the case selected at that
    // moment. The QPointer becomes null if the browser is destroyed meanwhile, and a hidden
    // browser also yields no patient.
    BrowsedPatient browsed = [browser]() -> std::optional<qint64> {
        if (browser.isNull() || !browser->isVisible()) {
            return std::nullopt;
        }
        const qint64 number = browser->selectedPatientNumber();
        // Zero stands for no selection and is turned into an empty optional, so that the panel
        // never sees it as a patient number.
        return number != 0 ? std::optional<qint64>(number) : std::nullopt;
    };
    opens<frmMacroMicro>(m_context, owner, tracing, std::move(browsed));
}

void AppPanelOpener::openStaging(QWidget& owner, const TracingKey& tracing, const QDate& surgeryDate) {
    opens<FRMendometriosi>(m_context, owner, std::optional<TracingKey>(tracing), surgeryDate);
}

void AppPanelOpener::openAttachedImages(QWidget& owner, const std::optional<TracingKey>& tracing,
                                        const QString& title) {
    openAttachedImagesPanel(m_context, owner, tracing, title);
}

bool AppPanelOpener::openUserProfile(QWidget& owner) {
    frmUserProfile profile(m_context, &owner);
    openModalPanel(profile);
    // Read while the panel still exists, after it has closed. The main menu uses the answer to
    // decide whether to refresh the head physician it shows.
    return profile.saved();
}

// The owner is a pointer here, whereas opens() wants a reference, so the panel is built directly.
void AppPanelOpener::openSystemSettings(QWidget* owner) {
    frmSystemSettings panel(m_context, owner);
    openModalPanel(panel);
}
