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

SystemSettingsPanel& systemSettingsPanel() {
    static SystemSettingsPanel panel;
    return panel;
}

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
    QObject::connect(m_menu.get(), &frmIPE::unloaded, m_menu.get(), [onUnloaded = std::move(onUnloaded)] {
        onUnloaded();
        QCoreApplication::quit();
    });
    m_menu->show();
}

void WidgetStartupScreens::showSystemSettings() {
    if (const SystemSettingsPanel& panel = systemSettingsPanel()) {
        panel(m_splash.get());
        return;
    }
    ShowOkPanel(kColourNone, QStringLiteral("Il pannello delle impostazioni di sistema non è disponibile in questa "
                                            "versione del programma.\r\n\r\nIl programma sarà terminato."));
}
