# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# A cross build for Windows runs its tests under wine, in a wine prefix of the build tree's own, with
# the cross Qt's and MinGW's libraries on the program's search path. The prefix has no display: the
# tests draw offscreen, and the system's own windows (its file dialog) are made by wine's null driver.
find_program(TARKANIS_WINE wine REQUIRED)
set(TARKANIS_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(TARKANIS_WINE_DLL_DIRS)
foreach(library IN LISTS TARKANIS_MINGW_RUNTIME)
    get_filename_component(dir ${library} DIRECTORY)
    list(APPEND TARKANIS_WINE_DLL_DIRS ${dir})
endforeach()
if(TARKANIS_BUILD_UI)
    get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
    if(NOT qt_core)
        get_target_property(qt_core Qt6::Core IMPORTED_LOCATION)
    endif()
    get_filename_component(dir ${qt_core} DIRECTORY)
    list(APPEND TARKANIS_WINE_DLL_DIRS ${dir})
endif()
list(REMOVE_DUPLICATES TARKANIS_WINE_DLL_DIRS)
list(JOIN TARKANIS_WINE_DLL_DIRS ":" dll_path)
set(TARKANIS_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh)
set(TARKANIS_WINE_DLL_PATH ${dll_path})
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARKANIS_WINE_RUN} --prefix ${TARKANIS_WINE_PREFIX} --headless --dlls ${dll_path})
# The fixture of every test: the prefix, with its wine server kept running from the first test to the
# last.
add_test(NAME wine_start COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh --prefix ${TARKANIS_WINE_PREFIX} --headless --server start)
add_test(NAME wine_stop COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh --prefix ${TARKANIS_WINE_PREFIX} --headless --server stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine LABELS wine TIMEOUT 300)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine TIMEOUT 60)
# Qt Test programs get --qtest, so that their report is seen.
set(TARKANIS_QTEST_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR} --qtest)
