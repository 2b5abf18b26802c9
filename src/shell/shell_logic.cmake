# qo_shell: the shell's widget-free services.
qo_library(qo_shell
    SOURCES
        MessagePanels.cpp
        ScriptedPresenter.cpp
        DesktopService.cpp
        Clock.cpp
        Installation.cpp
        Settings.cpp
        IniFile.cpp
        ConfigFile.cpp
        LgLogger.cpp
        Logs.cpp
        ProgramVersion.cpp
        PlatformLayer.cpp
        SharedMemoryBlock.cpp
        Utilities.cpp
        ProgramFolder.cpp
    LIBS
        qo_crypto Qt6::Core Qt6::Gui)
