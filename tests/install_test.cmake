# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# Installs the build into a scratch prefix and checks that a desktop finds the program: the executable,
# its .desktop entry (naming that executable and icon) and the icon, in the standard places.
# Usage: cmake -DBUILD_DIR=... -DSCRATCH=... -P install_test.cmake
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${SCRATCH}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(executable "${SCRATCH}/bin/tarkanis-editor")
set(entry "${SCRATCH}/share/applications/tarkanis-editor.desktop")
set(icon "${SCRATCH}/share/icons/hicolor/scalable/apps/org.example.TarkanisEditor.svg")
set(icon_pngs)
foreach(side IN ITEMS 16 24 32 48 64 128 256)
    list(APPEND icon_pngs "${SCRATCH}/share/icons/hicolor/${side}x${side}/apps/org.example.TarkanisEditor.png")
endforeach()
foreach(path IN ITEMS "${executable}" "${entry}" "${icon}" ${icon_pngs})
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
execute_process(COMMAND test -x "${executable}" RESULT_VARIABLE notExecutable)
if(notExecutable)
    message(FATAL_ERROR "not executable: ${executable}")
endif()

file(STRINGS "${entry}" lines)
foreach(expected IN ITEMS "Type=Application" "Exec=tarkanis-editor" "Icon=tarkanis-editor"
        "Name=Tarkanis Save State Editor")
    if(NOT expected IN_LIST lines)
        message(FATAL_ERROR "${entry} lacks the line ${expected}")
    endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "installed: ${executable}, ${entry}, ${icon}")
