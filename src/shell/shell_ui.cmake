# qo_shell_ui: the shell's panels and what they need on screen - the panel base, the message panels and their
# presenter, skins, sounds, the splash, the switch help, the main menu and the start-up procedure.
qo_library(qo_shell_ui
    SOURCES
        PanelSupport.cpp
        Skins.cpp
        ColourSign.cpp
        MessagePanelBase.cpp
        frmOKGrazie.cpp
        frmSINOpiccola.cpp
        FRMspotTemporizzato.cpp
        WidgetPresenter.cpp
        WidgetDesktopService.cpp
        Sounds.cpp
        PanelArt.cpp
        frmSplash.cpp
        frmSplashAutore.cpp
        frmShellSwitches.cpp
        frmLogoCV.cpp
        frmIPE.cpp
        PanelGallery.cpp
        Startup.cpp
        WidgetStartupScreens.cpp
    LIBS
        qo_shell qo_shell_windows qo_registry Qt6::Widgets Qt6::Multimedia Qt6::Svg)

# The event sounds, synthesised at build time and added to the factory tree (the multimedia folder, and the
# program's own event sound under dati\sys).
add_executable(qotarn-make-sounds sounds/MakeEventSounds.cpp)
qo_project_target(qotarn-make-sounds)
set(qotarn_sound_folder "${CMAKE_CURRENT_BINARY_DIR}/sounds")
set(qotarn_sounds hover context blemish success event ok cancel fill)
list(TRANSFORM qotarn_sounds APPEND ".wav" OUTPUT_VARIABLE qotarn_sound_files)
list(TRANSFORM qotarn_sound_files PREPEND "${qotarn_sound_folder}/" OUTPUT_VARIABLE qotarn_sound_paths)
add_custom_command(
    OUTPUT ${qotarn_sound_paths}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${qotarn_sound_folder}"
    COMMAND "${CMAKE_COMMAND}" -E env "ASAN_OPTIONS=detect_leaks=0" "$<TARGET_FILE:qotarn-make-sounds>"
            "${qotarn_sound_folder}"
    DEPENDS qotarn-make-sounds
    COMMENT "Synthesising the event sounds"
    VERBATIM)
add_custom_target(qotarn_event_sounds DEPENDS ${qotarn_sound_paths})
foreach(file IN LISTS qotarn_sound_files)
    set_property(GLOBAL APPEND PROPERTY QOTARN_FACTORY_GENERATED
        "SYSTEM/mm/${file}|${qotarn_sound_folder}/${file}|qotarn_event_sounds")
endforeach()
set_property(GLOBAL APPEND PROPERTY QOTARN_FACTORY_GENERATED
    "dati/sys/event.wav|${qotarn_sound_folder}/event.wav|qotarn_event_sounds")
