# qo_shell: the shell's widget-free services.
qo_library(qo_shell
    SOURCES
        MessagePanels.cpp
        ScriptedPresenter.cpp
        DesktopService.cpp
    LIBS
        Qt6::Core Qt6::Gui)
