// Start-up's windows on screen.
#include "app/WidgetStartupScreens.h"

#include "app/AppPanelOpener.h"
#include "app/MainMenuWiring.h"
#include "app/frmIPE.h"
#include "app/frmShellSwitches.h"
#include "app/frmSplash.h"
#include "core/MessagePanels.h"
#include "core/Settings.h"
#include "ui/PanelSupport.h"

#include <QCoreApplication>

// Shows and keeps the windows of start-up, and reports the menu's end back to the run. The splash
// lives from showSplash to closeSplash; in between, the monitor line and the logo go to it, and
// without a splash they do nothing. The opener is owned here while the context holds only a raw
// pointer to it.
WidgetStartupScreens::WidgetStartupScreens() = default;
WidgetStartupScreens::~WidgetStartupScreens() = default;

void WidgetStartupScreens::showSwitchHelp() {
    frmShellSwitches help;
    openModalPanel(help);
}

void WidgetStartupScreens::showSplash() {
    m_splash = std::make_unique<frmSplash>();
    m_splash->show();
    m_splash->repaint();
    // Lets the splash be drawn while start-up keeps the thread busy; clicks and keys stay queued
    // until a later turn of the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WidgetStartupScreens::setSplashMonitor(const QString& text, int progress) {
    if (m_splash) {
        m_splash->setMonitor(text, progress);
    }
}

bool WidgetStartupScreens::showSplashLogo(const QString& path) {
    return m_splash && m_splash->showDistributorLogo(path);
}

void WidgetStartupScreens::closeSplash() {
    m_splash.reset();
}

void WidgetStartupScreens::showMainMenu(AppContext& context, std::function<void()> onUnloaded) {
    m_opener = std::make_unique<AppPanelOpener>(context);
    context.setOpener(m_opener.get());
    const Settings& record = context.settings();
    m_menu = std::make_unique<frmIPE>(MainMenuFacts{record.VolumeLAN, record.NomeCapo}, mainMenuActionsFor(context),
                                      CleanWorkFiles);
    // The run is told first and the event loop is asked to quit afterwards, so onUnloaded still
    // works inside a running application.
    QObject::connect(m_menu.get(), &frmIPE::unloaded, m_menu.get(), [onUnloaded = std::move(onUnloaded)] {
        onUnloaded();
        QCoreApplication::quit();
    });
    m_menu->show();
}

void WidgetStartupScreens::showSystemSettings(AppContext& context) {
    m_opener = std::make_unique<AppPanelOpener>(context);
    context.setOpener(m_opener.get());
    // Over the splash but not its child: the splash's own look (white texts on its picture) must not reach it.
    context.opener().openSystemSettings(nullptr);
    context.setOpener(nullptr);
}
