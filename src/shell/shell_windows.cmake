# qo_shell_windows: helpers over this program's own top-level windows (find, show, retitle, unload, centre,
# capture to a file for the viewer module).
qo_library(qo_shell_windows
    SOURCES
        WindowHelpers.cpp
        ScreenShot.cpp
    LIBS
        qo_shell Qt6::Widgets)
