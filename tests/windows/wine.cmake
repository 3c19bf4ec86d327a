# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# A cross build for Windows runs its tests under wine, in a wine prefix of the build tree's own. Each
# test program is one file, as the editor is: Qt and MinGW's runtime are linked into it. The prefix
# has no display: the tests draw offscreen, and the system's own windows (its file dialog) are made
# by wine's null driver.
find_program(TARKANIS_WINE wine REQUIRED)
set(TARKANIS_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(TARKANIS_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARKANIS_WINE_RUN} --prefix ${TARKANIS_WINE_PREFIX} --headless)
# The fixture of every test: the prefix, with its wine server kept running from the first test to the
# last.
add_test(NAME wine_start COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh --prefix ${TARKANIS_WINE_PREFIX} --headless --server start)
add_test(NAME wine_stop COMMAND ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh --prefix ${TARKANIS_WINE_PREFIX} --headless --server stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine LABELS wine TIMEOUT 300)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine TIMEOUT 60)
# Qt Test programs get --qtest, so that their report is seen.
set(TARKANIS_QTEST_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR} --qtest)
