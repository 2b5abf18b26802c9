# Build helpers shared by every folder of the project.

# Strict warnings for project code only (third-party headers come in as system includes).
function(qo_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
    # The files of a target are compiled a few at a time as one unit: the Qt and GoogleTest templates they share are
    # instantiated once per unit instead of once per file, which halves the compile time. So names in a file's
    # anonymous namespace must not clash with another file's of the same target (the build says when they do). A
    # class in such a namespace used by a class of the file is fine (each file still builds alone); only the unit,
    # which includes the files, would warn about it.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    target_include_directories(${target} PRIVATE "${PROJECT_BINARY_DIR}/generated")
    # Only a folder that declares Qt objects needs the meta-object compiler: its scan and the file it generates
    # cost seconds per target, and most targets (tests, tools, benchmarks) declare none.
    get_target_property(folder ${target} SOURCE_DIR)
    file(GLOB files "${folder}/*.h" "${folder}/*.cpp")
    set(declares_qt_objects FALSE)
    foreach(file IN LISTS files)
        file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(hits)
            set(declares_qt_objects TRUE)
            break()
        endif()
    endforeach()
    # (A library whose sources all come later, from qt_add_resources, keeps it: CMake wants a source at once.)
    get_target_property(sources ${target} SOURCES)
    if(NOT declares_qt_objects AND sources)
        set_property(TARGET ${target} PROPERTY AUTOMOC OFF)
    endif()
    if(QOTARN_PCH)
        # The header is chosen once every target is known (qo_share_precompiled_headers); the compile options of
        # the target's folder (the benchmarks have their own) say which precompiled header it can reuse.
        get_directory_property(options COMPILE_OPTIONS)
        set_property(TARGET ${target} PROPERTY QO_PCH_OPTIONS "${options}")
        set_property(GLOBAL APPEND PROPERTY QO_PCH_TARGETS ${target})
    endif()
endfunction()

# _qo_links(<target> <regex> <result>): whether <target> links a library whose name matches <regex>, directly or
# through the project's libraries it links.
function(_qo_links target regex result)
    set(found FALSE)
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
            list(APPEND links ${direct})
        endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
        list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
        if(link MATCHES "${regex}")
            set(found TRUE)
        elseif(TARGET ${link})
            get_target_property(imported ${link} IMPORTED)
            if(NOT imported)
                _qo_links(${link} "${regex}" found)
            endif()
        endif()
        if(found)
            break()
        endif()
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# qo_share_precompiled_headers(): with QOTARN_PCH, every project target reuses one of a few precompiled headers
# (cmake/pch: Qt Core; Qt widgets; widgets and GoogleTest) instead of compiling its own: one header of 170 MB per
# target was half of the sanitizer build's time. A header is compiled once per kind and per set of folder compile
# options, by a target of its own with the same options, definitions that do not change the header, and the Qt
# libraries the header needs. Called once, after every target is defined.
function(qo_share_precompiled_headers)
    if(NOT QOTARN_PCH)
        return()
    endif()
    get_property(targets GLOBAL PROPERTY QO_PCH_TARGETS)
    set(donors "")
    foreach(target IN LISTS targets)
        _qo_links(${target} "^Qt6::" uses_qt)
        if(NOT uses_qt)
            continue()
        endif()
        _qo_links(${target} "^GTest::" uses_gtest)
        _qo_links(${target} "^Qt6::Widgets$" uses_widgets)
        if(uses_gtest)
            set(kind Tests)
            set(libraries Qt6::Widgets GTest::gtest)
        elseif(uses_widgets)
            set(kind QtWidgets)
            set(libraries Qt6::Widgets)
        else()
            set(kind QtCore)
            set(libraries Qt6::Core)
        endif()
        get_target_property(options ${target} QO_PCH_OPTIONS)
        string(MD5 key "${kind};${options}")
        string(SUBSTRING "${key}" 0 8 key)
        set(donor "qo_pch_${kind}_${key}")
        if(NOT donor IN_LIST donors)
            list(APPEND donors ${donor})
            add_library(${donor} STATIC EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/cmake/pch/Donor.cpp")
            set_property(TARGET ${donor} PROPERTY COMPILE_OPTIONS "${options}")
            target_compile_options(${donor} PRIVATE -Wall -Wextra -Wpedantic -Werror)
            target_link_libraries(${donor} PRIVATE ${libraries})
            set_property(TARGET ${donor} PROPERTY AUTOMOC OFF)
            target_precompile_headers(${donor} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h")
        endif()
        target_precompile_headers(${target} REUSE_FROM ${donor})
    endforeach()
endfunction()

# qo_library(<name> [UI] SOURCES ... [LIBS ...])
# A static library of the project whose public headers live in its own folder and are
# included as "<subsystem>/<Header>.h" from the src folder.
function(qo_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_BINARY_DIR}/generated")
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    qo_project_target(${name})
endfunction()

# qo_test(<name> [WIDGETS] [COST <seconds>] SOURCES ... LIBS ...)
# One GoogleTest executable, registered with CTest as one test that runs all of its tests in one process: starting
# a sanitized Qt process costs a quarter of a second, more than most tests take. (Run one test with the binary's
# --gtest_filter.) Tests always run headless. WIDGETS gives the binary one offscreen QApplication for all its tests.
# COST is about how many seconds the binary takes under the sanitizers: ctest starts the longest first, so that a
# long binary does not run alone at the end. Every test binary links the test-support library.
function(qo_test name)
    cmake_parse_arguments(ARG "WIDGETS" "COST" "SOURCES;LIBS" ${ARGN})
    set(sources ${ARG_SOURCES})
    if(ARG_WIDGETS)
        list(APPEND sources "${PROJECT_SOURCE_DIR}/tests/support/QtTestApplication.cpp")
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    qo_project_target(${name})
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${QOTARN_TEST_ENVIRONMENT}" LABELS "${name}")
    if(ARG_COST)
        set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
    endif()
endfunction()

# Adds the listed sub-folders in their order. A listed folder without a CMakeLists.txt stops the configuration: a
# list names only the folders that exist, so that none is silently left out of the build.
function(qo_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
            message(FATAL_ERROR "qo_add_subdirectories: ${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
        endif()
        add_subdirectory(${dir})
    endforeach()
endfunction()
