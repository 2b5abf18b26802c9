# qo_shell_ui: the shell's panels and what they need on screen - the panel base, the message panels and their
# presenter, skins, sounds, the splash, the switch help, the main menu and the start-up procedure.
qo_library(qo_shell_ui
    SOURCES
        UiSettings.cpp
        PanelSupport.cpp
        Skins.cpp
        ColourSign.cpp
        frmOKGrazie.cpp
        frmSINOpiccola.cpp
        FRMspotTemporizzato.cpp
        WidgetPresenter.cpp
        WidgetDesktopService.cpp
        Sounds.cpp
        ProgramVersion.cpp
        PanelArt.cpp
        frmSplash.cpp
        frmSplashAutore.cpp
        frmShellSwitches.cpp
        frmLogoCV.cpp
        frmIPE.cpp
        PanelGallery.cpp
    LIBS
        qo_shell Qt6::Widgets Qt6::Multimedia Qt6::Svg)
