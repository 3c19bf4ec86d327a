# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The end-to-end driver's clicks, from the main window as its own table builds it (written at build
# time into TARKANIS_E2E_GEOMETRY_FILE): with the tests, and among a cross build's host tools, whose
# Windows program the same driver runs under wine.
set(TARKANIS_E2E_GEOMETRY_FILE ${PROJECT_BINARY_DIR}/e2e/main_window_geometry.sh)
qt_add_executable(main_window_geometry ${CMAKE_CURRENT_LIST_DIR}/main_window_geometry.cpp)
target_link_libraries(main_window_geometry PRIVATE tarkanis_ui tarkanis_build_options)
add_custom_command(OUTPUT ${TARKANIS_E2E_GEOMETRY_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/e2e
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:main_window_geometry>
            ${TARKANIS_E2E_GEOMETRY_FILE}
    DEPENDS main_window_geometry VERBATIM)
add_custom_target(e2e_geometry ALL DEPENDS ${TARKANIS_E2E_GEOMETRY_FILE})
