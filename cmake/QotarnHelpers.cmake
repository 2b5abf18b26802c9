# Build helpers shared by every folder of the project.

# Strict warnings for project code only (third-party headers come in as system includes).
function(qo_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
    target_include_directories(${target} PRIVATE "${PROJECT_BINARY_DIR}/generated")
    if(QOTARN_PCH)
        target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/Precompiled.h")
    endif()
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

# qo_test(<name> [WIDGETS] SOURCES ... LIBS ...)
# One GoogleTest executable registered with CTest test by test. Tests always run headless. WIDGETS gives the binary
# one offscreen QApplication for all its tests. Every test binary links the test-support library.
function(qo_test name)
    cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
    set(sources ${ARG_SOURCES})
    if(ARG_WIDGETS)
        list(APPEND sources "${PROJECT_SOURCE_DIR}/tests/support/QtTestApplication.cpp")
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_compile_definitions(${name} PRIVATE QOTARN_PCH_GTEST)
    qo_project_target(${name})
    # The environment is one property value. gtest_discover_tests expands PROPERTIES as lists three times before it
    # writes set_tests_properties(), each expansion taking one level of escaping: every ";" of the value needs
    # seven backslashes here, else only the first entry (QT_QPA_PLATFORM) reaches the tests and the sanitizer
    # options none.
    string(REPLACE ";" "\\\\\\\\\\\\\\;" environment "${QOTARN_TEST_ENVIRONMENT}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${environment}"
                   LABELS "${name}")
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
