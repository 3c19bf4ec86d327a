# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# What the end-to-end driver knows of the main window (its title, where its boxes are), from the window
# as its own table builds it, and the tests' field places, written at build time into
# TARKANIS_E2E_FACTS_FILE: with the tests,
# in the editor preset for the screenshots, and among a cross build's host tools, whose Windows program
# the same driver runs under wine.
set(TARKANIS_E2E_FACTS_FILE ${PROJECT_BINARY_DIR}/e2e/facts.sh)
qt_add_executable(write_e2e_facts ${CMAKE_CURRENT_LIST_DIR}/e2e_facts.cpp)
# The expected field places, the tests' own table (field_places.h).
target_include_directories(write_e2e_facts PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(write_e2e_facts PRIVATE tarkanis_ui tarkanis_build_options)
# A runtime folder of its own, so that Qt makes none in the machine's temporary folder.
set(facts_runtime ${PROJECT_BINARY_DIR}/e2e/runtime)
file(MAKE_DIRECTORY ${facts_runtime})
file(CHMOD ${facts_runtime} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
# A cross build's tool runs through the build's emulator (qemu-user for arm64).
add_custom_command(OUTPUT ${TARKANIS_E2E_FACTS_FILE}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${facts_runtime}
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:write_e2e_facts>
            ${TARKANIS_E2E_FACTS_FILE}
    DEPENDS write_e2e_facts ${PROJECT_SOURCE_DIR}/tests/field_places.h VERBATIM)
add_custom_target(e2e_facts ALL DEPENDS ${TARKANIS_E2E_FACTS_FILE})
