// The windows of start-up on screen: the switch help, the splash, the main menu and the host settings panel.
#pragma once

#include "app/Startup.h"

#include <QPointer>
#include <functional>
#include <memory>

class QWidget;
class AppPanelOpener;
class frmIPE;
class frmSplash;

class WidgetStartupScreens final : public StartupScreens {
public:
    WidgetStartupScreens();
    ~WidgetStartupScreens() override;

    void showSwitchHelp() override;
    void showSplash() override;
    void setSplashMonitor(const QString& text, int progress) override;
    bool showSplashLogo(const QString& path) override;
    void closeSplash() override;
    void showMainMenu(AppContext& context, std::function<void()> onUnloaded) override;
    void showSystemSettings(AppContext& context) override;

    [[nodiscard]] frmSplash* splash() const { return m_splash.get(); }
    [[nodiscard]] frmIPE* menu() const { return m_menu.get(); }

private:
    std::unique_ptr<frmSplash> m_splash;
    std::unique_ptr<AppPanelOpener> m_opener; // the run's, given to its context with the menu
    std::unique_ptr<frmIPE> m_menu;
};
